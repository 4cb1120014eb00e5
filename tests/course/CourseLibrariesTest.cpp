// The built sample course's resource libraries, opened through the resource manager as the program
// opens them: every resource that the screens of the framework and the shell ask for by name is
// found and loads, every resource of every library loads without an error, and each screen that
// takes its palette from a picture gets the palette its backdrop was drawn with.

#include "resources/TLibrary.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceCtrlInfo.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "resources/WaveFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kAnimation = 1;
constexpr std::int32_t kSound = 2;
constexpr std::int32_t kBackDrop = 10;
constexpr std::int32_t kCtrlInfo = 14;

const fs::path& course() {
    static const fs::path dir = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    return dir;
}

// A resource manager with the two start-up libraries open, as the program opens them:
// interface.trl global, global.trl current.
std::unique_ptr<TResourceManager> startUpManager() {
    auto manager = std::make_unique<TResourceManager>();
    manager->SetBasePath((course() / "TRL").string());
    EXPECT_NE(manager->OpenLibrary("interface.trl", 1, 0x40, 1), nullptr);
    EXPECT_NE(manager->OpenLibrary("global.trl", 0, 0x40, 1), nullptr);
    return manager;
}

std::string chapterLibrary(const std::string& chapter) {
    return (course() / "DATA" / "Chapter Libraries" / ("Chap" + chapter + ".trl")).string();
}

// Finds a resource, checks that it loads as its kind must, and releases it.
void expectLoads(TResourceManager& manager, std::int32_t type, const std::string& name) {
    SCOPED_TRACE(name);
    TResource* resource = manager.FindResourceByName(type, name, 0, 1, 0);
    ASSERT_NE(resource, nullptr) << "not found";
    if (type == kAnimation || type == kBackDrop) {
        auto* animation = dynamic_cast<TResourceAnimation*>(resource);
        ASSERT_NE(animation, nullptr);
        EXPECT_NE(animation->LoadFrames(1, 1, 1), 0);
        EXPECT_FALSE(animation->GetFrames().empty());
    } else if (type == kSound) {
        auto* sound = dynamic_cast<TResourceSound*>(resource);
        ASSERT_NE(sound, nullptr);
        WaveFormatEx format{};
        EXPECT_NE(sound->GetWaveFormat(format), 0);
        EXPECT_GT(sound->GetDataLength(), 0U);
    } else if (type == kCtrlInfo) {
        EXPECT_NE(dynamic_cast<TResourceCtrlInfo*>(resource), nullptr);
    }
    EXPECT_EQ(resource->GetLastError(), 0);
    manager.ReleaseResource(resource);
}

struct Promised {
    std::int32_t type;
    const char* name;
};

// What the framework and the shell screens ask for by name (backdrops of the screen registry,
// artwork of the controls and dialogs, menu pictures, prompts, the stand-in sound, layouts).
const std::vector<Promised> kStartUpNames = {
    {kBackDrop, "BCK_HOME"}, {kBackDrop, "BCK_BASIC"}, {kBackDrop, "BCK_EXTEND"}, {kBackDrop, "BCK_MEDIA"},
    {kBackDrop, "BCK_PRONUN"}, {kBackDrop, "BCK_KEYS"}, {kBackDrop, "BCK_TAN33"},
    {kBackDrop, "BCK_GOFISH_BLACK"}, {kBackDrop, "BCK_CW_BLACK"}, {kBackDrop, "BCK_CREDITS"},
    {kAnimation, "ANI_ERROR"}, {kAnimation, "ANI_TEXTART"}, {kAnimation, "ANI_FLEX2"}, {kAnimation, "ANI_LIGHT"},
    {kAnimation, "ANI_TAB"}, {kAnimation, "ANI_UP"}, {kAnimation, "ANI_DOWN"}, {kAnimation, "ANI_TOOLBARCRACK"},
    {kAnimation, "ANI_NAVBARCRACK"}, {kAnimation, "ANI_BAR"}, {kAnimation, "ANI_LEFT_ARROW"},
    {kAnimation, "ANI_RIGHT_ARROW"}, {kAnimation, "ANI_BUTTONS_CLOSE"}, {kAnimation, "ANI_BUTTONS_CHECKMARK"},
    {kAnimation, "ANI_BUTTONS_BLANK"}, {kAnimation, "ANI_BUTTONS_SPEAKER"}, {kAnimation, "ANI_CHECK"},
    {kAnimation, "ANI_RADIO"}, {kAnimation, "ANI_SMALLBULLET"}, {kAnimation, "ANI_PANEL"},
    {kAnimation, "ANI_TITLE640"}, {kAnimation, "ANI_TITLE800"}, {kAnimation, "ANI_TITLE1024"},
    {kAnimation, "ANI_CONVERSATION_BEGIN"}, {kAnimation, "ANI_CONVERSATION_GUAGE"},
    {kAnimation, "ANI_CDCHANGE_OK"}, {kAnimation, "ANI_CDCHANGE_CANCEL"}, {kAnimation, "ANI_BACK1"},
    {kAnimation, "ANI_BACK4"}, {kAnimation, "ANI_TOOLBAR_CHBACK"}, {kAnimation, "ANI_CHAR_BAR_00"},
    {kAnimation, "ANI_CHAR_BAR_01"}, {kAnimation, "ANI_DICTIONARY_DICTBK"},
    {kAnimation, "ANI_DICTIONARY_DICTENTERENG"}, {kAnimation, "ANI_DICTIONARY_DICTENTERSPAN"},
    {kAnimation, "ANI_DICTIONARY_DICTSELTOPIC"}, {kAnimation, "ANI_DICTIONARY_DICTSLIDER"},
    {kAnimation, "ANI_HOMEMENU_PRONUNC"}, {kAnimation, "ANI_HOMEMENU_BASICS"}, {kAnimation, "ANI_HOMEMENU_EXTEND"},
    {kAnimation, "ANI_HOMEMENU_TRAVEL"}, {kAnimation, "ANI_HOMEMENU_SHOPPING"},
    {kAnimation, "ANI_HOMEMENU_BUSINESS"}, {kAnimation, "ANI_HOMEMENU_EVERYDAY"},
    {kAnimation, "ANI_HOMEMENU_INTERNET"}, {kAnimation, "ANI_HOMEMENU_CULTMOV_ENGLISH"},
    {kAnimation, "ANI_BASICMAIN_ORIENT"}, {kAnimation, "ANI_BASICMAIN_PRETEST"},
    {kAnimation, "ANI_BASICMAIN_LESSONS"}, {kAnimation, "ANI_BASICMAIN_WORDS"}, {kAnimation, "ANI_BASICMAIN_SIM"},
    {kAnimation, "ANI_BASICSMENU_UNIT1"}, {kAnimation, "ANI_BASICSMENU_UNIT5"}, {kAnimation, "ANI_PRONMENU_ABC"},
    {kAnimation, "ANI_PRONMENU_VOW"}, {kAnimation, "ANI_PRONMENU_VOWCOMB"}, {kAnimation, "ANI_PRONMENU_CONS"},
    {kAnimation, "ANI_PRONMENU_CONCOMB"}, {kAnimation, "ANI_CULTMENU_1"}, {kAnimation, "ANI_CULTMENU_2"},
    {kAnimation, "ANI_CHAPMENU_01"}, {kAnimation, "ANI_CHAPMENU_02"},
    {kSound, "SND_SOUNDMISSING"}, {kSound, "SND_PROMPT_SCRINTROHOME"}, {kSound, "SND_PROMPT_SCRINTROCUSTOM"},
    {kSound, "SND_PROMPT_SCRINTROBASIC"}, {kSound, "SND_PROMPT_SCRINTROBASICLESSONS"},
    {kSound, "SND_PROMPT_SCRINTROEXTCOURSE"}, {kSound, "SND_PROMPT_SCRINTROTRAVEL"},
    {kSound, "SND_PROMPT_SCRINTROBUSINESS"}, {kSound, "SND_PROMPT_SCRINTROSHOPPING"},
    {kSound, "SND_PROMPT_SCRINTROEVERYDAY"}, {kSound, "SND_PROMPT_SCRINTROCULTMENU"},
    {kSound, "SND_PROMPT_SCRINTROPRONMENU"}, {kSound, "SND_PROMPT_SCRINTROGOALS"},
    {kSound, "SND_VS_EN00S0001"}, {kSound, "SND_00_EN00S0001"},
    // Layouts are looked up as "CTL_" and the screen name; the manager upper-cases the name.
    {kCtrlInfo, "CTL_CCanvasHome"}, {kCtrlInfo, "CTL_CCanvasSignIn"}, {kCtrlInfo, "CTL_CCanvasCustom"},
    {kCtrlInfo, "CTL_Cursos"}, {kCtrlInfo, "CTL_Viajes"},
};

TEST(CourseLibraries, StartUpLibrariesHoldWhatTheShellAsksFor) {
    auto manager = startUpManager();
    for (const Promised& p : kStartUpNames) {
        expectLoads(*manager, p.type, p.name);
    }
}

TEST(CourseLibraries, ChapterLibraryHoldsItsWordsSoundsAndGoalsPicture) {
    auto manager = startUpManager();
    ASSERT_NE(manager->OpenLibrary(chapterLibrary("01"), 0, 0x40, 1), nullptr);
    ASSERT_NE(manager->SetCurrentLibrary(chapterLibrary("01"), 0x40), 0);
    for (const Promised& p : std::vector<Promised>{
             {kAnimation, "ANI_GOALS_PIC"}, {kAnimation, "ANI_VS_EN01VSP0011"}, {kAnimation, "ANI_VS_EN01VSP0601"},
             {kAnimation, "ANI_VS_EN01VSP0301"}, {kSound, "SND_VS_EN01VSS0011"}, {kSound, "SND_VS_EN01VSNS0011"},
             {kSound, "SND_VS_EN01VSS0301"}, {kSound, "SND_VS_EN01VSNS0301"}, {kSound, "SND_VS_EN01VSS0001"}}) {
        expectLoads(*manager, p.type, p.name);
    }
    // The shell's artwork is still found through the global library.
    expectLoads(*manager, kAnimation, "ANI_FLEX2");
}

// Each sample format reaches the sound decoders: PCM, IMA ADPCM and the speech codec.
TEST(CourseLibraries, SoundsUseEveryDecoderAndDecodeToSpeech) {
    auto manager = startUpManager();
    ASSERT_NE(manager->OpenLibrary(chapterLibrary("01"), 0, 0x40, 1), nullptr);
    struct Case {
        const char* name;
        std::uint16_t fileTag;
    };
    for (const Case& c : {Case{"SND_SOUNDMISSING", 1}, Case{"SND_VS_EN01VSS0011", 0x11}, Case{"SND_VS_EN01VSS0301", 0x62}}) {
        SCOPED_TRACE(c.name);
        auto* sound = dynamic_cast<TResourceSound*>(manager->FindResourceByName(kSound, c.name, 1, 1, 0));
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->GetFileFormat(), nullptr);
        EXPECT_EQ(sound->GetFileFormat()->wFormatTag, c.fileTag);
        std::vector<std::int16_t> samples(sound->GetDataLength() / 2);
        sound->Rewind();
        ASSERT_EQ(sound->Read(samples.data(), static_cast<std::uint32_t>(samples.size() * 2)), samples.size() * 2);
        int loud = 0;
        for (std::int16_t s : samples) loud += (s > 2000 || s < -2000) ? 1 : 0;
        EXPECT_GT(loud, static_cast<int>(samples.size() / 50)) << "the sound is (nearly) silent";
        manager->ReleaseResource(sound);
    }
}

// Every name of every library's index loads without an error.
TEST(CourseLibraries, EveryResourceOfEveryLibraryLoads) {
    std::vector<std::string> libraries = {(course() / "TRL" / "interface.trl").string(),
                                          (course() / "TRL" / "global.trl").string()};
    for (const auto& entry : fs::directory_iterator(course() / "DATA" / "Chapter Libraries")) {
        libraries.push_back(entry.path().string());
    }
    for (const std::string& path : libraries) {
        SCOPED_TRACE(path);
        TResourceManager manager;
        TLibrary* library = manager.OpenLibrary(path, 0, 0x40, 1);
        ASSERT_NE(library, nullptr);
        ASSERT_FALSE(library->GetNames().empty());
        // The course names every resource by its kind: BCK_ backdrops, SND_ sounds, CTL_ layouts,
        // ANI_ pictures and animations; the grammar lesson's sentence recordings are named as the
        // screen builds their names (the language, the chapter, BGSS and the number).
        for (const auto& [name, record] : library->GetNames()) {
            const bool sentence = name.size() == 12 && name.compare(4, 4, "BGSS") == 0;
            const std::int32_t type = name.rfind("BCK_", 0) == 0   ? kBackDrop
                                      : name.rfind("SND_", 0) == 0 || sentence ? kSound
                                      : name.rfind("CTL_", 0) == 0 ? kCtrlInfo
                                                                    : kAnimation;
            expectLoads(manager, type, name);
        }
    }
}

// A screen that takes its palette from a picture shows its backdrop in that palette: the entries
// the backdrop was drawn with must be the picture's.
TEST(CourseLibraries, PalettePicturesMatchTheirScreensBackdrops) {
    auto manager = startUpManager();
    struct Case {
        const char* picture;
        const char* backdrop;
    };
    for (const Case& c : {Case{"ANI_HOMEMENU_BASICS", "BCK_HOME"}, Case{"ANI_HOMEMENU_TRAVEL", "BCK_EXTEND"},
                          Case{"ANI_CHAPMENU_01", "BCK_EXTEND"}, Case{"ANI_BASICMAIN_ORIENT", "BCK_BASIC"},
                          Case{"ANI_BASICSMENU_UNIT1", "BCK_BASIC"}, Case{"ANI_PRONMENU_ABC", "BCK_PRONUN"},
                          Case{"ANI_CULTMENU_1", "BCK_MEDIA"}}) {
        SCOPED_TRACE(c.picture);
        auto* picture = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(kAnimation, c.picture, 1, 1, 0));
        auto* backdrop = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(kBackDrop, c.backdrop, 1, 1, 0));
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(backdrop, nullptr);
        ASSERT_NE(picture->LoadFrames(1, 1, 1), 0);
        ASSERT_NE(backdrop->LoadFrames(1, 1, 1), 0);
        const auto& a = picture->GetPaletteColours();
        const auto& b = backdrop->GetPaletteColours();
        for (std::size_t i = 0; i < 256; ++i) {
            EXPECT_EQ(a[i].red, b[i].red) << i;
            EXPECT_EQ(a[i].green, b[i].green) << i;
            EXPECT_EQ(a[i].blue, b[i].blue) << i;
        }
        manager->ReleaseResource(picture);
        manager->ReleaseResource(backdrop);
    }
}


// The exercise screens look their artwork and sounds up with their own library, global.trl, current.
TEST(CourseLibraries, ExerciseScreensFindTheirArtAndSounds) {
    auto manager = startUpManager();
    for (const Promised& p : std::vector<Promised>{
             {kAnimation, "ANI_NETPACKPAL"}, {kAnimation, "ANI_RADIO"}, {kAnimation, "ANI_PANEL"},
             {kAnimation, "ANI_FLEX2"}, {kAnimation, "ANI_LIGHT"}, {kAnimation, "ANI_TAB"},
             {kAnimation, "ANI_EXERCISE_ITEMS_SCORE"}, {kAnimation, "ANI_RESULTS"}, {kAnimation, "ANI_OK"},
             {kAnimation, "ANI_BUTTONS_DONE"}, {kSound, "SND_EX_CORRECT"}, {kSound, "SND_EX_WRONG"},
             {kSound, "SND_EX_PRAISE1"}, {kSound, "SND_EX_PRAISE2"}, {kSound, "SND_EX_PRAISE3"},
             {kSound, "SND_EX_PRAISE4"}, {kSound, "SND_PROMPT_SCRINTRODRILL"}})
        expectLoads(*manager, p.type, p.name);
    // Right, wrong, and three sets of three praises.
    auto* feedback =
        dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(kAnimation, "ANI_EXERCISE_ITEMS_SCORE", 1, 1, 0));
    ASSERT_NE(feedback, nullptr);
    ASSERT_NE(feedback->LoadFrames(1, 1, 1), 0);
    EXPECT_EQ(feedback->GetFrames().size(), 11u);
    manager->ReleaseResource(feedback);
}

} // namespace

namespace {

// The crossword screen's panel in both layouts, its buttons (the toggles with their selected looks
// and select frames) and the praises it plays, with global.trl current; its backdrop in interface.trl.
TEST(CourseLibraries, CrosswordScreenFindsItsArtAndSounds) {
    auto manager = startUpManager();
    for (const Promised& p : std::vector<Promised>{
             {kAnimation, "ANI_CW_PUZ_640"}, {kAnimation, "ANI_CW_PUZ_800"}, {kAnimation, "ANI_CWPUZZLE_CWMAKEBTN"},
             {kAnimation, "ANI_CWPUZZLE_CWHINTBTN"}, {kAnimation, "ANI_CWPUZZLE_CWCHECKBTN"},
             {kSound, "SND_EX_PRAISE1"}, {kSound, "SND_EX_PRAISE2"}, {kSound, "SND_EX_PRAISE3"},
             {kSound, "SND_EX_PRAISE4"}})
        expectLoads(*manager, p.type, p.name);
    for (const char* toggle : {"ANI_CWPUZZLE_CWSOLVEBTN", "ANI_CWPUZZLE_CWLANGUAGEBTN", "ANI_CWPUZZLE_CWSIZEBTN"}) {
        SCOPED_TRACE(toggle);
        auto* art = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(kAnimation, toggle, 1, 1, 0));
        ASSERT_NE(art, nullptr);
        ASSERT_NE(art->LoadFrames(1, 1, 1), 0);
        EXPECT_GE(art->GetFrames().size(), 9u);
        manager->ReleaseResource(art);
    }
    auto* panel = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(kAnimation, "ANI_CW_PUZ_640", 1, 1, 0));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->LoadFrames(1, 1, 1), 0);
    EXPECT_EQ(panel->GetFrames().front().m_nWidth, 632);
    manager->ReleaseResource(panel);
}

} // namespace
