// The settings screen over a signed-in learner: what an activation shows and sends, the choices and
// what is kept of them, the radios' mouse input, the microphone test program, the placement.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "LearnerFixture.h"
#include "framework/ButtonText.h"
#include "framework/NamedValueTable.h"
#include "framework/Picture.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "shell/CanvasCustom.h"
#include "shell/IconListBox.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace {

using namespace learner_test;

void CustomArtwork(resources::LibraryWriter& w) {
    CheckArtwork(w);
    AddArtwork(w, "ANI_RADIO", 2, 18, 18, 40, 6);
    AddArtwork(w, "ANI_TEXTART", 3, 16, 16, 41, 3);
    AddArtwork(w, "ANI_HOMEMENU_TRAVEL", 4, 60, 60, 50);
    AddArtwork(w, "ANI_HOMEMENU_BUSINESS", 5, 60, 60, 51);
    AddArtwork(w, "ANI_HOMEMENU_EVERYDAY", 6, 60, 60, 52);
}

// Opens the settings screen for a prepared learner and records what is sent to the speech
// recognizer. A test stores preferences first if it needs them, calls Open, acts through Command
// or injected clicks, and reads the outcome from the controls, from sent and from Stored.
class CanvasCustomTest : public LearnerTest {
protected:
    // The lines in more follow the standard settings; derived fixtures use them to set captions.
    // MICTEST_PATH has to be present, since the microphone tests look the variable up and
    // overwrite its text.
    explicit CanvasCustomTest(const std::string& more = "")
        : LearnerTest("MICTEST_PATH = \"\"\nTRAVEL = \"Travel\"\nBUSINESS = \"Business\"\n"
                      "SHOPPING = \"Shopping\"\nEVERYDAY = \"Everyday\"\n" +
                          more,
                      CustomArtwork) {}
    void SetUp() override {
        LearnerTest::SetUp();
        for (std::uint16_t id : {25, 26, 28, 29, 36})
            GetTextManager()->AddStyle(std::make_unique<TTextStyle>(10, "Arial", 400, false, true), id);
        GlobalDataManager& global = frame.info.m_GlobalDataManager;
        global.m_dlCourseItems.Add(CourseItem(2, "01", "At the airport"));
        global.m_dlCourseItems.Add(CourseItem(4, "04", "Shopping"));
        // Parameters arrive as id and value; the sensitivity has id 2, so choosing high is
        // recorded as {2, 45}.
        SetSpeechParameterSink([this](int id, int value) { sent.emplace_back(id, value); });
    }
    // The screen goes first, while the sink and the base fixture still exist. The sink captures
    // this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override {
        screen.reset();
        SetSpeechParameterSink(nullptr);
        LearnerTest::TearDown();
    }
    // Creates the screen if there is none and activates it on every call, so a repeated Open is a
    // second activation of the same screen. Reset screen beforehand to get a new one. Create is
    // checked with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a
    // value.
    CCanvasCustom& Open() {
        if (!screen) {
            screen = std::make_unique<CCanvasCustom>();
            EXPECT_TRUE(screen->Create("CCanvasCustom", "BCK_MEDIA"));
            ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
        }
        screen->ActivateCanvas(true);
        desk.pumpPending();
        return *screen;
    }
    // Sends the button message straight to the screen, so the radios' mouse setting has no say.
    // Open must have been called, since screen is null before that.
    void Command(int command) {
        ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(command), 0);
        desk.pumpPending();
    }
    // The learner's stored preferences, as another run reads them.
    CDATAUsrPreferences Stored() {
        // The record belongs to the list inside other, which ends with this function; hence the
        // copy that is returned. With no stored record the caller gets a default one.
        auto other = ReadBack();
        const OwningObList* list = other->m_UserDataManager.m_dlPreferences.GetList();
        const auto* p = list && list->GetCount() > 0 ? dynamic_cast<const CDATAUsrPreferences*>(list->GetHead()) : nullptr;
        return p ? *p : CDATAUsrPreferences();
    }
    void Store(int sensitivity, int course, int intro) {
        auto* record = new CDATAUsrPreferences;
        record->m_nSpeechLevel = static_cast<std::uint32_t>(sensitivity);
        record->m_nCourse = static_cast<std::uint32_t>(course);
        record->m_nIntroPrompts = static_cast<std::uint32_t>(intro);
        SetUserPreferences(record);
    }
    // Which radio of a group is selected, and that only the others take the mouse.
    static int Chosen(std::initializer_list<TButtonText*> group) {
        int chosen = -1, index = 0;
        for (TButtonText* radio : group) {
            // Gives the index of the selected radio, -1 for none and -2 for more than one: with
            // the first and third selected, chosen goes to 0 and then to -2, where it stays.
            if (radio->IsSelected()) chosen = chosen == -1 ? index : -2;
            EXPECT_EQ(radio->GetMouseInput() != 0, !radio->IsSelected()) << index;
            ++index;
        }
        return chosen;
    }
    // Courses 2 to 4 become indexes 0 to 2, so a result of 2 means course 4, everyday.
    int ChosenCourse() { return Chosen({screen->GetCourseRadio(2), screen->GetCourseRadio(3), screen->GetCourseRadio(4)}); }
    int ChosenLevel() {
        return Chosen({screen->GetSensitivityRadio(1), screen->GetSensitivityRadio(2), screen->GetSensitivityRadio(3)});
    }

    std::unique_ptr<CCanvasCustom> screen;
    // What the sink received since the last clear; opening a new screen adds an entry, so tests
    // clear it before the step they check.
    std::vector<std::pair<int, int>> sent;
};

TEST_F(CanvasCustomTest, AnActivationShowsAndAppliesTheStoredSettings) {
    // Sensitivities 1, 2 and 3 send 25, 35 and 45; 0 and 7 are treated as low. Courses 0 and 1
    // become travel and are stored as 2, whereas 5 is stored unchanged and leaves the radios
    // unselected.
    struct Case {
        const char* name;
        int sensitivity, course, intro;
        int level;       // radio chosen: 0 low, 1 medium, 2 high
        int rejection;   // sent to the recognizer
        int courseRadio; // 0 travel, 1 business, 2 everyday, -1 none
        int storedCourse;
    } cases[] = {
        {"a stored sensitivity of 0 shows low", 0, 0, 1, 0, 25, 0, 2},
        {"medium, business", 2, 3, 1, 1, 35, 1, 3},
        {"high, everyday, no introductions", 3, 4, 0, 2, 45, 2, 4},
        {"out of range", 7, 1, 1, 0, 25, 0, 2},
        {"a course past 4 changes nothing", 1, 5, 1, 0, 25, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a new screen, because one that is activated again with the same
        // sensitivity sends nothing. The last two rows both lead to 25, and each must still send
        // once.
        screen.reset();
        Store(c.sensitivity, c.course, c.intro);
        sent.clear();
        Open();
        EXPECT_EQ(ChosenLevel(), c.level);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].second, c.rejection);
        EXPECT_EQ(ChosenCourse(), c.courseRadio);
        EXPECT_EQ(Stored().m_nCourse, static_cast<std::uint32_t>(c.storedCourse)); // opening stores the course
        EXPECT_EQ(screen->GetIntroRadio(true)->IsSelected() != 0, c.intro != 0);
        EXPECT_EQ(screen->GetIntroRadio(false)->IsSelected() != 0, c.intro == 0);
        EXPECT_EQ(GetAppVariables()->GetIntroPromptSwitch(), c.intro != 0);
    }
    // A second activation with the same sensitivity sends nothing again.
    sent.clear();
    Open();
    EXPECT_TRUE(sent.empty());
}

TEST_F(CanvasCustomTest, ChoicesTakeEffectAndAreKept) {
    Open();
    Command(CCanvasCustom::kEveryday);
    EXPECT_EQ(ChosenCourse(), 2);
    EXPECT_EQ(Stored().m_nCourse, 4u);
    EXPECT_EQ(screen->GetLessonList()->GetCurrentCourse(), 4);
    EXPECT_EQ(screen->GetPicture()->GetResourceName(), "ANI_HOMEMENU_EVERYDAY");
    Command(CCanvasCustom::kBusiness);
    EXPECT_EQ(screen->GetPicture()->GetResourceName(), "ANI_HOMEMENU_BUSINESS");
    EXPECT_EQ(Stored().m_nCourse, 3u);

    // Opening already sent the sensitivity; clearing leaves just the pair from this command.
    sent.clear();
    Command(CCanvasCustom::kSensitivityHigh);
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{2, 45}}));
    EXPECT_EQ(Stored().m_nSpeechLevel, 3u);
    EXPECT_EQ(ChosenLevel(), 2);

    Command(CCanvasCustom::kIntroOff);
    EXPECT_EQ(Stored().m_nIntroPrompts, 0u);
    EXPECT_FALSE(GetAppVariables()->GetIntroPromptSwitch());
    EXPECT_EQ(screen->GetIntroRadio(false)->GetMouseInput(), 0);
    EXPECT_EQ(screen->GetIntroRadio(true)->GetMouseInput(), 1);
    Command(CCanvasCustom::kIntroOn);
    EXPECT_EQ(Stored().m_nIntroPrompts, 1u);

    // The chosen radio ignores the mouse: a click on it changes nothing.
    TButtonText* high = screen->GetSensitivityRadio(3);
    sent.clear();
    // An injected click, unlike Command, goes through the radio's own window and thus depends on
    // its mouse setting.
    desk.injectClick(ui::clientToScreen(high->GetSafeHwnd(), {5, 5}));
    desk.pumpPending();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(high->IsSelected());
    // A click on another one chooses it.
    desk.injectClick(ui::clientToScreen(screen->GetSensitivityRadio(1)->GetSafeHwnd(), {5, 5}));
    desk.pumpPending();
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{2, 25}}));

    // The credits button asks the frame for the credits screen.
    ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CCanvasCustom::kCredits, 0);
    ui::MSG msg;
    // The credits message went out by sendMessage rather than Command, whose pumpPending could
    // take the queued MSG_NAVIGATE before it is looked for here.
    ASSERT_TRUE(ui::peekMessage(msg, frame.GetSafeHwnd(), MSG_NAVIGATE, MSG_NAVIGATE, ui::PM_REMOVE));
    EXPECT_EQ(msg.lParam, kIdCredits);
}

TEST_F(CanvasCustomTest, WithoutCourseDataTheIntroductionsStayOn) {
    frame.withInfo = false;
    // The switch starts out false so that the true read after Open has to come from the
    // activation.
    GetAppVariables()->SetIntroPromptSwitch(false);
    Open();
    // The preference cannot be read (-1): nothing is stored, the introductions are on.
    EXPECT_TRUE(GetAppVariables()->GetIntroPromptSwitch());
    EXPECT_TRUE(screen->GetIntroRadio(true)->IsSelected());
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(CanvasCustomTest, TheSecondCourseIsShoppingOnlyForAFrenchCourse) {
    auto* language = const_cast<AppVariable*>(GetAppVariables()->Find("Language"));
    ASSERT_NE(language, nullptr);
    for (const auto& [value, text] : {std::pair<std::string, std::string>{"French", "Shopping"}, {"french", "Business"},
                                      {"English", "Business"}}) {
        language->text = value;
        // The old screen goes first so that Open builds new controls under the changed language.
        // The match is exact in case: "French" gives Shopping, "french" gives Business.
        screen.reset();
        Open();
        EXPECT_EQ(screen->GetCourseRadio(3)->GetText(), text) << value;
    }
}

// Every control of the opened screen inside its client area.
void ExpectEveryControlOnTheScreen(CCanvasCustom& screen) {
    const Rect client = ui::getClientRect(screen.GetSafeHwnd());
    const auto windows = screen.GetControlWindows();
    // The count catches controls missing from the list, which the loop alone would pass over.
    EXPECT_EQ(windows.size(), 15u);
    for (ui::HWND w : windows) {
        const Rect r = ui::getWindowRect(w);
        // Window rectangles are in desktop coordinates, so the corner is converted to the client
        // area of the settings screen while the size is kept. The right side is checked through
        // the left edge: in a client area 640 wide, a control must begin left of 540.
        const ui::Point topLeft = ui::screenToClient(screen.GetSafeHwnd(), r.topLeft());
        const Rect inside = Rect::fromSize(topLeft.x, topLeft.y, r.width(), r.height());
        EXPECT_GE(inside.left, 0) << ui::getWindowText(w);
        EXPECT_GE(inside.top, 0) << ui::getWindowText(w);
        // The everyday radio's window, fixed at 235 pixels, may reach past a 640-pixel screen's edge;
        // its text does not.
        EXPECT_LT(inside.left, client.right - 100) << ui::getWindowText(w);
        EXPECT_LE(inside.bottom, client.bottom) << ui::getWindowText(w);
    }
}

TEST_F(CanvasCustomTest, EveryControlStandsOnTheScreen) { ExpectEveryControlOnTheScreen(Open()); }

// The 1024 layout: its rows of 38 pixels on a screen below the two bars of a 1024 x 768 frame.
class CanvasCustom1024 : public CanvasCustomTest {
protected:
    explicit CanvasCustom1024(const std::string& more = "") : CanvasCustomTest(more) {}
    // Runs before Open so that the layout sees mode 2 and the 38-pixel rows. The frame becomes
    // 1024 by 666, as 768 - 20 - 22 - 60 = 666.
    void SetUp() override {
        CanvasCustomTest::SetUp();
        app.SetLayoutModeValue(2);
        g_nRowHeight = g_nFlexButtonHeight = 38;
        ui::moveWindow(frame.GetSafeHwnd(), {0, 0, 1024, 768 - 20 - 22 - 60}, false);
    }
    // The row heights are globals, so leaving 38 in them would change the layout for later tests
    // in the same process.
    void TearDown() override {
        g_nRowHeight = row_;
        g_nFlexButtonHeight = flex_;
        CanvasCustomTest::TearDown();
    }

private:
    // Initialised at construction, before SetUp overwrites the globals, so they hold the former
    // heights.
    int row_ = g_nRowHeight, flex_ = g_nFlexButtonHeight;
};

TEST_F(CanvasCustom1024, EveryControlStandsOnTheScreen) { ExpectEveryControlOnTheScreen(Open()); }

// A label that would wrap at its reference width but keeps one line at the wider width it gets here.
class CanvasCustom1024Label : public CanvasCustom1024 {
protected:
    CanvasCustom1024Label() : CanvasCustom1024("SRSENS_BTN = \"Speech sensitivity\"\n") {}
};

TEST_F(CanvasCustom1024Label, TheLabelsAreAsHighAsTheirTextAtTheWidthTheyGet) {
    GetTextManager()->AddStyle(std::make_unique<TTextStyle>(20, "Arial", 400, false, true), 28);
    Open();
    // The label is the tenth control window; the text check below fails if the order of the
    // controls changes.
    auto* label = dynamic_cast<TButtonText*>(TWnd::FromHandle(screen->GetControlWindows()[9]));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->GetText(), "Speech sensitivity");
    const Rect box = ui::getWindowRect(label->GetSafeHwnd());
    EXPECT_EQ(label->GetTextRect().height(), GetTextManager()->GetStyle(28)->GetFont()->height()) << "one line";
    EXPECT_EQ(box.height(), g_nRowHeight);
    // The radios stand 5 pixels under the label: a label ending at 100 puts them at 105.
    EXPECT_EQ(ui::getWindowRect(screen->GetSensitivityRadio(1)->GetSafeHwnd()).top, box.bottom + 5);
}

// Large styles, a label that wraps and captions with descenders.
class CanvasCustomLargeText : public CanvasCustomTest {
protected:
    CanvasCustomLargeText()
        : CanvasCustomTest("VOG_BTN = \"Spoken introductions\"\nSRSENS_BTN = \"Sensitivity of the speech recognizer\"\n"
                           "SRSENS_LOW = \"Lowly\"\nON = \"Yes\"\n") {}
};

TEST_F(CanvasCustomLargeText, EveryTextFitsItsControl) {
    for (std::uint16_t id : {25, 28})
        GetTextManager()->AddStyle(std::make_unique<TTextStyle>(20, "Arial", 400, true, true), id);
    Open();
    int texts = 0;
    for (ui::HWND w : screen->GetControlWindows()) {
        auto* text = dynamic_cast<TButtonText*>(TWnd::FromHandle(w));
        if (!text || text->GetText().empty()) continue;
        ++texts;
        const int height = ui::getClientRect(w).height();
        // The left side is the bottom of the text: starting at 3 with a height of 20, it needs a
        // client area at least 23 high.
        EXPECT_LE(text->GetTextPosition().y + text->GetTextRect().height(), height) << text->GetText();
    }
    // Without this minimum the loop could pass having measured nothing.
    EXPECT_GE(texts, 7);
    // The sensitivity label takes two lines or more; the radios below both labels stay level.
    const Rect on = ui::getWindowRect(screen->GetIntroRadio(true)->GetSafeHwnd());
    const Rect low = ui::getWindowRect(screen->GetSensitivityRadio(1)->GetSafeHwnd());
    EXPECT_EQ(on.top, low.top);
}

TEST_F(CanvasCustomTest, TheMicrophoneTestRunsItsProgramAndTheSoundsComeBackAfterIt) {
    const fs::path marker = dir / "ran";
    const fs::path program = dir / "mictest.sh";
    // The script writes its argument count to the marker. The stream is a temporary, closed at the
    // end of the statement; Linux refuses to run a file that is still open for writing.
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << "'\n";
    ::chmod(program.c_str(), 0755);
    auto* path = const_cast<AppVariable*>(GetAppVariables()->Find("MICTEST_PATH"));
    ASSERT_NE(path, nullptr);
    path->text = program.string();
    Open();
    Command(CCanvasCustom::kMicTest);
    // Waits at most 500 times 10 ms, about 5 seconds, so a program that hangs fails the check
    // below instead of blocking the test.
    for (int i = 0; i < 500 && screen->GetMicTest().IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    desk.pumpPending();
    EXPECT_FALSE(screen->GetMicTest().IsRunning());
    std::ifstream in(marker);
    std::string arguments;
    std::getline(in, arguments);
    EXPECT_EQ(arguments, "0"); // started with no arguments

    // A program that is not there starts nothing and leaves nothing waiting.
    path->text = (dir / "missing").string();
    Command(CCanvasCustom::kMicTest);
    EXPECT_FALSE(screen->GetMicTest().IsRunning());
}

TEST_F(CanvasCustomTest, TheMicrophoneTestsBareNameIsFoundBesideTheProgramBeforePath) {
    // Unless told otherwise, "beside the program" is the running binary's own folder.
    EXPECT_EQ(fs::canonical(ProgramLaunch::ProgramFolder()), fs::canonical(fs::path(PARLAVO_BINARY_DIR) / "tests" / "shell"));

    auto* setting = const_cast<AppVariable*>(GetAppVariables()->Find("MICTEST_PATH"));
    ASSERT_NE(setting, nullptr);
    const fs::path beside = dir / "beside";
    const fs::path onPath = dir / "onpath";
    const fs::path marker = dir / "ran";
    // Each script writes the name of its own folder to the shared marker, which tells which of two
    // scripts with the same name ran. Mode 0644 makes a file that exists but cannot be executed.
    auto script = [&](const fs::path& folder, const std::string& name, bool executable) {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "#!/bin/sh\necho " << folder.filename().string() << " > '" << marker.string() << "'\n";
        ::chmod((folder / name).c_str(), executable ? 0755 : 0644);
    };
    script(beside, "mictest", true);
    script(onPath, "mictest", true);
    script(onPath, "pathonly", true);
    script(beside, "plain", false); // not a program: the one on PATH runs
    script(onPath, "plain", true);
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returns; the copy is put back at the end.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (onPath.string() + ":" + path).c_str(), 1);
    // The program folder and PATH hold for the whole process and are set back after the loop. The
    // checks until then are EXPECTs, which do not leave the test early.
    ProgramLaunch::SetProgramFolder(beside);

    Open();
    for (const auto& [name, ran] : {std::pair{"mictest", "beside"}, {"pathonly", "onpath"}, {"plain", "onpath"}}) {
        // "pathonly" and "plain" both expect "onpath", so a marker left from one round could make
        // the next pass without running anything.
        fs::remove(marker);
        setting->text = name;
        Command(CCanvasCustom::kMicTest);
        for (int i = 0; i < 500 && screen->GetMicTest().IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        desk.pumpPending();
        std::ifstream in(marker);
        std::string found;
        std::getline(in, found);
        EXPECT_EQ(found, ran) << name;
    }
    ProgramLaunch::SetProgramFolder({});
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace
