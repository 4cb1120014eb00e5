// The built course as the cultural theater, the chapter introduction and the orientation tour read
// it: each movie file where the screen builds its path, opening through the program's decoders,
// and each picture and sound name found with the library the screen makes current.
#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "platform/media/Movie.h"
#include "platform/media/SmackerMovie.h"
#include "resources/TResourceManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& builtCourse() {
    static const fs::path dir = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    return dir;
}

// The data as the program loads it, with a chapter's data when one is named.
std::unique_ptr<InfoManager> loadCourse(const std::string& chapter = {}) {
    auto info = std::make_unique<InfoManager>("");
    info->m_strGlobalPath = (builtCourse() / "DATA" / "global.plv").string();
    EXPECT_TRUE(info->m_GlobalDataManager.LoadAll());
    if (!chapter.empty()) {
        info->m_strChapterPath = (builtCourse() / "DATA" / ("CHAPTER" + chapter + ".PLV")).string();
        EXPECT_TRUE(info->m_ChapterDataManager.LoadAll());
    }
    return info;
}

void expectMovie(const fs::path& path) {
    SCOPED_TRACE(path.string());
    std::string error;
    const auto movie = platform::media::Movie::open(path, nullptr, error);
    ASSERT_TRUE(movie) << error;
    EXPECT_GT(movie->duration(), 0);
}

// The resource manager with the start-up libraries and, current, the library named.
std::unique_ptr<TResourceManager> withCurrent(const fs::path& library) {
    auto manager = std::make_unique<TResourceManager>();
    EXPECT_NE(manager->OpenLibrary((builtCourse() / "TRL" / "interface.trl").string(), 1, 0x40, 1), nullptr);
    EXPECT_NE(manager->OpenLibrary(library.string(), 0, 0x40, 1), nullptr);
    return manager;
}

void expectFound(TResourceManager& manager, std::int32_t type, const std::string& name) {
    TResource* r = manager.FindResourceByName(type, name, 0, 1, 0);
    EXPECT_NE(r, nullptr) << name;
    if (r) manager.ReleaseResource(r);
}

TEST(TheaterCourse, CulturalMoviesHaveNotesFilesAndPalettes) {
    const auto info = loadCourse();
    const GlobalDataManager& g = info->m_GlobalDataManager;
    auto manager = withCurrent(builtCourse() / "TRL" / "global.trl");
    int movies = 0;
    g.m_dlCulturalMovies.ForEach([&](const CDATABase* record) {
        const auto* movie = dynamic_cast<const CDATAGCulturalMovies*>(record);
        ASSERT_TRUE(movie);
        ++movies;
        // The frame's course code: the language prefix, "CM" and the movie's number in two digits.
        char code[16];
        std::snprintf(code, sizeof code, "ENCM%02u", static_cast<unsigned>(movie->m_nID));
        expectMovie(builtCourse() / "Movie" / (std::string(code) + ".MOV"));
        expectFound(*manager, 1, std::string("ANI_MOVIE_PALETTE_") + code);
        // The cultural menu chooses a movie by a table-of-contents entry naming it.
        bool named = false;
        g.m_dlGlobalTableOfContents.ForEach([&](const CDATABase* r) {
            const auto* entry = dynamic_cast<const CDATAGActivitiesManager*>(r);
            named = named || (entry && entry->m_nValue1 == movie->m_nID);
        });
        EXPECT_TRUE(named) << code;
    });
    EXPECT_EQ(movies, 2);
    // Notes in both languages, one ending in an ellipsis of code page 1252.
    int notes = 0, ellipses = 0;
    g.m_dlCulturalMovieNotes.ForEach([&](const CDATABase* record) {
        const auto* note = dynamic_cast<const CDATAGCulturalMovieNotes*>(record);
        ASSERT_TRUE(note);
        ++notes;
        EXPECT_FALSE(note->m_strText1.empty());
        EXPECT_FALSE(note->m_strText2.empty());
        EXPECT_LT(note->m_nTime1, note->m_nTime2);
        ellipses += !note->m_strText1.empty() && note->m_strText1.back() == '\x85' ? 1 : 0;
    });
    EXPECT_GE(notes, 4);
    EXPECT_EQ(ellipses, 1);
    for (const char* name : {"ANI_MOVIE_PALETTE_TOUR", "ANI_PANEL", "ANI_FLEX2", "ANI_ARROW_LEFT", "ANI_ARROW_RIGHT"})
        expectFound(*manager, 1, name);
    for (const char* file : {"Tour640.MOV", "Tour1024.MOV"}) expectMovie(builtCourse() / "Movie" / file);
}

TEST(TheaterCourse, LessonIntroductionsReadTheirMovieAndSoundsFromTheChapter) {
    const auto info = loadCourse("50");
    // Lesson 50 needs no CD (99): its movie lies in the data folder.
    bool noCd = false;
    info->m_GlobalDataManager.m_dlCourseItems.ForEach([&](const CDATABase* r) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(r);
        noCd = noCd || (item && item->m_strChapter == "50" && item->m_nValue1 == 99);
    });
    EXPECT_TRUE(noCd);
    expectMovie(builtCourse() / "DATA" / "Movie" / "Chap50Intro.MOV");
    auto manager = withCurrent(builtCourse() / "DATA" / "Chapter Libraries" / "Chap50.trl");
    expectFound(*manager, 1, "ANI_INTRO50");
    const SortedDataMap* map = info->m_ChapterDataManager.m_dlIntroduction.GetMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetCount(), 5);
    int silent = 0;
    for (std::uint32_t key = 1; key <= 5; ++key) {
        const auto* item = dynamic_cast<const CDATACIntroduction*>(map->Lookup(key));
        ASSERT_TRUE(item) << key;
        EXPECT_FALSE(item->m_strCaption.empty());
        if (item->m_strSound.empty())
            ++silent;
        else
            expectFound(*manager, 2, item->m_strSound);
    }
    EXPECT_EQ(silent, 1);
    // Every other lesson of the basic lessons menu: its movie, palette, title and four points read
    // aloud.
    int lessons = 0;
    info->m_GlobalDataManager.m_dlCourseItems.ForEach([&](const CDATABase* r) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(r);
        if (!item || item->m_nCourse != 1 || item->m_strChapter == "50") return;
        ++lessons;
        const std::string chapter = item->m_strChapter;
        SCOPED_TRACE(chapter);
        EXPECT_EQ(item->m_nValue1, 99);
        expectMovie(builtCourse() / "DATA" / "Movie" / ("Chap" + chapter + "Intro.MOV"));
        auto library = withCurrent(builtCourse() / "DATA" / "Chapter Libraries" / ("Chap" + chapter + ".trl"));
        expectFound(*library, 1, "ANI_INTRO" + chapter);
        const auto lesson = loadCourse(chapter);
        EXPECT_EQ(lesson->m_ChapterDataManager.m_dlIntroduction.GetCount(), 5);
        lesson->m_ChapterDataManager.m_dlIntroduction.ForEach([&](const CDATABase* record) {
            const auto* point = dynamic_cast<const CDATACIntroduction*>(record);
            ASSERT_TRUE(point);
            EXPECT_FALSE(point->m_strCaption.empty());
            expectFound(*library, 2, point->m_strSound);
        });
    });
    EXPECT_EQ(lessons, 10);
}

TEST(TheaterCourse, TheOrientationTourFindsItsMoviesAndPicture) {
    for (const char* file : {"Orient640.smk", "Orient1024.smk"}) {
        std::string error;
        EXPECT_TRUE(platform::media::SmackerMovie::open(builtCourse() / "Movie" / file, nullptr, error))
            << file << error;
    }
    auto manager = withCurrent(builtCourse() / "TRL" / "interface.trl");
    for (const char* name : {"ANI_TOUR", "ANI_PANEL"}) expectFound(*manager, 1, name);
}

} // namespace
