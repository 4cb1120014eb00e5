/*
 * Runs TFrameworkApp from start-up through its message loop to exit and checks what happens in
 * which order. Subclasses replace the virtual steps with versions that push a name into a vector,
 * and the tests compare that vector with the expected sequence. Tests that need a screen make a
 * headless Desktop before the application; keys are injected into it and a hook answers message
 * boxes. The palette flag, the speech server factory and g_gone outlive a single test, so tests
 * that change them set them back or clear them first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/BackDrop.h"
#include "framework/DirectSound.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/MediaManager.h"
#include "framework/SoundManager.h"
#include "framework/TextManager.h"
#include "tests/support/TestFiles.h"
#include "platform/core/RegistryStore.h"
#include "resources/TResourceManager.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace {

namespace ui = platform::ui;

// Only the three stop hooks are replaced, so StopMedia itself is the base class's code and `steps`
// shows which hooks a kind selects. The table is a member, so the pointer handed out stays valid
// as long as the application does.
class RecordingApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    std::vector<std::string> steps;
    NamedValueTable table;

protected:
    void StopSounds() override { steps.push_back("sounds"); }
    void StopMovies() override { steps.push_back("movies"); }
    void MicrophoneOff() override { steps.push_back("speech"); }
};

TEST(FrameworkApp, StopMediaKindsAndOrder) {
    using Steps = std::vector<std::string>;
    // Kind 0 stops everything, 1 leaves the sounds alone, 2 the movies and 3 the speech. Order
    // counts as well: kind 1 ends the speech before the movies, while kind 0 ends it last. Kinds
    // outside 0 to 3, here 5 and -1, must call no hook.
    const std::pair<int, Steps> cases[] = {
        {0, {"sounds", "movies", "speech"}}, {1, {"speech", "movies"}}, {2, {"sounds", "speech"}},
        {3, {"sounds", "movies"}},           {5, {}},                   {-1, {}},
    };
    for (const auto& [kind, want] : cases) {
        RecordingApp app;
        app.StopMedia(kind);
        EXPECT_EQ(app.steps, want) << kind;
    }
}

TEST(FrameworkApp, DisplayAndLayoutFromTheWindowSystem) {
    // The height stays 600 in each pass, so the width alone has to lead to the mode: 1024 gives 2,
    // 800 gives 1 and 640 gives 0.
    for (const auto& [width, mode] : {std::pair{1024, 2}, std::pair{800, 1}, std::pair{640, 0}}) {
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {width, 600}}};
        RecordingApp app;
        app.ReadDisplayCaps();
        EXPECT_GE(app.GetBitsPerPixel(), 8);
        EXPECT_EQ(app.SetLayoutMode("parlavo"), mode) << width;
        // The switch overrides the screen: even the 1024 desktop, which gave 2 a line earlier,
        // must now give 0. The 640 pass gives 0 either way, so only the two wider ones prove it.
        EXPECT_EQ(app.SetLayoutMode("parlavo /640Debug"), 0);
        EXPECT_EQ(app.SetLayoutMode("parlavo/640Debug --x"), 0); // anywhere in the line
        EXPECT_EQ(app.SetLayoutMode("parlavo /640debug"), mode);  // exact case only
        // Shift held at start-up asks for the 640 layout too.
        desk.inject({ui::InputKind::KeyDown, {}, ui::MouseButton::Left, 0, ui::VK_SHIFT, {}});
        // The injected key has to be pumped through before the layout is asked for, so that the
        // press has been processed by then.
        desk.pumpPending();
        EXPECT_EQ(app.SetLayoutMode("parlavo"), 0) << width;
        desk.inject({ui::InputKind::KeyUp, {}, ui::MouseButton::Left, 0, ui::VK_SHIFT, {}});
        desk.pumpPending();
    }
}

TEST(FrameworkApp, InsertDiskQuestion) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    std::string asked;
    // The hook answers in place of a user and keeps the text. Its IDCANCEL has to come back from
    // AskForCD as kIdCancel.
    desk.setMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        asked = r.text;
        return ui::IDCANCEL;
    });
    RecordingApp app;
    EXPECT_EQ(app.AskForCD(2), kIdCancel);
    EXPECT_EQ(asked, "Please Insert Disk:  2");
}

} // namespace

namespace {

// Writes down every step of the start-up; `failAt` makes that step answer FALSE.
class StartupApp : public TFrameworkApp {
public:
    explicit StartupApp(int bits = 32, std::string failAt = {}) : bits_(bits), failAt_(std::move(failAt)) {}
    // This hook hands out a pointer, so it fails with nullptr instead of going through step().
    // Each call is recorded and kAllSteps lists "variables" once, so a second call during the
    // start-up would break the order test.
    NamedValueTable* GetAppVariables() override {
        steps.push_back("variables");
        return failAt_ == "variables" ? nullptr : &table;
    }
    bool OnVariablesLoaded() override { return step("variablesLoaded"); }
    bool OpenLibraries() override { return step("libraries"); }
    bool OnFrameworkReady() override { return step("ready"); }
    std::vector<std::string> steps;
    NamedValueTable table;

protected:
    // The base query still supplies the other values and only the depth is replaced. That is why a
    // 1024 desktop still leads to layout mode 2 here.
    DisplayCaps QueryDisplayCaps() override {
        steps.push_back("display");
        DisplayCaps caps = TFrameworkApp::QueryDisplayCaps();
        caps.bitsPerPixel = bits_;
        return caps;
    }
    // The name is recorded first, then the base class really makes the manager unless this step is
    // the one to fail. The text and media steps only answer, so they make nothing.
    bool CreateResourceManager() override { return step("resources") && TFrameworkApp::CreateResourceManager(); }
    bool CreateTextManager() override { return step("text"); }
    // There is no result to fail with, so the argument is recorded with the name, and the order
    // test thereby also checks that the backdrop is BCK_MEDIA.
    void BuildTextFilter(const std::string& backdrop) override { steps.push_back("filter " + backdrop); }
    bool CreateMediaManager() override { return step("media"); }

private:
    // Recording comes before the answer, so a failing step is itself the last entry in `steps`.
    bool step(const std::string& name) {
        steps.push_back(name);
        return name != failAt_;
    }
    int bits_;
    std::string failAt_;
};

const std::vector<std::string> kAllSteps = {"display",   "variables", "variablesLoaded",  "resources", "text",
                                            "libraries", "filter BCK_MEDIA", "media",     "ready"};

TEST(FrameworkStart, StepsRunInOrderAndAFailingStepStopsTheRest) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    {
        // The block ends this application before the loop below makes its own, so there are never
        // two application objects at once.
        StartupApp app;
        EXPECT_TRUE(app.InitFramework());
        EXPECT_EQ(app.steps, kAllSteps);
        EXPECT_NE(app.GetResourceManager(), nullptr);
        EXPECT_EQ(app.GetLayoutMode(), 2);
    }
    // "display" and the filter step are left out because their hooks have no way to report
    // failure.
    for (const char* failing : {"variables", "variablesLoaded", "resources", "text", "libraries", "media", "ready"}) {
        StartupApp app(32, failing);
        EXPECT_FALSE(app.InitFramework()) << failing;
        // The expected list is kAllSteps up to and including the failing step. For "resources"
        // that is display, variables, variablesLoaded, resources.
        std::vector<std::string> want;
        for (const auto& s : kAllSteps) {
            want.push_back(s);
            if (s == failing) break;
        }
        EXPECT_EQ(app.steps, want) << failing;
    }
}

TEST(FrameworkStart, DisplayDepthDecidesColoursAndWhetherToRun) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    std::vector<std::string> messages;
    desk.setMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return ui::IDOK;
    });
    struct Case {
        int bits;
        bool runs;
        bool indexed;
    };
    // Four bits are refused, 8 bits run with a palette-indexed display, and 16 and 32 bits run
    // without one.
    for (const Case c : {Case{4, false, false}, Case{8, true, true}, Case{16, true, false}, Case{32, true, false}}) {
        // The hook appends to one vector shared by all cases, so it has to start empty for each.
        messages.clear();
        StartupApp app(c.bits);
        EXPECT_EQ(app.InitFramework(), c.runs) << c.bits;
        if (!c.runs) {
            // A refused depth ends the start-up straight after the display query, before the
            // variables are asked for, and shows exactly one message.
            EXPECT_EQ(app.steps, std::vector<std::string>{"display"});
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "Parlavo requires 256 color mode to run.  Please adjust your display settings for "
                                   "256 or more colors and re-start.");
            continue;
        }
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(framework::IsPaletteIndexedDisplay(), c.indexed) << c.bits;
        const auto& table = TFrameworkApp::GetPaletteIndexTable();
        // An indexed display maps entry 200 to itself, any other leaves 0. The 16-bit case follows
        // the 8-bit one, so it also shows that the static table does not keep its earlier entries.
        EXPECT_EQ(table[200], c.indexed ? 200 : 0) << c.bits;
    }
    framework::SetPaletteIndexedDisplay(false);
}

TEST(FrameworkStart, ApplicationNameAndRegistryKeyComeFromTheVariables) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    StartupApp app;
    // The variables are filled in before InitFramework because the application name is taken from
    // TITLE, and the registry key of the profile values contains that name.
    framework::ReadAppVariables(app.table, "TITLE = \"Parlavo English\"\n");
    platform::RegistryStore user, machine;
    machine.setString("Software\\Quillmark\\Parlavo English\\Path", "TRL", "Libraries");
    machine.setString("Software\\Quillmark\\Parlavo English\\Path", "HTML", "machine");
    user.setString("Software\\Quillmark\\Parlavo English\\Path", "HTML", "user");
    app.SetProfileStore(&user);
    app.SetMachineProfileStore(&machine);
    ASSERT_TRUE(app.InitFramework());
    EXPECT_EQ(app.GetAppName(), "Parlavo English");
    EXPECT_EQ(app.GetLayoutMode(), 1);
    EXPECT_EQ(app.GetProfileValueIn("Path", "TRL"), "Libraries"); // only the machine has it
    // GetProfileValue takes no section and finds the value stored under "Path", the section that
    // GetProfileValueIn was given by name.
    EXPECT_EQ(app.GetProfileValue("HTML"), "user");                // the user's value wins
    EXPECT_EQ(app.GetProfileValue("Missing"), "");
}

TEST(FrameworkStart, SpeechServerWaitsOnceAndIsMissingHere) {
    struct SpeechApp : StartupApp {
        void VerifyInitialized(int stage) override { waits.push_back(stage); }
        std::vector<int> waits;
    } app;
    EXPECT_EQ(app.GetSpeechServer(), nullptr);
    EXPECT_EQ(app.GetSpeechServer(), nullptr);
    // Two lookups, one wait with stage 2: the wait is not repeated even though the first lookup
    // returned nullptr.
    EXPECT_EQ(app.waits, std::vector<int>{2});
    // This answer depends on no speech server factory being set, which is why the exit test puts
    // an empty one back.
    EXPECT_FALSE(app.CreateSpeechServer());
    // The internet manager is made; without a main window it has no browser to lend.
    EXPECT_TRUE(app.InitInternet());
    ASSERT_NE(app.GetInternetManager(), nullptr);
    EXPECT_EQ(app.GetInternetManager()->GetBrowser(), nullptr);
}

TEST(FrameworkStart, PointFontsUseTheScreensPixelsPerInch) {
    ui::FontPtr font;
    const ui::FontPtr made = CreatePointFont(&font, 10, "Times New Roman", 400, true, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made, font);
    // The height is points * 96 / 72: 10 points give 13.33, stored as -13, and 12 points give
    // exactly 16. By the Windows convention a negative height means the character height, not the
    // cell height.
    EXPECT_EQ(made->logFont().lfHeight, -13); // 10 pt at 96 pixels per inch
    EXPECT_TRUE(made->logFont().lfItalic);
    // The out parameter may be null; the font is then only returned.
    EXPECT_EQ(CreatePointFont(nullptr, 12, "Arial", 700, false, 0)->logFont().lfHeight, -16);
}

} // namespace

namespace {

// The loop runs the idle work before every idle call and ends when the main window goes.
TEST(FrameworkLoop, IdleWorkRunsBeforeEveryIdleCall) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    struct LoopApp : TFrameworkApp {
        NamedValueTable* GetAppVariables() override { return &table; }
        bool OnIdle(long count) override {
            steps.push_back("idle " + std::to_string(count));
            // The close is posted, not sent, so this idle call finishes first. It is also what
            // ends the test: without it the window would stay and Run would have no reason to
            // return.
            if (count == 1) ui::postMessage(GetMainWindow()->GetSafeHwnd(), ui::WM_CLOSE, 0, 0);
            return count < 1; // one more idle call, then wait for messages
        }
        void PurgeFinishedSounds() override { steps.push_back("sounds"); }
        void ServiceMediaQueue() override { steps.push_back("media"); }
        void CheckMountedMedia() override { steps.push_back("mounts"); }
        NamedValueTable table;
        std::vector<std::string> steps;
    } app;
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 640, 480}, "frame"));
    app.SetMainWindow(&frame);
    EXPECT_EQ(app.Run(), 0);
    // The comparison below copies seven entries from the start, so fewer must stop the test here.
    // Later entries may exist and are not compared.
    ASSERT_GE(app.steps.size(), 7u);
    // The mount table is looked at once per idle time, not at every idle call.
    EXPECT_EQ(std::vector<std::string>(app.steps.begin(), app.steps.begin() + 7),
              (std::vector<std::string>{"sounds", "media", "mounts", "idle 0", "sounds", "media", "idle 1"}));
    EXPECT_FALSE(frame.HasWindow());
}

} // namespace

namespace {

// Every manager of the application writes down when it goes.
std::vector<std::string> g_gone;

// A derived destructor body runs before the base class's, so the name is written down when the
// manager's destruction begins. The structs below work the same way.
struct GoneMedia : TMediaManager {
    ~GoneMedia() override { g_gone.push_back("media"); }
};
struct GoneSound : SoundManager {
    GoneSound() : SoundManager(nullptr, false) {}
    ~GoneSound() override { g_gone.push_back("sound manager"); }
};
struct GoneVariables : NamedValueTable {
    ~GoneVariables() override { g_gone.push_back("variables"); }
};
struct GoneResources : TResourceManager {
    ~GoneResources() override { g_gone.push_back("resources"); }
};
struct GoneText : TTextManager {
    ~GoneText() override { g_gone.push_back("text"); }
};
struct GoneDevice : TDirectSound {
    ~GoneDevice() override { g_gone.push_back("sound device"); }
};
// The internet manager and the speech server live in folders above the framework: stand-ins whose
// deleters write down their end.
int g_standIn = 0;
// The address of g_standIn serves only as a non-null value. An int lies behind it, so the pointer
// may be compared but never used as a manager, and the deleter just records the name.
framework::OwnedPtr<TInternetManager> goneInternet() {
    return {reinterpret_cast<TInternetManager*>(&g_standIn), [](TInternetManager*) { g_gone.push_back("internet"); }};
}
framework::OwnedPtr<CKWSpeechServer> goneSpeech() {
    return {reinterpret_cast<CKWSpeechServer*>(&g_standIn), [](CKWSpeechServer*) { g_gone.push_back("speech"); }};
}

// The constructor fills the base class's owning members directly, without any start-up. Its order
// of assignment does not decide the order of the end: the internet manager is set last but must go
// third.
class OwningApp : public TFrameworkApp {
public:
    OwningApp() {
        m_pMediaManager = std::make_unique<GoneMedia>();
        m_pSoundManager = std::make_unique<GoneSound>();
        m_pVariables = std::make_unique<GoneVariables>();
        m_pResourceManager = std::make_unique<GoneResources>();
        m_pTextManager = std::make_unique<GoneText>();
        m_pDirectSound = std::make_unique<GoneDevice>();
        m_pInternetManager = goneInternet();
    }
    NamedValueTable* GetAppVariables() override { return m_pVariables.get(); }
    bool InitQuickTime() override { return true; }
};

TEST(FrameworkExit, TheExitAndTheDestructorEndTheManagersInTheirOrder) {
    g_gone.clear();
    TFrameworkApp::SetSpeechServerFactory(&goneSpeech);
    {
        OwningApp app;
        EXPECT_NE(app.GetInternetManager(), nullptr);
        ASSERT_TRUE(app.CreateSpeechServer());
        EXPECT_TRUE(app.CreateSpeechServer()); // made once
        EXPECT_EQ(app.GetSpeechServer(), reinterpret_cast<CKWSpeechServer*>(&g_standIn));
        // ExitInstance ends only the media and sound managers and leaves their pointers empty, so
        // the destructor does not end them again; the remaining managers wait for the destructor.
        app.ExitInstance();
        EXPECT_EQ(g_gone, (std::vector<std::string>{"media", "sound manager"}));
        EXPECT_EQ(app.GetMediaManager(), nullptr);
    }
    TFrameworkApp::SetSpeechServerFactory({});
    EXPECT_EQ(g_gone, (std::vector<std::string>{"media", "sound manager", "internet", "variables", "resources",
                                                "text", "sound device", "speech"}));
    // Without the exit the destructor still ends every manager, the sounds before the resources.
    g_gone.clear();
    { OwningApp app; }
    // No speech entry this time, because CreateSpeechServer was not called on this application.
    EXPECT_EQ(g_gone, (std::vector<std::string>{"media", "sound manager", "internet", "variables", "resources",
                                                "text", "sound device"}));
}

TEST(FrameworkStart, WideBlittersOnlyWhenTheIniSwitchAsks) {
    struct IniApp : RecordingApp {
        std::string GetIniProfilePath() override { return path; }
        std::string path;
    } app;
    const auto dir = testsupport::tempDir();
    struct Case {
        const char* ini; // null: no profile at all
        bool wanted;
    };
    // The switch counts only inside [Features], and any tested value other than 0 turns it on, 7
    // as well as 1. One application serves all cases, so UseMMX must not keep an earlier answer.
    for (const Case c : {Case{nullptr, false}, Case{"[Features]\r\nTestForMMX=0\r\n", false},
                         Case{"[Features]\r\nTestForMMX=1\r\n", true}, Case{"[Other]\r\nTestForMMX=1\r\n", false},
                         Case{"[Features]\r\nTestForMMX=7\r\n", true}}) {
        app.path = (dir / "Parlavo.ini").string();
        // The null case needs the file to be absent, and the file of the case before would
        // otherwise still be there.
        std::filesystem::remove(app.path);
        // Binary mode keeps the \r\n as written. The temporary stream closes at the end of the
        // statement, so the text is on disk before UseMMX reads it.
        if (c.ini) std::ofstream(app.path, std::ios::binary) << c.ini;
        // Every processor this runs on has the wide registers, so the switch alone decides.
        EXPECT_EQ(app.UseMMX(), c.wanted) << (c.ini ? c.ini : "no profile");
    }
}

} // namespace
