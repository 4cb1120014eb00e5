// The popup and results dialogs: the lines of the results, the score, and the buttons that end them.
#include <gtest/gtest.h>

#include <fstream>

#include "ExerciseFixture.h"
#include "exercises/ResultsDialog.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/controls/ControlMessages.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace exercise_test;

// The dialogs are run modally and examined from inside: DoModal returns once a button has ended
// the dialog, so each test first sets a hook that pumps the pending messages, reads the controls
// and clicks a button. The button clicked decides what DoModal returns. The base fixture receives
// the artwork for the face and buttons together with the texts, and a derived fixture puts the
// sample course's texts in place of the built-in ones to measure them against their boxes.
void PopupArtwork(resources::LibraryWriter& w) {
    CheckArtwork(w);
    AddArtwork(w, "ANI_RESULTS", 2101, 330, 240, 30);
    // The face's 330 by 240 and the OK button's width of 100 are checked again in the tests below,
    // so they have to change together.
    AddArtwork(w, "ANI_OK", 2102, 100, 30, 200, 4);
    AddArtwork(w, "ANI_BUTTONS_DONE", 2103, 100, 30, 150, 4);
}

class ResultsDialogTest : public ExerciseTest {
protected:
    // The texts are a parameter so that a derived fixture can bring its own. The colours are
    // appended straight after them, so the texts have to end with a line break.
    explicit ResultsDialogTest(const std::string& texts = "CORRECT_RESULTS = \"Correct: \"\nTOTAL_RESULTS = \"Questions: \"\n"
                                                          "SCORE_RESULTS = \"Score:\"\nPERCENT = \"percent\"\n")
        : ExerciseTest(texts + "TEAL_MENU_BAR = RGB(0, 128, 128)\nWHITE_TEXT = RGB(255, 255, 255)\n", PopupArtwork) {}
    // Clicks the centre of a button of the shown dialog.
    void ClickButton(const TPushButton* button) {
        ASSERT_TRUE(button && button->HasWindow());
        const Rect r = ui::getWindowRect(button->GetSafeHwnd());
        // The window rectangle is in screen coordinates, which is what the injected click takes.
        desk.injectClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        desk.pumpPending();
    }
};

// The score is correct * 100 / total with the fraction dropped: 200 / 3 gives 66. A total of zero
// gives 0, negative counts are shown as 0, and more right answers than questions are not capped,
// so 3 of 2 gives 150.
TEST_F(ResultsDialogTest, LinesAndScore) {
    const struct {
        int total;
        int correct;
        const char* correctLine;
        const char* totalLine;
        const char* scoreLine;
    } cases[] = {
        {3, 2, "Correct: 2", "Questions: 3", "Score: 66 percent"},
        {0, 0, "Correct: 0", "Questions: 0", "Score: 0 percent"},
        {1, 0, "Correct: 0", "Questions: 1", "Score: 0 percent"},
        {4, 4, "Correct: 4", "Questions: 4", "Score: 100 percent"},
        {2, 3, "Correct: 3", "Questions: 2", "Score: 150 percent"},
        {-3, -1, "Correct: 0", "Questions: 0", "Score: 0 percent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scoreLine);
        CResultsDialog dialog(c.total, c.correct, &frame, "ANI_RESULTS");
        // The texts are copied out while the dialog is open, since its line windows do not outlast
        // DoModal.
        std::vector<std::string> lines;
        ui::setModalDialogHook([&](ui::HWND) {
            desk.pumpPending();
            for (int n = 0; n < 3; ++n) lines.push_back(ui::getWindowText(dialog.GetLine(n)->GetSafeHwnd()));
            // The OK button only, centred at y 180.
            EXPECT_EQ(dialog.GetDoneButton(), nullptr);
            // The button's screen rectangle is mapped into the dialog, because kOkButtonTop is
            // measured from the dialog's top.
            const Rect ok = ui::mapWindowRect({}, dialog.GetSafeHwnd(), ui::getWindowRect(dialog.GetOkButton()->GetSafeHwnd()));
            EXPECT_EQ(ok.top, CResultsDialog::kOkButtonTop);
            EXPECT_EQ(ok.width(), 100);
            // A centred button has left + right equal to the client width, for example 115 + 215 =
            // 330. One pixel is allowed for an odd remainder.
            EXPECT_LE(std::abs(ok.left + ok.right - ui::getClientRect(dialog.GetSafeHwnd()).width()), 1);
            ClickButton(dialog.GetOkButton());
        });
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_EQ(lines, (std::vector<std::string>{c.correctLine, c.totalLine, c.scoreLine}));
    }
}

// Done returns IDCANCEL where OK returns IDOK, which lets a caller tell the two apart.
TEST_F(ResultsDialogTest, DoneEndsThePopupWithCancel) {
    CPopupDialog popup(&frame, "ANI_RESULTS", true, true);
    ui::setModalDialogHook([&](ui::HWND) {
        desk.pumpPending();
        const Rect done = ui::mapWindowRect({}, popup.GetSafeHwnd(), ui::getWindowRect(popup.GetDoneButton()->GetSafeHwnd()));
        EXPECT_EQ(done, CPopupDialog::kDoneButtonRect);
        ClickButton(popup.GetDoneButton());
    });
    EXPECT_EQ(popup.DoModal(), ui::IDCANCEL);
}

TEST_F(ResultsDialogTest, ThePopupIsDrawn) {
    CResultsDialog dialog(3, 2, &frame, "ANI_RESULTS");
    const auto shot = testsupport::tempDir() / "results.png";
    ui::setModalDialogHook([&](ui::HWND) {
        desk.pumpPending();
        // The face's size, centred over the frame.
        const Rect face = ui::getWindowRect(dialog.GetSafeHwnd());
        EXPECT_EQ(face.width(), 330);
        EXPECT_EQ(face.height(), 240);
        // The frame is saved before the click, while the dialog is still on the desktop.
        EXPECT_TRUE(desk.saveFrame(shot));
        ClickButton(dialog.GetOkButton());
    });
    dialog.DoModal();
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// The sample course's own texts of the results, read from its App.plv.
std::string CourseResultsTexts() {
    // Binary mode keeps the carriage returns, which are stripped below so that they do not end up
    // in the texts. If the file cannot be opened the result is empty, and the test's first
    // assertion stops on that.
    std::ifstream in(std::string(PARLAVO_SOURCE_DIR) + "/course/built/DATA/App.plv", std::ios::binary);
    std::string texts, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The key has to open the line and be followed by " =", so a variable whose name merely
        // begins with PERCENT is not picked up.
        for (const char* key : {"CORRECT_RESULTS =", "TOTAL_RESULTS =", "SCORE_RESULTS =", "PERCENT ="})
            if (line.starts_with(key)) texts += line + "\n";
    }
    return texts;
}

class CourseResultsTest : public ResultsDialogTest {
protected:
    CourseResultsTest() : ResultsDialogTest(CourseResultsTexts()) {}
};

// Each line is a word-wrapping static of a fixed box: a text wider than the box breaks and its end is
// cut off below. The course's texts stay on one line up to a hundred questions and above 100 percent.
TEST_F(CourseResultsTest, TheSampleCourseLinesFitTheirBoxes) {
    ASSERT_FALSE(CourseResultsTexts().empty());
    // Both pairs give three-digit scores, 100 and 150, and the first has three digits in both
    // counts as well.
    const std::pair<int, int> counts[] = {{100, 100}, {2, 3}};
    for (const auto& [total, correct] : counts) {
        CResultsDialog dialog(total, correct, &frame, "ANI_RESULTS");
        ui::setModalDialogHook([&](ui::HWND) {
            desk.pumpPending();
            for (int n = 0; n < 3; ++n) {
                const ui::HWND line = dialog.GetLine(n)->GetSafeHwnd();
                const std::string text = ui::getWindowText(line);
                // One pixel is enough, as the context is used for measuring and nothing is drawn.
                ui::Bitmap scratch(1, 1);
                ui::DeviceContext dc(scratch);
                // The line's own font is selected, since measuring in another one would say
                // nothing about how the line breaks.
                dc.selectFont(ui::fontFromParam(static_cast<ui::WPARAM>(ui::sendMessage(line, ui::WM_GETFONT, 0, 0))));
                const Rect box = ui::getClientRect(line);
                Rect needed{0, 0, box.width(), 0};
                // With DT_CALCRECT the width stays that of the box and the height grows with each
                // line the text breaks into. A height equal to tmHeight therefore means one line;
                // two would give about twice that.
                const int height = dc.drawText(text, needed, ui::DT_CALCRECT | ui::DT_WORDBREAK);
                EXPECT_EQ(height, dc.getTextMetrics().tmHeight) << text;
                EXPECT_LE(height, box.height()) << text;
            }
            ClickButton(dialog.GetOkButton());
        });
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    }
}

} // namespace
