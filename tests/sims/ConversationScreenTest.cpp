// The chapter's conversation in the program on the sample course: the intro screen, the conversation
// screen in practice and live mode, its hints, pause and resume, the grade at the end and the end
// timer, all on a fake clock. Nothing is heard (there is no speech library): the answers are handed
// to the queue as the recognizer hands them.
#include "tests/shell/ProgramFixture.h"

#include <set>
#include <stdexcept>

#include "data/InfoManager.h"
#include "data/SimulationRecords.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/Picture.h"
#include "framework/PullDown.h"
#include "framework/Timer.h"
#include "platform/core/Clock.h"
#include "platform/core/Cp1252.h"
#include "platform/ui/WindowSystem.h"
#include "shell/Progress.h"
#include "shell/ScreenIds.h"
#include "sims/CanvasConversation.h"
#include "sims/CanvasConversationIntro.h"
#include "sims/Register.h"
#include "sims/SimsDebugPanel.h"
#include "sims/SimsMessages.h"
#include "sims/SimsRecords.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordMeter.h"
#include "platform/ui/controls/ControlMessages.h"
#include "tests/support/LogLines.h"

using namespace shelltest;
namespace ui = platform::ui;

namespace {

class ConversationScreen : public ShellTest {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        desk.setClock([this] { return clock.monotonicMs(); });
        ShellTest::SetUp();
        platform::setLogSink(&log);
        RegisterSimsScreens();
    }
    void TearDown() override {
        ShellTest::TearDown();
        platform::setLogSink(nullptr);
        platform::setClock(nullptr);
    }
    // Moves the clock on in steps of 10 ms; the framework timers of the conversation (the listening
    // bar's and the gauge's) are fired every 50 ms, as their thread would.
    void Advance(std::uint64_t ms) {
        for (std::uint64_t done = 0; done < ms; done += 10) {
            clock.advance(10);
            desk.pumpPending();
            if (firing != nullptr && (clock.monotonicMs() % 50) == 0) {
                if (TTimer* timer = firing->GetListeningTimer()) timer->Fire();
                if (TTimer* timer = firing->GetGauge() ? firing->GetGauge()->GetTimer() : nullptr) timer->Fire();
                desk.pumpPending();
            }
        }
    }
    template <class Screen>
    Screen* Shown() {
        return dynamic_cast<Screen*>(frame().GetCurrentCanvas());
    }
    void Send(TCanvas& screen, unsigned message, int id) {
        ui::postMessage(screen.GetSafeHwnd(), message, static_cast<ui::WPARAM>(id), 0);
        desk.pumpPending();
    }
    CCanvasConversationIntro& OpenIntro(const char* chapter = "01") {
        if (!frame().OpenChapter(chapter)) throw std::runtime_error("the chapter does not open");
        ui::postMessage(frame().GetSafeHwnd(), MSG_NAVIGATE, 0, kIdConversationIntro);
        desk.pumpPending();
        auto* intro = Shown<CCanvasConversationIntro>();
        if (!intro) throw std::runtime_error("the intro screen is not shown");
        return *intro;
    }
    CCanvasConversation& Begin(const char* chapter = "01") {
        auto& intro = OpenIntro(chapter);
        Send(intro, MSG_BUTTON_UP, CCanvasConversationIntro::kIdBegin);
        auto* conv = Shown<CCanvasConversation>();
        if (!conv) throw std::runtime_error("the conversation is not shown");
        firing = conv;
        return *conv;
    }
    static int StateId(CCanvasConversation& conv) {
        CSimsStateEngine* engine = conv.Manager().GetStateEngine();
        return engine && engine->GetCurrentState() ? engine->GetCurrentState()->m_iSTATE_ID : 0;
    }
    // Plays on until `done` holds (or 30 s have passed on the clock).
    template <class Done>
    bool Until(Done done, std::uint64_t ms = 30000, std::uint64_t step = 50) {
        for (std::uint64_t t = 0; t < ms && !done(); t += step) Advance(step);
        return done();
    }
    bool UntilTurn(CCanvasConversation& conv) {
        return Until([&] { return conv.IsWaitingForRecord() || conv.Data().m_nButtonStatus == 2; });
    }
    // The recognizer's answer to the listening turn under way.
    void Answer(CCanvasConversation& conv, const std::string& phrase, const std::string& action, std::uint16_t score) {
        SRResultRecord result{phrase, action, score};
        CSimsQueue::ConvNotifyCallback(&result, &conv.Data().m_queue);
        desk.pumpPending();
    }
    // Each of the conversation's turns answered: the passport, one bag, a window seat.
    void AnswerAll(CCanvasConversation& conv, std::uint16_t score) {
        const std::pair<const char*, const char*> answers[] = {
            {"Here you are", "J3"}, {"Yes, one bag", "J4 K1=1"}, {"A window seat, please", "J10"}};
        for (const auto& [phrase, action] : answers) {
            ASSERT_TRUE(UntilTurn(conv)) << phrase;
            if (conv.IsWaitingForRecord()) Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdRecord);
            ASSERT_TRUE(Until([&] { return conv.Data().m_nButtonStatus == 2; })) << phrase;
            Answer(conv, phrase, action, score);
        }
    }
    static bool Visible(const TWnd* control) {
        return control && control->HasWindow() && ui::isWindowVisible(control->GetSafeHwnd());
    }
    static ui::Rect ChildRect(const TWnd& parent, const TWnd* control) {
        const ui::Rect r = ui::getWindowRect(control->GetSafeHwnd());
        const ui::Point p = ui::screenToClient(parent.GetSafeHwnd(), {r.left, r.top});
        return ui::Rect::fromSize(p.x, p.y, r.width(), r.height());
    }

    platform::FakeClock clock{1000};
    testsupport::LogLines log;
    CCanvasConversation* firing = nullptr;
};

} // namespace

TEST(ConversationGrade, TheGradeAndItsGaugeFrame) {
    const struct {
        std::uint32_t score;
        int answers;
        int grade;
    } grades[] = {{0, 0, 0}, {5000, 0, 0}, {0, 3, 0}, {3900, 3, 33}, {4000, 3, 33}, {4200, 3, 36}, {9000, 3, 78},
                  // Seven answers at 10000 pass what 16 bits hold: the sum must not wrap.
                  {70000, 7, 260}, {72000, 9, 208}};
    for (const auto& g : grades) EXPECT_EQ(CCanvasConversation::Grade(g.score, g.answers), g.grade) << g.score;
    const std::pair<int, int> frames[] = {{0, 1}, {33, 1}, {34, 2}, {48, 2}, {49, 3}, {66, 3}, {67, 4}, {78, 4}, {79, 5}, {260, 5}};
    for (const auto& [grade, frame] : frames) EXPECT_EQ(CCanvasConversation::GaugeFrame(grade), frame) << grade;
}

TEST(ConversationIntroLayout, ThePictureSitsInTheMiddleAndRisesInALowWindow) {
    const struct {
        int w, h;
        TWnd::Rect picture;
    } cases[] = {{640, 480, {3, 3, 635, 353}},
                 {640, 499, {3, 12, 635, 362}},
                 {640, 520, {3, 23, 635, 393}},
                 {800, 600, {83, 63, 715, 433}},
                 {600, 470, {0, 0, 632, 350}}};
    for (const auto& c : cases) EXPECT_EQ(CCanvasConversationIntro::PictureRect(c.w, c.h), c.picture) << c.w << "x" << c.h;
}

TEST_F(ConversationScreen, APracticeTurnWaitsForRecordAndShowsThreeHints) {
    Start<NoSpeechWaitApp>();
    auto& intro = OpenIntro();
    ASSERT_NE(intro.GetPicture(), nullptr);
    EXPECT_TRUE(Visible(intro.GetBegin()));
    auto& conv = Begin();
    EXPECT_EQ(conv.GetPlayMode(), CCanvasConversation::kPractice);
    EXPECT_EQ(conv.GetPlayState(), CCanvasConversation::kRunning);
    EXPECT_TRUE(conv.HasBackground());
    EXPECT_EQ(intro.GetPicture(), nullptr) << "the picture lives while its screen is shown";

    // The greeting plays, then the passport question: the turn waits for RECORD.
    TButtonFlex* record = conv.GetButton(CCanvasConversation::kIdRecord);
    TButtonFlex* hint = conv.GetButton(CCanvasConversation::kIdHint);
    EXPECT_FALSE(record->IsEnabled());
    ASSERT_TRUE(UntilTurn(conv));
    EXPECT_EQ(StateId(conv), 2);
    EXPECT_TRUE(conv.IsWaitingForRecord());
    EXPECT_TRUE(record->IsEnabled());
    EXPECT_TRUE(hint->IsEnabled());
    Advance(5000);
    EXPECT_TRUE(conv.IsWaitingForRecord()) << "nothing happens until RECORD";
    EXPECT_FALSE(conv.HasListeningTimer());

    const std::string hints[] = {"May I see your passport, please?", "¿Me permite su pasaporte, por favor?",
                                 "Here you are.", "May I see your passport, please?"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hint->GetText(), GetAppString("HINT") + " " + std::to_string(i % 3 + 1));
        Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdHint);
        TPullDown* box = conv.GetHintBox();
        EXPECT_TRUE(box->IsOpen());
        // The box's text in the program's code page.
        EXPECT_EQ(box->GetText(), platform::cp1252::fromUtf8(hints[i])) << i;
        const ui::Rect button = ui::getWindowRect(hint->GetSafeHwnd());
        EXPECT_EQ(box->GetRect().bottom, button.top) << "it opens up over HINT";
        EXPECT_EQ(box->GetRect().width(), button.width());
        conv.OnHintClosed(box);
    }
    EXPECT_EQ(conv.GetHintLevel(), 1);

    // RECORD: the first hint again, and the bar fills over ten seconds.
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdRecord);
    EXPECT_EQ(conv.GetHintLevel(), 0);
    ASSERT_TRUE(Until([&] { return conv.HasListeningTimer(); }, 1000));
    EXPECT_FALSE(hint->IsEnabled());
    Advance(5000);
    EXPECT_NEAR(conv.GetMeter()->GetPos(), 50, 1);
    Answer(conv, "Here you are", "J3", 5000);
    EXPECT_FALSE(conv.HasListeningTimer());
    EXPECT_EQ(conv.Data().m_nTotalAnswers, 1);
    EXPECT_TRUE(Until([&] { return StateId(conv) == 3; }));
}

TEST_F(ConversationScreen, LiveModeLightsTheCellsAndPauseLeavesNoneLit) {
    Start<NoSpeechWaitApp>();
    auto& conv = Begin();
    // The greeting plays with LISTEN lit once in live mode.
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdPracticeMode);
    EXPECT_EQ(conv.GetPlayMode(), CCanvasConversation::kLive);
    EXPECT_FALSE(conv.GetButton(CCanvasConversation::kIdPracticeMode)->IsSelected());
    const ui::Point cell = conv.GetListenCell();
    ASSERT_TRUE(Until([&] { return conv.Data().m_nButtonStatus == 1; }));
    EXPECT_TRUE(Visible(conv.GetLitPanel()));
    EXPECT_EQ(ChildRect(conv, conv.GetLitPanel()).left, cell.x);
    EXPECT_FALSE(Visible(conv.GetCell(0)));
    EXPECT_FALSE(Visible(conv.GetButton(CCanvasConversation::kIdRecord)));

    // The turn starts by itself after twenty skipped services (a second of wake-ups).
    ASSERT_TRUE(Until([&] { return conv.GetServiceSkip() > 0; }));
    EXPECT_FALSE(conv.IsWaitingForRecord());
    ASSERT_TRUE(Until([&] { return conv.Data().m_nButtonStatus == 2; }, 3000));
    EXPECT_EQ(conv.GetServiceSkip(), 0);
    EXPECT_EQ(ChildRect(conv, conv.GetLitPanel()).left, cell.x + 100);
    EXPECT_EQ(conv.GetLitPanel()->GetText(), GetAppString("SPEAK"));
    EXPECT_FALSE(Visible(conv.GetCell(1)));
    Advance(3000);
    EXPECT_GT(conv.GetMeter()->GetPos(), 0);

    // Pause with SPEAK lit: no cell lit; resume: SPEAK again, the bar from 0.
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdPauseResume);
    EXPECT_EQ(conv.GetPlayState(), CCanvasConversation::kPaused);
    EXPECT_FALSE(Visible(conv.GetLitPanel()));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Visible(conv.GetCell(i))) << i;
    EXPECT_FALSE(conv.HasListeningTimer());
    EXPECT_EQ(conv.GetButton(CCanvasConversation::kIdPauseResume)->GetText(), GetAppString("RESUME"));
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdPauseResume);
    EXPECT_EQ(conv.GetPlayState(), CCanvasConversation::kRunning);
    EXPECT_TRUE(conv.HasListeningTimer());
    EXPECT_EQ(conv.GetMeter()->GetPos(), 0);
    EXPECT_TRUE(Visible(conv.GetLitPanel()));

    // The answer: WAIT lit while it is processed.
    Answer(conv, "Here you are", "J3", 5000);
    EXPECT_EQ(conv.Data().m_nButtonStatus == 3 || conv.Data().m_nButtonStatus == 1, true);
}

TEST_F(ConversationScreen, TheEndShowsTheGradeRecordsItAndTheEndTimerGoesBack) {
    Start<NoSpeechWaitApp>();
    auto& conv = Begin();
    AnswerAll(conv, 1500);
    ASSERT_TRUE(Until([&] { return conv.GetPlayState() == CCanvasConversation::kEnded; }, 30000, 10));
    const std::uint64_t ended = clock.monotonicMs();
    // The conversation ended on a state that only plays its line: the grade still counts the answers.
    EXPECT_EQ(conv.GetGrade(), 39);
    EXPECT_TRUE(Visible(conv.GetGauge()));
    ASSERT_TRUE(Until([&] { return !conv.GetGauge()->IsPlaying(); }, 2000));
    EXPECT_EQ(conv.GetGauge()->GetCurrentFrame(), 2);
    EXPECT_FALSE(conv.GetButton(CCanvasConversation::kIdHint)->IsEnabled());
    EXPECT_NE(conv.GetEndTimer(), 0u);
    {
        InfoManager* info = frame().GetInfoManager();
        ASSERT_NE(info, nullptr);
        LessonBuckets buckets(*info, "01");
        EXPECT_EQ(buckets.Lookup(9, 18, 0).score, 39);
        EXPECT_FALSE(GetLessonName("01").empty()) << "a grade of 34 or more completes the chapter";
    }

    Advance(ended + 2950 - clock.monotonicMs());
    EXPECT_EQ(Shown<CCanvasConversation>(), &conv);
    Advance(100);
    EXPECT_NE(Shown<CCanvasConversationIntro>(), nullptr) << "the end timer acts as QUIT";

    // A second activation starts again in practice with the counters at 0.
    auto& again = Begin();
    ASSERT_EQ(&again, &conv);
    EXPECT_EQ(conv.GetPlayMode(), CCanvasConversation::kPractice);
    EXPECT_EQ(conv.GetPlayState(), CCanvasConversation::kRunning);
    EXPECT_EQ(conv.Data().m_nTotalAnswers, 0);
    EXPECT_FALSE(Visible(conv.GetGauge()));

    // Live this time, quit while the end timer runs: the timer is gone and the intro is back.
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdPracticeMode);
    AnswerAll(conv, 9000);
    ASSERT_TRUE(Until([&] { return conv.GetPlayState() == CCanvasConversation::kEnded; }));
    EXPECT_GT(conv.GetGrade(), 78);
    {
        InfoManager* info = frame().GetInfoManager();
        ASSERT_NE(info, nullptr);
        LessonBuckets buckets(*info, "01");
        EXPECT_EQ(buckets.Lookup(9, 31, 0).score, 100) << "a grade above 100 is stored as 100";
    }
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdQuit);
    EXPECT_EQ(conv.GetEndTimer(), 0u);
    EXPECT_NE(Shown<CCanvasConversationIntro>(), nullptr);
    Advance(4000);
    EXPECT_NE(Shown<CCanvasConversationIntro>(), nullptr);
}

// A lesson of the basic course has no conversation of its own.
TEST_F(ConversationScreen, AChapterWithoutAConversationLogsWhatIsMissingAndQuitLeadsBack) {
    Start<NoSpeechWaitApp>();
    auto& intro = OpenIntro("50");
    EXPECT_TRUE(log.has("Goal Picture Not Found"));
    ASSERT_NE(intro.GetPicture(), nullptr);
    Send(intro, MSG_BUTTON_UP, CCanvasConversationIntro::kIdBegin);
    auto* conv = Shown<CCanvasConversation>();
    ASSERT_NE(conv, nullptr);
    EXPECT_TRUE(log.has("FindSimsData: State Not Found: 1"));
    EXPECT_FALSE(conv->HasBackground());
    Advance(2000);
    Send(*conv, MSG_BUTTON_UP, CCanvasConversation::kIdQuit);
    EXPECT_NE(Shown<CCanvasConversationIntro>(), nullptr);
}

// Every name the conversation builds from chapter 01 resolves in the built course: its palette and
// backgrounds, its animated objects, the intro picture, the movie, each state's grammar, the intro
// prompt and the gauge (six frames of 179 x 242).
TEST_F(ConversationScreen, EveryNameOfTheChaptersConversationResolves) {
    Start<NoSpeechWaitApp>();
    auto& conv = Begin();
    TResourceManager* manager = GetResourceManager();
    ASSERT_NE(manager, nullptr);
    const auto frames = [&](std::int32_t type, const std::string& name) {
        TResource* r = manager->FindResourceByName(type, name, 0, 1, 0);
        int count = r != nullptr ? 0 : -1;
        if (auto* a = dynamic_cast<TResourceAnimation*>(r); a && a->LoadFrames(1, 1, 1)) count = static_cast<int>(a->GetFrames().size());
        if (r) manager->ReleaseResource(r);
        return count;
    };
    ChapterDataManager& chapter = frame().GetInfoManager()->m_ChapterDataManager;
    std::set<std::string> animations{"ANI_CONV_BCK_1" + frame().GetCurrentChapterId() + "0", "ANI_CONV_INTRO_BKGD"};
    int states = 0;
    chapter.m_dlState.ForEach([&](CDATABase* record) {
        const auto* s = dynamic_cast<const CDATACSimSTATE*>(record);
        if (!s) return;
        ++states;
        EXPECT_TRUE(fs::exists(fs::current_path() / "Speech" / (s->m_strContext + ".bnf"))) << s->m_strContext;
        if (s->m_nStateType == 9) return;
        animations.insert(conv.Manager().GetResID(2, s->m_nBackgroundID));
        EXPECT_TRUE(fs::exists(fs::current_path() / "Movie" / s->m_strMovie)) << s->m_strMovie;
    });
    chapter.m_dlSimAOSrc.ForEach([&](CDATABase* record) {
        if (const auto* a = dynamic_cast<const CDATACSimAOSRC*>(record)) animations.insert(conv.Manager().GetResID(0, a->m_nSourceID));
    });
    EXPECT_GE(states, 10);
    ASSERT_TRUE(conv.OpenLibrary(0));
    for (const std::string& name : animations) EXPECT_GE(frames(RES_ANIMATION, name), 1) << name;
    conv.OpenLibrary(1);
    EXPECT_EQ(frames(RES_SOUND, "SND_PROMPT_SCRINTRO" + GetAppString("ConvSound")), 0);
    EXPECT_EQ(frames(RES_ANIMATION, "ANI_CONVERSATION_GUAGE"), 6);
    EXPECT_EQ(ChildRect(conv, conv.GetGauge()).width(), 179);
    EXPECT_EQ(ChildRect(conv, conv.GetGauge()).height(), 242);
    for (const char* key : {"RECORD", "QUIT", "PRACTICEMODE", "HINT", "BEGIN", "ConvSound", "LISTEN", "SPEAK", "WAIT"})
        EXPECT_FALSE(GetAppString(key).empty()) << key;
}

// A movie, a background and a grammar that are not in the course: the conversation logs them and
// goes on, and QUIT leads back.
TEST_F(ConversationScreen, AMissingMovieBackgroundOrGrammarLeavesTheScreenUsable) {
    Start<NoSpeechWaitApp>();
    ASSERT_TRUE(frame().OpenChapter("01"));
    ChapterDataManager& chapter = frame().GetInfoManager()->m_ChapterDataManager;
    chapter.m_dlState.ForEach([&](CDATABase* record) {
        if (auto* s = dynamic_cast<CDATACSimSTATE*>(record)) {
            if (s->m_iSTATE_ID == 1) s->m_strMovie = "NoSuchMovie.MOV";
            if (s->m_iSTATE_ID == 2) s->m_strContext = "NoSuchGrammar";
            s->m_nBackgroundID = 9999;
        }
    });
    auto& intro = OpenIntro();
    Send(intro, MSG_BUTTON_UP, CCanvasConversationIntro::kIdBegin);
    auto* conv = Shown<CCanvasConversation>();
    ASSERT_NE(conv, nullptr);
    EXPECT_FALSE(conv->HasBackground());
    Advance(2000);
    EXPECT_GE(StateId(*conv), 2) << "the missing movie ends at once and the conversation goes on";
    Send(*conv, MSG_BUTTON_UP, CCanvasConversation::kIdQuit);
    EXPECT_NE(Shown<CCanvasConversationIntro>(), nullptr);
}

// Leaving while the run goes on: a screen change asked during a wait inside the screen's operation
// (the speech server waiting for the engine) runs once the wait is over, and a simulation event the
// run posted before the leaving reaches no run.
TEST_F(ConversationScreen, LeavingWaitsForTheScreensWaitAndDropsTheRunsLateEvents) {
    Start<NoSpeechWaitApp>();
    auto& intro = OpenIntro();
    Send(intro, MSG_BUTTON_UP, CCanvasConversationIntro::kIdBegin);
    auto* conv = Shown<CCanvasConversation>();
    ASSERT_NE(conv, nullptr);
    {
        const TFrameWindow::ScreenWait wait;
        Go(kIdHome);
        EXPECT_EQ(Shown<CCanvasConversation>(), conv) << "no screen change inside the wait";
        EXPECT_TRUE(log.has("CMainFrame::OnNavigate: 102 waits for the screen's wait to end"));
    }
    desk.pumpPending();
    ASSERT_NE(frame().GetCurrentCanvas(), nullptr);
    EXPECT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), kIdHome);

    log.clear();
    auto record = std::make_shared<SimsMovieEvent>();
    ui::postMessage(conv->GetSafeHwnd(), MSG_SIM_EVENT, SIM_EVENT_MOVIE, reinterpret_cast<ui::LPARAM>(record.get()),
                    record);
    ui::postMessage(conv->GetSafeHwnd(), MSG_SIM_WAKE, 0, 0);
    desk.pumpPending();
    EXPECT_FALSE(log.has("MovieSegmentDone")) << "the manager got the event";
    EXPECT_EQ(log.count("dropped: the screen is not shown"), 2u);
    EXPECT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), kIdHome);
}

// Left during a listening turn, the screen keeps no timer running: not the listening bar's, and not
// the frame timer of the scene's animated object, which the reset of the leaving started again when
// it set state 1 up (home then woke some 80 times a second).
TEST_F(ConversationScreen, LeavingLeavesNoTimerRunning) {
    Start<NoSpeechWaitApp>();
    auto& conv = Begin();
    Send(conv, MSG_BUTTON_UP, CCanvasConversation::kIdPracticeMode);
    ASSERT_TRUE(Until([&] { return conv.HasListeningTimer(); }));
    Go(kIdHome);
    ASSERT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), kIdHome);
    EXPECT_FALSE(conv.HasListeningTimer());
    EXPECT_TRUE(conv.Data().m_mapAO.empty());
    for (const auto& animation : conv.Data().m_lstAOPool) EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(conv.GetGauge()->IsPlaying());
    EXPECT_EQ(conv.Data().m_stAllStruct.State(), nullptr);
}

// ---- the debug panel, turned on by "/SimsDebug" (set here in the process) ----

namespace {

class SimsDebug : public ConversationScreen {
protected:
    void TearDown() override {
        CSimsDebugPanel::BreakHook() = nullptr;
        ConversationScreen::TearDown();
    }
    static void Click(ui::HWND dialog, unsigned id) {
        ui::sendMessage(dialog, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<int>(id), ui::BN_CLICKED), 0);
    }
    static void SetCheck(ui::HWND dialog, unsigned id, bool on) {
        ui::sendMessage(ui::getDlgItem(dialog, id), ui::BM_SETCHECK, on ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
        Click(dialog, id);
    }
    static void PostStep(CSimsDebugPanel& panel) {
        ui::postMessage(panel.GetSafeHwnd(), ui::WM_COMMAND,
                        ui::MAKEWPARAM(CSimsDebugPanel::kIdStep, ui::BN_CLICKED), 0);
    }
    static std::string Text(ui::HWND dialog, unsigned id) { return ui::getWindowText(ui::getDlgItem(dialog, id)); }
    static int PendingState(CSimsDebugPanel& panel) {
        SimsEngineData view;
        panel.Manager().GetStateEngine()->GetCurrentData(1, &view);
        return view.m_pChangeState->m_nState;
    }
    CCanvasConversation& BeginWith(const std::string& commandLine) {
        Start<NoSpeechWaitApp>();
        app_->SetCommandLine(commandLine);
        return Begin();
    }
    std::vector<int> breaks; // the pending state of each break
};

} // namespace

TEST_F(SimsDebug, NoPanelWithoutTheOptionSpelledAsItIs) {
    for (const char* line : {"parlavo", "parlavo /simsdebug"}) {
        auto& conv = BeginWith(line);
        EXPECT_EQ(conv.Data().m_pDebugPanel, nullptr) << line;
        EXPECT_EQ(conv.Data().m_nDebugMode, 0) << line;
        ShellTest::TearDown();
        ShellTest::SetUp();
        RegisterSimsScreens();
        platform::setLogSink(&log);
    }
}

TEST_F(SimsDebug, StepLetsOneChangeThroughAndRunGoesToTheEnd) {
    CSimsDebugPanel::BreakHook() = [this](CSimsDebugPanel& panel) {
        breaks.push_back(PendingState(panel));
        EXPECT_TRUE(ui::isWindowVisible(panel.GetSafeHwnd()));
        EXPECT_EQ(ui::getWindowText(panel.GetSafeHwnd()), "SimsDebug Panel - Active");
        EXPECT_TRUE(ui::isWindowEnabled(ui::getDlgItem(panel.GetSafeHwnd(), CSimsDebugPanel::kIdStep)));
        EXPECT_FALSE(ui::isWindowEnabled(frame().GetSafeHwnd())) << "the program waits for Step";
        if (breaks.size() == 2) {
            SetCheck(panel.GetSafeHwnd(), CSimsDebugPanel::kIdStepExecute, false);
            EXPECT_EQ(Text(panel.GetSafeHwnd(), CSimsDebugPanel::kIdStep), "Run");
        }
        PostStep(panel);
    };
    auto& conv = BeginWith("parlavo /SimsDebug");
    auto* panel = dynamic_cast<CSimsDebugPanel*>(conv.Data().m_pDebugPanel.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(breaks, std::vector<int>{1});
    EXPECT_EQ(ui::getWindowText(panel->GetSafeHwnd()), "SimsDebug Panel");
    EXPECT_FALSE(ui::isWindowEnabled(ui::getDlgItem(panel->GetSafeHwnd(), CSimsDebugPanel::kIdStep)));
    EXPECT_TRUE(ui::isWindowEnabled(frame().GetSafeHwnd()));
    EXPECT_EQ(StateId(conv), 1) << "exactly one change went through";
    // The engine's traces reach the panel's log, one a line.
    const std::string text = Text(panel->GetSafeHwnd(), CSimsDebugPanel::kIdLog);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_GT(lines.size(), 3u) << text;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "StateEngine, ChangeState: Setting New Current State: 1"), lines.end())
        << text;
    for (const std::string& line : lines) EXPECT_EQ(line.find("StateEngine", 1), std::string::npos) << line;
    // The next change breaks again; Step Execute off there, and the conversation runs to its end.
    ASSERT_TRUE(Until([&] { return breaks.size() == 2; }));
    EXPECT_EQ(breaks[1], 2);
    EXPECT_EQ(conv.Data().m_nDebugMode, 1);
    AnswerAll(conv, 5000);
    ASSERT_TRUE(Until([&] { return conv.GetPlayState() == CCanvasConversation::kEnded; }));
    EXPECT_EQ(breaks.size(), 2u);
}

TEST_F(SimsDebug, ThePanelShrinksToItsCheckBoxAndOpensAtABreak) {
    ui::Rect full, shrunk;
    CSimsDebugPanel::BreakHook() = [&](CSimsDebugPanel& panel) {
        breaks.push_back(PendingState(panel));
        if (breaks.size() == 1) full = ui::getWindowRect(panel.GetSafeHwnd());
        if (breaks.size() == 2) {
            EXPECT_EQ(ui::getWindowRect(panel.GetSafeHwnd()).width(), full.width()) << "in full at a break";
            EXPECT_NE(ui::getStyle(panel.GetSafeHwnd()) & ui::WS_CAPTION, 0u);
        }
        PostStep(panel);
    };
    auto& conv = BeginWith("parlavo /SimsDebug");
    auto* panel = dynamic_cast<CSimsDebugPanel*>(conv.Data().m_pDebugPanel.get());
    ASSERT_NE(panel, nullptr);
    const ui::HWND h = panel->GetSafeHwnd();
    const ui::Rect check = ui::getWindowRect(ui::getDlgItem(h, CSimsDebugPanel::kIdShowPanel));
    const ui::Rect log = ui::getWindowRect(ui::getDlgItem(h, CSimsDebugPanel::kIdLog));

    // Show Scope off: the log goes and the panel narrows by its width.
    SetCheck(h, CSimsDebugPanel::kIdShowScope, false);
    EXPECT_FALSE(ui::isWindowVisible(ui::getDlgItem(h, CSimsDebugPanel::kIdLog)));
    EXPECT_EQ(ui::getWindowRect(h).width(), full.width() - log.width());
    SetCheck(h, CSimsDebugPanel::kIdShowScope, true);
    EXPECT_EQ(ui::getWindowRect(h).width(), full.width());

    // Show Panel off: no caption, the check box alone at the corner, the window kept in place.
    SetCheck(h, CSimsDebugPanel::kIdShowPanel, false);
    shrunk = ui::getWindowRect(h);
    EXPECT_EQ(ui::getStyle(h) & ui::WS_CAPTION, 0u);
    EXPECT_EQ(shrunk.width(), check.width() + 4);
    EXPECT_EQ(shrunk.height(), check.height() + 4);
    EXPECT_EQ(shrunk.left, full.left);
    EXPECT_EQ(shrunk.top, full.top);
    ASSERT_TRUE(Until([&] { return breaks.size() == 2; }));
    EXPECT_EQ(ui::getWindowRect(h), shrunk) << "shrunk again after Step";
}

TEST_F(SimsDebug, ThePagesChangeThePendingStateTheVideoAndTheKeys) {
    std::vector<std::string> seen;
    CSimsDebugPanel::BreakHook() = [&](CSimsDebugPanel& panel) {
        breaks.push_back(PendingState(panel));
        CSimsStateEngine* engine = panel.Manager().GetStateEngine();
        if (breaks.size() == 2) {
            // Pending: state 2. The video page on a start of 1210 units: 00-02-00, which OK stores as 1200.
            SimsAllStruct found;
            FindDataStruct find{1, 2, ""};
            ASSERT_GE(panel.Manager().FindSimsData(&find, &found), 0);
            CDATACSimUTTER* utter = found.FirstUtter();
            panel.Manager().DeleteSimsStruct(&found);
            utter->m_nMovieStart = 1210;
            simsdebug::CSimsDebugVideoDialog video(panel.Manager(), &panel);
            ASSERT_TRUE(video.Create());
            EXPECT_EQ(Text(video.GetSafeHwnd(), 1651), "2");
            EXPECT_EQ(Text(video.GetSafeHwnd(), 1576), "00-02-00");
            Click(video.GetSafeHwnd(), ui::IDOK);
            EXPECT_EQ(video.GetChange(), 2);
            EXPECT_EQ(utter->m_nMovieStart, 1200);
            panel.AddChange(video.GetChange());

            // The keys: key 3 to 7, a negative key read back as the same 32 bits; no change report.
            engine->Keys()[0] = -1;
            simsdebug::CSimsDebugKeysDialog keys(engine, &panel);
            ASSERT_TRUE(keys.Create());
            EXPECT_EQ(Text(keys.GetSafeHwnd(), 1581), "4294967295");
            ui::setWindowText(ui::getDlgItem(keys.GetSafeHwnd(), 1583), "7");
            Click(keys.GetSafeHwnd(), ui::IDOK);
            EXPECT_EQ(engine->Keys()[2], 7);
            EXPECT_EQ(engine->Keys()[0], -1);

            // The state page: 999 is no state; 3 is.
            simsdebug::CSimsDebugStateDialog state(engine, panel.Manager(), &panel);
            ASSERT_TRUE(state.Create());
            EXPECT_EQ(Text(state.GetSafeHwnd(), 1592), "1");
            EXPECT_EQ(Text(state.GetSafeHwnd(), 1630), "PLAYFALLTHROUGH");
            EXPECT_EQ(Text(state.GetSafeHwnd(), 1601), "2");
            EXPECT_EQ(Text(state.GetSafeHwnd(), 1632), "NORMAL");
            ui::setWindowText(ui::getDlgItem(state.GetSafeHwnd(), 1601), "999");
            Click(state.GetSafeHwnd(), ui::IDOK);
            EXPECT_EQ(boxes, std::vector<std::string>{"State 999 not found, set to 0"});
            EXPECT_EQ(PendingState(panel), 0);
            simsdebug::CSimsDebugStateDialog again(engine, panel.Manager(), &panel);
            ASSERT_TRUE(again.Create());
            ui::setWindowText(ui::getDlgItem(again.GetSafeHwnd(), 1601), "3");
            ui::setWindowText(ui::getDlgItem(again.GetSafeHwnd(), 1600), "10001");
            Click(again.GetSafeHwnd(), ui::IDOK);
            EXPECT_EQ(boxes.back(), "Please enter an integer between 0 and 10000.");
            ui::setWindowText(ui::getDlgItem(again.GetSafeHwnd(), 1600), "0");
            Click(again.GetSafeHwnd(), ui::IDOK);
            EXPECT_EQ(again.GetChange(), 1);
            EXPECT_EQ(PendingState(panel), 3);
            panel.AddChange(again.GetChange());
            EXPECT_EQ(panel.GetChangeFlags(), 3);
        }
        PostStep(panel);
    };
    auto& conv = BeginWith("parlavo /SimsDebug");
    // The changed pending state went through: state 2 was left out.
    ASSERT_TRUE(Until([&] { return StateId(conv) == 3; }));
    EXPECT_EQ(breaks, (std::vector<int>{1, 2}));
    EXPECT_EQ(conv.Data().m_nMovieStart, 4800) << "the movie data of the state entered";
}
