// The see-it-say-it and multiple-choice activities over a chapter's rows: the items each loads, the
// deal of the answers, what a spoken or clicked answer does, the pause and NEXT, RESTART, the score
// and its record in the learner's file, the pre-test, and a chapter without rows.
#include <gtest/gtest.h>

#include "SpeechCycleFixture.h"
#include "data/UserRecords.h"
#include "exercises/CenterPanel.h"
#include "exercises/Register.h"
#include "exercises/activities/ExMultipleChoice.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/Picture.h"
#include "framework/PushButton.h"
#include "platform/core/CrtRandom.h"
#include "speech/RecordMeter.h"

namespace {

using namespace exercise_test;

const std::string kVariables = kItemActivityVariables;


// Each value as given, round and round.
class FixedRand : public platform::RandSource {
public:
    explicit FixedRand(std::vector<int> values) : m_values(std::move(values)) {}
    int next() override { return m_values[m_next++ % m_values.size()]; }

private:
    std::vector<int> m_values;
    std::size_t m_next = 0;
};

// A word: key, list kind, article, word, native word, sound, picture.
struct Word {
    std::uint32_t key;
    std::uint32_t kind;
    const char* article;
    const char* word;
    const char* sound;
};

// A row: activity, question, answer, right, group.
struct Row {
    std::uint32_t activity;
    std::uint32_t question;
    std::uint32_t answer;
    int right;
    int group = 0;
};

// A screen that runs the pre-test: its total and the right answers reported to it.
class PreTestScreen : public CCanvasExercise, public IPreTestScore {
public:
    int GetPreTestQuestionTotal() const override { return total; }
    void AddPreTestCorrect(int count) override { reported.push_back(count); }
    int total = 3;
    std::vector<int> reported;
    std::vector<unsigned> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The activities' end; the screen's own row commands go on.
        if (message == MSG_FLEXBUTTON_UP && wParam >= 7 && wParam < 1000) {
            commands.push_back(static_cast<unsigned>(wParam));
            return 0;
        }
        return CCanvasExercise::WindowProc(message, wParam, lParam);
    }
};

class ActivityTest : public SpeechExerciseTest {
protected:
    ActivityTest()
        : SpeechExerciseTest(kVariables, [](resources::LibraryWriter& w) {
              ExerciseArtwork(w);
              AddArtwork(w, "ANI_BUTTONS_SPEAKER", 2101, kSpeakerSide, kSpeakerSide, 130, 4);
          }) {}
    static constexpr int kSpeakerSide = 24;
    void SetUp() override {
        SpeechExerciseTest::SetUp();
        desk.setClock([this] { return clock.monotonicMs(); });
        kGreen = GetAppColor("GREEN_HIGHLIGHT");
        kRed = GetAppColor("RED");
        kBackground = GetAppColor("EXERCISE_BACKGROUND");
        previousRand = platform::setRandSource(&rand);
        ChapterDataManager& chapter = frame.info.m_ChapterDataManager;
        chapter.m_dlVocabulary.SetMode(DataList::Keyed);
        chapter.m_dlDialogManager.SetMode(DataList::Ordered);
        frame.info.m_strChapterPath = "Chapter50.plv";
        Words({{1, 4, "", "casa", "SND_Q1"},      {2, 4, "la", "casa", "SND_A2"}, {3, 4, "el", "perro", "SND_A3"},
               {4, 4, "", "gato", "SND_A4"},      {5, 2, "", "mesa", "SND_Q5"},   {6, 2, "la", "mesa", "SND_A6"},
               {7, 2, "una", "silla", "SND_A7"},  {8, 4, "", "uno", "SND_A8"},    {9, 4, "", "dos", "SND_A9"},
               {10, 4, "", "tres", "SND_A10"}});
    }
    void TearDown() override {
        activity.reset();
        platform::setRandSource(previousRand);
        SpeechExerciseTest::TearDown();
    }
    void Words(const std::vector<Word>& words) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlVocabulary;
        for (const Word& w : words) {
            auto r = std::make_unique<CDATACVocabulary>();
            r->m_nID = w.key;
            r->m_nKind = w.kind;
            r->m_strText1 = w.article;
            r->m_strText2 = w.word;
            r->m_strText4 = std::string("native ") + w.word;
            r->m_strSound = w.sound;
            r->m_strPicture = std::string("ANI_VS_") + w.word;
            list.Add(std::move(r));
        }
    }
    void Rows(const std::vector<Row>& rows) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlDialogManager;
        std::uint32_t id = 100;
        for (const Row& row : rows) {
            auto r = std::make_unique<CDATACDialogManager>();
            r->m_nID = id++;
            r->m_nActivityID = row.activity;
            r->m_nQuestionID = row.question;
            r->m_nAnswerID = row.answer;
            r->m_bFlag = row.right;
            r->m_nValue5 = row.group;
            list.Add(std::move(r));
        }
    }
    // The activity made on a screen of `id` and shown over the activity area, as the screen shows it.
    template <class Activity, class Screen = CCanvasExercise>
    Activity& Make(int key, bool preTest = false, std::uint16_t id = kIdPractice) {
        Records({{20, 28, 8, "", 1}, {21, 28, 8, "", 2}, {30, 30, 8, "", 3}, {31, 30, 8, "", 4}});
        MakerGuard none28(28, {}), none30(30, {});
        Open<Screen>(id);
        auto made = std::make_unique<Activity>(screen.get(), key, preTest);
        made->SetButtons(screen->GetButton(1), screen->GetButton(2), screen->GetButton(3));
        EXPECT_TRUE(made->Create());
        ui::moveWindow(made->GetSafeHwnd(), Rect{220, 30, 852, 456});
        ui::showWindow(made->GetSafeHwnd(), ui::SW_SHOW);
        desk.pumpPending();
        Activity& out = *made;
        activity = std::move(made);
        return out;
    }
    std::string Text(const TWnd* w) const { return w && w->HasWindow() ? ui::getWindowText(w->GetSafeHwnd()) : "<none>"; }
    std::vector<std::string> Sounds() const {
        std::vector<std::string> out;
        for (const std::string& box : boxes)
            if (box.rfind("Sound not found:  ", 0) == 0) out.push_back(box.substr(18));
        return out;
    }
    void Timer(unsigned id) {
        ui::sendMessage(activity->GetSafeHwnd(), ui::WM_TIMER, id, 0);
        desk.pumpPending();
    }
    // Time passes: the window timers due fire.
    void Wait(std::uint32_t ms) {
        clock.advance(ms);
        desk.pumpPending();
    }
    void Command(unsigned id) {
        activity->OnExerciseCommand(id, 0);
        desk.pumpPending();
    }
    // The learner's recorded results of `type`: section and score by ordinal.
    std::vector<std::tuple<unsigned, unsigned, unsigned>> Recorded(unsigned type) {
        std::vector<std::tuple<unsigned, unsigned, unsigned>> out;
        ReadBack()->m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
            const auto* r = dynamic_cast<const CDATAUsrProgress*>(record);
            if (r && r->m_nActivity == type) out.emplace_back(r->m_nSection, r->m_nItem, r->m_nScore);
        });
        return out;
    }

    // Even values deal to the back, odd to the front.
    framework::COLORREF kGreen = 0, kRed = 0, kBackground = 0;
    FixedRand rand{{0}};
    platform::RandSource* previousRand = nullptr;
    std::unique_ptr<CExerciseBase> activity;
};

// Activity 20: item casa (right: la casa; wrong: el perro, gato), item mesa (right: la mesa; wrong: una silla).
const std::vector<Row> kTwoItems = {{20, 1, 2, 1}, {20, 1, 3, 0}, {20, 1, 4, 0}, {20, 5, 6, 1}, {20, 5, 7, 0}};

// In every layout the record panel (button and gauge) lies clear of every other control: the message
// line under it, the score box, the counter, the picture, the rows and their speakers; and the
// message line clear of the picture and the rows.
TEST_F(ActivityTest, NothingCoversTheRecordPanelInAnyLayout) {
    Words({{11, 4, "", "once", "SND_Q11"}, {12, 4, "", "doce", "SND_A12"}, {13, 4, "", "trece", "SND_A13"},
           {14, 4, "", "catorce", "SND_A14"}, {15, 4, "", "quince", "SND_A15"}, {16, 4, "", "dieciseis", "SND_A16"}});
    Rows({{20, 11, 12, 1}, {20, 11, 13, 0}, {20, 11, 14, 0}, {20, 11, 15, 0}, {20, 11, 16, 0}});
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        app.SetLayoutModeValue(mode);
        auto& a = Make<CExSeeItSayIt>(20);
        ASSERT_NE(a.GetRecordPanel(), nullptr);
        const auto rectOf = [&](const TWnd* w) {
            EXPECT_TRUE(w && w->HasWindow());
            return w && w->HasWindow() ? ui::mapWindowRect({}, a.GetSafeHwnd(), ui::getWindowRect(w->GetSafeHwnd())) : Rect{};
        };
        const Rect panel = rectOf(a.GetRecordPanel());
        const Rect message = rectOf(a.GetMessageLine());
        std::vector<std::pair<std::string, Rect>> others = {
            {"message line", message}, {"score box", rectOf(a.GetScoreBox())}, {"counter", rectOf(a.GetCounter())},
            {"picture", rectOf(a.GetPicture())}};
        for (int i = 0; i < static_cast<int>(CExSeeItSayIt::kRows); ++i) {
            others.emplace_back("row " + std::to_string(i), rectOf(a.GetRow(i)));
            others.emplace_back("speaker " + std::to_string(i), rectOf(a.GetSpeaker(i)));
        }
        for (const auto& [name, r] : others) {
            EXPECT_FALSE(r.intersects(panel)) << name;
            if (name != "message line") {
                EXPECT_FALSE(r.intersects(message)) << name;
            }
        }
        EXPECT_GT(message.height(), 0);
        activity.reset();
    }
    app.SetLayoutModeValue(0);
}

TEST_F(ActivityTest, ItemsComeFromTheRowsOwnRecordDealtByTheRandomSequence) {
    Rows(kTwoItems);
    // The second record's rows: its own items, not the first record's.
    Rows({{21, 5, 7, 0}, {21, 5, 6, 1}, {21, 1, 3, 0, 1}, {21, 1, 2, 1, 2}, {21, 1, 4, 0, 2}});
    rand = FixedRand({0, 1, 1, 0, 1});
    auto& d = Make<CExSeeItSayIt>(21);
    auto words = [](const DialogItem& item) {
        std::vector<std::string> out;
        for (const DialogAnswer& a : item.answers) out.push_back(a.answer->m_strText2);
        return out;
    };
    ASSERT_EQ(d.GetItems().size(), 3u) << "the same question in two groups is two items";
    EXPECT_EQ(d.GetItems()[0].word, "mesa");
    // silla (0: back), mesa (1: front).
    EXPECT_EQ(words(d.GetItems()[0]), (std::vector<std::string>{"mesa", "silla"}));
    EXPECT_EQ(words(d.GetItems()[1]), (std::vector<std::string>{"perro"}));
    EXPECT_EQ(words(d.GetItems()[2]), (std::vector<std::string>{"gato", "casa"}));
    EXPECT_EQ(d.GetItems()[0].picture, "ANI_VS_mesa");
    EXPECT_EQ(d.GetItems()[0].nativeWord, "native mesa");
    // Key 0: the first record of the type.
    activity.reset();
    auto& first = Make<CExSeeItSayIt>(0);
    EXPECT_EQ(first.GetItems().size(), 2u);
    EXPECT_EQ(first.GetItems()[0].word, "casa");
}

TEST_F(ActivityTest, MoreAnswersThanRowsKeepTheRightOnesAndMissingWordsAreSkipped) {
    // Six answers for five rows, the right one last; a row naming no word; a question with no word.
    Rows({{20, 1, 3, 0}, {20, 1, 4, 0}, {20, 1, 8, 0}, {20, 1, 9, 0}, {20, 1, 10, 0}, {20, 1, 2, 1}, {20, 1, 77, 0},
          {20, 66, 2, 1}});
    auto& d = Make<CExSeeItSayIt>(20);
    ASSERT_EQ(d.GetItems().size(), 1u);
    std::vector<std::uint32_t> keys;
    for (const DialogAnswer& a : d.GetItems()[0].answers) keys.push_back(a.answer->m_nID);
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{3, 4, 8, 9, 2}));
    EXPECT_EQ(log.count("\"casa\" has 6 answers for 5 rows"), 1u);
    EXPECT_TRUE(log.has("names no word 77 for its answer"));
    EXPECT_TRUE(log.has("names no word 66 for its question"));
    // Four rows for the choice.
    activity.reset();
    auto& c = Make<CExMultipleChoice>(20);
    EXPECT_EQ(c.GetItems()[0].answers.size(), 4u);
}

TEST_F(ActivityTest, ASpokenRightAnswerTurnsGreenAndTheNextItemFollowsThePause) {
    Rows(kTwoItems);
    auto& d = Make<CExSeeItSayIt>(20);
    EXPECT_EQ(Text(d.GetCounter()), "1 of 2");
    EXPECT_EQ(Text(d.GetRow(0)), "la casa");
    EXPECT_EQ(Text(d.GetRow(1)), "el perro");
    EXPECT_EQ(Text(d.GetRow(2)), " gato");
    EXPECT_FALSE(Visible(d.GetRow(3)));
    EXPECT_TRUE(Visible(d.GetSpeaker(2)));
    EXPECT_FALSE(Visible(d.GetSpeaker(3)));
    EXPECT_TRUE(Visible(d.GetPicture()));
    EXPECT_EQ(d.GetGrammarPart(), 0);
    EXPECT_EQ(screen->GetButton(1)->GetText(), "Next");

    // The record button reaches the dialog through the panel.
    ui::sendMessage(d.GetRecordPanel()->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CExSeeItSayIt::kRecordCommand, 0);
    ASSERT_TRUE(d.GetCycle().IsListening());
    EXPECT_FALSE(d.GetRecordButton()->IsEnabled());
    EXPECT_TRUE(log.has("CExSeeItSayIt ==> SROpen: 50VCBNa"));
    Say({{"LA CASA", 5000}});
    EXPECT_EQ(d.GetRow(0)->GetBackColour(), kGreen);
    EXPECT_EQ(d.GetRightAnswers(), 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"SND_EX_CORRECT"});
    EXPECT_FALSE(d.GetCycle().IsListening());
    EXPECT_FALSE(d.GetRecordButton()->IsEnabled());
    EXPECT_EQ(Text(d.GetCounter()), "1 of 2");
    Timer(1); // another timer changes nothing
    EXPECT_EQ(d.GetCurrentItem(), 0);
    Wait(1499);
    EXPECT_EQ(d.GetCurrentItem(), 0);
    Wait(1);
    EXPECT_EQ(d.GetCurrentItem(), 1);
    EXPECT_EQ(Text(d.GetCounter()), "2 of 2");
    EXPECT_EQ(d.GetRow(0)->GetBackColour(), kBackground);
    EXPECT_TRUE(d.GetRecordButton()->IsEnabled());
    EXPECT_EQ(d.GetGrammarPart(), 1) << "list kind 2";

    // A wrong answer on the last item: red with white text, and the score at once.
    Command(CExSeeItSayIt::kRecordCommand);
    EXPECT_TRUE(log.has("SROpen: 50VCBNb"));
    Say({{"una silla", 5000}});
    EXPECT_EQ(d.GetRow(1)->GetBackColour(), kRed);
    EXPECT_EQ(d.GetRow(1)->GetTextColour(), GetAppColor("WHITE_TEXT"));
    EXPECT_EQ(d.GetRow(0)->GetTextColour(), GetAppColor("BLACK_TEXT"));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_EX_CORRECT", "SND_EX_WRONG"}));
    EXPECT_TRUE(Visible(d.GetScoreBox()));
    EXPECT_EQ(Text(d.GetScoreBox()), "Score: 50 %");
    EXPECT_FALSE(d.GetRecordButton()->IsEnabled());
    EXPECT_FALSE(screen->GetButton(1)->IsEnabled());
    EXPECT_EQ(Recorded(28), (std::vector<std::tuple<unsigned, unsigned, unsigned>>{{8, 0, 50}}));
}

TEST_F(ActivityTest, UnrecognisedSpeechLetsTheLearnerTryTheSameItemAgain) {
    Rows(kTwoItems);
    auto& d = Make<CExSeeItSayIt>(20);
    Command(CExSeeItSayIt::kRecordCommand);
    Say({{"un libro", 5000}});
    EXPECT_EQ(Text(d.GetMessageLine()), "Say it again");
    EXPECT_TRUE(d.GetRecordButton()->IsEnabled());
    EXPECT_EQ(d.GetCurrentItem(), 0);
    Command(CExSeeItSayIt::kRecordCommand);
    EXPECT_EQ(Text(d.GetMessageLine()), "");
    EXPECT_TRUE(d.GetCycle().IsListening());
}

TEST_F(ActivityTest, WithoutTheLettersGrammarNothingListensAndNextStillWorks) {
    Rows(kTwoItems);
    auto& d = Make<CExSeeItSayIt>(20);
    engine->failNext("asrCtxOpen", 1);
    Command(CExSeeItSayIt::kRecordCommand);
    EXPECT_TRUE(log.has("Speech Rec Not Started -- Err: 6"));
    EXPECT_EQ(d.GetCycle().GetClient(), nullptr);
    EXPECT_FALSE(d.GetRecordButton()->IsEnabled()) << "until the next item";
    Command(2);
    EXPECT_EQ(d.GetCurrentItem(), 1);
    EXPECT_TRUE(d.GetRecordButton()->IsEnabled());
}

TEST_F(ActivityTest, NextAndRestartStopListeningAndThePause) {
    Rows(kTwoItems);
    auto& d = Make<CExSeeItSayIt>(20);
    // NEXT while listening: the microphone goes off and a late result is not judged on the next item.
    Command(CExSeeItSayIt::kRecordCommand);
    ASSERT_TRUE(d.GetCycle().IsListening());
    Command(2);
    EXPECT_FALSE(d.GetCycle().IsListening());
    EXPECT_EQ(d.GetCurrentItem(), 1);
    // RESTART during the pause: the pause does not skip item 0 afterwards.
    Command(CExSeeItSayIt::kRecordCommand);
    Say({{"la mesa", 5000}});
    EXPECT_EQ(d.GetItemCount(), 2);
    // The last item finished the run; RESTART starts again at a zero score.
    EXPECT_EQ(Text(d.GetScoreBox()), "Score: 50 %");
    Command(1);
    EXPECT_FALSE(Visible(d.GetScoreBox()));
    EXPECT_TRUE(screen->GetButton(1)->IsEnabled());
    EXPECT_EQ(d.GetRightAnswers(), 0);
    EXPECT_EQ(Text(d.GetCounter()), "1 of 2");
    Command(CExSeeItSayIt::kRecordCommand);
    Say({{"la casa", 5000}});
    Command(1);
    Wait(2000);
    EXPECT_EQ(d.GetCurrentItem(), 0) << "the pause was killed by RESTART";
}

TEST_F(ActivityTest, SpeakersPlayTheirOwnRowsAnswer) {
    Rows(kTwoItems);
    auto& d = Make<CExSeeItSayIt>(20);
    Command(122);
    Command(125); // a row without answer
    EXPECT_EQ(Sounds(), std::vector<std::string>{"SND_A3"});
    // A shown multiple choice: the question sound half a second after the item, and its speakers.
    activity.reset();
    boxes.clear();
    Rows({{30, 5, 6, 1}, {30, 5, 7, 0}});
    Make<CExMultipleChoice>(30);
    Timer(1);
    Command(121);
    Command(123);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_Q5", "SND_Q5", "SND_A7"}));
    (void)d;
}

// The speakers show their whole artwork at every size of the activity: built in the small layout's
// activity area, built in the large one's, and after the area changed size under them.
TEST_F(ActivityTest, SpeakersKeepTheirArtworksSizeInEveryActivityArea) {
    Rows({{20, 1, 2, 1}, {20, 1, 3, 0}, {30, 5, 6, 1}, {30, 5, 7, 0}});
    const Rect small{220, 110, 628, 440}, large{220, 30, 852, 456};
    struct Case {
        const char* name;
        Rect builtIn, then;
    } cases[] = {{"built small", small, small}, {"built large", large, large}, {"made smaller", large, small}};
    for (const bool choice : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(choice ? "multiple choice, " : "see it say it, ") + c.name);
            activity.reset();
            CExItemActivity& a = choice ? static_cast<CExItemActivity&>(Make<CExMultipleChoice>(30))
                                        : static_cast<CExItemActivity&>(Make<CExSeeItSayIt>(20));
            ui::showWindow(a.GetSafeHwnd(), ui::SW_HIDE);
            ui::moveWindow(a.GetSafeHwnd(), c.builtIn);
            ui::showWindow(a.GetSafeHwnd(), ui::SW_SHOW);
            ui::moveWindow(a.GetSafeHwnd(), c.then);
            desk.pumpPending();
            TPushButton* speaker = choice ? static_cast<CExMultipleChoice&>(a).GetSpeaker(1)
                                          : static_cast<CExSeeItSayIt&>(a).GetSpeaker(0);
            TEditBox* row = choice ? static_cast<CExMultipleChoice&>(a).GetRow(1) : static_cast<CExSeeItSayIt&>(a).GetRow(0);
            ASSERT_TRUE(speaker && speaker->HasWindow() && row && row->HasWindow());
            const Rect at = ui::getWindowRect(speaker->GetSafeHwnd());
            EXPECT_EQ(at.width(), kSpeakerSide);
            EXPECT_EQ(at.height(), kSpeakerSide);
            EXPECT_EQ(ui::getWindowRect(a.GetSafeHwnd()).intersect(at), at) << "inside the activity";
            if (c.builtIn == c.then) {
                EXPECT_LT(at.right, ui::getWindowRect(row->GetSafeHwnd()).left) << "clear of its row";
            }
        }
    }
}

TEST_F(ActivityTest, PreTestSayingReportsOnceWithoutSpeakersRestartOrScore) {
    Rows(kTwoItems);
    auto& d = Make<CExSeeItSayIt, PreTestScreen>(20, true);
    auto& pre = static_cast<PreTestScreen&>(*screen);
    EXPECT_EQ(d.GetItemCount(), 3) << "the pre-test's total";
    // Two items of its own in a test of three: the counter runs on from the part before.
    EXPECT_EQ(Text(d.GetCounter()), "2 of 3");
    EXPECT_FALSE(Visible(d.GetSpeaker(0)));
    EXPECT_NE(screen->GetButton(2)->GetText(), "Restart");
    Command(CExSeeItSayIt::kRecordCommand);
    Say({{"la casa", 5000}});
    Wait(1500);
    Command(2);
    Command(2);
    EXPECT_EQ(pre.reported, std::vector<int>{1});
    EXPECT_EQ(pre.commands, (std::vector<unsigned>{99, 99}));
    EXPECT_FALSE(Visible(d.GetScoreBox()));
    EXPECT_TRUE(Recorded(28).empty());
}

TEST_F(ActivityTest, NoRowsShowEmptyControlsThatDoNothing) {
    auto& d = Make<CExSeeItSayIt>(20);
    for (unsigned c : {2u, 1u, CExSeeItSayIt::kRecordCommand, 121u}) Command(c);
    EXPECT_EQ(d.GetCycle().GetClient(), nullptr);
    EXPECT_FALSE(Visible(d.GetRow(0)));
    EXPECT_FALSE(Visible(d.GetScoreBox()));
    EXPECT_TRUE(Recorded(28).empty());
    activity.reset();
    auto& c = Make<CExMultipleChoice>(30);
    for (unsigned cmd : {116u, 2u, 1u, 121u}) Command(cmd);
    Timer(1);
    EXPECT_FALSE(Visible(c.GetRow(1)));
    EXPECT_TRUE(Recorded(30).empty());
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(ActivityTest, AChoiceClickedOnceScoresAndTheLastFinishes) {
    // Three items: casa, mesa, uno (all right answers first in load order, dealt to the back).
    Rows({{30, 1, 2, 1}, {30, 1, 3, 0}, {30, 5, 6, 1}, {30, 5, 7, 0}, {30, 8, 9, 1}, {30, 8, 10, 0}});
    auto& d = Make<CExMultipleChoice>(30);
    EXPECT_EQ(Text(d.GetRow(0)), "casa");
    EXPECT_EQ(Text(d.GetRow(1)), "casa");
    EXPECT_EQ(Text(d.GetRow(2)), "perro");
    EXPECT_FALSE(Visible(d.GetRow(3)));
    // Row 0 is not an answer; the right one scores; a second click does nothing.
    ui::sendMessage(d.GetSafeHwnd(), MSG_EDIT_CLICK, CExMultipleChoice::kQuestionRowId, 0);
    EXPECT_TRUE(d.IsAnswerable());
    ui::sendMessage(d.GetSafeHwnd(), MSG_EDIT_CLICK, 116, 0);
    ui::sendMessage(d.GetSafeHwnd(), MSG_EDIT_CLICK, 117, 0);
    EXPECT_EQ(d.GetRow(1)->GetBackColour(), kGreen);
    EXPECT_EQ(d.GetRow(2)->GetBackColour(), kBackground);
    EXPECT_EQ(d.GetRightAnswers(), 1);
    Wait(1500);
    EXPECT_EQ(Text(d.GetRow(0)), "mesa");
    Command(117); // wrong
    EXPECT_EQ(d.GetRow(2)->GetBackColour(), kRed);
    Command(2); // NEXT during the pause
    EXPECT_EQ(d.GetCurrentItem(), 2);
    Command(116);
    EXPECT_EQ(Text(d.GetScoreBox()), "Score: 66 %");
    EXPECT_FALSE(ui::isWindowEnabled(d.GetRow(1)->GetSafeHwnd()));
    EXPECT_FALSE(screen->GetButton(1)->IsEnabled());
    EXPECT_EQ(Recorded(30), (std::vector<std::tuple<unsigned, unsigned, unsigned>>{{8, 0, 66}}));
    // RESTART: answerable rows again, item 0.
    Command(1);
    EXPECT_TRUE(ui::isWindowEnabled(d.GetRow(1)->GetSafeHwnd()));
    EXPECT_EQ(d.GetCurrentItem(), 0);
    EXPECT_TRUE(d.IsAnswerable());
    // The first question sound came half a second after the item was shown, during the pause.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_EX_CORRECT", "SND_Q1", "SND_EX_WRONG", "SND_EX_CORRECT"}));
}

TEST_F(ActivityTest, AnEndedChoiceStillReadsInItsRowsColours) {
    // One item, its right answer in row 1: the last click ends the run and disables the rows, which
    // still show the learner's answer and the right one, each in the text colour of its row's ground.
    const struct {
        unsigned click;
        const char* what;
    } cases[] = {{116, "right: green and untouched"}, {117, "wrong: red and untouched"}};
    for (const auto& c : cases) {
        activity.reset();
        Rows({{30, 1, 2, 1}, {30, 1, 3, 0}});
        auto& d = Make<CExMultipleChoice>(30);
        Command(c.click);
        ASSERT_FALSE(Text(d.GetScoreBox()).empty()) << c.what;
        for (int row = 1; row <= 2; ++row) {
            const TEditBox& box = *d.GetRow(row);
            EXPECT_FALSE(ui::isWindowEnabled(box.GetSafeHwnd())) << c.what << ", row " << row;
            const auto [shown, own] = ShownAndOwnInk(box);
            EXPECT_EQ(shown, own) << c.what << ", row " << row;
        }
    }
}

// A wrong answer's row reads white on its red in every moment the learner sees it: clicked while
// the pointer lit it, during the wrong sound's pause, after the pointer leaves, and once the run
// has ended with its rows disabled.
TEST_F(ActivityTest, AWrongChoiceReadsWhiteOnRedUntilTheNextItem) {
    Rows({{30, 1, 2, 1}, {30, 1, 3, 0}, {30, 5, 6, 1}, {30, 5, 7, 0}});
    auto& d = Make<CExMultipleChoice>(30);
    const framework::COLORREF white = GetAppColor("WHITE_TEXT"), black = GetAppColor("BLACK_TEXT");
    const auto move = [](TEditBox* row, ui::Point p) {
        ui::sendMessage(row->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::pointToLParam(p));
    };
    const auto expectReads = [&](TEditBox* row, framework::COLORREF ink, const char* moment) {
        EXPECT_EQ(row->GetTextColour(), ink) << moment;
        const auto [shown, own] = ShownAndOwnInk(*row);
        EXPECT_EQ(shown, own) << moment;
    };
    for (int item = 0; item < 2; ++item) {
        SCOPED_TRACE(item);
        ASSERT_EQ(d.GetCurrentItem(), item);
        TEditBox* wrong = d.GetRow(2); // the right answers are dealt to row 1
        ASSERT_EQ(d.GetRow(1)->GetBackColour(), kBackground);
        expectReads(wrong, black, "shown");
        move(wrong, {5, 5});
        EXPECT_EQ(wrong->GetTextColour(), kRed) << "lit under the pointer";
        Command(117);
        ASSERT_EQ(wrong->GetBackColour(), kRed);
        expectReads(wrong, white, "during the wrong sound");
        move(wrong, {-40, -40});
        expectReads(wrong, white, "after the pointer left");
        expectReads(d.GetRow(1), black, "the other rows");
        if (item == 0) Wait(1500);
    }
    EXPECT_FALSE(ui::isWindowEnabled(d.GetRow(2)->GetSafeHwnd()));
    expectReads(d.GetRow(2), white, "after the run ended");
}

TEST_F(ActivityTest, PreTestChoiceTakesItsCountAfterShowAndReportsOnce) {
    Rows({{30, 1, 2, 1}, {30, 1, 3, 0}});
    auto& d = Make<CExMultipleChoice, PreTestScreen>(30, true);
    auto& pre = static_cast<PreTestScreen&>(*screen);
    d.SetPreTest(4, 7);
    EXPECT_EQ(Text(d.GetCounter()), "1 of 4");
    EXPECT_FALSE(Visible(d.GetSpeaker(0)));
    Timer(1);
    Command(116);
    Command(2);
    EXPECT_EQ(pre.reported, std::vector<int>{1});
    // The report is made once; each finish tells the screen.
    EXPECT_EQ(pre.commands, (std::vector<unsigned>{7, 7}));
    EXPECT_TRUE(Sounds().empty() || Sounds() == std::vector<std::string>{"SND_EX_CORRECT"});
    EXPECT_TRUE(Recorded(30).empty());
}

TEST_F(ActivityTest, TheScreenBuildsEachActivityForItsOwnRow) {
    Rows(kTwoItems);
    Rows({{21, 5, 6, 1}});
    const RegisteredExerciseScreens registered;
    Records({{20, 28, 8, "", 1}, {21, 28, 8, "", 2}, {30, 30, 8, "", 3}});
    CCanvasExercise& s = Open(kIdBasicDrill);
    auto* first = dynamic_cast<CExSeeItSayIt*>(s.GetActivity());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItems().size(), 2u);
    Post(2);
    auto* second = dynamic_cast<CExSeeItSayIt*>(s.GetActivity());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetItems().size(), 1u);
    Post(3);
    EXPECT_NE(dynamic_cast<CExMultipleChoice*>(s.GetActivity()), nullptr);
}

} // namespace
