// The fill-in-the-blank dialog on the exercise screen: pieces made from the layout, a gap's own
// drop-down list, typed and chosen answers coloured and checked, answers shown and hidden, the run
// completed and recorded in its section, the reading pages with their arrows, and bad data.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/ExerciseRecords.h"
#include "exercises/activities/ExFillInTheBlank.h"
#include "framework/EditBox.h"
#include "framework/HyperStatic.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/TextCase.h"
#include "platform/ui/ShownText.h"
#include "tests/exercises/VocabularyFixture.h"
#include "tests/support/LogCapture.h"

namespace fib_dialog_test {

using namespace exercise_test;

constexpr const char* kFibVariables = R"(SHOW_ANSWER = "Show answer"
SHOW_ANSWERS = "Show answers"
HIDE_ANSWERS = "Hide answers"
START_NEW = "Start new"
MORE = "More"
PREVIOUS = "Previous"
TEAL_TEXT = RGB(0, 128, 128)
RED_FLYOVER_TEXT = RGB(255, 0, 0)
BLACK_TEXT = RGB(0, 0, 0)
WHITE_TEXT = RGB(255, 255, 255)
WHITE_BACKGROUND = RGB(255, 255, 255)
)";

void FibArtwork(resources::LibraryWriter& w) {
    PictureArtwork(w);
    AddArtwork(w, "ANI_BUTTONS_SPEAKER", 2101, 18, 18, 130, 4);
    AddArtwork(w, "ANI_EXERCISE_ITEMS_DROPDOWN", 2102, 14, 16, 140, 4);
    AddArtwork(w, "ANI_STORY_ARROW_UP_640", 2103, 20, 20, 150, 4);
    AddArtwork(w, "ANI_STORY_ARROW_DOWN_640", 2104, 20, 20, 160, 4);
}

struct Q {
    int key;
    const char* text;
    int activity = 1;
};

class FillInTheBlankTest : public VocabularyTest {
protected:
    FillInTheBlankTest() : VocabularyTest(kFibVariables, FibArtwork) {}
    // With `sounds`, each question names its sounds (missing ones, which report themselves).
    void Questions(const std::vector<Q>& questions, bool sounds = true) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlFillInTheBlankQuestions;
        list.RemoveAll();
        if (list.GetMap()) list.GetMap()->OrderMap().RemoveAll();
        for (const Q& q : questions) {
            auto record = std::make_unique<CDATACQuestions>();
            record->m_nID = static_cast<std::uint32_t>(q.key);
            record->m_nGroup = static_cast<std::uint32_t>(q.activity);
            if (sounds) record->m_strSound = "SND_Q" + std::to_string(q.key);
            record->m_strText1 = q.text;
            if (sounds) record->m_strSound2 = "SND_A" + std::to_string(q.key);
            list.Add(std::move(record));
        }
    }
    void Reading(const std::vector<std::pair<std::string, std::string>>& records) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlReadingActivities;
        list.RemoveAll();
        int key = 800;
        for (const auto& [text, tip] : records) {
            auto record = std::make_unique<CDATACReadingActivities>();
            record->m_nID = static_cast<std::uint32_t>(++key);
            record->m_strText1 = text;
            record->m_strText2 = tip;
            list.Add(std::move(record));
        }
    }
    CExFillInTheBlank& Make(int type, int category) {
        Records({{1, type, category, "", 1}});
        Open(category == 2 ? kIdVocabularyDrill : kIdPractice);
        dialog = dynamic_cast<CExFillInTheBlank*>(screen->GetActivity());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    std::vector<CFIBPiece*> Boxes() const {
        std::vector<CFIBPiece*> out;
        for (const auto& p : dialog->GetPieces())
            if (p->m_pBox) out.push_back(p.get());
        return out;
    }
    // Types into a box and leaves it, as the change callback sees it.
    void Type(CFIBPiece& piece, const std::string& text) {
        piece.m_pBox->SetText(text);
        ui::sendMessage(piece.m_pBox->GetSafeHwnd(), ui::EM_SETMODIFY, 1, 0);
        TEditBox::ChangeArgs args{piece.m_pBox.get(), &piece};
        dialog->CheckTypedAnswer(&args);
    }
    // A click into the box, as the learner puts the focus there.
    void ClickInto(const CFIBPiece& piece) {
        const framework::Rect at = ui::getWindowRect(piece.m_pBox->GetSafeHwnd());
        desk.injectClick({at.left + 5, at.top + 5});
        desk.pumpPending();
    }
    // Typing at the keyboard, then a key.
    void TypeThenKey(const std::string& text, int key) {
        desk.injectText(text);
        desk.injectKey(key);
        desk.pumpPending();
    }
    std::string Text(const CFIBPiece& piece) const { return ui::getWindowText(piece.m_pBox->GetSafeHwnd()); }
    framework::COLORREF Teal() const { return GetAppColor("TEAL_TEXT"); }
    framework::COLORREF Red() const { return GetAppColor("RED_FLYOVER_TEXT"); }

    RegisteredExerciseScreens registered;
    CExFillInTheBlank* dialog = nullptr;
};

TEST_F(FillInTheBlankTest, AGapsDropDownOffersItsOwnAlternativesAndTheRunCompletes) {
    Questions({{1, "She [went;goes;gone] home and [ate;eats] soup."}, {2, "We [are;is] here."}});
    CExFillInTheBlank& d = Make(8, 2);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(d.GetBlankCount(), 3);
    for (CFIBPiece* box : Boxes()) {
        ASSERT_TRUE(box->m_pButton);
        EXPECT_TRUE(Visible(box->m_pBox.get()));
    }
    EXPECT_EQ(screen->GetButton(1)->GetText(), "Show answers");
    // The second gap of the first question offers its own list.
    CFIBPiece* second = nullptr;
    for (CFIBPiece* box : Boxes())
        if (box->m_strGap == "ate;eats") second = box;
    ASSERT_NE(second, nullptr);
    ui::sendMessage(d.GetSafeHwnd(), MSG_BUTTON_UP, second->m_pButton->GetControlId(),
                    reinterpret_cast<ui::LPARAM>(second->m_pButton.get()));
    ASSERT_NE(d.GetPopup(), nullptr);
    std::vector<std::string> offered;
    for (const auto& item : d.GetPopup()->GetItems()) offered.push_back(item->m_strText);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"ate", "eats"}));

    // A wrong choice turns red and plays the answer sound; the right ones turn teal.
    d.ApplyAlternative(second->m_pButton.get(), "eats");
    EXPECT_EQ(second->m_pBox->GetTextColour(), Red());
    EXPECT_EQ(Sounds().back(), "SND_A1");
    d.ApplyAlternative(second->m_pButton.get(), "ate");
    EXPECT_EQ(second->m_pBox->GetTextColour(), Teal());
    EXPECT_FALSE(d.Completed());
    std::vector<unsigned> scores = ScoresOf(7, 8, [&] {
        for (CFIBPiece* box : Boxes())
            if (box != second) Type(*box, " " + platform::cp1252::toUpper(fib::RightAnswer(box->m_strGap)) + " ");
    });
    EXPECT_EQ(scores, std::vector<unsigned>{100});
    EXPECT_TRUE(d.Completed());
    EXPECT_TRUE(d.AnswersShown());
    EXPECT_EQ(screen->GetButton(1)->GetText(), "Start new");
    EXPECT_EQ(Text(*second), "ate");
    // A second check records nothing more; START_NEW lays the questions out again.
    EXPECT_TRUE(ScoresOf(7, 8, [&] { Type(*Boxes()[0], "went"); }).empty());
    d.OnExerciseCommand(CExFillInTheBlank::kCommandStartNew, 0);
    EXPECT_FALSE(d.Completed());
    EXPECT_FALSE(d.AnswersShown());
    for (CFIBPiece* box : Boxes()) EXPECT_EQ(Text(*box), "");
}

TEST_F(FillInTheBlankTest, ShowingAnswersKeepsTheLearnersTextAndChecksNothing) {
    Questions({{1, "I [go] to [;school] now."}});
    CExFillInTheBlank& d = Make(10, 8);
    EXPECT_TRUE(d.CharBarShown());
    ASSERT_EQ(Boxes().size(), 2u);
    CFIBPiece& first = *Boxes()[0];
    CFIBPiece& semicolon = *Boxes()[1];
    EXPECT_FALSE(first.m_pButton); // typed types have no drop-down
    Type(first, "went");
    EXPECT_EQ(first.m_pBox->GetTextColour(), Red());
    d.OnExerciseCommand(CExFillInTheBlank::kCommandAnswers, 0);
    EXPECT_TRUE(d.AnswersShown());
    EXPECT_EQ(Text(first), "go");
    EXPECT_EQ(Text(semicolon), ";school"); // a gap opening with ";" is its own answer
    EXPECT_TRUE(first.m_pBox->IsReadOnly());
    EXPECT_EQ(screen->GetButton(1)->GetText(), "Hide answers");
    d.OnExerciseCommand(CExFillInTheBlank::kCommandAnswers, 0);
    EXPECT_EQ(Text(first), "went");
    EXPECT_FALSE(first.m_pBox->IsReadOnly());
    // Category 8 records in section 8.
    EXPECT_EQ(ScoresOf(8, 10, [&] {
                  Type(first, "go");
                  Type(semicolon, ";school");
              }),
              std::vector<unsigned>{100});
}

// A typed answer and a shown one stand on the line of the sentence around them: the box's text
// starts at the same height as the words beside it, in the typed and the drop-down types.
TEST_F(FillInTheBlankTest, TypedAndShownAnswersSitOnTheSentencesLine) {
    Questions({{1, "I [go] to [school] now."}});
    for (const int type : {8, 10}) {
        SCOPED_TRACE(type);
        CExFillInTheBlank& d = Make(type, 8);
        // The top of the first text a piece's window shows, on the screen.
        const auto textTop = [](ui::HWND window) {
            const std::vector<ui::ShownText> texts = ui::shownTexts(window);
            return texts.empty() ? -1 : ui::mapWindowRect(window, {}, texts.front().needed).top;
        };
        const auto expectOnTheLine = [&](const char* when) {
            for (CFIBPiece* box : Boxes()) {
                int words = 0;
                for (const auto& p : d.GetPieces()) {
                    if (!p->m_pLabel || p->m_rc.top != box->m_rc.top) continue;
                    ++words;
                    EXPECT_EQ(textTop(box->m_pBox->GetSafeHwnd()), textTop(p->m_pLabel->GetSafeHwnd()))
                        << when << ": \"" << Text(*box) << "\" beside \"" << p->m_pLabel->GetText() << "\"";
                }
                EXPECT_GT(words, 0) << when;
            }
        };
        for (CFIBPiece* box : Boxes()) Type(*box, "went");
        expectOnTheLine("typed");
        d.OnExerciseCommand(CExFillInTheBlank::kCommandAnswers, 0);
        ASSERT_TRUE(d.AnswersShown());
        expectOnTheLine("shown");
    }
}

TEST_F(FillInTheBlankTest, EnterAndEscapeMoveOnAsTabAndCheckTheBoxLeft) {
    Questions({{1, "I [go] and [run] and [sit] and [eat]."}}, false);
    CExFillInTheBlank& d = Make(10, 2);
    const std::vector<CFIBPiece*> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    ClickInto(*boxes[0]);
    ASSERT_EQ(ui::getFocus(), boxes[0]->m_pBox->GetSafeHwnd());
    // Typed into a box, each key moves the focus on and the answer is checked; the dialog stays.
    const struct {
        int key;
        const char* typed;
        bool right;
    } cases[] = {{ui::VK_RETURN, "go", true}, {ui::VK_ESCAPE, "walk", false}, {ui::VK_TAB, "sit", true}};
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].key);
        TypeThenKey(cases[n].typed, cases[n].key);
        EXPECT_EQ(ui::getFocus(), boxes[n + 1]->m_pBox->GetSafeHwnd());
        EXPECT_EQ(boxes[n]->m_pBox->GetTextColour(), cases[n].right ? Teal() : Red());
        EXPECT_TRUE(Visible(&d));
        EXPECT_EQ(screen->GetActivity(), &d);
    }
    // The dialog's own key filter (no box focused) moves on too, and ends nothing.
    ui::setFocus(d.GetSafeHwnd());
    for (int key : {ui::VK_RETURN, ui::VK_ESCAPE})
        EXPECT_TRUE(d.PreTranslateMessage(ui::MSG{d.GetSafeHwnd(), ui::WM_KEYDOWN, static_cast<ui::WPARAM>(key), 0, 0, {}}));
    EXPECT_TRUE(Visible(&d));
    EXPECT_FALSE(d.Completed());
}

// An open drop-down list closes at Escape or Tab and fills nothing, whether the focus is in a box
// or not; the focus stays, and the next key moves on from the box as before.
TEST_F(FillInTheBlankTest, EscapeAndTabCloseTheOpenListChoosingNothing) {
    Questions({{1, "I [go;went] and [run;ran]."}});
    CExFillInTheBlank& d = Make(8, 2);
    const std::vector<CFIBPiece*> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const bool inBox : {true, false}) {
        for (const int key : {ui::VK_ESCAPE, ui::VK_TAB}) {
            SCOPED_TRACE(std::string(inBox ? "the focus in the first box, " : "the focus on the dialog, ") +
                         (key == ui::VK_TAB ? "Tab" : "Escape"));
            if (inBox)
                ClickInto(*boxes[0]);
            else
                ui::setFocus(d.GetSafeHwnd());
            const ui::HWND focus = ui::getFocus();
            ui::sendMessage(d.GetSafeHwnd(), MSG_BUTTON_UP, boxes[1]->m_pButton->GetControlId(),
                            reinterpret_cast<ui::LPARAM>(boxes[1]->m_pButton.get()));
            ASSERT_NE(d.GetPopup(), nullptr);
            ASSERT_TRUE(d.GetPopup()->IsShown());
            desk.injectKey(key);
            desk.pumpPending();
            EXPECT_FALSE(d.GetPopup()->IsShown());
            EXPECT_FALSE(ui::isWindowVisible(d.GetPopup()->GetSafeHwnd()));
            EXPECT_EQ(Text(*boxes[0]), "");
            EXPECT_EQ(Text(*boxes[1]), "");
            EXPECT_EQ(ui::getFocus(), focus);
        }
    }
    ClickInto(*boxes[0]);
    TypeThenKey("go", ui::VK_ESCAPE);
    EXPECT_EQ(ui::getFocus(), boxes[1]->m_pBox->GetSafeHwnd()) << "no list open: Escape moves on";
}

TEST_F(FillInTheBlankTest, TheListeningChoiceChecksATypedGapOnlyAtTheNextChoice) {
    Questions({{1, "I [go;goes] and [run;runs]."}}, false);
    CExFillInTheBlank& d = Make(9, 2);
    const std::vector<CFIBPiece*> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    ClickInto(*boxes[0]);
    TypeThenKey("go", ui::VK_RETURN);
    // Left by Enter, the typed gap is not checked: still black, nothing recorded.
    EXPECT_EQ(ui::getFocus(), boxes[1]->m_pBox->GetSafeHwnd());
    EXPECT_EQ(boxes[0]->m_pBox->GetTextColour(), GetAppColor("BLACK_TEXT"));
    EXPECT_FALSE(d.Completed());
    // The other gap's choice checks the run, the typed gap counting.
    EXPECT_EQ(ScoresOf(7, 9, [&] { d.ApplyAlternative(boxes[1]->m_pButton.get(), "run"); }), std::vector<unsigned>{100});
    EXPECT_TRUE(d.Completed());
}

TEST_F(FillInTheBlankTest, FiveOfEightQuestionsOnPagesWithMoreAndPrevious) {
    std::vector<Q> questions;
    const std::string longText = "This sentence is long enough to fill a line or two of the area with words [one] "
                                 "and then it goes on with more words until it has to wrap [two] again, and again, and "
                                 "once more for good measure so that five of them cannot share one page.";
    for (int k = 1; k <= 8; ++k) questions.push_back({k, longText.c_str()});
    Questions(questions);
    CExFillInTheBlank& d = Make(11, 2);
    EXPECT_EQ(d.GetBlankCount(), 10);
    std::set<unsigned> shown;
    for (const auto& p : d.GetPieces())
        if (p->m_pQuestion) shown.insert(p->m_pQuestion->m_nID);
    EXPECT_EQ(shown.size(), 5u);
    ASSERT_GT(d.GetLastPage(), 0);
    EXPECT_TRUE(Visible(screen->GetButton(2)));
    EXPECT_TRUE(screen->GetButton(2)->IsEnabled());
    EXPECT_FALSE(screen->GetButton(3)->IsEnabled());
    d.OnExerciseCommand(CExFillInTheBlank::kCommandMore, 0);
    EXPECT_EQ(d.GetPage(), 1);
    EXPECT_TRUE(screen->GetButton(3)->IsEnabled());
    for (const auto& p : d.GetPieces()) {
        const TWnd* control = p->m_pLabel ? static_cast<TWnd*>(p->m_pLabel.get())
                              : p->m_pBox ? static_cast<TWnd*>(p->m_pBox.get())
                                          : static_cast<TWnd*>(p->m_pButton.get());
        EXPECT_EQ(Visible(control), p->m_nPage == 1);
    }
    // A speaker button plays its question's sound.
    for (const auto& p : d.GetPieces()) {
        if (p->m_pButton && !p->m_pBox) {
            d.OnExerciseCommand(p->m_pButton->GetControlId(), 0);
            EXPECT_EQ(Sounds().back(), "SND_Q" + std::to_string(p->m_pQuestion->m_nID));
            break;
        }
    }
}

TEST_F(FillInTheBlankTest, ReadingPagesWithTipsAboveTheQuestions) {
    std::vector<std::pair<std::string, std::string>> reading;
    for (int k = 0; k < 12; ++k)
        reading.push_back({"Paragraph " + std::to_string(k) + " tells of the town and its long market street.",
                           "tip " + std::to_string(k)});
    Reading(reading);
    Questions({{1, "The town has a [market]."}});
    CExFillInTheBlank& d = Make(9, 5);
    ASSERT_GE(d.GetReadingPages().size(), 2u);
    EXPECT_EQ(d.GetLastReadingPage(), static_cast<int>(d.GetReadingPages().size()) - 1);
    EXPECT_TRUE(Visible(d.GetReadingUp()));
    EXPECT_FALSE(d.GetReadingUp()->IsEnabled());
    EXPECT_TRUE(Visible(d.GetReadingPages()[0]->m_pStatic.get()));
    EXPECT_FALSE(d.CharBarShown());
    EXPECT_GT(d.GetQuestionArea().top, d.GetReadingArea().bottom);
    EXPECT_FALSE(d.GetReadingPages()[0]->m_pStatic->GetLayout().GetHotEntries().empty());
    d.OnExerciseCommand(CExFillInTheBlank::kCommandReadingDown, 0);
    EXPECT_EQ(d.GetReadingPage(), 1);
    EXPECT_TRUE(Visible(d.GetReadingPages()[1]->m_pStatic.get()));
    EXPECT_FALSE(Visible(d.GetReadingPages()[0]->m_pStatic.get()));
    EXPECT_TRUE(d.GetReadingUp()->IsEnabled());
    // Category 5: no answer sound, and the run records in section 5.
    CFIBPiece& box = *Boxes()[0];
    EXPECT_EQ(ScoresOf(5, 9, [&] { d.ApplyAlternative(box.m_pButton.get(), "market"); }), std::vector<unsigned>{100});
    const std::vector<std::string> sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SND_A1"), 0);
}

TEST_F(FillInTheBlankTest, BadQuestionsAreSkippedOrGiveAClearOutcome) {
    testsupport::LogCapture logged;
    Questions({{1000, "Too [high] a key."}, {2, "Empty [] and [;] gaps."}, {3, "No gaps at all."}});
    CExFillInTheBlank& d = Make(8, 2);
    for (const auto& p : d.GetPieces()) ASSERT_NE(p->m_pQuestion->m_nID, 1000u);
    EXPECT_TRUE(logged.Contains("question 1000 is skipped")) << logged.Text();
    EXPECT_EQ(d.GetBlankCount(), 2);
    // "[]" offers one empty alternative and its answer is empty; "[;]" offers and wants ";".
    std::map<std::string, std::vector<std::string>> offered;
    for (CFIBPiece* box : Boxes()) {
        ui::sendMessage(d.GetSafeHwnd(), MSG_BUTTON_UP, box->m_pButton->GetControlId(),
                        reinterpret_cast<ui::LPARAM>(box->m_pButton.get()));
        ASSERT_NE(d.GetPopup(), nullptr);
        for (const auto& item : d.GetPopup()->GetItems()) offered[box->m_strGap].push_back(item->m_strText);
    }
    EXPECT_EQ(offered, (std::map<std::string, std::vector<std::string>>{{"", {""}}, {";", {";"}}}));
    CFIBPiece* semicolon = Boxes()[0]->m_strGap == ";" ? Boxes()[0] : Boxes()[1];
    d.ApplyAlternative(semicolon->m_pButton.get(), "x");
    EXPECT_EQ(semicolon->m_pBox->GetTextColour(), Red());
    // The empty gap's box, left empty, is right: the run completes once ";" is chosen.
    EXPECT_EQ(ScoresOf(7, 8, [&] { d.ApplyAlternative(semicolon->m_pButton.get(), ";"); }), std::vector<unsigned>{100});
    EXPECT_TRUE(d.Completed());

    // Without questions the buttons do nothing and nothing is recorded.
    screen.reset();
    Questions({});
    CExFillInTheBlank& empty = Make(8, 2);
    EXPECT_TRUE(empty.GetPieces().empty());
    EXPECT_EQ(empty.GetBlankCount(), 0);
    EXPECT_TRUE(ScoresOf(7, 8, [&] {
                    for (unsigned command : {CExFillInTheBlank::kCommandAnswers, CExFillInTheBlank::kCommandAnswers,
                                             CExFillInTheBlank::kCommandMore, CExFillInTheBlank::kCommandPrevious,
                                             CExFillInTheBlank::kCommandStartNew, 1002u, 2u})
                        empty.OnExerciseCommand(command, 0);
                }).empty());
    EXPECT_FALSE(empty.Completed());
}

TEST_F(FillInTheBlankTest, TheActivityRecordsCategoryHoldsOnTheGrammarScreens) {
    // On the grammar exercise screens a row's category is its topic's key.
    Records({{1, 10, 2, "", 1}});
    ActivityRequest request;
    request.key = 1;
    request.type = 10;
    request.category = 5;
    const auto made = CExFillInTheBlank::Make(request);
    EXPECT_EQ(static_cast<CExFillInTheBlank&>(*made).GetCategory(), 2);
}

} // namespace fib_dialog_test
