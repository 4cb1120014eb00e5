// The basic simulation screen and its menu at the edges: the three display sizes, the same background
// named again, the speakers while a movie plays, the no-response text on the bar, the intro prompt
// once per run, and a damaged copy of the course (the simulation chapter, a background, the panels,
// a response sound or the movie missing).
#include "tests/sims/BasicSimsFixture.h"
#include "tests/support/LogLines.h"
#include "tests/support/PumpUntil.h"

#include <fstream>
#include <functional>
#include <iterator>

#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/HyperStatic.h"
#include "framework/NamedValueTable.h"
#include "framework/PushButton.h"
#include "framework/QuickTimeWin.h"
#include "data/InfoManager.h"
#include "platform/core/Cp1252.h"
#include "platform/ui/Palette.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"
#include "sims/ClickPicture.h"
#include "sims/SimsPalette.h"

using namespace simstest;

namespace {

// A control's rectangle in its screen's client coordinates.
ui::Rect InScreen(const TWnd* control, const TWnd& screen) {
    ui::Rect r = ui::getWindowRect(control->GetSafeHwnd());
    const ui::Point origin = ui::clientToScreen(screen.GetSafeHwnd(), {0, 0});
    r.left -= origin.x, r.right -= origin.x, r.top -= origin.y, r.bottom -= origin.y;
    return r;
}

bool Inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::size_t Count(const testsupport::LogLines& log, const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : log.lines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// ---- the three display sizes ----

struct Display {
    int width, height;
    int rowHeight; // the standard flex-button height of the layout chosen for it
};

class BasicSimsLayout : public BasicSims, public ::testing::WithParamInterface<Display> {
protected:
    BasicSimsLayout() : BasicSims(kCourse, {GetParam().width, GetParam().height}) {}
};

TEST_P(BasicSimsLayout, TheStageIsCentredAndTheMenuScalesToTheScreen) {
    Start<NoSpeechWaitApp>();
    auto& menu = OpenMenu();
    const ui::Rect page = ui::getClientRect(menu.GetSafeHwnd());
    // The pictures keep their places in the 632 x 426 reference, scaled to the screen.
    for (int i = 0; i < 3; ++i) {
        const ui::Rect r = InScreen(menu.GetPicture(i), menu);
        EXPECT_TRUE(Inside(r, page)) << i;
        EXPECT_NEAR(r.width(), 150 * page.width() / 632, 2) << i;
        EXPECT_NEAR(r.left, (43 + 200 * i) * page.width() / 632, 2) << i;
    }
    EXPECT_TRUE(Inside(InScreen(menu.GetHelpText(), menu), page));
    const ui::Rect box = ui::getWindowRect(menu.GetAgeBox());
    const ui::Rect sex = ui::getWindowRect(menu.GetMaleRadio()->GetSafeHwnd());
    const ui::Rect playback = ui::getWindowRect(menu.GetPlaybackButton()->GetSafeHwnd());
    const ui::Rect panel = ui::getWindowRect(ui::getParent(menu.GetAgeBox()));
    EXPECT_GE(box.top - sex.bottom, 5);
    EXPECT_LE(box.top - sex.bottom, 20);
    EXPECT_EQ(playback.height(), GetParam().rowHeight);
    // The age row and PLAYBACK stand wholly inside the panel, which stands on the screen.
    EXPECT_TRUE(Inside(box, panel));
    EXPECT_TRUE(Inside(playback, panel));
    EXPECT_TRUE(Inside(panel, ui::getWindowRect(menu.GetSafeHwnd())));

    ui::setWindowText(menu.GetAgeBox(), "30");
    Send(menu, MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdSim1);
    auto* shown = Shown<CCanvasBasicSims>();
    ASSERT_NE(shown, nullptr);
    CCanvasBasicSims& sims = *shown;
    const ui::Rect client = ui::getClientRect(sims.GetSafeHwnd());
    const ui::Rect bar = InScreen(sims.GetBarPanel(), sims);
    EXPECT_EQ(bar.left, std::max(0, (client.width() - CCanvasBasicSims::kStageWidth) / 2));
    EXPECT_EQ(bar.top, std::max(0, (client.height() - CCanvasBasicSims::kStageHeight) / 2));
    EXPECT_EQ(bar.width(), 302);
    EXPECT_EQ(bar.height(), 30);
    const ui::Rect mic = InScreen(sims.GetButton(CCanvasBasicSims::kIdMicrophone), sims);
    const ui::Rect next = InScreen(sims.GetButton(CCanvasBasicSims::kIdNext), sims);
    EXPECT_EQ(mic.height(), GetParam().rowHeight);
    EXPECT_EQ(mic.top - bar.bottom, 322);
    EXPECT_EQ(next.right - mic.left, CCanvasBasicSims::kStageWidth);
    EXPECT_EQ(next.top, mic.top);
    EXPECT_LE(mic.bottom, client.bottom) << "the button row is on the screen";
    ASSERT_TRUE(UntilListening(sims));
    const ui::Rect background = InScreen(sims.GetBackground(), sims);
    // The background hangs under the bar, as wide as the stage, down to the button row.
    EXPECT_EQ(background.left, bar.left);
    EXPECT_EQ(background.top, bar.bottom);
    EXPECT_EQ(background.width(), CCanvasBasicSims::kStageWidth);
    EXPECT_EQ(background.bottom, mic.top);
    EXPECT_TRUE(Visible(sims.GetResponsesPanel()));
    EXPECT_TRUE(Inside(InScreen(sims.GetResponsesPanel(), sims), background));

    // An answer the recognizer does not take: the feedback label holds its whole text.
    sims.Data().m_nIndicator = 801;
    sims.SetStateButtons();
    ASSERT_EQ(sims.GetFeedback()->GetText(), GetAppString("UNRECOGNIZABLE"));
    for (const std::string& finding : frame().CheckScreen()) EXPECT_EQ(finding.find("Repita"), std::string::npos) << finding;

    // The café's steam, its artwork the chapter's, stands in the scene where the scene places it,
    // behind the panels and the movie it shares the picture with.
    ASSERT_EQ(sims.Data().m_mapAO.count(1), 1u);
    const CAnimation* steam = sims.Data().m_mapAO.at(1).get();
    ASSERT_NE(steam->GetAnimation(), nullptr) << "the artwork did not load";
    EXPECT_TRUE(Visible(steam));
    const ui::HWND picture = sims.GetBackground()->GetSafeHwnd();
    EXPECT_EQ(ui::getParent(steam->GetSafeHwnd()), picture);
    const ui::Rect place = InScreen(steam, sims);
    EXPECT_EQ(place.left - background.left, 520);
    EXPECT_EQ(place.top - background.top, 250);
    EXPECT_GT(place.width(), 2);
    EXPECT_TRUE(Inside(place, background));
    EXPECT_EQ(ui::getWindow(steam->GetSafeHwnd(), ui::GW_HWNDLAST), steam->GetSafeHwnd()) << "not behind the rest";
}

INSTANTIATE_TEST_SUITE_P(Displays, BasicSimsLayout,
                         ::testing::Values(Display{640, 480, 26}, Display{800, 600, 30}, Display{1024, 768, 38}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// ---- the café on the sample course ----

// Every state of the café's first part names a frame of one background: it is built once and only
// its frame changes; the manager does not even ask again while the state keeps the same number.
TEST_F(BasicSims, TheSameBackgroundAgainKeepsItsPictureAndShowsTheMovieAgain) {
    testsupport::LogLines log;
    platform::setLogSink(&log);
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    ASSERT_TRUE(UntilListening(sims));
    EXPECT_EQ(StateId(sims), 12);
    const CClickPicture* picture = sims.GetBackground();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Count(log, "SetMovieBackGround Background"), 1u) << "states 1 and 12 share background 51010";
    EXPECT_TRUE(Visible(picture));

    // Coffee, then milk: state 16 stands on frame 1 of the same picture.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdMicrophone);
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1);
    ASSERT_TRUE(UntilLeft(sims, 12));
    ASSERT_TRUE(UntilListening(sims));
    ASSERT_EQ(StateId(sims), 14);
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1);
    ASSERT_TRUE(UntilLeft(sims, 14));
    ASSERT_EQ(StateId(sims), 16);
    EXPECT_EQ(Count(log, "SetMovieBackGround Background ANI_BSIM_BCK_51011"), 1u);
    EXPECT_EQ(sims.GetBackground(), picture) << "the same picture, not a new one";
    EXPECT_EQ(sims.GetBackgroundName(), "ANI_BSIM_BCK_5101");
    EXPECT_EQ(picture->GetFrameIndex(), 1);
    ASSERT_TRUE(UntilListening(sims));
    TQuickTimeWin* movie = sims.Data().m_queue.GetMovieWnd();
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(Visible(movie)) << "shown again after the change";
    EXPECT_TRUE(Visible(sims.GetResponsesPanel()));
    EXPECT_EQ(Count(log, "SetMovieBackGround Background"), 2u);
    platform::setLogSink(nullptr);
}

// The recognised (here clicked) response stays highlighted while the next line plays, with its own
// text, though the next state's responses are loaded already.
TEST_F(BasicSims, TheHighlightKeepsTheAnswerWhileTheNextLinePlays) {
    Start<NoSpeechWaitApp>();
    auto& sims = ClickCoffee();
    ASSERT_TRUE(PlayUntil([&] { return sims.Data().m_nPlayState == 602; }, 10, 1)) << "the milk question plays";
    ASSERT_EQ(sims.Data().m_nMatched, 0);
    EXPECT_EQ(sims.Data().m_astrResponse[0], "Yes, please") << "the next responses are loaded";
    EXPECT_TRUE(Visible(sims.GetHighlight()));
    EXPECT_EQ(sims.GetHighlight()->GetText(), "A coffee, please");
    // At the line's end the new responses show and the highlight goes.
    ASSERT_TRUE(UntilListening(sims));
    EXPECT_FALSE(Visible(sims.GetHighlight()));
    EXPECT_EQ(sims.GetResponse(0)->GetText(), "Yes, please");
}

// A speaker is heard only while the screen listens or a sound plays: during a movie and while idle
// the click does nothing.
TEST_F(BasicSims, TheSpeakersDoNothingWhileAMoviePlaysOrTheScreenIsIdle) {
    testsupport::LogLines log;
    platform::setLogSink(&log);
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    // The screen is idle until the welcome movie reports its start from the movie's own thread; on
    // a loaded machine that report can arrive before the screen is first seen.
    const int first = sims.Data().m_nPlayState;
    ASSERT_TRUE(first == 603 || first == 602) << first;
    if (first == 603) Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdSpeaker1);
    // The movie's start is reported from its own thread, in real time.
    ASSERT_TRUE(testsupport::pumpUntil(desk, [&] { return sims.Data().m_nPlayState == 602; })) << "the welcome movie plays";
    for (int i = 0; i < 3; ++i) Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdSpeaker1 + i);
    EXPECT_EQ(sims.Data().m_nPlayState, 602);
    EXPECT_EQ(sims.Data().m_nPendingSounds, 0);
    EXPECT_EQ(Count(log, "ExternalStartSound"), 0u);
    // While listening the speaker plays the response and the screen listens again after it.
    ASSERT_TRUE(UntilListening(sims));
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdSpeaker1);
    EXPECT_EQ(Count(log, "ExternalStartSound SND_BSIM_ENBSIM_01_012_01"), 1u);
    platform::setLogSink(nullptr);
}

// Without an answer the no-response text goes where the learner sees it: on the bar when the
// responses are hidden.
TEST_F(BasicSims, NoResponseIsShownOnTheBarWhenTheResponsesAreHidden) {
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    ASSERT_TRUE(UntilListening(sims));
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdResponses);
    EXPECT_FALSE(Visible(sims.GetResponsesPanel()));
    EXPECT_EQ(sims.Data().m_nAnswerMode, 900) << "still answering by voice";
    Advance(4900);
    EXPECT_EQ(sims.GetBarPanel()->GetText(), "");
    Advance(200);
    EXPECT_EQ(sims.Data().m_nIndicator, 802);
    EXPECT_EQ(sims.GetBarPanel()->GetText(), GetAppString("NORESPONSE"));
    EXPECT_EQ(sims.GetFeedback()->GetText(), "");
    EXPECT_EQ(sims.Data().m_nPlayState, 600) << "listening goes on";
    // Shown again, the responses panel carries the text and the bar is emptied.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdResponses);
    EXPECT_EQ(sims.GetFeedback()->GetText(), GetAppString("NORESPONSE"));
    EXPECT_EQ(sims.GetBarPanel()->GetText(), "");
}

// The replay takes the learner's recorded answers (here clicked ones): while it runs no no-response
// text appears; once it reaches the end of the history the screen listens live again, with its
// answer time-out.
TEST_F(BasicSims, TheReplayGoesLiveAtTheEndOfTheHistoryWithItsAnswerTimer) {
    Start<NoSpeechWaitApp>();
    auto& sims = ClickCoffee();
    ASSERT_TRUE(UntilListening(sims));
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1); // milk
    ASSERT_TRUE(UntilLeft(sims, 14));
    ASSERT_EQ(sims.History().GetSize(), 3);

    Go(kIdBasicSimsMenu);
    Send(*Shown<CCanvasBasicSimsMenu>(), MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdPlayback);
    ASSERT_EQ(Shown<CCanvasBasicSims>(), &sims);
    ASSERT_TRUE(sims.History().GetPlayBackMode());
    ASSERT_TRUE(PlayUntil(
        [&] {
            EXPECT_NE(sims.Data().m_nIndicator, 802) << "state " << StateId(sims);
            return !sims.History().GetPlayBackMode();
        },
        50, 5))
        << "the replay ends with the history";
    ASSERT_TRUE(UntilListening(sims));
    EXPECT_EQ(StateId(sims), 16);
    EXPECT_NE(sims.Data().m_nAnswerTimer, 0u);
    Advance(5100);
    EXPECT_EQ(sims.Data().m_nIndicator, 802);
}

// The simulation's own intro prompt plays at the first visit of the run (the start waits for its
// end); later visits start at once. With intro prompts off it plays at every visit.
TEST_F(BasicSims, TheIntroPromptPlaysOncePerRunWhenIntroPromptsAreOn) {
    Start<NoSpeechWaitApp>();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "intro prompts on" : "intro prompts off");
        app_->GetAppVariables()->SetIntroPromptSwitch(on);
        if (CanvasEntry* entry = frame().FindCanvasEntry(kIdBasicSims)) entry->flags &= ~CANVAS_INTRO_PLAYED;
        for (int visit = 0; visit < 2; ++visit) {
            auto* sims = &Choose(GoToMenu());
            const bool prompt = visit == 0 || !on;
            EXPECT_EQ(sims->GetRunState(), prompt ? CCanvasBasicSims::kReset : CCanvasBasicSims::kRunning) << visit;
            frame().StopPrompt();
            // The prompt's end starts the simulation.
            EXPECT_TRUE(PlayUntil([&] { return sims->GetRunState() != CCanvasBasicSims::kReset; }, 10, 10)) << visit;
            EXPECT_EQ(sims->GetRunState(), CCanvasBasicSims::kRunning) << visit;
        }
    }
}

// The intro prompt's end comes after the learner has left the screen: the simulation does not start
// behind the learner's back, so nothing holds the simulations' records when another chapter's data
// replaces them (under the sanitizers that read showed as a use after free).
TEST_F(BasicSims, AStartArrivingAfterTheLearnerLeftRunsNothing) {
    testsupport::LogLines log;
    platform::setLogSink(&log);
    Start<NoSpeechWaitApp>();
    app_->GetAppVariables()->SetIntroPromptSwitch(true);
    if (CanvasEntry* entry = frame().FindCanvasEntry(kIdBasicSims)) entry->flags &= ~CANVAS_INTRO_PLAYED;
    auto* sims = &Choose(GoToMenu());
    ASSERT_EQ(sims->GetRunState(), CCanvasBasicSims::kReset) << "the prompt plays";
    Go(kIdHome);
    // The prompt's end, as its listener reports it.
    ui::postMessage(sims->GetSafeHwnd(), MSG_SIM_START, 0, 0);
    Advance(3000);
    EXPECT_EQ(StateId(*sims), 0);
    EXPECT_EQ(sims->Data().m_queue.GetWaitingCount(), 0u);
    EXPECT_EQ(Count(log, "BSIMS : OnStartMovie"), 0u);
    ASSERT_TRUE(frame().OpenChapter("01"));
    Advance(3000);
    // Back on the café, it starts afresh.
    auto& again = StartCafe();
    ASSERT_TRUE(UntilListening(again));
    EXPECT_EQ(StateId(again), 12);
    platform::setLogSink(nullptr);
}

// The frame hides a screen before it tells it that it is left, and a way back to a screen of another
// chapter opens that chapter, which frees the simulation's records, before the screen is left at
// all: from either moment nothing of the run reaches the manager (under the sanitizers a start of the
// next movie there read a freed state), and the reset of the leaving reads nothing of the run.
TEST_F(BasicSims, NothingOfTheRunGoesOnOnceTheScreenBeginsToLeave) {
    testsupport::LogLines log;
    platform::setLogSink(&log);
    Start<NoSpeechWaitApp>();
    auto* sims = &StartCafe();
    ASSERT_TRUE(UntilListening(*sims));
    // Hidden with a coffee ordered: the answer is the run's, not taken by a screen that is leaving.
    sims->Show(false);
    SRResultRecord coffee{"A coffee, please", "J13 K3=1", 9000};
    CSimsQueue::ConvNotifyCallback(&coffee, &sims->Data().m_queue);
    Advance(2000);
    EXPECT_EQ(StateId(*sims), 12);
    EXPECT_EQ(Count(log, "dropped: the screen is not shown"), 1u);
    Go(kIdBasicSimsMenu);

    sims = &StartCafe();
    ASSERT_TRUE(UntilListening(*sims));
    log.clear();
    ASSERT_TRUE(frame().OpenChapter("00"));
    // The recognizer hears speech and the answer timer runs out: neither reads a state now.
    CSimsQueue::ConvStateCallback(6, 0, &sims->Data().m_queue);
    Advance(6000);
    EXPECT_EQ(Count(log, "the chapter 51 of the run on show is closed"), 1u);
    EXPECT_EQ(Count(log, "CBSIMS : SetStateButtons"), 0u);
    EXPECT_FALSE(sims->Data().m_bSpeechHeard);
    Go(kIdBasicSimsMenu);
    EXPECT_EQ(Count(log, "State Not Found"), 0u);
    platform::setLogSink(nullptr);
}

// Left, the screen keeps no animated object playing: the café's steam, started by the reset of the
// leaving when that set state 1 up, ran its frame timer behind the menu.
TEST_F(BasicSims, LeavingLeavesNoAnimatedObjectPlaying) {
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    ASSERT_TRUE(UntilListening(sims));
    ASSERT_FALSE(sims.Data().m_mapAO.empty());
    EXPECT_TRUE(sims.Data().m_mapAO.begin()->second->IsPlaying());
    Go(kIdBasicSimsMenu);
    EXPECT_EQ(sims.Data().m_stAllStruct.State(), nullptr) << "state 1 set up again on leaving";
    EXPECT_TRUE(sims.Data().m_mapAO.empty());
    for (const auto& animation : sims.Data().m_lstAOPool) EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(sims.Data().m_nAnswerTimer, 0u);
    // The hotel's scene takes the kept steam into its picture; back on the café, the steam plays again,
    // whole and behind the rest, in the café's picture.
    ASSERT_TRUE(UntilListening(Choose(OpenMenu(), CCanvasBasicSimsMenu::kIdSim2)));
    Go(kIdBasicSimsMenu);
    auto& again = StartCafe();
    ASSERT_TRUE(UntilListening(again));
    ASSERT_EQ(again.Data().m_mapAO.count(1), 1u);
    const CAnimation* steam = again.Data().m_mapAO.at(1).get();
    EXPECT_TRUE(steam->IsPlaying());
    ASSERT_TRUE(Visible(steam));
    EXPECT_EQ(ui::getParent(steam->GetSafeHwnd()), again.GetBackground()->GetSafeHwnd());
    EXPECT_EQ(ui::getWindow(steam->GetSafeHwnd(), ui::GW_HWNDLAST), steam->GetSafeHwnd());
}

// The scene's palette names what is wrong with its picture and leaves the screen's palette alone:
// a picture that is missing, whose frames are missing, or whose frames are cut short (no palette).
TEST_F(BasicSims, TheScenePaletteSaysWhyItIsNotTaken) {
    testsupport::LogLines log;
    platform::setLogSink(&log);
    Start<NoSpeechWaitApp>();
    const fs::path root = fs::path(PARLAVO_TEST_TMP) / "sims_palettes";
    fs::remove_all(root);
    {
        resources::LibraryWriter library(root);
        std::array<resources::Rgb, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = {static_cast<std::uint8_t>(i), 100, static_cast<std::uint8_t>(255 - i)};
        const resources::FrameSource frame{std::vector<std::uint8_t>(resources::rowLength(8) * 4, 20), 8, 4};
        library.addAnimation(RES_ANIMATION, "ANI_SIMSTEST_GOOD", 9101, "SimsGood", colours, {frame},
                             resources::TafCompression::None);
        library.addAnimation(RES_ANIMATION, "ANI_SIMSTEST_CUT", 9102, "SimsCut", colours, {frame},
                             resources::TafCompression::None);
        library.addAnimation(RES_ANIMATION, "ANI_SIMSTEST_GONE", 9103, "SimsGone", colours, {frame},
                             resources::TafCompression::None);
        library.finish();
    }
    std::vector<fs::path> files(fs::recursive_directory_iterator(root), {});
    for (const fs::path& file : files) {
        if (file.filename() == "SimsCut.taf") fs::resize_file(file, 40);
        if (file.filename() == "SimsGone.taf") fs::remove(file);
    }
    ASSERT_NE(GetResourceManager()->OpenLibrary(root.string(), 1, 0x40, 1), nullptr);

    const struct {
        const char* name;
        const char* logged; // nullptr: taken
    } cases[] = {{"ANI_SIMSTEST_NONE", "Goal Picture Not Found"},
                 {"ANI_SIMSTEST_GONE", "CBasicIntro: Could not Load Frames"},
                 {"ANI_SIMSTEST_CUT", "Goal Picture Palette Not Found"},
                 {"ANI_SIMSTEST_GOOD", nullptr}};
    for (const auto& c : cases) {
        log.clear();
        ui::Palette palette = ui::Palette::systemDefault();
        const bool taken = sims::LoadGoalPalette(c.name, palette);
        EXPECT_EQ(taken, c.logged == nullptr) << c.name;
        if (c.logged != nullptr) {
            EXPECT_EQ(Count(log, c.logged), 1u) << c.name;
            EXPECT_EQ(palette.entry(100).peRed, ui::Palette::systemDefault().entry(100).peRed) << c.name;
        } else {
            EXPECT_EQ(palette.entry(100).peRed, 100);
            EXPECT_EQ(palette.entry(100).peBlue, 155);
            EXPECT_EQ(palette.entry(100).peFlags, ui::PC_NOCOLLAPSE);
            EXPECT_EQ(palette.entry(5).peFlags, ui::Palette::systemDefault().entry(5).peFlags) << "system entries kept";
        }
    }
    platform::setLogSink(nullptr);
}

// ---- a damaged copy of the course ----

// Renames a resource inside a library file to a name of the same length, so that it is not found
// and the library stays whole.
void RenameResource(const fs::path& library, const std::string& name, const std::string& other) {
    ASSERT_EQ(name.size(), other.size());
    std::string bytes;
    {
        std::ifstream in(library, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t renamed = 0;
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + name.size())) {
        // Only the name itself, not a longer one that begins with it.
        const char after = at + name.size() < bytes.size() ? bytes[at + name.size()] : '\0';
        if (std::isalnum(static_cast<unsigned char>(after)) != 0 || after == '_') continue;
        bytes.replace(at, name.size(), other);
        ++renamed;
    }
    ASSERT_GT(renamed, 0u) << name << " in " << library;
    std::ofstream(library, std::ios::binary | std::ios::trunc) << bytes;
}

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply; // on the copy's folder
};

fs::path DamagedCopy(const Damage& damage) {
    const fs::path copy = fs::path(PARLAVO_TEST_TMP) / (std::string("sims_damaged_") + damage.name);
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(kCourse, copy, fs::copy_options::recursive);
    damage.apply(copy);
    return copy;
}

const fs::path kChapterLibrary = fs::path("DATA") / "Chapter Libraries" / "Chap51.trl";

class BasicSimsDamaged : public BasicSims, public ::testing::WithParamInterface<Damage> {
protected:
    BasicSimsDamaged() : BasicSims(DamagedCopy(GetParam())) {}
    void SetUp() override {
        platform::setLogSink(&log);
        BasicSims::SetUp();
    }
    void TearDown() override {
        BasicSims::TearDown();
        platform::setLogSink(nullptr);
    }
    bool Logged(const std::string& text) const { return Count(log, text) > 0; }

    testsupport::LogLines log;
};

// Whatever is missing, the café starts, the learner gets a turn or can leave, and the bars lead out.
TEST_P(BasicSimsDamaged, TheCafeStaysUsableAndTheLearnerCanLeave) {
    Start<NoSpeechWaitApp>();
    const std::string damage = GetParam().name;
    auto& sims = StartCafe();
    // A missing sound ends by its time-out; a movie that cannot play ends its segment at once.
    const std::uint64_t started = clock.monotonicMs();
    const bool listens = UntilListening(sims, 70000);
    const std::uint64_t tookMs = clock.monotonicMs() - started;
    if (damage == "background" || damage == "panels" || damage == "shortlibrary") {
        EXPECT_TRUE(Logged("TPicture:: No Animation Resource")) << "the picture stays empty";
    }
    if (damage == "background" || damage == "shortlibrary") {
        EXPECT_TRUE(Logged("Goal Picture Not Found"));
        EXPECT_TRUE(listens);
        EXPECT_TRUE(Visible(sims.GetResponsesPanel()));
        EXPECT_EQ(sims.GetResponse(0)->GetText(), "A coffee, please");
    } else if (damage == "panels") {
        EXPECT_TRUE(listens);
        EXPECT_EQ(sims.GetResponsesPanel()->GetResourceName(), "ANI_BSIMS_ANSWER_5101");
        EXPECT_EQ(sims.GetResponse(0)->GetText(), "A coffee, please") << "the texts stand on an empty panel";
        EXPECT_EQ(sims.GetHelpText()->GetText(), "What would you like to drink?");
    } else if (damage == "movie" || damage == "nomovie" || damage == "cutmovie") {
        EXPECT_TRUE(Logged("Movie/E51Cafe.MOV")) << "the movie window says why it did not open";
        EXPECT_TRUE(Logged("the movie E51Cafe.MOV has no segment from 0 to play: the segment ends at once"));
        EXPECT_TRUE(listens);
        // The two segments before the first question last 6.2 s; their time-outs would take a minute.
        EXPECT_LT(tookMs, 6200u) << "the learner's turn comes at once";
        EXPECT_EQ(StateId(sims), 12);
    } else if (damage == "sound") {
        ASSERT_TRUE(listens);
        // The coffee's sound is missing: the click still answers, after the sound's time-out.
        Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdMicrophone);
        Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1);
        EXPECT_TRUE(UntilLeft(sims, 12));
        EXPECT_EQ(StateId(sims), 14);
        EXPECT_TRUE(Logged("Sound Resource SND_BSIM_ENBSIM_01_012_01 not found"));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Pause, resume and step back still answer; the bars lead out to the menu and home.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdPauseResume);
    EXPECT_EQ(sims.GetRunState(), CCanvasBasicSims::kPaused);
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdPauseResume);
    EXPECT_EQ(sims.GetRunState(), CCanvasBasicSims::kRunning);
    Go(kIdBasicSimsMenu);
    EXPECT_NE(Shown<CCanvasBasicSimsMenu>(), nullptr);
    Go(kIdHome);
    EXPECT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), kIdHome);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, BasicSimsDamaged,
    ::testing::Values(
        Damage{"background",
               [](const fs::path& c) { RenameResource(c / kChapterLibrary, "ANI_BSIM_BCK_5101", "ANI_BSIM_BCK_5109"); }},
        Damage{"panels",
               [](const fs::path& c) {
                   RenameResource(c / "TRL" / "interface.trl", "ANI_BSIMS_HELP_5101", "ANI_BSIMS_HELP_5109");
                   RenameResource(c / "TRL" / "interface.trl", "ANI_BSIMS_ANSWER_5101", "ANI_BSIMS_ANSWER_5109");
               }},
        Damage{"sound",
               [](const fs::path& c) {
                   RenameResource(c / kChapterLibrary, "SND_BSIM_ENBSIM_01_012_01", "SND_BSIM_ENBSIM_01_012_09");
               }},
        Damage{"movie", [](const fs::path& c) { fs::resize_file(c / "Movie" / "E51Cafe.MOV", 100); }},
        Damage{"nomovie", [](const fs::path& c) { fs::remove(c / "Movie" / "E51Cafe.MOV"); }},
        Damage{"cutmovie",
               [](const fs::path& c) {
                   const fs::path movie = c / "Movie" / "E51Cafe.MOV";
                   fs::resize_file(movie, fs::file_size(movie) / 5);
               }},
        Damage{"shortlibrary", [](const fs::path& c) { fs::resize_file(c / kChapterLibrary, 4096); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Without its intro prompt the simulation says which sound is missing and starts at once.
class BasicSimsNoIntro : public BasicSims {
protected:
    BasicSimsNoIntro()
        : BasicSims(DamagedCopy({"nointro", [](const fs::path& c) {
              RenameResource(c / "TRL" / "interface.trl", "SND_PROMPT_SCRINTROSIMCONV", "SND_PROMPT_SCRINTROSIMCONX");
          }})) {}
};

TEST_F(BasicSimsNoIntro, TheSimulationStartsAtOnce) {
    Start<NoSpeechWaitApp>();
    Go(kIdBasicSimsMenu);
    auto* menu = Shown<CCanvasBasicSimsMenu>();
    ASSERT_NE(menu, nullptr);
    boxes.clear();
    Send(*menu, MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdSim1);
    auto* sims = Shown<CCanvasBasicSims>();
    ASSERT_NE(sims, nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"Sound not found:  SND_PROMPT_SCRINTROSIMCONV"});
    EXPECT_EQ(sims->GetRunState(), CCanvasBasicSims::kRunning);
    EXPECT_TRUE(UntilListening(*sims));
}

// Without the simulation chapter (its data or its library removed) the menu goes home and
// hands nothing on.
class BasicSimsNoChapter : public BasicSims, public ::testing::WithParamInterface<Damage> {
protected:
    BasicSimsNoChapter() : BasicSims(DamagedCopy(GetParam())) {}
};

TEST_P(BasicSimsNoChapter, ChoosingASimulationOrPlaybackLeadsHome) {
    Start<NoSpeechWaitApp>();
    for (int id : {CCanvasBasicSimsMenu::kIdSim1, CCanvasBasicSimsMenu::kIdPlayback}) {
        SCOPED_TRACE(id);
        auto& menu = OpenMenu();
        g_iSimNumber = 2;
        g_iSimAge = 40;
        g_eSimGender = 1;
        g_bSimPlayback = false;
        boxes.clear();
        ui::setWindowText(menu.GetAgeBox(), "30");
        Send(menu, MSG_BUTTON_UP, id);
        ASSERT_NE(frame().GetCurrentCanvas(), nullptr);
        EXPECT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), kIdHome);
        EXPECT_EQ(boxes.size(), 1u) << "the chapter's own error";
        EXPECT_EQ(g_iSimNumber, 2);
        EXPECT_EQ(g_iSimAge, 40);
        EXPECT_EQ(g_eSimGender, 1);
        EXPECT_FALSE(g_bSimPlayback);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, BasicSimsNoChapter,
    ::testing::Values(Damage{"nodata", [](const fs::path& c) { fs::remove(c / "DATA" / "CHAPTER51.PLV"); }},
                      Damage{"nolibrary", [](const fs::path& c) { fs::remove(c / kChapterLibrary); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// ---- a damaged copy of the simulations' data ----

// The simulations' lists of the copy's chapter file, changed by `change` and written back.
void ChangeSimulationData(const fs::path& copy, const std::function<void(ChapterDataManager&)>& change) {
    InfoManager info("");
    info.m_strChapterPath = (copy / "DATA" / "CHAPTER51.PLV").string();
    ASSERT_TRUE(info.m_ChapterDataManager.LoadAll());
    change(info.m_ChapterDataManager);
    ASSERT_TRUE(info.m_ChapterDataManager.SaveAll());
}

class BasicSimsDataDamaged : public BasicSimsDamaged {};

// A simulation whose states cannot be followed tells the learner so and goes back to the menu,
// instead of standing before empty panels with nothing playing. Behind the box the screen shows
// where it stands: no panel without a scene to stand in, over the bar's cells.
TEST_P(BasicSimsDataDamaged, TheLearnerIsToldAndGoesBackToTheMenu) {
    Start<NoSpeechWaitApp>();
    const bool noStates = GetParam().name == std::string("nostates");
    std::vector<std::string> behindBox;
    desk.setMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        auto* sims = Shown<CCanvasBasicSims>();
        if (sims == nullptr) return ui::IDOK;
        for (const CClickPicture* panel : {sims->GetHelpPanel(), sims->GetResponsesPanel()})
            if (Visible(panel))
                for (int cell : {0, 2, 5})
                    if (ui::getWindowRect(panel->GetSafeHwnd())
                            .intersects(ui::getWindowRect(sims->GetCell(cell)->GetSafeHwnd())))
                        behindBox.push_back(panel->GetResourceName() + " over cell " + std::to_string(cell));
        return ui::IDOK;
    });
    for (const int sim : {CCanvasBasicSimsMenu::kIdSim1, CCanvasBasicSimsMenu::kIdSim2}) {
        SCOPED_TRACE(sim);
        boxes.clear();
        log.clear();
        auto& menu = OpenMenu();
        ui::setWindowText(menu.GetAgeBox(), "30");
        Send(menu, MSG_BUTTON_UP, sim);
        CCanvasBasicSims* sims = nullptr;
        for (TCanvas* screen : frame().GetCanvasList())
            if (auto* basic = dynamic_cast<CCanvasBasicSims*>(screen)) sims = basic;
        ASSERT_NE(sims, nullptr);
        for (int t = 0; t < 100 && boxes.empty() && sims->Data().m_nPlayState != 600; ++t) Advance(100);
        // The hotel of the copy whose café points nowhere is whole: it listens.
        if (!noStates && sim == CCanvasBasicSimsMenu::kIdSim2) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(sims->Data().m_nPlayState, 600);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], platform::cp1252::fromUtf8("No se pudieron leer los datos de esta conversación."));
        EXPECT_EQ(behindBox, std::vector<std::string>{});
        behindBox.clear();
        EXPECT_TRUE(Logged(noStates ? "State Not Found: 1" : "State Not Found: 99"));
        EXPECT_EQ(sims->GetRunState(), CCanvasBasicSims::kEnded);
        EXPECT_NE(Shown<CCanvasBasicSimsMenu>(), nullptr) << "back on the menu";
        EXPECT_FALSE(g_bSimPlaybackAvailable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, BasicSimsDataDamaged,
    ::testing::Values(Damage{"nostates",
                             [](const fs::path& c) {
                                 ChangeSimulationData(c, [](ChapterDataManager& data) { data.m_dlState.RemoveAll(); });
                             }},
                      Damage{"nowhere",
                             [](const fs::path& c) {
                                 ChangeSimulationData(c, [](ChapterDataManager& data) {
                                     data.m_dlState.ForEach([](CDATABase* record) {
                                         auto* state = dynamic_cast<CDATACSimSTATE*>(record);
                                         if (state != nullptr && state->m_nSimID == 511 && state->m_iSTATE_ID == 1)
                                             state->m_nNextState = 99;
                                     });
                                 });
                             }}),
    [](const auto& info) { return std::string(info.param.name); });
