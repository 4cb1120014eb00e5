// The built course as the basic vocabulary screens read it: chapter 00's drill words (heading 1,
// a list per order column) and lesson 50's pages (list kinds 1 to 3 under their headings), each
// picture found with the chapter library current and each sound, prompt and piece of artwork with
// the screens' own library ("global.trl") current.
#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "resources/TResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace basic_vocabulary_course {

namespace fs = std::filesystem;

const fs::path kBuilt = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

std::unique_ptr<InfoManager> chapterData(const std::string& chapter) {
    auto info = std::make_unique<InfoManager>("");
    info->m_strGlobalPath = (kBuilt / "DATA" / "global.plv").string();
    EXPECT_TRUE(info->m_GlobalDataManager.LoadAll());
    info->m_strChapterPath = (kBuilt / "DATA" / ("CHAPTER" + chapter + ".PLV")).string();
    EXPECT_TRUE(info->m_ChapterDataManager.LoadAll());
    return info;
}

// The start-up libraries with `library` current.
std::unique_ptr<TResourceManager> libraries(const fs::path& library) {
    auto manager = std::make_unique<TResourceManager>();
    EXPECT_NE(manager->OpenLibrary((kBuilt / "TRL" / "interface.trl").string(), 1, 0x40, 1), nullptr);
    EXPECT_NE(manager->OpenLibrary(library.string(), 0, 0x40, 1), nullptr);
    return manager;
}

bool found(TResourceManager& manager, std::int32_t type, const std::string& name) {
    TResource* r = manager.FindResourceByName(type, name, 0, 1, 0);
    if (r) manager.ReleaseResource(r);
    return r != nullptr;
}

const fs::path kGlobal = kBuilt / "TRL" / "global.trl";
fs::path ChapterLibrary(const std::string& chapter) { return kBuilt / "DATA" / "Chapter Libraries" / ("Chap" + chapter + ".trl"); }

TEST(BasicVocabularyCourse, TheDrillWordsOfChapter00) {
    const auto info = chapterData("00");
    auto pictures = libraries(ChapterLibrary("00"));
    auto sounds = libraries(kGlobal);
    std::map<std::int32_t, int> perColumn;
    int withoutSound = 0;
    std::int32_t lastColumn = 0;
    info->m_ChapterDataManager.m_dlVocabulary.ForEach([&](const CDATABase* record) {
        const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
        if (!word || word->m_nHeadingID != 1) return;
        SCOPED_TRACE(word->m_strText2);
        // The drill opens a list whenever the column is the one after the last: 1, 2, 3 in walk order.
        EXPECT_GE(word->m_nOrder, lastColumn);
        lastColumn = word->m_nOrder;
        ++perColumn[word->m_nOrder];
        EXPECT_TRUE(found(*pictures, RES_ANIMATION, word->m_strPicture)) << word->m_strPicture;
        if (word->m_strSound.empty()) {
            ++withoutSound;
            EXPECT_EQ(word->m_nOrder, 3);
        } else {
            EXPECT_TRUE(found(*sounds, RES_SOUND, word->m_strSound)) << word->m_strSound;
        }
    });
    EXPECT_EQ(perColumn, (std::map<std::int32_t, int>{{1, 4}, {2, 2}, {3, 2}}));
    EXPECT_EQ(withoutSound, 1);
}

TEST(BasicVocabularyCourse, TheLessonPagesOfChapter50) {
    const auto info = chapterData("50");
    auto pictures = libraries(ChapterLibrary("50"));
    auto sounds = libraries(kGlobal);
    std::map<std::uint32_t, std::set<std::uint32_t>> headingsOfPage;
    info->m_ChapterDataManager.m_dlVocabulary.ForEach([&](const CDATABase* record) {
        const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
        if (!word || word->m_nKind < 1 || word->m_nKind > 3) return;
        SCOPED_TRACE(word->m_strText2);
        headingsOfPage[word->m_nKind].insert(word->m_nHeadingID);
        if (word->m_nHeadingID != 0) {
            const auto* heading = dynamic_cast<const CDATACHeadings*>(
                info->m_ChapterDataManager.m_dlHeadings.GetMap()->Lookup(word->m_nHeadingID));
            ASSERT_NE(heading, nullptr);
            EXPECT_FALSE(heading->m_strText1.empty());
        }
        EXPECT_TRUE(found(*pictures, RES_ANIMATION, word->m_strPicture)) << word->m_strPicture;
        EXPECT_TRUE(found(*sounds, RES_SOUND, word->m_strSound)) << word->m_strSound;
    });
    // Three pages; two headings on the Words page; a phrase without heading on Expressions.
    EXPECT_EQ(headingsOfPage.size(), 3u);
    EXPECT_GE(headingsOfPage[1].size(), 2u);
    EXPECT_EQ(headingsOfPage[2].count(0), 1u);
}

TEST(BasicVocabularyCourse, ArtworkSoundsAndPromptsOfTheScreens) {
    auto manager = libraries(kGlobal);
    for (const char* name : {"ANI_CHECK", "ANI_PANEL", "ANI_RESULTS", "ANI_SRCONTROLS_BACKGROUND",
                             "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD", "ANI_SRCONTROLS_PLAYBACK"})
        EXPECT_TRUE(found(*manager, RES_ANIMATION, name)) << name;
    for (const char* name : {"SND_EX_CORRECT", "SND_EX_WRONG", "SND_PROMPT_SCRINTROVOCAB"})
        EXPECT_TRUE(found(*manager, RES_SOUND, name)) << name;
}

} // namespace basic_vocabulary_course
