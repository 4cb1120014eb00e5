// The built course as lesson 50's communication and grammar screens read it: the communication
// groups with their pictures (chapter library current) and phrases (the screen's own library,
// "global.trl", current); the grammar points with their pages, movies, sentence times inside the
// movies' shown frames, sentence recordings and the pages' word links (chapter library current).
#include "data/ChapterRecords.h"
#include "data/ExerciseRecords.h"
#include "data/InfoManager.h"
#include "lessons/CBasicGram.h"
#include "lessons/ComGroup.h"
#include "lessons/GrammarPoints.h"
#include "platform/media/SmackerMovie.h"
#include "resources/TResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace basic_lessons_course {

namespace fs = std::filesystem;

// Paths hang off PARLAVO_SOURCE_DIR, so these tests have no need to change the working directory.
const fs::path kBuilt = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
const fs::path kGlobal = kBuilt / "TRL" / "global.trl";
const fs::path kChapter50 = kBuilt / "DATA" / "Chapter Libraries" / "Chap50.trl";

// Both loads are checked with EXPECT, so a file that fails to load marks the test failed but still
// returns the manager. The caller owns it and must keep it while using references to its data
// managers.
std::unique_ptr<InfoManager> chapter50() {
    auto info = std::make_unique<InfoManager>("");
    info->m_strGlobalPath = (kBuilt / "DATA" / "global.plv").string();
    EXPECT_TRUE(info->m_GlobalDataManager.LoadAll());
    info->m_strChapterPath = (kBuilt / "DATA" / "CHAPTER50.PLV").string();
    EXPECT_TRUE(info->m_ChapterDataManager.LoadAll());
    return info;
}

// Each manager gets interface.trl plus one library of the caller's choice. A test that needs two
// different current libraries therefore builds two managers instead of switching one.
std::unique_ptr<TResourceManager> libraries(const fs::path& current) {
    auto manager = std::make_unique<TResourceManager>();
    EXPECT_NE(manager->OpenLibrary((kBuilt / "TRL" / "interface.trl").string(), 1, 0x40, 1), nullptr);
    EXPECT_NE(manager->OpenLibrary(current.string(), 0, 0x40, 1), nullptr);
    return manager;
}

// Checks only that the name resolves for this type. The resource is released at once, and
// afterwards its pointer is compared with null but not dereferenced.
bool found(TResourceManager& manager, std::int32_t type, const std::string& name) {
    TResource* r = manager.FindResourceByName(type, name, 0, 1, 0);
    if (r) manager.ReleaseResource(r);
    return r != nullptr;
}

TEST(BasicLessonsCourse, TheCommunicationGroupsOfLesson50) {
    const auto info = chapter50();
    ChapterDataManager& data = info->m_ChapterDataManager;
    std::string first;
    // The call returns the sorted groups and also fills `first`, which is checked below apart from
    // the sorting.
    const auto groups = BuildComGroups(&data.m_dlChapterActivitiesManager, &data.m_dlDialogManager, &data.m_dlVocabulary,
                                       false, &first);
    // ASSERT, because the fixed indexes 0 to 2 below would run past a shorter list.
    ASSERT_EQ(groups.size(), 3u);
    // Ordered by their first rows' keys, unlike the file: question 20 twice, then question 11.
    EXPECT_EQ(groups[0]->m_strText, "How are you?");
    EXPECT_EQ(groups[1]->m_strText, "How are you?");
    EXPECT_EQ(groups[2]->m_strText, "hello");
    EXPECT_EQ(first, "ANI_VS_EN50VSP0595") << "the first picture in file order";
    auto pictures = libraries(kChapter50);
    auto sounds = libraries(kGlobal);
    int withoutReply = 0;
    for (const auto& g : groups) {
        // Two groups share the text "How are you?", so this trace alone does not tell them apart;
        // the resource names in the messages help.
        SCOPED_TRACE(g->m_strText);
        EXPECT_TRUE(found(*pictures, RES_ANIMATION, g->m_strPicture)) << g->m_strPicture;
        EXPECT_TRUE(found(*sounds, RES_SOUND, g->m_strSound)) << g->m_strSound;
        EXPECT_LE(g->answers.size(), 3u);
        for (const CComAnswer& a : g->answers) {
            EXPECT_EQ(a.answer->m_nKind, 2u) << "heard in the expressions' grammar";
            EXPECT_TRUE(found(*sounds, RES_SOUND, a.answer->m_strSound)) << a.answer->m_strSound;
            // An answer may have no reply. It is counted and skipped before the reply is
            // dereferenced, and the check after the loop keeps at least one such answer in the
            // course.
            if (!a.reply) {
                ++withoutReply;
                continue;
            }
            EXPECT_TRUE(found(*sounds, RES_SOUND, a.reply->m_strSound)) << a.reply->m_strSound;
        }
    }
    EXPECT_GE(withoutReply, 1);
    EXPECT_TRUE(fs::exists(kBuilt / "Speech" / "EN50VCBNb.bnf"));
    EXPECT_TRUE(found(*sounds, RES_SOUND, "SND_PROMPT_SCRINTROCOMM")) << "the introduction prompt";
}

TEST(BasicLessonsCourse, TheGrammarPointsOfLesson50) {
    const auto info = chapter50();
    GrammarPoints points;
    ASSERT_EQ(points.Load(&info->m_ChapterDataManager.m_dlGrammarAction), GrammarPoints::Result::Loaded);
    ASSERT_EQ(points.points, 2);
    auto chapter = libraries(kChapter50);
    // The star also accepts an empty name, so a bare "sound=" still counts as a link and has its
    // name looked up.
    const std::regex link("sound=([A-Za-z0-9]*)");
    for (int p = 0; p < points.points; ++p) {
        SCOPED_TRACE(points.title[static_cast<std::size_t>(p)]);
        const fs::path page = kBuilt / "DATA" / "HTML" / points.page[static_cast<std::size_t>(p)];
        ASSERT_TRUE(fs::exists(page)) << page;
        std::stringstream html;
        // The temporary file stream lives until the end of this statement, long enough to be
        // copied whole. A page that cannot be read leaves the text empty and fails the link count
        // below.
        html << std::ifstream(page).rdbuf();
        const std::string text = html.str();
        int links = 0;
        // The iterator points into `text`, which must outlive the loop. `links` rises in the loop
        // header, so links whose sound is not found count too.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it, ++links) {
            // str() is the whole match, with "sound=" still in front, not just the captured name.
            const std::string name = CBasicGram::LinkSoundName(it->str());
            EXPECT_TRUE(found(*chapter, RES_SOUND, name)) << name;
        }
        EXPECT_GE(links, 2);
        const fs::path moviePath = kBuilt / "Movie" / points.movie[static_cast<std::size_t>(p)];
        std::string error;
        auto movie = platform::media::SmackerMovie::open(moviePath, nullptr, error);
        ASSERT_TRUE(movie) << moviePath << ": " << error;
        // One second must come out as frame 10, which ties the conversion to the rate in the
        // movie's own header. The sentence times below are converted with the same arguments.
        EXPECT_EQ(GrammarPoints::TimeToFrame("00:00:01:00", 20, movie->headerFrameRate()), 10) << "10 frames a second";
        // Every sentence comes in at a frame the movie window reports: from 1 to the one before the last.
        info->m_ChapterDataManager.m_dlGrammarAction.ForEach([&](const CDATABase* record) {
            const auto* r = dynamic_cast<const CDATACGrammarAction*>(record);
            // Items count from 1 and p from 0, so p = 0 takes the records of item 1. The return
            // skips just this record.
            if (!r || r->m_nItem != static_cast<std::uint32_t>(p + 1) || !r->m_bFlag5) return;
            const int frame = GrammarPoints::TimeToFrame(r->m_strText3, 20, movie->headerFrameRate());
            EXPECT_GE(frame, 1) << r->m_strText3;
            // The bound is exclusive: a movie of 100 frames accepts 1 to 99.
            EXPECT_LT(frame, movie->frameCount()) << r->m_strText3;
        });
        // A recording is named by the sentence's number alone: only the first point's say they have one.
        for (int i = 0; i < points.sentences[static_cast<std::size_t>(p)]; ++i) {
            // The flags of all points lie in one flat array: sentence i of the first point is at
            // i, that of the second at kSlotsPerPoint + i.
            const bool sound = points.hasSound[static_cast<std::size_t>(GrammarPoints::kSlotsPerPoint * p + i)];
            EXPECT_EQ(sound, p == 0);
            if (sound) {
                EXPECT_TRUE(found(*chapter, RES_SOUND, CBasicGram::SentenceSoundName("EN", "50", i)));
            }
        }
    }
}

} // namespace basic_lessons_course
