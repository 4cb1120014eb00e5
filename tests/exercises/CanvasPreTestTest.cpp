// The pre-test screen: the intro page, the two parts with their banners over the real activities,
// the questions counted, the results page and its recommendation, a missing part, and leaving.
#include "data/UserRecords.h"
#include "exercises/CanvasPreTest.h"
#include "exercises/activities/ExMultipleChoice.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "framework/EditBox.h"
#include "framework/Picture.h"
#include "platform/core/CrtRandom.h"
#include "tests/exercises/SpeechCycleFixture.h"

namespace exercise_test {
namespace {

// Plays the pre-test through its real window and the real activity classes, on a small vocabulary
// laid straight into the frame's chapter data. A test gives its activity records and dialog rows
// first, calls Show to make and activate the screen, posts kBegin, then answers by clicks or
// spoken phrases. The desk runs on the fixture's fake clock, so timed steps happen only when Wait
// moves it and pumps the messages. Outcomes are read back as the texts on the controls, and the
// activity on show tells which part is running.
const std::string kPreTestVariables = kItemActivityVariables + R"(PreTestSound = "Pre"
PretestIntro = "Find your level"
BeginPretest = "Begin"
PretestPartA = "Part A"
PretestPartB = "Part B"
PretestMessageA = "Click"
PretestMessageB = "Speak"
PretestResults = "Results"
PretestCorrect = "right"
PretestTotal = "questions"
PretestMessage1 = "Start at the beginning"
PretestMessage2 = "Start in the middle"
PretestMessage3 = "Start at the end"
PretestContinue = "Continue"
)";

// Always dealt to the back: the right answer stays in its load place.
class BackRand : public platform::RandSource {
public:
    int next() override { return 0; }
};

// Replaces the opening of a chapter: each request is noted and answered with `opens`, and nothing
// is loaded, since SetUp has already filled the chapter data.
class PreTest : public CCanvasPreTest {
public:
    std::vector<std::string> chapters;
    // True from the start because the screen already asks while it is being created, before a test
    // has hold of it. Setting it to false after Show therefore affects the request at Begin.
    bool opens = true;

protected:
    bool OpenChapter(const std::string& chapter) override {
        chapters.push_back(chapter);
        return opens;
    }
};

class CanvasPreTestTest : public SpeechExerciseTest {
protected:
    CanvasPreTestTest()
        : SpeechExerciseTest(kPreTestVariables, [](resources::LibraryWriter& w) {
              ExerciseArtwork(w);
              AddArtwork(w, "ANI_BASICMAIN_PRETEST", 2101, 40, 30, 150);
              AddArtwork(w, "ANI_MOUSE", 2102, 20, 20, 160);
              AddArtwork(w, "ANI_MICROPHONE", 2103, 20, 20, 170);
          }) {}
    void SetUp() override {
        SpeechExerciseTest::SetUp();
        // Desk timers follow the fixture's clock, so no test waits in real time.
        desk.setClock([this] { return clock.monotonicMs(); });
        // The source is global and `rand` belongs to this fixture, so the former source is kept
        // and put back in TearDown before `rand` goes.
        previousRand = platform::setRandSource(&rand);
        for (std::uint16_t id : {28, 29}) app.GetTextManager()->AddStyle(
            std::make_unique<TTextStyle>(10, "Arial", 400, false, true, false, false, false), id);
        ChapterDataManager& chapter = frame.info.m_ChapterDataManager;
        chapter.m_dlVocabulary.SetMode(DataList::Keyed);
        chapter.m_dlDialogManager.SetMode(DataList::Ordered);
        frame.info.m_strChapterPath = "Chapter50.plv";
        // Questions 1, 5 and 8 with their right answers 2, 6 and 9.
        const std::vector<std::tuple<int, int, const char*, const char*>> words = {
            {1, 4, "", "casa"}, {2, 4, "la", "casa"}, {3, 4, "el", "perro"}, {5, 2, "", "mesa"},
            {6, 2, "la", "mesa"}, {7, 2, "una", "silla"}, {8, 4, "", "uno"}, {9, 4, "un", "uno"}, {10, 4, "un", "dos"}};
        // Sound and picture names are built from the word alone, so a question and its right
        // answer share them: records 1 and 2 both get SND_casa and ANI_VS_casa.
        for (const auto& [key, kind, article, word] : words) {
            auto r = std::make_unique<CDATACVocabulary>();
            r->m_nID = static_cast<std::uint32_t>(key);
            r->m_nKind = static_cast<std::uint32_t>(kind);
            r->m_strText1 = article;
            r->m_strText2 = word;
            r->m_strSound = "SND_" + std::string(word);
            r->m_strPicture = "ANI_VS_" + std::string(word);
            chapter.m_dlVocabulary.Add(std::move(r));
        }
    }
    void TearDown() override {
        // The screen goes first, while the random source and the base fixture's frame and desk
        // that it was made with are still in place.
        screen.reset();
        platform::setRandSource(previousRand);
        SpeechExerciseTest::TearDown();
    }
    // Dialog rows: activity, question, answer, right, group.
    void Rows(const std::vector<std::tuple<int, int, int, int, int>>& rows) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlDialogManager;
        // Ids restart at 100 with each call and the rows are added without clearing the list, so
        // two calls in one test give records with equal ids.
        std::uint32_t id = 100;
        // For example {20, 8, 9, 1, 2} is activity 20 asking word 8 (uno) with word 9 (un uno) as
        // a right answer, in group 2. The same question in another group counts as a further
        // question.
        for (const auto& [activity, question, answer, right, group] : rows) {
            auto r = std::make_unique<CDATACDialogManager>();
            r->m_nID = id++;
            r->m_nActivityID = static_cast<std::uint32_t>(activity);
            r->m_nQuestionID = static_cast<std::uint32_t>(question);
            r->m_nAnswerID = static_cast<std::uint32_t>(answer);
            r->m_bFlag = right;
            r->m_nValue5 = group;
            list.Add(std::move(r));
        }
    }
    // Makes the screen on the first call only. Later calls activate the same object again, which
    // is how a test comes back after leaving, and references to it stay good until `screen` is
    // reset.
    PreTest& Show() {
        if (!screen) {
            auto made = std::make_unique<PreTest>();
            made->SetCanvasId(kIdPreTest);
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(made->Create("CCanvasPreTest", "BCK_BASIC"));
            ui::showWindow(made->GetSafeHwnd(), ui::SW_SHOW);
            screen = std::move(made);
        }
        screen->ActivateCanvas(true);
        desk.pumpPending();
        return P();
    }
    // The cast holds because Show fills `screen` with a PreTest; call this only after Show.
    PreTest& P() const { return static_cast<PreTest&>(*screen); }
    std::string Text(const TWnd* w) const {
        if (const auto* label = dynamic_cast<const TButtonText*>(w)) return label->GetText();
        if (const auto* button = dynamic_cast<const TButtonFlex*>(w)) return button->GetText();
        return w && w->HasWindow() ? ui::getWindowText(w->GetSafeHwnd()) : "<none>";
    }
    void Wait(std::uint32_t ms) {
        // The clock moves before the pump, so that timers which have just fallen due are handled
        // in the same call.
        clock.advance(ms);
        desk.pumpPending();
    }
    // `row` is the answer's command id, counted from kFirstAnswerId. An activity must be on show,
    // as its window is used unchecked; the pump then handles what the click has posted.
    void Click(unsigned row) {
        ui::sendMessage(P().GetActivity()->GetSafeHwnd(), MSG_EDIT_CLICK, row, 0);
        desk.pumpPending();
    }
    std::vector<std::string> Results() const {
        auto& p = P();
        return {Text(p.GetResultCorrect()), Text(p.GetResultTotal()), Text(p.GetResultScore()), Text(p.GetResultMessage())};
    }
    bool NothingRecorded() {
        return ReadBack()->m_UserDataManager.m_dlProgress.GetCount() == 0;
    }

    BackRand rand;
    platform::RandSource* previousRand = nullptr;
    // The guard's number is the activity kind, the second number of a Records row: 28 here and 30
    // below. Passing r.preTest on tells the activity that it runs inside the test.
    MakerGuard seeItSayIt{28, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
        return std::make_unique<CExSeeItSayIt>(r.screen, r.key, r.preTest);
    }};
    MakerGuard multipleChoice{30, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
        return std::make_unique<CExMultipleChoice>(r.screen, r.key, r.preTest);
    }};
};

TEST_F(CanvasPreTestTest, ScoreAndRecommendationByTheShareOfRightAnswers) {
    struct Case {
        // Shares are cut down, not rounded: 2 of 3 gives 66. More right than asked stops at 100,
        // and 0 of 0 gives 0 without a division by zero.
        int correct, total, score;
        // The cases sit on both sides of each limit: 69 gives the first message, 70 and 84 the
        // second, 85 the third.
        const char* message;
    } cases[] = {
        {7, 10, 70, "PretestMessage2"}, {84, 100, 84, "PretestMessage2"}, {85, 100, 85, "PretestMessage3"},
        {69, 100, 69, "PretestMessage1"}, {12, 10, 100, "PretestMessage3"}, {0, 0, 0, "PretestMessage1"},
        {2, 3, 66, "PretestMessage1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCanvasPreTest::Score(c.correct, c.total), c.score) << c.correct << "/" << c.total;
        EXPECT_EQ(CCanvasPreTest::MessageKey(c.score), c.message) << c.score;
    }
}

TEST_F(CanvasPreTestTest, BothPartsByMouseThenVoiceCountTheirQuestionsOnce) {
    // Multiple choice 30: casa (two answer records), mesa. See it say it 20: uno, in groups 1 and 2 (two
    // questions). A second see-it-say-it (21) and a multiple choice outside the dialog category are not
    // part of the test.
    Records({{20, 28, 8, "", 1}, {21, 28, 8, "", 2}, {30, 30, 8, "", 3}, {40, 30, 5, "", 1}});
    Rows({{30, 1, 2, 1, 0}, {30, 1, 3, 0, 0}, {30, 5, 6, 1, 0}, {30, 5, 7, 0, 0}, {20, 8, 9, 1, 1},
          {20, 8, 10, 0, 1}, {20, 8, 9, 1, 2}, {21, 1, 2, 1, 0}, {40, 5, 6, 1, 0}});
    auto& p = Show();
    EXPECT_EQ(p.chapters, (std::vector<std::string>{"50"}));
    ASSERT_NE(p.GetIntroLabel(), nullptr);
    EXPECT_TRUE(p.IsIntroShown());
    EXPECT_EQ(Text(p.GetIntroLabel()), "Find your level");
    EXPECT_EQ(p.GetIntroPicture()->GetResourceName(), "ANI_BASICMAIN_PRETEST");
    EXPECT_EQ(Text(p.GetBeginButton()), "Begin");
    EXPECT_EQ(p.GetIntroPromptName(), "SND_PROMPT_SCRINTROPre");

    Post(CCanvasPreTest::kBegin);
    EXPECT_FALSE(p.IsIntroShown());
    // The intro's controls are no longer available after Begin, so fetch them anew and keep no
    // pointers to them.
    EXPECT_EQ(p.GetIntroLabel(), nullptr);
    EXPECT_EQ(p.GetPicture(), "ANI_MOUSE");
    EXPECT_EQ(p.GetPreTestQuestionTotal(), 4);
    for (const auto& item : p.GetItems()) EXPECT_EQ(item->m_btnRow, nullptr) << "no list in the pre-test";
    auto* choice = dynamic_cast<CExMultipleChoice*>(p.GetActivity());
    ASSERT_NE(choice, nullptr);
    // A missing part has row -1, which would become a huge index here, so this is valid only with
    // both activities recorded.
    EXPECT_EQ(p.GetItems()[static_cast<std::size_t>(p.GetMultipleChoiceRow())]->m_nKey, 30);
    EXPECT_EQ(p.GetItems()[static_cast<std::size_t>(p.GetSeeItSayItRow())]->m_nKey, 20);
    EXPECT_EQ(Text(p.GetPartTitle()), "Part A");
    EXPECT_EQ(p.GetPartPicture()->GetResourceName(), "ANI_MOUSE");
    EXPECT_EQ(Text(choice->GetCounter()), "1 of 4");

    Click(CExMultipleChoice::kFirstAnswerId);     // casa: right
    Wait(1500);
    EXPECT_EQ(Text(choice->GetCounter()), "2 of 4");
    // Question 5 loads answer 6 (la mesa, right) before 7 (una silla), and the order is kept, so
    // the second row is the wrong one.
    Click(CExMultipleChoice::kFirstAnswerId + 1); // mesa: wrong
    // The last answer needs no Wait: part B comes up through pending messages alone. `choice` is
    // not used from here on.
    desk.pumpPending();
    auto* saying = dynamic_cast<CExSeeItSayIt*>(p.GetActivity());
    ASSERT_NE(saying, nullptr) << "part B follows";
    EXPECT_EQ(Text(p.GetPartTitle()), "Part B");
    EXPECT_EQ(p.GetPartPicture()->GetResourceName(), "ANI_MICROPHONE");
    EXPECT_EQ(Text(saying->GetCounter()), "3 of 4") << "the counter runs on from part A";
    EXPECT_EQ(p.GetPreTestCorrect(), 1);

    for (int question = 0; question < 2; ++question) {
        // Recording must have started, with its messages handled, before a phrase is said. Both
        // groups ask word 8, so the same phrase is right twice.
        saying->OnExerciseCommand(CExSeeItSayIt::kRecordCommand, 0);
        desk.pumpPending();
        Say({{"un uno", 5000}});
        Wait(1500);
    }
    EXPECT_EQ(p.GetActivity(), nullptr);
    EXPECT_EQ(p.GetPartTitle(), nullptr);
    // One right click and two right phrases make 3 of 4, or 75 %, which lies between the limits 70
    // and 85.
    EXPECT_EQ(Results(), (std::vector<std::string>{"3 right", "4 questions", "Score 75 %", "Start in the middle"}));
    EXPECT_EQ(Text(p.GetResultTitle()), "Results");
    EXPECT_EQ(Text(p.GetContinueButton()), "Continue");
    EXPECT_TRUE(NothingRecorded());

    Post(CCanvasPreTest::kContinue);
    EXPECT_EQ(frame.navigations, (std::vector<int>{kIdBasicMain}));
}

TEST_F(CanvasPreTestTest, AMissingPartIsPassedOver) {
    // Only see it say it: part B starts at once with the total of its own questions.
    Records({{20, 28, 8, "", 1}});
    Rows({{20, 8, 9, 1, 0}, {20, 8, 10, 0, 0}});
    auto& p = Show();
    Post(CCanvasPreTest::kBegin);
    EXPECT_EQ(p.GetMultipleChoiceRow(), -1);
    // Both rows belong to question 8 in group 0, so they are two answers to one question.
    EXPECT_EQ(p.GetPreTestQuestionTotal(), 1);
    auto* saying = dynamic_cast<CExSeeItSayIt*>(p.GetActivity());
    ASSERT_NE(saying, nullptr);
    EXPECT_EQ(Text(p.GetPartTitle()), "Part B");
    EXPECT_EQ(saying->GetItemCount(), 1);

    // Only multiple choice: its end is the test's end.
    screen.reset();
    Records({{30, 30, 8, "", 1}});
    Rows({{30, 1, 2, 1, 0}, {30, 1, 3, 0, 0}});
    // The reset destroyed the first screen, so `p` must not be used any more; Show makes a new
    // one.
    auto& q = Show();
    Post(CCanvasPreTest::kBegin);
    EXPECT_EQ(q.GetSeeItSayItRow(), -1);
    ASSERT_NE(dynamic_cast<CExMultipleChoice*>(q.GetActivity()), nullptr);
    Click(CExMultipleChoice::kFirstAnswerId);
    desk.pumpPending();
    EXPECT_EQ(q.GetActivity(), nullptr);
    EXPECT_EQ(Results(), (std::vector<std::string>{"1 right", "1 questions", "Score 100 %", "Start at the end"}));
}

// A row whose question word the chapter lacks is asked by neither dialog: the total is the questions
// asked, and two right answers out of two make 100 %.
TEST_F(CanvasPreTestTest, TheTotalCountsOnlyTheQuestionsAsked) {
    Records({{20, 28, 8, "", 1}, {30, 30, 8, "", 2}});
    // The vocabulary has no words 4 and 11, so of these four questions only 1 and 8 are asked.
    Rows({{30, 1, 2, 1, 0}, {30, 4, 2, 1, 0}, {20, 8, 9, 1, 0}, {20, 11, 9, 1, 0}});
    auto& p = Show();
    Post(CCanvasPreTest::kBegin);
    EXPECT_EQ(p.GetPreTestQuestionTotal(), 2);
    auto* choice = dynamic_cast<CExMultipleChoice*>(p.GetActivity());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(Text(choice->GetCounter()), "1 of 2");
    Click(CExMultipleChoice::kFirstAnswerId); // casa: right
    desk.pumpPending();
    auto* saying = dynamic_cast<CExSeeItSayIt*>(p.GetActivity());
    ASSERT_NE(saying, nullptr);
    saying->OnExerciseCommand(CExSeeItSayIt::kRecordCommand, 0);
    desk.pumpPending();
    Say({{"un uno", 5000}});
    Wait(1500);
    EXPECT_EQ(Results(), (std::vector<std::string>{"2 right", "2 questions", "Score 100 %", "Start at the end"}));
}

TEST_F(CanvasPreTestTest, WithoutChapter50TheIntroStays) {
    Records({{30, 30, 8, "", 1}});
    Rows({{30, 1, 2, 1, 0}});
    auto& p = Show();
    p.opens = false;
    Post(CCanvasPreTest::kBegin);
    EXPECT_EQ(p.chapters, (std::vector<std::string>{"50", "50"})) << "asked when made and again at Begin";
    EXPECT_TRUE(p.IsIntroShown());
    EXPECT_EQ(p.GetActivity(), nullptr);
    EXPECT_EQ(p.GetResultTitle(), nullptr);
    EXPECT_TRUE(NothingRecorded());
}

TEST_F(CanvasPreTestTest, WithNeitherPartTheResultsShowNothingAsked) {
    // Kind 4 is neither 28 nor 30, so Begin finds no part to run and goes straight to the results.
    Records({{11, 4, 2, "", 1}});
    auto& p = Show();
    Post(CCanvasPreTest::kBegin);
    EXPECT_EQ(p.GetActivity(), nullptr);
    EXPECT_EQ(Results(), (std::vector<std::string>{"0 right", "0 questions", "Score 0 %", "Start at the beginning"}));
}

TEST_F(CanvasPreTestTest, MoreRightThanAskedShowsTheTotalAndLeavingResetsTheTest) {
    Records({{30, 30, 8, "", 1}});
    Rows({{30, 1, 2, 1, 0}, {30, 1, 3, 0, 0}});
    auto& p = Show();
    p.AddPreTestCorrect(5);
    EXPECT_EQ(p.GetPreTestCorrect(), 5);
    screen->ActivateCanvas(false);
    EXPECT_EQ(p.GetPreTestCorrect(), 0);
    Show();
    Post(CCanvasPreTest::kBegin);
    // With the right click below this makes 3 right against 1 question; the page shows the count
    // held down to the total.
    p.AddPreTestCorrect(2);
    Click(CExMultipleChoice::kFirstAnswerId);
    desk.pumpPending();
    EXPECT_EQ(Results(), (std::vector<std::string>{"1 right", "1 questions", "Score 100 %", "Start at the end"}));

    // Leaving destroys whatever page is on show; coming back starts at the intro with its own picture.
    screen->ActivateCanvas(false);
    EXPECT_EQ(p.GetResultTitle(), nullptr);
    EXPECT_EQ(p.GetPicture(), CCanvasPreTest::kIntroPicture);
    EXPECT_EQ(p.GetPreTestCorrect(), 0);
    // Leaving a screen that has already been left must do no harm.
    screen->ActivateCanvas(false);
    Show();
    EXPECT_TRUE(p.IsIntroShown());
    Post(CCanvasPreTest::kBegin);
    // Here the screen is left in the middle of a part, so the running activity and its banner must
    // go too.
    screen->ActivateCanvas(false);
    EXPECT_EQ(p.GetActivity(), nullptr);
    EXPECT_EQ(p.GetPartTitle(), nullptr);
    EXPECT_TRUE(NothingRecorded());
}

TEST_F(CanvasPreTestTest, TheIntroPageStandsBesideItsLine) {
    auto& p = Show();
    const Rect label = ChildRect(*p.GetIntroLabel());
    const Rect picture = ChildRect(*p.GetIntroPicture());
    const Rect begin = ChildRect(*p.GetBeginButton());
    // The 50 pixel gap leaves room for the line, which stands 20 pixels left of the picture and so
    // 30 right of the label.
    EXPECT_EQ(picture.left, label.right + 50);
    EXPECT_EQ(picture.width(), 200);
    EXPECT_EQ(begin.top, picture.bottom);
    EXPECT_EQ(begin.right, picture.right);
    EXPECT_EQ(begin.width(), 90);
    EXPECT_FALSE(ui::isWindowEnabled(p.GetIntroPicture()->GetSafeHwnd()));
    // The line 20 pixels left of the picture, from its top to Begin's bottom.
    ui::invalidateRect(p.GetSafeHwnd(), nullptr, true);
    // Paints at once, so the page's drawing runs within the test.
    ui::updateWindow(p.GetSafeHwnd());
}

} // namespace
} // namespace exercise_test
