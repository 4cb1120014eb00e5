/*
 * Shows a test's counts and score as three text lines on the popup's backdrop, with OK centred
 * below. The constructor makes the text objects without windows; OnInitDialog lets the base create
 * the button, then clamps the counts, centres the button and creates the lines. The base call must
 * stay first, because there is no button to move before it.
 */
#include "exercises/ResultsDialog.h"

#include <algorithm>
#include <cstdio>

#include "framework/Animation.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

// The three lines share this id, so they are reached through GetLine and not by id.
constexpr unsigned kStaticId = 0xFFFF;
constexpr std::uint16_t kStaticStyle = 1;
constexpr std::uint16_t kCorrectLineStyle = 31;
constexpr int kFontPoints = 12;
constexpr int kFontWeight = 400;
// The three lines, top to bottom.
constexpr ui::Rect kCorrectLine{100, 50, 230, 70};
constexpr ui::Rect kTotalLine{100, 80, 230, 100};
constexpr ui::Rect kScoreLine{100, 110, 230, 130};

} // namespace

// Asks the popup for OK only, so GetDoneButton returns null here.
CResultsDialog::CResultsDialog(int total, int correct, TWnd* parent, const std::string& backdropName)
    : CPopupDialog(parent, backdropName, false, true), m_nTotal(total), m_nCorrect(correct) {
    for (auto& line : m_statics)
        line = std::make_unique<THyperStatic>(GetAppColor("BLACK"), GetAppColor("WHITE"), kStaticStyle);
}

// The lines go while the dialog's window still exists; the base destructor destroys it afterwards.
CResultsDialog::~CResultsDialog() {
    for (auto& line : m_statics) line.reset();
}

int CResultsDialog::ShownWidth() const {
    // The dialog takes its face's size when it shows; until then its client area is the template's.
    if (const CAnimation* face = GetBackdropPainter()) {
        if (TResourceAnimation* animation = face->GetAnimation(); animation && !animation->GetFrames().empty())
            return animation->GetFrames().front().m_nWidth;
    }
    return ui::getClientRect(m_hWnd).width();
}

// Multiplying before dividing keeps the percentage in whole numbers: 7 of 9 gives 700 / 9 = 77,
// while 7 / 9 first would give 0.
int CResultsDialog::Score(int total, int correct) { return total < 1 ? 0 : correct * 100 / total; }

bool CResultsDialog::OnInitDialog() {
    CPopupDialog::OnInitDialog();
    // Clamped before the score and the texts are made, so a negative count shows as 0.
    m_nTotal = std::max(m_nTotal, 0);
    m_nCorrect = std::max(m_nCorrect, 0);

    if (m_btnOk && m_btnOk->HasWindow()) {
        // Only the size is taken from this rectangle. On a face 300 wide, a button 100 wide gets
        // its left edge at (300 - 100) / 2 = 100.
        const Rect own = ui::getWindowRect(m_btnOk->GetSafeHwnd());
        ui::moveWindow(m_btnOk->GetSafeHwnd(),
                       Rect::fromSize((ShownWidth() - own.width()) / 2, kOkButtonTop, own.width(), own.height()));
    }

    CreatePointFont(&m_font, kFontPoints, "Arial", kFontWeight, false, 0);
    char score[256];
    std::snprintf(score, sizeof score, "%s %i %s", GetAppString("SCORE_RESULTS").c_str(), Score(m_nTotal, m_nCorrect),
                  GetAppString("PERCENT").c_str());
    const struct {
        const Rect& place;
        std::string text;
    } lines[] = {
        {kCorrectLine, GetAppString("CORRECT_RESULTS") + std::to_string(m_nCorrect)},
        {kTotalLine, GetAppString("TOTAL_RESULTS") + std::to_string(m_nTotal)},
        {kScoreLine, score},
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // Slot 0 is skipped, in step with the + 1 in GetLine.
        THyperStatic& line = *m_statics[i + 1];
        line.Create(lines[i].text, ui::SS_LEFT, lines[i].place, this, kStaticId);
        if (i == 0) line.SetTextStyle(kCorrectLineStyle);
        line.SetFont(m_font);
        line.SetBackColour(GetAppColor("TEAL_MENU_BAR"), false);
        line.SetTextColour(GetAppColor("WHITE_TEXT"), false);
        if (line.HasWindow()) ui::showWindow(line.GetSafeHwnd(), ui::SW_SHOW);
    }
    return true;
}
