// The built sample course read as the program reads it, from the course folder as working
// directory: the application variables of App.plv, the settings file that names the libraries'
// folder and the CD path, global.plv and CHAPTER01.PLV through the InfoManager, and every
// resource name those records and variables lead to through the resource manager.

#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/ExerciseRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/NamedValueTable.h"
#include "framework/Utility.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/TextCase.h"
#include "platform/core/WindowsPath.h"
#include "platform/media/Movie.h"
#include "platform/media/SmackerMovie.h"
#include "platform/zip/ZipArchive.h"
#include "resources/TLibrary.h"
#include "resources/TResourceCtrlInfo.h"
#include "resources/TResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kAnimationType = 1;
constexpr std::int32_t kSoundType = 2;
constexpr std::int32_t kBackDropType = 10;

// The program runs with the course folder as its working directory; so do these tests.
class InCourseFolder {
public:
    InCourseFolder() : previous_(fs::current_path()) {
        fs::current_path(fs::path(PARLAVO_SOURCE_DIR) / "course" / "built");
    }
    ~InCourseFolder() { fs::current_path(previous_); }
    InCourseFolder(const InCourseFolder&) = delete;
    InCourseFolder& operator=(const InCourseFolder&) = delete;

private:
    fs::path previous_;
};

bool exists(const std::string& windowsPath) { return fs::exists(platform::resolvePath(windowsPath)); }

template <class Record>
std::vector<const Record*> records(const DataList& list) {
    std::vector<const Record*> out;
    list.ForEach([&out, &list](CDATABase* r) {
        auto* record = dynamic_cast<const Record*>(r);
        EXPECT_NE(record, nullptr) << list.m_strName << " holds a record of another class";
        if (record != nullptr) {
            out.push_back(record);
        }
    });
    return out;
}

std::unique_ptr<NamedValueTable> appVariables() {
    auto table = std::make_unique<NamedValueTable>();
    std::vector<std::string> duplicates;
    EXPECT_TRUE(framework::LoadAppVariablesFile(*table, platform::resolvePath(".\\DATA\\App.plv"), &duplicates));
    EXPECT_TRUE(duplicates.empty()) << duplicates.front() << " is defined more than once";
    return table;
}

// The profile key of the program: "Software\" + the maker's key + "\" + the application name,
// which start-up replaces with TITLE.
std::string profileKey(const NamedValueTable& vars, const std::string& section) {
    return "Software\\" + vars.GetRegistryKey() + "\\" + vars.GetString("TITLE") + "\\" + section;
}

// The resource manager as start-up leaves it: the libraries' folder from the course settings,
// interface.trl global and global.trl current.
std::unique_ptr<TResourceManager> startUpLibraries(const NamedValueTable& vars) {
    platform::RegistryStore machine("Parlavo.reg", true);
    auto manager = std::make_unique<TResourceManager>();
    manager->SetBasePath(machine.getString(profileKey(vars, "Path"), "TRL").value_or(""));
    EXPECT_NE(manager->OpenLibrary("interface.trl", 1, 0x40, 1), nullptr);
    EXPECT_NE(manager->OpenLibrary("global.trl", 0, 0x40, 1), nullptr);
    return manager;
}

bool found(TResourceManager& manager, std::int32_t type, const std::string& name) {
    TResource* resource = manager.FindResourceByName(type, name, 0, 1, 0);
    if (resource == nullptr) {
        return false;
    }
    manager.ReleaseResource(resource);
    return true;
}

// The data manager loads every save group of its file without a word in the data log.
struct LoadedCourse {
    explicit LoadedCourse(const std::string& chapter = {}) {
        info.m_onLogMessage = [this](const std::string& text, int) { log += text + "\n"; };
        info.m_strGlobalPath = ".\\DATA\\global.plv";
        EXPECT_TRUE(info.m_GlobalDataManager.LoadAll());
        if (!chapter.empty()) {
            info.m_strChapterPath = ".\\DATA\\CHAPTER" + chapter + ".PLV";
            EXPECT_TRUE(info.m_ChapterDataManager.LoadAll());
        }
        EXPECT_EQ(log, "");
    }
    InfoManager info{""};
    std::string log;
};

// Start-up: App.plv from the data folder, the libraries' folder ("TRL" of section "Path") and the CD
// path ("CD Path" of section "PATH") from the settings file of the course folder, the two
// libraries opened there, and the backdrop the text manager's colour filter is built from.
TEST(CourseData, StartUpFindsItsSettingsLibrariesAndCdFolder) {
    InCourseFolder here;
    auto vars = appVariables();
    ASSERT_FALSE(vars->GetString("TITLE").empty());
    platform::RegistryStore machine("Parlavo.reg", true);
    const auto trl = machine.getString(profileKey(*vars, "Path"), "TRL");
    ASSERT_TRUE(trl.has_value()) << "no TRL under " << profileKey(*vars, "Path");
    EXPECT_TRUE(exists(*trl + "\\interface.trl"));
    const auto cd = machine.getString(profileKey(*vars, "PATH"), "CD Path");
    ASSERT_TRUE(cd.has_value());
    EXPECT_NE(*cd, "AUTO") << "the sample course lies on no disc";
    EXPECT_TRUE(exists(*cd + "\\Movie"));
    // The cultural movies open only with a CD number other than 99, which the CD table gives for
    // its four languages alone; the CD path above then finds them in the course folder.
    const std::set<std::string> cdLanguages = {"French", "German", "Spanish", "English"};
    EXPECT_EQ(cdLanguages.count(vars->GetString("Language")), 1U) << vars->GetString("Language");

    auto manager = startUpLibraries(*vars);
    EXPECT_TRUE(found(*manager, kBackDropType, "BCK_MEDIA"));
    EXPECT_TRUE(found(*manager, kBackDropType, "BCK_HOME"));
}

enum class Kind { Text, Colour, Integer };

// Variables that start-up, the framework's controls and the shell read, with the kind each is read
// as (a text read as a colour is black, a colour read as a text is empty).
const std::vector<std::pair<const char*, Kind>> kPromisedVariables = {
    // start-up, main frame, CD search, speech start
    {"TITLE", Kind::Text}, {"TITLE_SPACE", Kind::Integer}, {"CANVAS_CACHE_COUNT", Kind::Integer},
    {"Language", Kind::Text}, {"LanguagePrefix", Kind::Text}, {"SpeechDatabase", Kind::Text},
    {"VOLUME_LABEL", Kind::Text}, {"DEFAULT", Kind::Text}, {"NO_USER_SEL", Kind::Text},
    {"CCanvasSignIn", Kind::Text}, {"CCanvasTour1", Kind::Text}, {"CCanvasTour", Kind::Text},
    {"CCanvasConversation", Kind::Text}, {"CCanvasCulturalTheater", Kind::Text},
    {"CCanvasExtCourseMain", Kind::Text}, {"TRAVEL", Kind::Text}, {"BUSINESS", Kind::Text},
    {"SHOPPING", Kind::Text}, {"EVERYDAY", Kind::Text}, {"NO_COURSE_SEL", Kind::Text},
    {"EXITDLG_KEY", Kind::Text}, {"MICTEST_PATH", Kind::Text}, {"GRAMMAR_EXT", Kind::Text},
    // colours of the text styles and the controls
    {"BLACK", Kind::Colour}, {"WHITE", Kind::Colour}, {"BLACK_TEXT", Kind::Colour}, {"WHITE_TEXT", Kind::Colour},
    {"TEAL_TEXT", Kind::Colour}, {"TAN", Kind::Colour}, {"RED", Kind::Colour}, {"BLUE", Kind::Colour},
    {"YELLOW_FLYOVER_TEXT", Kind::Colour}, {"RED_FLYOVER_TEXT", Kind::Colour}, {"DISABLED_TEXT", Kind::Colour},
    {"GREEN_HIGHLIGHT", Kind::Colour}, {"WHITE_BACKGROUND", Kind::Colour}, {"LB_NORMAL_TEXT", Kind::Colour},
    {"LB_NORMAL_BACK", Kind::Colour}, {"LB_FLY_TEXT", Kind::Colour}, {"LB_FLY_BACK", Kind::Colour},
    {"LB_HEADING_TEXT", Kind::Colour}, {"LB_HEADING_BACK", Kind::Colour}, {"LB_SELECTED_TEXT", Kind::Colour},
    {"LB_SELECTED_BACK", Kind::Colour}, {"EDIT_TEXT", Kind::Colour}, {"EDIT_BACK", Kind::Colour},
    {"STATIC_TEXT", Kind::Colour}, {"STATIC_BACK", Kind::Colour}, {"GRAMMAR_BACK_COLOR", Kind::Colour},
    // bars, character bar, sign-in, home, menus, settings, progress
    {"TITLE_WIDTH", Kind::Integer}, {"TITLE_HEIGHT", Kind::Integer}, {"NEED_CHARBAR", Kind::Integer},
    {"CHARBAR_BTNS", Kind::Text}, {"CHARBAR_LAST", Kind::Integer}, {"FOREIGN_IS_NATIVE", Kind::Integer},
    {"HOME", Kind::Text}, {"BACK_MSG", Kind::Text}, {"NAVBAR_MENU", Kind::Text}, {"BACK_HOME", Kind::Text},
    {"START", Kind::Text}, {"NEW_USER", Kind::Text}, {"REMOVE", Kind::Text}, {"EXIT", Kind::Text},
    {"ARE_YOU_SURE", Kind::Text}, {"CURRENT_USER", Kind::Text}, {"HomeSound", Kind::Text},
    {"HOME_PRON_DESC1", Kind::Text}, {"HOME_PRON_DESC2", Kind::Text}, {"CultMovTotal", Kind::Text},
    {"SRSENS_BTN", Kind::Text}, {"LESSONS", Kind::Text}, {"DEF_TITLE", Kind::Text},
};

TEST(CourseData, AppVariablesHaveTheKindTheirReadersExpect) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const auto& [name, kind] : kPromisedVariables) {
        SCOPED_TRACE(name);
        const AppVariable* v = vars->Find(name);
        ASSERT_NE(v, nullptr) << "missing";
        switch (kind) {
        case Kind::Text:
            EXPECT_EQ(v->type, AppVariable::Text);
            EXPECT_FALSE(v->text.empty());
            break;
        case Kind::Colour: EXPECT_EQ(v->type, AppVariable::Colour); break;
        case Kind::Integer: EXPECT_EQ(v->type, AppVariable::Integer); break;
        }
    }
    // Names built from texts: the home screen's cultural-movie item.
    std::string language = vars->GetString("Language");
    for (char& c : language) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(vars->GetString("HOME_CULTMOV_DESC_" + language).empty());
    auto manager = startUpLibraries(*vars);
    EXPECT_TRUE(found(*manager, kAnimationType, "ANI_HOMEMENU_CULTMOV_" + language));
}

// The global data: courses and the chapters they offer, cultural movies, a dictionary of words
// with topics and sounds, grammar topics with their pages, and the names of the activities the
// progress screen lists.
TEST(CourseData, GlobalDataHoldsTheCourseAndLeadsToItsFiles) {
    InCourseFolder here;
    auto vars = appVariables();
    auto manager = startUpLibraries(*vars);
    LoadedCourse course;
    GlobalDataManager& g = course.info.m_GlobalDataManager;

    std::set<std::uint32_t> courses;
    for (const auto* c : records<CDATAGCourse>(g.m_dlCourses)) {
        EXPECT_FALSE(c->m_strTitle.empty());
        courses.insert(c->m_nID);
    }
    EXPECT_EQ(courses, (std::set<std::uint32_t>{1, 2, 3, 4}));

    std::set<std::string> chapters;
    for (const auto* item : records<CDATAGCourseItems>(g.m_dlCourseItems)) {
        SCOPED_TRACE(item->m_strChapter);
        EXPECT_EQ(courses.count(static_cast<std::uint32_t>(item->m_nCourse)), 1U);
        EXPECT_FALSE(item->m_strTitle.empty());
        // Every chapter lies in the data folder, so none asks for a disc.
        EXPECT_EQ(item->m_nValue1, 99);
        EXPECT_TRUE(exists(".\\DATA\\CHAPTER" + item->m_strChapter + ".PLV"));
        EXPECT_TRUE(exists(".\\DATA\\Chapter Libraries\\Chap" + item->m_strChapter + ".trl"));
        chapters.insert(item->m_strChapter);
    }
    // The basic course has eleven lessons, more than one page of its menu.
    EXPECT_EQ(chapters, (std::set<std::string>{"00", "01", "02", "50", "60", "61", "62", "63", "64", "65", "66",
                                               "67", "68"}));

    // A themed course has one name: its title on the progress screen is the text its radio, the home
    // screen and the sign-in list show, and the title of its chapter menu (the screen named by that
    // text). Its descriptions name the chapters it holds, in its order: "Name: a, b y c."
    const std::map<std::uint32_t, std::vector<const char*>> named = {
        {2, {"TRAVEL", "HOME_TRAVEL_DESC", "COURSE_DESC_TRAVEL"}}, {3, {"BUSINESS", "HOME_BUS_DESC"}}, {4, {"EVERYDAY", "HOME_EVERYDAY_DESC"}}};
    for (const auto& [number, keys] : named) {
        SCOPED_TRACE(number);
        const auto* course = dynamic_cast<const CDATAGCourse*>(g.m_dlCourses.GetMap()->Lookup(number));
        ASSERT_NE(course, nullptr);
        const std::string name = vars->GetString(keys[0]);
        EXPECT_EQ(course->m_strTitle, name);
        EXPECT_EQ(vars->GetString(name), name);
        std::map<std::int32_t, std::string> titles;
        for (const auto* item : records<CDATAGCourseItems>(g.m_dlCourseItems))
            if (item->m_nCourse == static_cast<std::int32_t>(number)) titles[item->m_nOrder] = item->m_strTitle;
        std::vector<std::string> chapterTitles;
        for (auto [order, title] : titles) {
            title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
            chapterTitles.push_back(title);
        }
        std::string places;
        for (std::size_t i = 0; i < chapterTitles.size(); ++i)
            places += (i == 0 ? "" : i + 1 == chapterTitles.size() ? " y " : ", ") + chapterTitles[i];
        for (std::size_t k = 1; k < keys.size(); ++k) EXPECT_EQ(vars->GetString(keys[k]), name + ": " + places + ".") << keys[k];
    }

    // The cultural menu offers CultMovTotal movies by number; the frame names movie n by
    // LanguagePrefix, "CM" and n in two digits.
    const auto movies = records<CDATAGCulturalMovies>(g.m_dlCulturalMovies);
    const int total = std::atoi(vars->GetString("CultMovTotal").c_str());
    EXPECT_GE(total, 1);
    EXPECT_EQ(static_cast<int>(movies.size()), total);
    for (int n = 1; n <= total; ++n) {
        char code[32];
        std::snprintf(code, sizeof code, "%sCM%02d", vars->GetString("LanguagePrefix").c_str(), n);
        SCOPED_TRACE(code);
        const auto it = std::find_if(movies.begin(), movies.end(), [n](auto* m) { return m->m_nID == unsigned(n); });
        ASSERT_NE(it, movies.end());
        EXPECT_EQ((*it)->m_strText1, code);
        EXPECT_FALSE((*it)->m_strTitle.empty());
        EXPECT_TRUE(exists(std::string(".\\Movie\\") + code + ".MOV"));
        EXPECT_TRUE(found(*manager, kAnimationType, "ANI_CULTMENU_" + std::to_string(n)));
    }

    // At least 150 words, each with its sound in global.trl and in at least one topic.
    std::map<std::uint32_t, int> topicsOfWord;
    std::set<std::uint32_t> topics;
    for (const auto* t : records<CDATAGDictionaryTopics>(g.m_dlDictionaryTopics)) {
        EXPECT_FALSE(t->m_strName.empty());
        topics.insert(t->m_nID);
    }
    for (const auto* link : records<CDATAGDictionaryManager>(g.m_dlDictionaryManager)) {
        EXPECT_EQ(topics.count(link->m_nTopic), 1U) << "link " << link->m_nID;
        ++topicsOfWord[link->m_nWord];
    }
    const auto words = records<CDATAGDictionary>(g.m_dlDictionary);
    EXPECT_GE(words.size(), 150U);
    for (const auto* w : words) {
        SCOPED_TRACE(w->m_strWord1);
        EXPECT_FALSE(w->m_strWord1.empty());
        EXPECT_FALSE(w->m_strWord2.empty());
        EXPECT_TRUE(found(*manager, kSoundType, w->m_strSound)) << w->m_strSound;
        EXPECT_GE(topicsOfWord[w->m_nID], 1);
    }
    EXPECT_EQ(topicsOfWord.size(), words.size()) << "a topic links a word the dictionary lacks";

    // Grammar topics: a category, a chapter of the course and a page "FILE:name" under DATA\HTML.
    std::set<std::uint32_t> categories;
    for (const auto* c : records<CDATAGGrammarCategories>(g.m_dlGrammarCategories)) categories.insert(c->m_nID);
    const auto grammar = records<CDATAGGrammar>(g.m_dlGrammar);
    EXPECT_GE(grammar.size(), 1U);
    for (const auto* topic : grammar) {
        SCOPED_TRACE(topic->m_strText1);
        EXPECT_EQ(categories.count(topic->m_nValue1), 1U);
        EXPECT_EQ(chapters.count(topic->m_strChapter), 1U);
        // Its page: see GrammarTopicsPagesAndPreTestResolveAsTheScreensReadThem.
    }

    // The progress screen names each category and activity of a lesson by an App.plv text; the
    // activity types 6, 7 and 17 have none. A lesson is a chapter of a course or a downloadable one.
    for (const auto* a : records<CDATAGAllChaptersActivities>(g.m_dlAllChaptersActivities)) {
        SCOPED_TRACE(a->m_nID);
        EXPECT_TRUE(chapters.count(a->m_strChapter) == 1 || fs::is_directory(fs::path("Netpacks") / a->m_strChapter));
        EXPECT_FALSE(vars->GetString("GlobalCategory" + std::to_string(a->m_nCategory)).empty());
        if (a->m_nActivityType != 6 && a->m_nActivityType != 7 && a->m_nActivityType != 17) {
            EXPECT_FALSE(vars->GetString("Implementation" + std::to_string(a->m_nActivityType)).empty());
        }
    }
}

// Every chapter the course offers opens as the frame opens it: its data file loads every group
// without a report, and its library (found in the data folder, so no disc is asked for) becomes
// current and holds the chapter's goals picture.
TEST(CourseData, EveryChapterOpensWithoutAReport) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const char* chapter : {"00", "01", "02", "50", "51", "60", "61", "62", "63", "64", "65", "66", "67", "68"}) {
        SCOPED_TRACE(chapter);
        LoadedCourse course(chapter);
        auto manager = startUpLibraries(*vars);
        const std::string library = std::string(".\\DATA\\Chapter Libraries\\Chap") + chapter + ".trl";
        ASSERT_NE(manager->OpenLibrary(library, 0, 0x40, 1), nullptr);
        ASSERT_NE(manager->SetCurrentLibrary(library, 0x40), 0);
        // The simulations' chapter has no goals screen; its scene gives the simulation its palette.
        EXPECT_TRUE(found(*manager, kAnimationType, std::string(chapter) == "51" ? "ANI_BSIM_BCK_5101" : "ANI_GOALS_PIC"));
    }
}

// Word sounds and pictures of the installed chapters, found by the resource manager's real find
// order (current library, then the global one) with the library each screen makes current: the
// word screens and the dictionary play a word and its translation with global.trl current; a
// grammar page's "sound=" link (11 characters after "SND_VS_") plays with the chapter's library
// current. A word's sounds live once, in the global library interface.trl, never copied into the
// chapter's library; its picture is in the chapter's library.
TEST(CourseData, WordSoundsAndPicturesResolveWhicheverLibraryIsCurrent) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const char* chapter : {"00", "01", "02"}) {
        SCOPED_TRACE(chapter);
        LoadedCourse course(chapter);
        auto manager = startUpLibraries(*vars);
        TLibrary* global = manager->GetLibrary(1);
        ASSERT_NE(global, nullptr);
        const std::string library = std::string(".\\DATA\\Chapter Libraries\\Chap") + chapter + ".trl";
        TLibrary* own = manager->OpenLibrary(library, 0, 0x40, 0);
        ASSERT_NE(own, nullptr);
        std::int32_t id = 0;
        int words = 0;
        for (const auto* w : records<CDATACVocabulary>(course.info.m_ChapterDataManager.m_dlVocabulary)) {
            if (w->m_strSound.empty()) continue;
            ++words;
            SCOPED_TRACE(w->m_strSound);
            // SND_VS_ENnnVSS and the id; the dictionary reads the chapter at 9-10, a link's id is 11 long.
            ASSERT_EQ(w->m_strSound.rfind("SND_VS_EN" + std::string(chapter) + "VSS", 0), 0U);
            ASSERT_EQ(w->m_strSound.size(), 7U + 11U);
            std::string native = w->m_strSound;
            native.replace(native.find("VSS"), 3, "VSNS");
            ASSERT_NE(manager->SetCurrentLibrary("global.trl", 0x40), 0);
            EXPECT_TRUE(found(*manager, kSoundType, w->m_strSound));
            EXPECT_TRUE(found(*manager, kSoundType, native)) << native;
            ASSERT_NE(manager->SetCurrentLibrary(library, 0x40), 0);
            EXPECT_TRUE(found(*manager, kSoundType, "SND_VS_" + w->m_strSound.substr(7, 11)));
            EXPECT_TRUE(found(*manager, kSoundType, native)) << native;
            // A word may come without a picture (extra words, the pronunciation items).
            if (!w->m_strPicture.empty()) {
                EXPECT_TRUE(found(*manager, kAnimationType, w->m_strPicture)) << w->m_strPicture;
                EXPECT_EQ(w->m_strPicture.rfind("ANI_VS_EN" + std::string(chapter) + "VSP", 0), 0U) << w->m_strPicture;
            }
            for (const std::string& sound : {w->m_strSound, native}) {
                EXPECT_EQ(own->FindName(sound, id), 0) << sound << " is copied into the chapter's library";
                EXPECT_NE(global->FindName(sound, id), 0) << sound << " is not in interface.trl";
            }
        }
        EXPECT_GT(words, 0);
    }
}

// Chapter 01 as the frame opens it: its data file, its library made current over the start-up
// libraries, at least 30 words with pictures and sounds under headings, a story with sentences
// timed in the story movie, characters, how-do-you-say items, and the speech grammars of its
// vocabulary and how-do-you-say contexts.
TEST(CourseData, ChapterOneHoldsItsLessonsAndFindsTheirResources) {
    InCourseFolder here;
    auto vars = appVariables();
    auto manager = startUpLibraries(*vars);
    const std::string library = ".\\DATA\\Chapter Libraries\\Chap01.trl";
    ASSERT_NE(manager->OpenLibrary(library, 0, 0x40, 1), nullptr);
    ASSERT_NE(manager->SetCurrentLibrary(library, 0x40), 0);
    LoadedCourse course("01");
    ChapterDataManager& c = course.info.m_ChapterDataManager;

    std::set<std::uint32_t> headings;
    for (const auto* h : records<CDATACHeadings>(c.m_dlHeadings)) {
        EXPECT_FALSE(h->m_strHeading.empty());
        headings.insert(h->m_nID);
    }
    EXPECT_GE(headings.size(), 1U);
    const auto words = records<CDATACVocabulary>(c.m_dlVocabulary);
    EXPECT_GE(words.size(), 30U);
    // Every word stands under a heading of the chapter (none shows under an empty heading row); some
    // extra words come without a picture.
    int withoutHeading = 0;
    for (const auto* w : words) {
        SCOPED_TRACE(w->m_strText2);
        withoutHeading += headings.count(w->m_nHeadingID) == 0;
        EXPECT_FALSE(w->m_strText4.empty()) << "no translation";
        if (!w->m_strPicture.empty()) {
            EXPECT_TRUE(found(*manager, kAnimationType, w->m_strPicture)) << w->m_strPicture;
        }
        EXPECT_TRUE(found(*manager, kSoundType, w->m_strSound)) << w->m_strSound;
    }
    EXPECT_EQ(withoutHeading, 0);

    // Story and action sentences are segments of the chapter's two movies (segment type 6 the
    // story movie, 7 the action movie, each the chapter activity of that movie), timed in
    // thirtieths of a second, each inside its movie.
    std::int64_t storyLength = 0;
    std::int64_t actionLength = 0;
    for (auto [length, suffix] : {std::pair{&storyLength, "ST"}, std::pair{&actionLength, "AC"}}) {
        std::string error;
        const auto movie = platform::media::Movie::open(
            platform::resolvePath(".\\Movie\\" + vars->GetString("LanguagePrefix") + "01" + suffix + ".MOV"), nullptr,
            error);
        ASSERT_NE(movie, nullptr) << suffix << ": " << error;
        *length = movie->duration();
    }
    std::set<std::uint32_t> activities;
    for (const auto* a : records<CDATACActivitiesManager>(c.m_dlChapterActivitiesManager)) activities.insert(a->m_nID);
    const auto story = records<CDATACStoryAndAction>(c.m_dlStoryAndAction);
    EXPECT_GE(story.size(), 1U);
    for (const auto* s : story) {
        SCOPED_TRACE(s->m_strText);
        // A row without text is left out by the story screen; every other has its translation.
        EXPECT_EQ(s->m_strText.empty(), s->m_strText2.empty());
        EXPECT_EQ(activities.count(s->m_nActivityID), 1U);
        ASSERT_TRUE(s->m_nActivityID == 6 || s->m_nActivityID == 7) << s->m_nActivityID;
        EXPECT_LT(s->m_nStartFrame, s->m_nEndFrame);
        EXPECT_LE(std::int64_t{s->m_nEndFrame} * platform::media::kMovieTimeScale / 30,
                  s->m_nActivityID == 6 ? storyLength : actionLength);
    }
    for (const auto* ch : records<CDATACStoryAndActionCharacters>(c.m_dlCharacters)) {
        EXPECT_TRUE(found(*manager, kAnimationType, ch->m_strPicture)) << ch->m_strPicture;
    }

    // The vocabulary drills: listen and click asks the pictured words marked 1, see and say those
    // marked 2; both rows are in the vocabulary category.
    std::set<std::uint32_t> listenAndClick, seeAndSay;
    for (const auto* w : words) {
        if (w->m_strPicture.empty()) continue;
        if (w->m_nFlags & 1) listenAndClick.insert(w->m_nID);
        if (w->m_nFlags & 2) seeAndSay.insert(w->m_nID);
    }
    EXPECT_GE(listenAndClick.size(), 5U);
    EXPECT_EQ(seeAndSay, (std::set<std::uint32_t>{11, 12, 13, 14, 15, 17, 20}));
    // One drill word carries its plural ending after ", -": the vocabulary grammar lists the word
    // without it.
    const auto passport = std::find_if(words.begin(), words.end(), [](const auto* w) { return w->m_nID == 14; });
    ASSERT_NE(passport, words.end());
    EXPECT_EQ((*passport)->m_strText2, "passport, -s");
    std::ifstream wordsGrammarFile(fs::path(platform::resolvePath(vars->GetString("SpeechDatabase"))) / "EN01VCBN.bnf");
    const std::string wordsGrammar((std::istreambuf_iterator<char>(wordsGrammarFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(wordsGrammar.find("\"the passport\""), std::string::npos);
    EXPECT_EQ(wordsGrammar.find("-s"), std::string::npos);
    std::map<std::uint32_t, std::uint32_t> vocabularyRows; // type by key
    for (const auto* a : records<CDATACActivitiesManager>(c.m_dlChapterActivitiesManager))
        if (a->m_nCategory == 2) vocabularyRows[a->m_nID] = a->m_nActivityType;
    // Listen and click, see and say, drag and match of each of its five kinds and fill in the blank of
    // each of its four kinds.
    EXPECT_EQ(vocabularyRows, (std::map<std::uint32_t, std::uint32_t>{{1, 4},     {2, 5},     {700, 13}, {701, 14},
                                                                       {702, 15},  {703, 16},  {704, 17}, {890, 8},
                                                                       {891, 9},   {892, 10},  {893, 11}}));

    // How do you say: a Spanish prompt with its Spanish sound, the accepted English answers (one
    // item has two), an English model and a picture for every item; the grammar of the answers holds
    // each answer line, and no prompt is an accepted answer.
    const auto phrases = records<CDATACHowDoYouSay>(c.m_dlHowDoYouSay);
    EXPECT_GE(phrases.size(), 1U);
    std::ifstream grammarFile(fs::path(platform::resolvePath(vars->GetString("SpeechDatabase"))) / "EN01HSBN01.bnf");
    const std::string grammar((std::istreambuf_iterator<char>(grammarFile)), std::istreambuf_iterator<char>());
    int twoAnswers = 0;
    for (const auto* p : phrases) {
        SCOPED_TRACE(p->m_strPhrase1);
        for (const std::string& sound : {p->m_strSound, p->m_strSound2}) {
            EXPECT_TRUE(found(*manager, kSoundType, sound)) << sound;
        }
        EXPECT_TRUE(found(*manager, kAnimationType, p->m_strPicture)) << p->m_strPicture;
        int answers = 0;
        std::istringstream lines(p->m_strAnswer);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) continue;
            ++answers;
            EXPECT_FALSE(platform::cp1252::equalNoCase(line, p->m_strPhrase1));
            std::string spoken;
            for (char ch : line)
                if (std::isalpha(static_cast<unsigned char>(ch)) || ch == ' ' || ch == '\'')
                    spoken += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_NE(grammar.find("\"" + spoken + "\""), std::string::npos) << line;
        }
        EXPECT_GE(answers, 1);
        twoAnswers += answers == 2;
    }
    EXPECT_EQ(twoAnswers, 1);

    // The speech contexts are named after the chapter (a suffix such as a level may follow); each
    // has its grammar in the speech database folder.
    for (std::uint32_t group : {20U, 22U}) {
        std::string name;
        c.GetGrammarName(name, group);
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        int grammars = 0;
        for (const auto& entry : fs::directory_iterator(platform::resolvePath(vars->GetString("SpeechDatabase")))) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name, 0) == 0 && entry.path().extension() == ".bnf" && entry.file_size() > 0) {
                ++grammars;
            }
        }
        EXPECT_GE(grammars, 1);
    }
}

// The story and action screens of chapters 01 and 02: every time code reads as a segment (start
// before end) inside its movie, the movie's palette picture, the screen's artwork and its intro
// prompts resolve with global.trl current, its texts are in App.plv, a glossed word names a
// sentence of the chapter, each chapter has its learning tip and cultural note, and the record
// control's grammars are in the speech folder.
TEST(CourseData, StoryScreensFindTheirSegmentsArtPromptsAndNotes) {
    InCourseFolder here;
    auto vars = appVariables();
    auto manager = startUpLibraries(*vars);
    const std::string prefix = vars->GetString("LanguagePrefix");
    for (const char* name : {"ANI_BUTTONS_SPEAKER", "ANI_STORY_NO_MOVIE_SOUND", "ANI_SRCONTROLS_BGNOMETER",
                             "ANI_SRCONTROLS_RECORD", "ANI_SRCONTROLS_PLAYBACK", "ANI_ARROW_LEFT", "ANI_ARROW_RIGHT",
                             "ANI_FLEX2", "ANI_LIGHT", "ANI_TAB"})
        EXPECT_TRUE(found(*manager, kAnimationType, name)) << name;
    for (const char* key : {"StorySound", "ActionSound"})
        EXPECT_TRUE(found(*manager, kSoundType, "SND_PROMPT_SCRINTRO" + vars->GetString(key))) << key;
    for (const char* text : {"TEXT", "PLAY", "STOP", "Story", "LEARNING_TIPS", "CULTURAL_NOTES"})
        EXPECT_FALSE(vars->GetString(text).empty()) << text;
    for (const char* grammar : {"STORY.bnf", "ACTION.bnf"})
        EXPECT_TRUE(fs::exists(platform::resolvePath(vars->GetString("SpeechDatabase")) / grammar)) << grammar;

    for (const std::string chapter : {"01", "02"}) {
        SCOPED_TRACE(chapter);
        LoadedCourse course(chapter);
        const ChapterDataManager& c = course.info.m_ChapterDataManager;
        std::map<std::uint32_t, long> movieLength;
        for (const auto& [activity, suffix] : {std::pair{6U, "ST"}, std::pair{7U, "AC"}}) {
            EXPECT_TRUE(found(*manager, kAnimationType, "ANI_MOVIE_PALETTE_" + prefix + chapter + suffix)) << suffix;
            std::string error;
            const auto movie = platform::media::Movie::open(
                platform::resolvePath(".\\Movie\\" + prefix + chapter + suffix + ".MOV"), nullptr, error);
            ASSERT_NE(movie, nullptr) << suffix << ": " << error;
            movieLength[activity] = static_cast<long>(movie->duration());
        }
        std::set<std::uint32_t> sentences;
        int spoken = 0;
        for (const auto* s : records<CDATACStoryAndAction>(c.m_dlStoryAndAction)) {
            SCOPED_TRACE(s->m_nID);
            sentences.insert(s->m_nID);
            const int start = ParseTimecode(s->m_strStartTime, 20), end = ParseTimecode(s->m_strEndTime, 20);
            EXPECT_LT(start, end);
            ASSERT_EQ(movieLength.count(s->m_nActivityID), 1U);
            EXPECT_LE(end, movieLength[s->m_nActivityID]);
            spoken += !s->m_strText.empty() && s->m_strText.find("::") == std::string::npos;
        }
        EXPECT_GE(spoken, 8);
        for (const auto* w : records<CDATACWordByWord>(c.m_dlWordByWord)) {
            EXPECT_EQ(sentences.count(w->m_nSegmentID), 1U) << w->m_strWord;
            EXPECT_FALSE(w->m_strWord.empty() || w->m_strGloss.empty()) << w->m_nID;
        }
        EXPECT_GE(records<CDATACStoryAndActionCharacters>(c.m_dlCharacters).size(), 1U);
        const GlobalDataManager& g = course.info.m_GlobalDataManager;
        const auto tips = records<CDATAGLearningTips>(g.m_dlLearningTips);
        const auto notes = records<CDATAGCulturalNotes>(g.m_dlCulturalNotes);
        EXPECT_TRUE(std::any_of(tips.begin(), tips.end(), [&](auto* t) { return t->m_strChapter == chapter; }));
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](auto* n) { return n->m_strChapter == chapter; }));
    }
}

// Chapter 50's picture and choice activities as those activities read them: the first record of
// type 28 and of type 30 in category 8, their rows grouped by question and group, at most five and
// four answers with one right one each; every phrase a learner may say (article and word, cleaned)
// is in the grammar of its item's letter, which the last answer's list kind chooses; the pictures
// are in the chapter's library and the word sounds found with global.trl current; the course's list of
// every lesson's activities holds both, as the progress report walks it.
TEST(CourseData, ChapterFiftyPictureAndChoiceItemsResolveAsTheActivitiesReadThem) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const char* key : {"NEXT", "RESTART", "RECORD", "PretestScore", "UNRECOGNIZABLE", "OF"})
        EXPECT_FALSE(vars->GetString(key).empty()) << key;
    LoadedCourse course("50");
    ChapterDataManager& c = course.info.m_ChapterDataManager;
    auto manager = startUpLibraries(*vars);
    const std::string library = ".\\DATA\\Chapter Libraries\\Chap50.trl";
    ASSERT_NE(manager->OpenLibrary(library, 0, 0x40, 0), nullptr);
    std::string grammar;
    c.GetGrammarName(grammar, 20);
    ASSERT_EQ(grammar, "EN50VCBN");
    auto word = [&](std::uint32_t id) {
        const auto* w = dynamic_cast<const CDATACVocabulary*>(c.m_dlVocabulary.GetMap()->Lookup(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    };
    auto grammarText = [&](const std::string& letter) {
        std::FILE* f = std::fopen(platform::resolvePath(vars->GetString("SpeechDatabase") + "\\" + grammar + letter + ".bnf").c_str(), "rb");
        std::string text;
        if (f == nullptr) return text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
        return text;
    };
    for (const std::uint32_t type : {28U, 30U}) {
        SCOPED_TRACE(type);
        std::uint32_t activity = 0;
        for (const auto* a : records<CDATACActivitiesManager>(c.m_dlChapterActivitiesManager))
            if (activity == 0 && a->m_nActivityType == type && a->m_nCategory == 8) activity = a->m_nID;
        ASSERT_NE(activity, 0U);
        // Item (question, group) -> its rows in load order.
        std::map<std::pair<std::uint32_t, std::int32_t>, std::vector<const CDATACDialogManager*>> items;
        for (const auto* r : records<CDATACDialogManager>(c.m_dlDialogManager))
            if (r->m_nActivityID == activity) items[{r->m_nQuestionID, r->m_nValue5}].push_back(r);
        ASSERT_GE(items.size(), 3U);
        std::set<std::uint32_t> questions;
        for (const auto& [item, rows] : items) {
            SCOPED_TRACE(item.first);
            questions.insert(item.first);
            EXPECT_LE(rows.size(), type == 28 ? 5U : 4U);
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto* r) { return r->m_bFlag != 0; }), 1);
            const CDATACVocabulary* question = word(item.first);
            ASSERT_NE(question, nullptr);
            ASSERT_NE(manager->SetCurrentLibrary(library, 0x40), 0);
            if (type == 28) {
                EXPECT_TRUE(found(*manager, kAnimationType, question->m_strPicture)) << question->m_strPicture;
            }
            ASSERT_NE(manager->SetCurrentLibrary("global.trl", 0x40), 0);
            EXPECT_TRUE(found(*manager, kSoundType, question->m_strSound)) << question->m_strSound;
            const CDATACVocabulary* last = word(rows.back()->m_nAnswerID);
            ASSERT_NE(last, nullptr);
            const int part = last->m_nKind == 4 ? 0 : static_cast<int>(last->m_nKind) - 1;
            const std::string letter = part == 0 ? "a" : part == 1 ? "b" : "c";
            const std::string phrases = grammarText(letter);
            for (const auto* r : rows) {
                const CDATACVocabulary* answer = word(r->m_nAnswerID);
                ASSERT_NE(answer, nullptr);
                EXPECT_TRUE(found(*manager, kSoundType, answer->m_strSound)) << answer->m_strSound;
                if (type != 28) continue;
                EXPECT_EQ(answer->m_nKind, last->m_nKind) << "one list kind per item";
                std::string phrase = answer->m_strText1.empty() ? answer->m_strText2 : answer->m_strText1 + " " + answer->m_strText2;
                CleanPhrase(phrase);
                EXPECT_NE(phrases.find("\"" + phrase + "\""), std::string::npos) << phrase << " is not in " << grammar << letter;
            }
        }
        if (type == 30) {
            EXPECT_EQ(questions.size(), items.size()) << "a question asked in two groups";
        }
        // The progress report lists the activity under the lesson, so its recorded score is shown.
        bool listed = false;
        for (const auto* a : records<CDATAGAllChaptersActivities>(course.info.m_GlobalDataManager.m_dlAllChaptersActivities))
            listed = listed || (a->m_strChapter == "50" && a->m_nActivityType == type && a->m_nCategory == 8);
        EXPECT_TRUE(listed) << "AllChaptersActivities";
    }
}

} // namespace

namespace {

// The crossword's words: at the start chapter limit (1) the pairs of chapters 00 and 01, all of
// which reach the grid (none empty, fewer than 99); enough short words to fill a square of 15; a
// Spanish clue with an accented letter; two English words with one Spanish word, which swapped
// give one word twice; and a Spanish clue longer than any square.
TEST(CourseData, CrosswordPairsWithinTheFirstChapterAllReachTheGrid) {
    InCourseFolder here;
    LoadedCourse course;
    const DataList& list = course.info.m_GlobalDataManager.m_dlCrossword;
    ASSERT_NE(list.GetList(), nullptr) << "the crossword list is read in stream order";
    std::vector<const CDATAGCrossword*> within;
    std::map<std::string, int> natives;
    for (const auto* pair : records<CDATAGCrossword>(list)) {
        if (std::atoi(pair->m_strChapter.c_str()) > 1) continue;
        within.push_back(pair);
        EXPECT_FALSE(pair->m_strForeignWord.empty());
        EXPECT_FALSE(pair->m_strNativeWord.empty());
        ++natives[pair->m_strNativeWord];
    }
    EXPECT_GE(within.size(), 28u);
    EXPECT_LT(within.size(), 99u);
    std::size_t letters = 0;
    for (const auto* pair : within)
        if (pair->m_strForeignWord.size() <= 15) letters += pair->m_strForeignWord.size();
    EXPECT_GT(letters, 100u) << "too few letters to fill a square of 15";
    EXPECT_TRUE(std::any_of(within.begin(), within.end(), [](const CDATAGCrossword* p) {
        return std::any_of(p->m_strNativeWord.begin(), p->m_strNativeWord.end(),
                           [](char c) { return static_cast<unsigned char>(c) > 127; });
    }));
    EXPECT_TRUE(std::any_of(natives.begin(), natives.end(), [](const auto& n) { return n.second == 2; }));
    EXPECT_EQ(natives.count("taxi (el coche de alquiler)"), 1u);
}

// The grammar reference finds a page for every topic (its "FILE:" name in upper case, found in the
// HTML folder without regard to case, or its numbered page), each topic's chapter is installed, the
// list shows topics at every level with a category missing at one, chapter 01's grammar links name
// course topics, and the pre-test's pictures and the four screens' prompts are in the libraries.
TEST(CourseData, GrammarTopicsPagesAndPreTestResolveAsTheScreensReadThem) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const char* key : {"ONE", "TWO", "THREE", "ALL_GRAMMAR", "ALL_TOPICS", "Exercises", "GRAMMAR_PT_TITLE",
                            "GRAMMAR_EX_TITLE", "GRAMMAR_EXT", "PretestIntro", "BeginPretest", "PretestPartA",
                            "PretestPartB", "PretestMessageA", "PretestMessageB", "PretestResults", "PretestCorrect",
                            "PretestTotal", "PretestMessage1", "PretestMessage2", "PretestMessage3", "PretestContinue"})
        EXPECT_FALSE(vars->GetString(key).empty()) << key;
    LoadedCourse course("01");
    const GlobalDataManager& g = course.info.m_GlobalDataManager;
    std::map<std::uint32_t, std::set<std::int32_t>> levelsByCategory;
    std::set<std::string> pages;
    for (const auto* topic : records<CDATAGGrammar>(g.m_dlGrammar)) {
        SCOPED_TRACE(topic->m_strText1);
        levelsByCategory[topic->m_nValue1].insert(topic->m_nValue2);
        EXPECT_TRUE(exists(".\\DATA\\CHAPTER" + topic->m_strChapter + ".PLV")) << topic->m_strChapter;
        const std::string reference = platform::cp1252::toUpper(topic->m_strPage);
        char numbered[32];
        std::snprintf(numbered, sizeof numbered, "EEGR%02u.html", static_cast<unsigned>(topic->m_nID));
        const std::string name = reference.find("FILE:") != std::string::npos
                                     ? reference.substr(reference.find(':') + 1) + "." + vars->GetString("GRAMMAR_EXT")
                                     : std::string(numbered);
        const auto page = platform::confinePath(platform::resolvePath(".\\DATA\\HTML"), name);
        ASSERT_TRUE(page.has_value()) << name;
        EXPECT_TRUE(fs::exists(*page)) << name;
        pages.insert(page->filename().string());
    }
    for (const char* page : {"EEGR05.html", "EEGR12.html", "intro.html", "grammar01.html"})
        EXPECT_EQ(pages.count(page), 1U) << page;
    std::set<std::int32_t> levels;
    bool oneCategoryMissesALevel = false;
    for (const auto* category : records<CDATAGGrammarCategories>(g.m_dlGrammarCategories)) {
        const auto& own = levelsByCategory[category->m_nID];
        EXPECT_FALSE(own.empty()) << category->m_strName;
        levels.insert(own.begin(), own.end());
        oneCategoryMissesALevel = oneCategoryMissesALevel || own.size() < 3;
    }
    EXPECT_EQ(levels, (std::set<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(oneCategoryMissesALevel);

    std::set<std::uint32_t> topics;
    for (const auto* topic : records<CDATAGGrammar>(g.m_dlGrammar)) topics.insert(topic->m_nID);
    std::map<std::uint32_t, std::uint32_t> activityTypes;
    for (const auto* a : records<CDATACActivitiesManager>(course.info.m_ChapterDataManager.m_dlChapterActivitiesManager))
        activityTypes[a->m_nID] = a->m_nActivityType;
    std::multiset<std::uint32_t> kinds;
    for (const auto* link : records<CDATACGrammarManager>(course.info.m_ChapterDataManager.m_dlChapterGrammarManager)) {
        EXPECT_EQ(topics.count(link->m_nValue2), 1U) << link->m_nID;
        kinds.insert(link->m_nValue1 == 0 ? 0 : activityTypes.count(link->m_nValue1) ? activityTypes[link->m_nValue1] : 999);
    }
    EXPECT_EQ(kinds, (std::multiset<std::uint32_t>{0, 0, 4, 5, 10, 17, 999}))
        << "pages, listen and click, see and say, fill in the blank, pictures on numbers, a key naming nothing";

    auto manager = startUpLibraries(*vars);
    for (const char* picture : {"ANI_MOUSE", "ANI_MICROPHONE", "ANI_BASICMAIN_PRETEST"})
        EXPECT_TRUE(found(*manager, kAnimationType, picture)) << picture;
    for (const char* key : {"GramSound", "GrammSound", "ExtCourseGram", "PreTestSound"}) {
        const std::string prompt = "SND_PROMPT_SCRINTRO" + vars->GetString(key);
        EXPECT_TRUE(found(*manager, kSoundType, prompt)) << prompt;
    }
}

} // namespace

// Chapter 01's fill-in-the-blank data as the activity reads it: keys below 1000 (they are also its
// buttons' command ids), eight questions for each of its activities, gaps that close, the question
// and answer sounds found in the chapter's library (current while they play), the button art in the
// screen's own library, and a reading text of two pages' worth with a tip for every run.
TEST(CourseData, FillInTheBlankQuestionsSoundsAndReadingText) {
    InCourseFolder here;
    auto vars = appVariables();
    LoadedCourse course("01");
    const ChapterDataManager& c = course.info.m_ChapterDataManager;
    std::map<std::uint32_t, int> perActivity;
    auto manager = startUpLibraries(*vars);
    for (const char* art : {"ANI_EXERCISE_ITEMS_DROPDOWN", "ANI_STORY_ARROW_UP_640", "ANI_STORY_ARROW_DOWN_640",
                            "ANI_EXERCISE_ITEMS_STARTNEW_FLAT", "ANI_BUTTONS_SPEAKER"})
        EXPECT_TRUE(found(*manager, kAnimationType, art)) << art;
    const std::string library = ".\\DATA\\Chapter Libraries\\Chap01.trl";
    ASSERT_NE(manager->OpenLibrary(library, 0, 0x40, 1), nullptr);
    ASSERT_NE(manager->SetCurrentLibrary(library, 0x40), 0);
    for (const auto* q : records<CDATACQuestions>(c.m_dlFillInTheBlankQuestions)) {
        EXPECT_LT(q->m_nID, 1000U);
        ++perActivity[q->m_nGroup];
        EXPECT_EQ(std::count(q->m_strText1.begin(), q->m_strText1.end(), '['),
                  std::count(q->m_strText1.begin(), q->m_strText1.end(), ']'))
            << q->m_nID;
        for (const std::string* sound : {&q->m_strSound, &q->m_strSound2}) {
            if (!sound->empty()) {
                EXPECT_TRUE(found(*manager, kSoundType, *sound)) << *sound;
            }
        }
    }
    // The vocabulary and dialog drills' activities, the story's reading (6) and the grammar drill's.
    for (std::uint32_t activity : {890U, 891U, 892U, 893U, 894U, 895U, 896U, 897U, 6U, 899U}) {
        EXPECT_EQ(perActivity[activity], 8) << activity;
    }
    const auto reading = records<CDATACReadingActivities>(c.m_dlReadingActivities);
    EXPECT_GE(reading.size(), 8U);
    for (const auto* r : reading) {
        EXPECT_FALSE(r->m_strText2.empty()) << r->m_nID;
    }
}

// Chapter 01's drag and match as the activity loads it: before each picture the activity makes the
// exercise screen's own library (global.trl) current for the exercise artwork and the chapter's for
// the prompts' own pictures, and it plays the instruction, box and match sounds with the chapter's
// library current. Every name of every activity of types 13 to 17 resolves there, in both layouts.
TEST(CourseData, DragAndMatchNamesResolveInTheLibraryMadeCurrent) {
    InCourseFolder here;
    auto vars = appVariables();
    auto manager = startUpLibraries(*vars);
    const std::string chapterLibrary = ".\\DATA\\Chapter Libraries\\Chap01.trl";
    ASSERT_NE(manager->OpenLibrary(chapterLibrary, 0, 0x40, 1), nullptr);
    LoadedCourse course("01");
    const ChapterDataManager& c = course.info.m_ChapterDataManager;
    const auto resolves = [&](std::int32_t type, const std::string& name) {
        const bool screens = name.find("EXERCISE_ITEM", 1) != std::string::npos;
        EXPECT_NE(manager->SetCurrentLibrary(screens ? "global.trl" : chapterLibrary, 0x40), 0);
        return found(*manager, type, name);
    };
    const auto boxes = records<CDATACStaticPrompts>(c.m_dlStaticPrompts);
    const auto pieces = records<CDATACDraggablePrompts>(c.m_dlDraggablePrompts);
    const auto rows = records<CDATACDragManager>(c.m_dlDragManager);
    std::set<std::string> checked;
    int activities = 0;
    for (const auto* a : records<CDATACActivitiesManager>(c.m_dlChapterActivitiesManager)) {
        const int type = static_cast<int>(a->m_nActivityType);
        if (type < 13 || type > 17) continue;
        SCOPED_TRACE("activity " + std::to_string(a->m_nID));
        const CDATACDragAndMatch* dm = nullptr;
        for (const auto* r : records<CDATACDragAndMatch>(c.m_dlDragAndMatch))
            if (!dm && r->m_nActivityID == a->m_nID) dm = r;
        if (!dm) continue; // an activity without pairs shows nothing
        ++activities;
        std::vector<std::pair<std::int32_t, std::string>> names;
        if (!dm->m_strSound.empty()) names.emplace_back(kSoundType, dm->m_strSound);
        int pairs = 0;
        for (const auto* row : rows) {
            const auto box = std::find_if(boxes.begin(), boxes.end(), [&](auto* b) { return b->m_nID == row->m_nStaticPromptID; });
            const auto piece =
                std::find_if(pieces.begin(), pieces.end(), [&](auto* p) { return p->m_nID == row->m_nDraggablePromptID; });
            if (box == boxes.end() || piece == pieces.end() || (*box)->m_nExerciseID != dm->m_nID ||
                (*piece)->m_nExerciseID != dm->m_nID)
                continue;
            ++pairs;
            const bool shortRows = type == 14 || type == 16;
            for (const char* layout : {"640", "800"}) {
                const std::string stem = "ANI_EXERCISE_ITEMS_DRAGANDMATCH_";
                if (shortRows && !(*box)->m_strPicture.empty())
                    names.emplace_back(kAnimationType, (*box)->m_strPicture);
                else
                    names.emplace_back(kAnimationType, stem + (type == 13 ? "STATLONG" : type == 15 ? "SNDLONG" : "STATSHORT") + layout);
                if (type == 17)
                    names.emplace_back(kAnimationType, (*piece)->m_strPicture);
                else
                    names.emplace_back(kAnimationType, stem + (shortRows ? "DRAGSHORT" : "DRAGLONG") + layout);
            }
            // A click on a box of types 15 and 16 plays its sound; each type 15 box has one.
            if ((type == 15 || type == 16) && !(*box)->m_strSound.empty()) names.emplace_back(kSoundType, (*box)->m_strSound);
            if (type == 15) {
                EXPECT_FALSE((*box)->m_strSound.empty()) << (*box)->m_nID;
            }
            if (type == 17) {
                EXPECT_FALSE((*piece)->m_strPicture.empty()) << (*piece)->m_nID;
            }
            if (!row->m_strSound.empty()) names.emplace_back(kSoundType, row->m_strSound);
        }
        EXPECT_GE(pairs, 2);
        for (const auto& [kind, name] : names) {
            EXPECT_TRUE(resolves(kind, name)) << name;
            checked.insert(name);
        }
    }
    // Types 13 to 17 on the vocabulary drill and the practice screen, type 17 on the grammar drill.
    EXPECT_EQ(activities, 8);
    // The judging sounds, also played with the chapter's library current.
    for (const char* sound : {"SND_EX_CORRECT", "SND_EX_WRONG"}) EXPECT_TRUE(resolves(kSoundType, sound)) << sound;
    EXPECT_GE(checked.size(), 30U);
}

// The card game: chapter 01's words marked for it (flag 8) have their pictures and sounds in the
// chapter's library and its English sounds, each answer is a phrase of the chapter's word grammar,
// and one has a ", -s" continuation; the game's own artwork, sounds and texts come from global.trl
// and App.plv, and its movie holds every segment. No card joins an apostrophe article to its word:
// the word grammar writes such a card with a blank ("o' clock", heard as "oh clock") and its sound
// says it so, while the game takes only "o'clock"; such a word is written whole ("o'clock").
TEST(CourseData, TheCardGameFindsItsWordsArtworkAndMovie) {
    InCourseFolder here;
    auto vars = appVariables();
    auto manager = startUpLibraries(*vars);
    for (const char* name : {"ANI_GAMESELECTION_CWORD_640", "ANI_GAMESELECTION_CWORD_800", "ANI_GAMESELECTION_GOFISH_640",
                             "ANI_GAMESELECTION_GOFISH_800", "ANI_GOFISH_GOFISH640", "ANI_GOFISH_GOFISH800", "ANI_GOFISH_CARDS",
                             "ANI_GOFISH_DOOR", "ANI_GOFISH_SOUND", "ANI_GOFISH_SPEAK", "ANI_GOFISH_SRMIKE", "ANI_GOFISH_EYES",
                             "ANI_GOFISH_PAINTING", "ANI_GOFISH_ARROWRIGHT", "ANI_GOFISH_ARROWLEFT", "ANI_GOFISH_BOTTLE",
                             "ANI_GOFISH_BOTTLEBROKEN", "ANI_GOFISH_RULES"})
        EXPECT_TRUE(found(*manager, kAnimationType, name)) << name;
    EXPECT_TRUE(found(*manager, kBackDropType, "BCK_GOFISH_BLACK"));
    for (const std::string& name : std::vector<std::string>{"SND_GOFISH_GUNSHOT", "SND_GOFISH_GUNBELL", "SND_EX_PRAISE3",
                                   "SND_PROMPT_SCRINTRO" + vars->GetString("GamesSound")})
        EXPECT_TRUE(found(*manager, kSoundType, name)) << name;
    for (const char* key : {"FISH_SEL_SPEAK", "FISH_SEL_TYPE", "FISH_YOUR_TURN", "FISH_DO_YOU_HAVE", "FISH_SEL_OR_CLICK",
                            "FISH_DO_NOT_HAVE", "FISH_MATCH_IS", "FISH_WRONG_ANSWER_HINT", "FISH_VERIFY_EXIT", "FISH_FACE_NAME"})
        EXPECT_FALSE(vars->GetString(key).empty()) << key;
    std::string error;
    const auto movie = platform::media::Movie::open(platform::resolvePath(".\\Movie\\GoFish.MOV"), nullptr, error);
    ASSERT_TRUE(movie) << error;
    EXPECT_GE(movie->duration() * 1000 / platform::media::kMovieTimeScale, 198500);

    const std::string library = ".\\DATA\\Chapter Libraries\\Chap01.trl";
    ASSERT_NE(manager->OpenLibrary(library, 0, 0x40, 1), nullptr);
    ASSERT_NE(manager->SetCurrentLibrary(library, 0x40), 0);
    LoadedCourse course("01");
    std::ifstream grammarFile(fs::path(platform::resolvePath(vars->GetString("SpeechDatabase"))) / "EN01VCBN.bnf");
    const std::string grammar((std::istreambuf_iterator<char>(grammarFile)), std::istreambuf_iterator<char>());
    int marked = 0, apostrophe = 0, continued = 0;
    for (const auto* w : records<CDATACVocabulary>(course.info.m_ChapterDataManager.m_dlVocabulary)) {
        if (!(w->m_nFlags & 8)) continue;
        SCOPED_TRACE(w->m_strWord());
        ++marked;
        EXPECT_TRUE(found(*manager, kAnimationType, w->m_strPicture)) << w->m_strPicture;
        EXPECT_TRUE(found(*manager, kSoundType, w->m_strSound)) << w->m_strSound;
        const std::string& article = w->m_strArticle();
        std::string answer = article.empty()            ? w->m_strWord()
                             : article.back() == '\'' ? article + w->m_strWord()
                                                      : article + " " + w->m_strWord();
        apostrophe += !article.empty() && article.back() == '\'';
        if (const auto cut = answer.find(", -"); cut != std::string::npos) {
            answer.erase(cut);
            ++continued;
        }
        EXPECT_NE(grammar.find("\"" + answer + "\""), std::string::npos) << answer;
    }
    EXPECT_EQ(marked, 8);
    EXPECT_EQ(apostrophe, 0);
    EXPECT_EQ(continued, 1);
}

// The online services screen and the progress export: their texts and the service pictures.
TEST(CourseData, OnlineServicesFindTheirTextsAndPictures) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const char* name : {"ONLINE_WELCOME_MSG", "StudyPlan", "StudyGroup", "WebPage", "STUDY_PLAN_MSG",
                             "STUDY_GROUP_MSG1", "STUDY_GROUP_MSG2", "STUDY_GROUP_MSG", "WEB_PAGE_MSG",
                             "ONLINE_OPEN_FAILED", "SOCKETS_INIT_FAILED"})
        EXPECT_FALSE(vars->GetString(name).empty()) << name;
    auto manager = startUpLibraries(*vars);
    for (const char* picture : {"ANI_ONLINE_STUDYPLAN", "ANI_ONLINE_STUDYGROUP", "ANI_ONLINE_WEBPAGE"})
        EXPECT_TRUE(found(*manager, kAnimationType, picture)) << picture;
}

namespace {

// The downloadable lessons' screens: their texts, their art, the main screen's layout, movie and
// local page, and a category picture for the category of every chapter package the course offers
// (read from the package's own data file), at least two categories among them.
TEST(CourseData, OnlineScreensFindTheirTextsArtLayoutMovieAndPages) {
    InCourseFolder here;
    auto vars = appVariables();
    for (const char* text : {"DownloadLesson", "GO_BACK", "GET_DL_LESSONS", "NETPACK_UNINST", "NETPACK_TEXT",
                             "DEFAULT_CATEGORY", "NO_LESSONS_AVAIL", "SpeechDatabase", "MORE_MSG", "NETPACK_UNINST_FAILED"})
        EXPECT_FALSE(vars->GetString(text).empty()) << text;

    auto manager = startUpLibraries(*vars);
    for (const char* art : {"ANI_PANEL", "ANI_FLEX2", "ANI_LIGHT", "ANI_IPAL", "ANI_ONLINEMENU_GENERAL", "ANI_SMALLBULLET",
                            "ANI_UNINST", "ANI_BUTTONS_UNINSTALL", "ANI_BUTTONS_DONE"})
        EXPECT_TRUE(found(*manager, kAnimationType, art)) << art;
    TResource* layout = manager->FindResourceByName(14, "CTL_CCANVASLESSONSMAIN", 0, 1, 0);
    ASSERT_NE(layout, nullptr);
    for (const char* entry : {"Pic", "GetMore", "Browser"})
        EXPECT_NE(static_cast<TResourceCtrlInfo*>(layout)->FindByName(entry), nullptr) << entry;
    manager->ReleaseResource(layout);

    std::string error;
    const auto movie = platform::media::SmackerMovie::open(platform::resolvePath(".\\Movie\\IntroMovie320.smk"), nullptr, error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(movie->width(), 320);
    platform::RegistryStore machine("Parlavo.reg", true);
    const std::string pages = machine.getString(profileKey(*vars, "Path"), "HTML").value_or("");
    EXPECT_TRUE(exists(pages + "\\LocalCatalog.html")) << pages;

    std::set<std::string> categories;
    const fs::path unpacked = fs::path(PARLAVO_TEST_TMP) / "packages";
    for (const auto& folder : fs::directory_iterator("Netpacks")) {
        const std::string id = folder.path().filename().string();
        SCOPED_TRACE(id);
        fs::remove_all(unpacked);
        fs::create_directories(unpacked);
        ASSERT_TRUE(platform::zip::extractArchive(folder.path() / ("Chapter" + id + ".zip"), unpacked, true));
        InfoManager info{""};
        info.m_strChapterPath = (unpacked / ("Chapter" + id + ".plv")).string();
        ASSERT_TRUE(info.m_ChapterDataManager.LoadAll());
        std::vector<std::string> category;
        info.m_ChapterDataManager.GetInfoStrings({9}, category, false);
        ASSERT_EQ(category.size(), 2u);
        ASSERT_FALSE(category[1].empty());
        categories.insert(category[1]);
        EXPECT_TRUE(found(*manager, kAnimationType, "ANI_ONLINEMENU_" + platform::cp1252::toUpper(category[1])))
            << category[1];
    }
    EXPECT_GE(categories.size(), 2u);
}

} // namespace
