#include "data/GlobalDataManager.h"

#include "data/InfoManager.h"

GlobalDataManager::GlobalDataManager(InfoManager* owner) : DataFileManager(owner) {
    // Installs of downloaded chapters rewrite the file in the learner's copy of the course; a copy
    // found damaged is set aside and read again from its backup or from the course.
    m_bRestoresLearnerCopy = true;
    for (const ListSpec& spec : ListCatalog(DataFileKind::Global)) {
        if (FindGroup(spec.group) == nullptr) {
            RegisterGroup(spec.group, spec.groupName);
        }
    }
    const auto prepare = [this](DataList& list, const char* name) { PrepareList(list, DataFileKind::Global, name); };
    prepare(m_dlCourses, "Courses");
    prepare(m_dlCourseItems, "CourseItems");
    prepare(m_dlNetpacks, "Netpacks");
    prepare(m_dlCulturalNotes, "CulturalNotes");
    prepare(m_dlCulturalMovies, "CulturalMovies");
    prepare(m_dlCulturalMovieNotes, "CulturalMovieNotes");
    prepare(m_dlCrossword, "Crossword");
    prepare(m_dlLearningTips, "LearningTips");
    prepare(m_dlGlobalTableOfContents, "GlobalTableOfContents");
    prepare(m_dlGenericNotes, "GenericNotes");
    prepare(m_dlForeignAlphabet, "ForeignAlphabet");
    prepare(m_dlNativeAlphabet, "NativeAlphabet");
    prepare(m_dlDictionary, "Dictionary");
    prepare(m_dlDictionaryTopics, "DictionaryTopics");
    prepare(m_dlDictionaryManager, "DictionaryManager");
    prepare(m_dlGrammar, "Grammar");
    prepare(m_dlGrammarCategories, "GrammarCategories");
    prepare(m_dlGlobalSounds, "GlobalSounds");
    prepare(m_dlTalents, "Talents");
    prepare(m_dlChapterActivitiesImplementations, "ChapterActivitiesImplementations");
    prepare(m_dlChapterActivitiesCategories, "ChapterActivitiesCategories");
    prepare(m_dlAllChaptersActivities, "AllChaptersActivities");
}

GlobalDataManager::~GlobalDataManager() = default;

bool GlobalDataManager::Save(std::uint32_t group, bool keepOpen) {
    return SaveActivityInternal(m_pInfoManager != nullptr ? m_pInfoManager->m_strGlobalPath : std::string(), group,
                                keepOpen);
}

bool GlobalDataManager::Load(std::uint32_t group, bool keepOpen) {
    return LoadActivityInternal(m_pInfoManager != nullptr ? m_pInfoManager->m_strGlobalPath : std::string(), group,
                                keepOpen);
}
