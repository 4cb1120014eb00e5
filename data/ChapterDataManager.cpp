/*
 * Sets up the lists of one chapter, saves and loads them by group, and derives the speech grammar
 * name from the chapter's path. The constructor registers the groups first and then prepares each
 * list under its name, found through ListByName. Save, Load and GetGrammarName take the path from
 * the InfoManager at each call, so they follow the chapter it names at that moment; without an
 * InfoManager the path is empty. CleanPhrase stands apart and works on its text alone.
 */
#include "data/ChapterDataManager.h"

#include "data/ImportReader.h"
#include "data/InfoManager.h"

#include "platform/core/TextCase.h"

ChapterDataManager::ChapterDataManager(InfoManager* owner) : DataFileManager(owner) {
    for (const ListSpec& spec : ListCatalog(DataFileKind::Chapter)) {
        // The catalog is walked list by list and lists can share a group, so a group is registered
        // only when its first list comes up.
        if (FindGroup(spec.group) == nullptr) {
            RegisterGroup(spec.group, spec.groupName);
        }
    }
    // Lists of groups 26-29 first, then 18-25, then 31, 30, 32-34; within a group, stream order.
    for (const char* name :
         {"Introduction", "DialogManager", "VocabWordByWord", "MatchItExersizes", "ChapterActivitiesManager",
          "ChapterGrammarManager", "Headings", "Vocabulary", "HearInContext", "Characters", "StoryAndAction",
          "WordByWord", "HowDoYouSay", "Feedbacks", "Blanks", "FillInTheBlankQuestions", "ReadingActivities",
          "GrammarAction", "DragAndMatch", "StaticPrompts", "DraggablePrompts", "DragManager", "SimAOAct",
          "SimAOSrc", "State", "Trans", "Utter"}) {
        // ListByName gives null for an unknown name, so each name above must also stand, spelled
        // the same, in its table.
        PrepareList(*ListByName(name), DataFileKind::Chapter, name);
    }
}

ChapterDataManager::~ChapterDataManager() = default;

DataList* ChapterDataManager::ListByName(const std::string& name) {
    struct Member {
        const char* name;
        DataList ChapterDataManager::*list;
    };
    // Pointers to members belong to the class and not to one object, so a single static table
    // serves every instance.
    static const Member members[] = {
        {"Introduction", &ChapterDataManager::m_dlIntroduction},
        {"DialogManager", &ChapterDataManager::m_dlDialogManager},
        {"VocabWordByWord", &ChapterDataManager::m_dlVocabWordByWord},
        {"MatchItExersizes", &ChapterDataManager::m_dlMatchItExersizes},
        {"ChapterActivitiesManager", &ChapterDataManager::m_dlChapterActivitiesManager},
        {"ChapterGrammarManager", &ChapterDataManager::m_dlChapterGrammarManager},
        {"Headings", &ChapterDataManager::m_dlHeadings},
        {"Vocabulary", &ChapterDataManager::m_dlVocabulary},
        {"HearInContext", &ChapterDataManager::m_dlHearInContext},
        {"Characters", &ChapterDataManager::m_dlCharacters},
        {"StoryAndAction", &ChapterDataManager::m_dlStoryAndAction},
        {"WordByWord", &ChapterDataManager::m_dlWordByWord},
        {"HowDoYouSay", &ChapterDataManager::m_dlHowDoYouSay},
        {"Feedbacks", &ChapterDataManager::m_dlFeedbacks},
        {"Blanks", &ChapterDataManager::m_dlBlanks},
        {"GrammarAction", &ChapterDataManager::m_dlGrammarAction},
        {"FillInTheBlankQuestions", &ChapterDataManager::m_dlFillInTheBlankQuestions},
        {"ReadingActivities", &ChapterDataManager::m_dlReadingActivities},
        {"DragAndMatch", &ChapterDataManager::m_dlDragAndMatch},
        {"StaticPrompts", &ChapterDataManager::m_dlStaticPrompts},
        {"DraggablePrompts", &ChapterDataManager::m_dlDraggablePrompts},
        {"DragManager", &ChapterDataManager::m_dlDragManager},
        {"SimAOAct", &ChapterDataManager::m_dlSimAOAct},
        {"SimAOSrc", &ChapterDataManager::m_dlSimAOSrc},
        {"State", &ChapterDataManager::m_dlState},
        {"Trans", &ChapterDataManager::m_dlTrans},
        {"Utter", &ChapterDataManager::m_dlUtter},
    };
    for (const auto& m : members) {
        if (name == m.name) {
            return &(this->*m.list);
        }
    }
    return nullptr;
}

bool ChapterDataManager::Save(std::uint32_t group, bool keepOpen) {
    return SaveActivityInternal(m_pInfoManager != nullptr ? m_pInfoManager->m_strChapterPath : std::string(), group,
                                keepOpen);
}

bool ChapterDataManager::Load(std::uint32_t group, bool keepOpen) {
    return LoadActivityInternal(m_pInfoManager != nullptr ? m_pInfoManager->m_strChapterPath : std::string(), group,
                                keepOpen);
}

void ChapterDataManager::GetGrammarName(std::string& out, std::uint32_t group) {
    out.clear();
    const std::string path = m_pInfoManager != nullptr ? m_pInfoManager->m_strChapterPath : std::string();
    const std::string lower = platform::cp1252::toLower(path);
    // The search runs on the lower-case copy but the cut is made from `path`; the offsets agree
    // because code page 1252 has one byte per character.
    const std::size_t chapter = lower.find("chapter");
    const std::size_t dot = path.rfind('.');
    // For "CHAPTER05.PLV" the word starts at 0 and the dot is at 9, so two characters from 7 on
    // give "05". At least one character must stand between the word and the dot.
    if (chapter != std::string::npos && dot != std::string::npos && dot > chapter + 7) {
        out = path.substr(chapter + 7, dot - chapter - 7);
    }
    if (out.empty()) {
        return;
    }
    std::vector<std::string> texts;
    GetInfoStrings({0}, texts, true);
    // The second text is the stem: "ABC" and "05" give "ABC05", and group 20 then makes it
    // "ABC05VCBN". With any other number of texts the digits stand without a stem.
    if (texts.size() == 2) {
        out = texts[1] + out;
    }
    if (group == 20) {
        out += "VCBN";
    } else if (group == 22) {
        out += "HSBN";
    } else {
        out.clear();
    }
}

void CleanPhrase(std::string& text) {
    for (;;) {
        const std::size_t open = text.find('(');
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find(')', open);
        // An unclosed "(" must end the loop, since the next pass would find the same one again;
        // the rest of the text stays as it is.
        if (close == std::string::npos) {
            break;
        }
        text.erase(open, close - open + 1);
    }
    // Runs after the removal because that can leave the gap: "Go (now)." becomes "Go ." and then
    // "Go.". The size test keeps size() - 2 from wrapping on shorter texts.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, " .") == 0) {
        text.erase(text.size() - 2, 1);
    }
    // Trimming comes last, since removing a leading part can leave a space: "(to) go" becomes "
    // go" and then "go".
    text = TrimText(text);
}
