// The basic simulations menu and the basic simulation screen in the program on the sample course:
// the menu's age, gender and replay, and the café conversation of chapter 51 played on a fake clock
// (its movies play; nothing is heard, there is no speech library).
#include "tests/sims/BasicSimsFixture.h"
#include "tests/support/LogLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "data/InfoManager.h"
#include "data/SimulationRecords.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/HyperStatic.h"
#include "framework/NamedValueTable.h"
#include "framework/PushButton.h"
#include "platform/core/Clock.h"
#include "platform/core/Cp1252.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"
#include "sims/CanvasBasicSims.h"
#include "sims/CanvasBasicSimsMenu.h"
#include "sims/ClickPicture.h"
#include "sims/Register.h"
#include "sims/SimsGlobals.h"

using namespace simstest;


// ClickAction is called without a screen, so these rows pin down its parsing alone. It picks the
// comma-separated item at a zero-based slot and rewrites a bare number, J12 or j12 as J-12,
// keeping whatever follows, such as K3=2. A slot past the last item gives an empty string. In
// "J13,,J15" item 1 starts on the second comma, at index 4, and the search from index 5 finds no
// other, so slots 1 and 2 both come out empty.
TEST(BasicSimsClick, TheClickedResponseSendsItsActionAsOneJump) {
    const struct {
        const char* actions;
        int slot;
        const char* action;
    } cases[] = {
        {"12", 0, "J-12"},         {"J12", 0, "J-12"},          {"j12", 0, "J-12"},
        {"J-12", 0, "J-12"},       {"12 K3=2", 0, "J-12 K3=2"}, {"J13 K3=1, J13 K3=2", 1, "J-13 K3=2"},
        {"J13,J14", 2, ""},        {"", 0, ""},
        // Each comma is looked for from one character after the item before it starts.
        {"J13,,J15", 1, ""},       {"J13,,J15", 2, ""},         {",J14", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CCanvasBasicSims::ClickAction(c.actions, c.slot), c.action) << c.actions;
}

// The age is the number the text begins with: "7a" counts as 7, while "x5" and "ab" count as 0.
// Zero means no age, so the menu stays up and the global age is left alone; any other value in the
// table leads to the simulation.
TEST_F(BasicSims, TheMenuReadsTheAgeBoxAndStaysWithoutAnAge) {
    Start<NoSpeechWaitApp>();
    const struct {
        const char* text;
        int age;
        const char* shown;
    } cases[] = {{"0", 0, "0"}, {"00", 0, "0"}, {"ab", 0, "0"}, {"x5", 0, "0"}, {"7a", 7, "7"}, {"25", 25, "25"}};
    // The menu is opened again for each row, because a row with an age leaves the simulation
    // screen showing.
    for (const auto& c : cases) {
        auto& menu = OpenMenu();
        // Emptied per row, so that the size checked below counts only what this click raised.
        boxes.clear();
        // 99 is the age of no row, so a refused entry that still wrote to the global would show.
        g_iSimAge = 99;
        ui::setWindowText(menu.GetAgeBox(), c.text);
        Send(menu, MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdSim2);
        // The box is rewritten with the number that was read, for a refused entry too: "00"
        // becomes "0" and "7a" becomes "7".
        EXPECT_EQ(ui::getWindowText(menu.GetAgeBox()), c.shown) << c.text;
        if (c.age == 0) {
            EXPECT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(Shown<CCanvasBasicSimsMenu>(), &menu) << c.text;
            EXPECT_EQ(g_iSimAge, 99) << c.text;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.text;
            EXPECT_NE(Shown<CCanvasBasicSims>(), nullptr) << c.text;
            EXPECT_EQ(g_iSimAge, c.age);
            EXPECT_EQ(g_iSimNumber, 2);
            // SetUp left the gender at 2 and no radio was clicked, so choosing a simulation must
            // carry that value through.
            EXPECT_EQ(g_eSimGender, 2);
        }
    }
}

// Both radios are read after each click, because selecting one has to clear the other. The help
// line is then judged by a counter of its changes, since its text alone cannot tell a repeated
// repaint from none.
TEST_F(BasicSims, TheMenuKeepsOneGenderAndRepaintsTheHelpLineOnlyWhenItChanges) {
    Start<NoSpeechWaitApp>();
    auto& menu = OpenMenu();
    // Female comes twice, so each radio is seen going on and off again whichever was selected at
    // the start.
    for (int id : {CCanvasBasicSimsMenu::kIdFemale, CCanvasBasicSimsMenu::kIdMale, CCanvasBasicSimsMenu::kIdFemale}) {
        Send(menu, MSG_BUTTON_UP, id);
        const bool female = id == CCanvasBasicSimsMenu::kIdFemale;
        EXPECT_EQ(menu.GetGender(), female ? 1 : 2);
        EXPECT_EQ(menu.GetFemaleRadio()->IsSelected() != 0, female);
        EXPECT_EQ(menu.GetMaleRadio()->IsSelected() != 0, !female);
    }
    // Puts the help line into its empty state first, so that the count taken next does not depend
    // on earlier clicks or pointer moves.
    menu.ShowTooltip(nullptr);
    const int before = menu.GetTooltipChanges();
    menu.ShowTooltip(menu.GetPicture(1));
    menu.ShowTooltip(menu.GetPicture(1));
    // Pictures are indexed from 0 and their help strings from 1, so picture 1 shows BSIMTOOLTIP2.
    EXPECT_EQ(menu.GetHelpText()->GetText(), GetAppString("BSIMTOOLTIP2"));
    menu.ShowTooltip(nullptr);
    menu.ShowTooltip(nullptr);
    EXPECT_EQ(menu.GetHelpText()->GetText(), "");
    // Four calls make two changes: from nothing to picture 1, and from picture 1 back to nothing.
    // The second call of each pair asks for what is already shown.
    EXPECT_EQ(menu.GetTooltipChanges() - before, 2);
}

// The settings have to be in place before StartCafe, as the screen takes its button widths from
// them when it is set up.
TEST_F(BasicSims, TheStageAndTheButtonRowFollowTheWidthSettings) {
    Start<NoSpeechWaitApp>();
    SetAppInt("FOREIGN_IS_NATIVE", 1);
    SetAppInt("TextButtonWidth", 0);
    SetAppInt("MicButtonWidth", 120);
    auto& sims = StartCafe();
    // With FOREIGN_IS_NATIVE at 1 there is no translation button at all. It is therefore missing
    // from the row's sum below too, where Width would dereference the null pointer.
    EXPECT_EQ(sims.GetButton(CCanvasBasicSims::kIdTranslation), nullptr);
    // A configured width of 0 falls back to 80, while the microphone's 120 is taken as given.
    EXPECT_EQ(Width(sims.GetButton(CCanvasBasicSims::kIdText)), 80);
    EXPECT_EQ(Width(sims.GetButton(CCanvasBasicSims::kIdMicrophone)), 120);
    // The spacer is part of the sum: the six buttons and it must fill the stage exactly, with
    // these widths as well, leaving neither a gap nor an overhang.
    const int row = Width(sims.GetButton(CCanvasBasicSims::kIdMicrophone)) +
                    Width(sims.GetButton(CCanvasBasicSims::kIdResponses)) +
                    Width(sims.GetButton(CCanvasBasicSims::kIdText)) + Width(sims.GetSpacer()) +
                    Width(sims.GetButton(CCanvasBasicSims::kIdBack)) +
                    Width(sims.GetButton(CCanvasBasicSims::kIdPauseResume)) +
                    Width(sims.GetButton(CCanvasBasicSims::kIdNext));
    EXPECT_EQ(row, CCanvasBasicSims::kStageWidth);
    const ui::Rect bar = ui::getWindowRect(sims.GetBarPanel()->GetSafeHwnd());
    const ui::Rect mic = ui::getWindowRect(sims.GetButton(CCanvasBasicSims::kIdMicrophone)->GetSafeHwnd());
    EXPECT_EQ(mic.top - bar.bottom, 322);
    const ui::Rect background = ui::getWindowRect(sims.GetBackground()->GetSafeHwnd());
    // One pixel of overlap is tolerated; more would put the background over the buttons.
    EXPECT_LE(background.bottom, mic.top + 1) << "the background leaves the button row free";
    EXPECT_EQ(mic.left, bar.left);
}

// The first question as the learner meets it: the scene, the lit cell, the answers with their
// sounds, and then the timeout when nothing is said.
TEST_F(BasicSims, TheCafeListensWithSpeakLitAndShowsNoResponseAfterFiveSeconds) {
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    EXPECT_EQ(sims.GetBackgroundName(), "ANI_BSIM_BCK_5101");
    EXPECT_EQ(sims.GetBackground()->GetFrameIndex(), 0);
    ASSERT_TRUE(UntilListening(sims));
    EXPECT_EQ(StateId(sims), 12);
    EXPECT_TRUE(Visible(sims.GetCell(3)));  // SPEAK lit
    EXPECT_FALSE(Visible(sims.GetCell(2)));
    EXPECT_FALSE(Visible(sims.GetCell(1)));
    EXPECT_EQ(sims.GetResponse(0)->GetText(), "A coffee, please");
    EXPECT_EQ(sims.GetResponse(2)->GetText(), "Water, please");
    // Two ways of naming a sound show here. The first answer's name is numbered, from label 012
    // and position 01, while the third answer names its own, ending in WATER.
    EXPECT_EQ(sims.Data().m_astrResponseSound[0], "SND_BSIM_ENBSIM_01_012_01");
    EXPECT_EQ(sims.Data().m_astrResponseSound[2], "SND_BSIM_ENBSIM_01_WATER");
    EXPECT_TRUE(Visible(sims.GetResponsesPanel()));
    EXPECT_EQ(sims.GetResponsesPanel()->GetResourceName(), "ANI_BSIMS_ANSWER_5101");
    // 5100 ms passes the five-second limit with a little to spare. It is only the fake clock that
    // moves, so no real waiting is involved.
    Advance(5100);
    EXPECT_EQ(sims.GetFeedback()->GetText(), GetAppString("NORESPONSE"));
    EXPECT_EQ(sims.GetBarPanel()->GetText(), "");
}

// Follows one click from the answer mode to the branch. The microphone button changes the mode
// from 900, the voice, to 901, clicking; the response then supplies the action that moves the
// engine.
TEST_F(BasicSims, AClickedResponseIsHighlightedAndLeadsOnThroughTheBranch) {
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    ASSERT_TRUE(UntilListening(sims));
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdMicrophone);
    EXPECT_EQ(sims.Data().m_nAnswerMode, 901);
    EXPECT_EQ(sims.Data().m_nPlayState, 600);  // the listening turn is gone; the responses take clicks
    EXPECT_TRUE(sims.GetResponse(0)->IsEnabled());
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1);
    // The matched answer is held as a zero-based index, so 0 is the first response and not "none".
    EXPECT_EQ(sims.Data().m_nMatched, 0);
    ASSERT_TRUE(UntilLeft(sims, 12));
    // The action jumps to 13, yet the engine is found in 14: state 13 only branches on K3 and is
    // passed through before the learner has another turn.
    EXPECT_EQ(StateId(sims), 14);  // coffee: K3 = 1, the branch asks about milk
    EXPECT_EQ(sims.Manager().GetStateEngine()->GetKey(3), 1);
    // One entry for the start and one for the answered step; the second holds the action in the
    // form ClickAction gives it.
    EXPECT_EQ(sims.History().GetSize(), 2);
    EXPECT_STREQ(sims.History().GetAt(1).m_stSRCode.m_szAction, "J-13 K3=1");
    // Hiding the responses while answering by click goes back to the voice.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdResponses);
    Advance(50);
    EXPECT_EQ(sims.Data().m_nAnswerMode, 900);
}

// Each simulation of the menu asks its questions with their own answers; the learner clicks the
// first answer each time and the simulation ends on the menu. One after the other, as a learner
// goes from the café to the hotel and the taxi (the panels move into each new scene).
TEST_F(BasicSims, EverySimulationAsksItsQuestionsWithTheirOwnAnswers) {
    struct Question {
        int state;
        const char* line;
        std::vector<std::string> answers;
    };
    const struct {
        int sim;
        std::vector<Question> questions;
    } cases[] = {
        {CCanvasBasicSimsMenu::kIdSim1,
         {{12, "What would you like to drink?", {"A coffee, please", "A tea, please", "Water, please"}},
          {14, "Would you like milk in your coffee?", {"Yes, please", "No, thank you"}},
          {16, "Anything to eat?", {"A muffin, please", "A sandwich, please", "No, that's all"}}}},
        {CCanvasBasicSimsMenu::kIdSim2,
         {{2, "Do you have a reservation?", {"Yes, I do", "No, I don't"}},
          {3, "May I have your name, please?", {"My name is Smith", "My name is Brown"}}}},
        {CCanvasBasicSimsMenu::kIdSim3,
         {{12, "Where would you like to go?", {"To the airport, please", "To the train station, please", "Downtown, please"}},
          {13, "Are you in a hurry?", {"Yes, I am", "No, I'm not"}}}},
    };
    Start<NoSpeechWaitApp>();
    // All three simulations run in one program without a restart, so anything left over from one
    // scene would show up in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sim);
        auto& sims = Choose(OpenMenu(), c.sim);
        for (const Question& q : c.questions) {
            // At most 300 steps of 100 ms, thus 30 seconds of the fake clock. Both conditions are
            // needed: the state is entered before its turn begins, and a click belongs to the
            // turn.
            for (int t = 0; t < 300 && (StateId(sims) != q.state || sims.Data().m_nPlayState != 600); ++t) Advance(100);
            ASSERT_EQ(StateId(sims), q.state);
            ASSERT_EQ(sims.Data().m_nPlayState, 600);
            EXPECT_EQ(sims.GetHelpText()->GetText(), q.line);
            EXPECT_TRUE(Visible(sims.GetResponsesPanel()));
            // All three slots are read even when a question has two answers, so a third answer
            // left from the previous question fails here.
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(sims.GetResponse(static_cast<int>(i))->GetText(), i < q.answers.size() ? q.answers[i] : "") << i;
            // The microphone is pressed only while the mode is still the voice. Once clicking is
            // on, it can last into the following questions, and another press is not wanted.
            if (sims.Data().m_nAnswerMode == 900) Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdMicrophone);
            Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1);
            ASSERT_TRUE(UntilLeft(sims, q.state));
        }
        for (int t = 0; t < 300 && Shown<CCanvasBasicSimsMenu>() == nullptr; ++t) Advance(100);
        EXPECT_NE(Shown<CCanvasBasicSimsMenu>(), nullptr) << "the end leads back to the menu";
    }
}

// Walks the history with Back and Next, resumes from inside it, and then leaves the screen twice
// to see when a replay is offered. The history here has two entries: index 0 is the start and
// index 1 the step that led to the milk question.
TEST_F(BasicSims, SteppingBackShowsTheRecordedLineAndLeavingKeepsTheReplay) {
    Start<NoSpeechWaitApp>();
    auto& sims = ClickCoffee();
    ASSERT_TRUE(UntilListening(sims));
    ASSERT_EQ(sims.History().GetSize(), 2);
    const std::string milk = sims.History().GetAt(1).m_strText;
    EXPECT_EQ(milk, "Would you like milk in your coffee?");

    // Closed by hand first, so that finding it open after Back proves that stepping back opened
    // it.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdText); // the help panel closes
    EXPECT_FALSE(Visible(sims.GetHelpPanel()));
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdBack);
    EXPECT_EQ(sims.GetRunState(), CCanvasBasicSims::kPaused);
    // The first Back pauses on the newest entry, index 1, and does not skip to the one before it.
    EXPECT_EQ(sims.History().GetPlayIndex(), 1);
    EXPECT_TRUE(Visible(sims.GetHelpPanel()));
    EXPECT_TRUE(sims.IsHelpAutoShown());
    EXPECT_EQ(sims.GetHelpText()->GetText(), milk);
    // A recorded step is there to be read, not answered, so the responses are blank while paused
    // on it.
    EXPECT_EQ(sims.GetResponse(0)->GetText(), "");
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdBack);
    EXPECT_EQ(sims.History().GetPlayIndex(), 0);
    EXPECT_FALSE(sims.GetButton(CCanvasBasicSims::kIdBack)->IsEnabled());
    // The message goes straight to the screen, past the disabled button, so the screen itself has
    // to hold the index at 0.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdBack);
    EXPECT_EQ(sims.History().GetPlayIndex(), 0);
    // The first Next goes from 0 to 1; the second runs past the newest entry, where the prompt to
    // unpause takes the place of a recorded line.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdNext);
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdNext);
    EXPECT_EQ(sims.GetHelpText()->GetText(), GetAppString("UNPAUSE"));
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdBack);

    // Resuming inside the history goes on from the recorded step: the jump to 13 leads to 14 again.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdPauseResume);
    EXPECT_EQ(sims.GetRunState(), CCanvasBasicSims::kRunning);
    EXPECT_FALSE(sims.IsHelpAutoShown());
    EXPECT_EQ(sims.Data().m_nTextMode, 300);
    EXPECT_EQ(StateId(sims), 14);
    // The key is set again by the recorded action J-13 K3=1, and that is what steers the branch
    // back to 14.
    EXPECT_EQ(sims.Manager().GetStateEngine()->GetKey(3), 1);
    ASSERT_TRUE(UntilListening(sims));

    Go(kIdBasicSimsMenu);
    // Leaving in the middle of the conversation still keeps a replay, because the history holds
    // more than its start.
    EXPECT_TRUE(g_bSimPlaybackAvailable);
    auto* menu = Shown<CCanvasBasicSimsMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Visible(menu->GetPlaybackButton()));

    // A new run left at once has only its start: nothing to replay.
    StartCafe();
    Go(kIdBasicSimsMenu);
    EXPECT_FALSE(g_bSimPlaybackAvailable);
    EXPECT_FALSE(Visible(Shown<CCanvasBasicSimsMenu>()->GetPlaybackButton()));
}

// Resuming from a step of the history takes that step's answer again and counts it once; nothing
// is the learner's turn until the resumed step's movie has played.
TEST_F(BasicSims, ResumingInsideTheHistoryCountsTheStepAndWaitsForItsMovie) {
    // The order of events inside the resume cannot be read from the screen's final state, so the
    // log is captured and searched.
    testsupport::LogLines lines;
    platform::setLogSink(&lines);
    Start<NoSpeechWaitApp>();
    auto& sims = ClickCoffee();
    ASSERT_TRUE(UntilListening(sims));
    // No press of the microphone is needed here: ClickCoffee already switched to answering by
    // click.
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1); // milk: yes
    ASSERT_TRUE(UntilLeft(sims, 14));
    ASSERT_TRUE(UntilListening(sims));
    ASSERT_EQ(StateId(sims), 16);
    EXPECT_EQ(sims.Data().m_nTotalAnswers, 2);
    // Back to the coffee's step, on from there.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdBack);
    // The history now holds the start, the coffee and the milk. The first Back stands on index 2
    // and this one on index 1, the coffee.
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdBack);
    ASSERT_EQ(sims.History().GetPlayIndex(), 1);
    // The number of lines so far marks the cut; the first visit to state 14 logged the same texts
    // and must not be found.
    const std::size_t resumedAt = lines.lines().size();
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdPauseResume);
    EXPECT_EQ(StateId(sims), 14);
    // The total falls from 2 to 1: the milk answer lies after the resumed step and is dropped, and
    // the coffee is taken once, not added to its earlier count.
    EXPECT_EQ(sims.Data().m_nTotalAnswers, 1) << "the coffee counted again";
    EXPECT_NE(sims.Data().m_nPlayState, 600);
    ASSERT_TRUE(UntilListening(sims));
    // The turn in state 14 is logged once the movie has started, not at the resume.
    std::vector<std::string> after = lines.lines();
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(resumedAt));
    const auto movie = std::find_if(after.begin(), after.end(),
                                    [](const std::string& l) { return l.find("BSIMS : OnStartMovie") != std::string::npos; });
    const auto turn = std::find_if(after.begin(), after.end(), [](const std::string& l) {
        return l.find("the learner's turn in state 14") != std::string::npos;
    });
    ASSERT_NE(turn, after.end());
    // If the movie line is missing, its iterator is the end of the list, so the comparison fails
    // in that case as well.
    EXPECT_LT(movie, turn);
    Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1); // milk: yes
    ASSERT_TRUE(UntilLeft(sims, 14));
    EXPECT_EQ(sims.Data().m_nTotalAnswers, 2);
    platform::setLogSink(nullptr);
}

// The help panel's title names the line it shows: a replay (or a visit) after the translation was
// on shows the English line under "TEXT".
TEST_F(BasicSims, TheHelpTitleNamesTheLineShownAfterAReplay) {
    Start<NoSpeechWaitApp>();
    auto& sims = ClickCoffee();
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdTranslation);
    EXPECT_EQ(sims.GetHelpTitle()->GetText(), GetAppString("TRANSLATION"));
    auto& menu = OpenMenu();
    Send(menu, MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdPlayback);
    auto* replay = Shown<CCanvasBasicSims>();
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(replay->History().GetPlayBackMode());
    // Waits up to 10 seconds of the fake clock. A replay begins at the start of the conversation,
    // so the greeting is expected and not the milk question reached live.
    for (int t = 0; t < 100 && replay->Data().m_nPlayState != 602; ++t) Advance(100);
    EXPECT_EQ(replay->GetHelpText()->GetText(), "Hi! Welcome to the Corner Cafe.");
    EXPECT_EQ(replay->GetHelpTitle()->GetText(), GetAppString("TEXT"));
}

// A history with nothing but its start has no steps to play, so the request for playback is turned
// into an ordinary run: the flag is cleared, playback mode stays off and the history again holds
// one entry.
TEST_F(BasicSims, TheReplayOfAHistoryOfOneEntryRunsLive) {
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    Go(kIdBasicSimsMenu);
    g_bSimPlayback = true; // as PLAYBACK sets it
    Send(OpenMenu(), MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdPlayback);
    ASSERT_EQ(Shown<CCanvasBasicSims>(), &sims);
    EXPECT_FALSE(g_bSimPlayback);
    EXPECT_FALSE(sims.History().GetPlayBackMode());
    EXPECT_EQ(sims.History().GetSize(), 1);
}

// Every name the basic simulations build from chapter 51 resolves in the built course: each state's
// background and its frame, its movie file, its grammar, each response's sound, the panels of each
// simulation with states and the menu's pictures.
TEST_F(BasicSims, EveryNameOfTheSimulationChapterResolves) {
    Start<NoSpeechWaitApp>();
    ASSERT_TRUE(frame().OpenChapter("51"));
    auto& sims = StartCafe(); // a sims manager to build the names
    TResourceManager* manager = GetResourceManager();
    ASSERT_NE(manager, nullptr);
    // With `frames` at 0 it is enough that the resource exists. Otherwise an animation must also
    // load and hold at least that many frames. Whatever was found is released before returning, so
    // the lookups hold on to nothing.
    const auto found = [&](std::int32_t type, const std::string& name, int frames = 0) {
        TResource* r = manager->FindResourceByName(type, name, 0, 1, 0);
        bool ok = r != nullptr;
        if (auto* a = dynamic_cast<TResourceAnimation*>(r); a && frames > 0)
            ok = a->LoadFrames(1, 1, 1) && static_cast<int>(a->GetFrames().size()) >= frames;
        if (r) manager->ReleaseResource(r);
        return ok;
    };
    // Both folders are taken relative to the working directory, so the file checks depend on where
    // the program runs.
    const fs::path speech = fs::current_path() / "Speech";
    const fs::path movies = fs::current_path() / "Movie";
    ChapterDataManager& chapter = frame().GetInfoManager()->m_ChapterDataManager;
    std::set<int> simulations;
    int states = 0;
    std::vector<std::pair<std::string, int>> animations; // name, frames needed
    std::vector<std::string> soundNames;
    ASSERT_TRUE(sims.OpenLibrary(0)) << frame().GetChapterLibraryName(); // where the screen finds them
    chapter.m_dlState.ForEach([&](CDATABase* record) {
        const auto* s = dynamic_cast<const CDATACSimSTATE*>(record);
        if (!s) return;
        ++states;
        // The records number the simulations from 511, so 511 becomes 1, the number used in
        // resource names.
        const int sim = s->m_nSimID - 510;
        simulations.insert(sim);
        EXPECT_TRUE(fs::exists(speech / (s->m_strContext + ".bnf"))) << s->m_strContext;
        // States of these types are held only to their grammar file; they contribute no
        // background, movie or answers.
        if (s->m_nStateType == 4 || s->m_nStateType == 8 || s->m_nStateType == 9) return;
        // The last digit of the ID is the frame and the rest is the picture: 51010 means picture
        // 5101, frame index 0, which needs one frame. Hence the 1 added to the remainder.
        animations.emplace_back(sims.Manager().GetResID(2, s->m_nBackgroundID / 10), s->m_nBackgroundID % 10 + 1);
        EXPECT_TRUE(fs::exists(movies / ("E51" + s->m_strMovie))) << s->m_strMovie;
        if (s->m_nStateType != 0) return;
        chapter.m_dlUtter.ForEach([&](CDATABase* u) {
            const auto* utter = dynamic_cast<const CDATACSimUTTER*>(u);
            // An utterance belongs to a state only if both IDs agree, since utterance numbers can
            // repeat from one simulation to another.
            if (!utter || utter->m_nSimID != s->m_nSimID || utter->m_nUtteranceID != s->m_nUtteranceID) return;
            std::vector<std::string> responses;
            std::string packed = utter->m_strResponse1;
            // An empty second field means that the first may hold all the answers, divided by a
            // backslash and the letter n as two characters, not a line break. Each pass cuts off
            // one answer and skips those two; the remainder is the last answer.
            if (utter->m_strResponse2.empty()) {
                for (std::size_t at; (at = packed.find("\\n")) != std::string::npos; packed.erase(0, at + 2))
                    responses.push_back(packed.substr(0, at));
                responses.push_back(packed);
            } else {
                // With separate fields the empty ones are skipped, so the positions counted below
                // run over the answers that exist.
                for (const std::string* r : {&utter->m_strResponse1, &utter->m_strResponse2, &utter->m_strResponse3})
                    if (!r->empty()) responses.push_back(*r);
            }
            for (std::size_t i = 0; i < responses.size(); ++i) {
                const auto marks = responses[i].find("##");
                char number[16];
                // The padding is blanks, not zeros: label 12 with the first answer gives " 12_ 1",
                // whereas the café's finished sound name ends in 012_01.
                std::snprintf(number, sizeof number, "%3s_%2d", s->m_strLabel.c_str(), static_cast<int>(i + 1));
                // Text after ## is the answer's own sound name and replaces the numbered one,
                // which lets several answers share a sound.
                const std::string name = sims.Manager().GetResID(
                    1, sim, marks != std::string::npos ? responses[i].substr(marks + 2) : std::string(number));
                soundNames.push_back(name);
            }
        });
    });
    for (const auto& [name, frames] : animations) EXPECT_TRUE(found(RES_ANIMATION, name, frames)) << name;
    for (const std::string& name : soundNames) EXPECT_TRUE(found(RES_SOUND, name)) << name;
    // Comes after the gathered animations and sounds have been looked up, as those need the
    // library opened above; the panels, pictures and prompts are looked up after this call.
    sims.OpenLibrary(1);
    // Guards against a walk that finds few or no records, in which case the loops above would pass
    // without checking anything.
    EXPECT_GT(states, 15);
    EXPECT_GE(soundNames.size(), 10u);
    // Simulation 1 gives ANI_BSIMS_HELP_5101 and ANI_BSIMS_ANSWER_5101. The fixed "0" suits
    // one-digit numbers only, and each panel needs two frames.
    for (int sim : simulations)
        for (const char* prefix : {"ANI_BSIMS_HELP_51", "ANI_BSIMS_ANSWER_51"})
            EXPECT_TRUE(found(RES_ANIMATION, prefix + std::string("0") + std::to_string(sim), 2)) << prefix << sim;
    for (const char* picture : {"ANI_BSIMS_BSIM1", "ANI_BSIMS_BSIM2", "ANI_BSIMS_BSIM3"})
        EXPECT_TRUE(found(RES_ANIMATION, picture)) << picture;
    EXPECT_TRUE(found(RES_SOUND, "SND_PROMPT_SCRINTRO" + GetAppString("SimConvSound")));
    EXPECT_TRUE(found(RES_SOUND, "SND_PROMPT_SCRINTRO" + GetAppString("SimConvMenuSound")));
}

// The café's first question and its translation stand on the help panel as the course's source
// writes them, accents included (the simulation lists are stored in the OEM code page).
TEST_F(BasicSims, TheHelpPanelShowsTheSourceLinesWithTheirAccents) {
    std::string line, translation;
    std::ifstream source(fs::path(PARLAVO_SOURCE_DIR) / "course" / "src" / "chapters" / "51" / "Utter.tsv");
    for (std::string row; std::getline(source, row);) {
        std::vector<std::string> cells;
        // Splits at each tab and keeps empty cells, so the column numbers stay true; the piece
        // after the last tab is added before the loop ends.
        for (std::size_t start = 0;;) {
            const std::size_t tab = row.find('\t', start);
            cells.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // Simulation 511, utterance 2 is the café's first question. More than 15 cells are
        // required because the translation is read from index 15.
        if (cells.size() > 15 && cells[0] == "511" && cells[2] == "2") {
            line = cells[10];
            translation = cells[15];
        }
    }
    // Checks the source row before the program starts: a missing row or a shifted column leaves a
    // different text here and stops the test, instead of comparing the panel with something wrong.
    ASSERT_EQ(translation, "\u00bfQu\u00e9 quiere tomar?");
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    ASSERT_TRUE(UntilListening(sims));
    // The source file is UTF-8 while the controls hold code page 1252, so the expected text is
    // converted before comparing; an accented letter is two bytes in the first and one in the
    // second.
    EXPECT_EQ(sims.GetHelpText()->GetText(), platform::cp1252::fromUtf8(line));
    Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdTranslation);
    EXPECT_EQ(sims.GetHelpText()->GetText(), platform::cp1252::fromUtf8(translation));
}
