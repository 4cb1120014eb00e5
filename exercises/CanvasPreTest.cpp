/*
 * Runs a test in up to two parts on the exercise screen: an intro page, the activities, then a
 * results page. ShowActivity receives the commands; Begin opens the test's chapter, finds one
 * activity of each kind, counts their questions and starts the first one available, and
 * OnActivitiesFinished replaces the last dialog with the results. The number of right answers and
 * the total are shared state that the results page turns into a score. Controls are laid out in
 * chains, each anchored to one placed before it, so the order of creation matters, and anchors are
 * removed before their windows are destroyed.
 */
#include "exercises/CanvasPreTest.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "exercises/ExerciseBase.h"
#include "exercises/activities/ExMultipleChoice.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "framework/WaitCursor.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The chapter of the pre-test's activities, and their types and category.
constexpr const char* kPreTestChapter = "50";
constexpr int kSeeItSayItType = 28;
constexpr int kMultipleChoiceType = 30;
constexpr int kDialogCategory = 8;
// Text styles.
constexpr std::uint16_t kTextStyle = 27;
constexpr std::uint16_t kTitleStyle = 28;
constexpr std::uint16_t kResultTitleStyle = 29;
constexpr std::uint16_t kPreTestPanelStyle = 12;
constexpr std::uint16_t kPreTestPanelHover = 13;
constexpr unsigned kWrap = 16;
// The intro page: the text's rectangle, the picture's gap and width, the panel's and Begin's widths.
constexpr Rect kIntroTextRect{60, 60, 290, 300};
constexpr int kIntroPictureGap = 50;
constexpr int kIntroPictureWidth = 200;
constexpr int kIntroPanelWidth = 110;
constexpr int kBeginWidth = 90;
constexpr int kIntroLineGap = 20;
// The part banner: the title's corner and width, the message's and the picture's sizes and gaps.
constexpr int kPartLeft = 10;
constexpr int kPartTop = 40;
constexpr int kPartWidth = 140;
constexpr int kPartMessageSize = 150;
constexpr int kPartPictureHeight = 200;
constexpr int kPartGap = 20;
// The results page: the title's rectangle and the lines' widths.
constexpr Rect kResultTitleRect{250, 50, 450, 90};
constexpr int kResultLineWidth = 200;
constexpr int kResultLineHeight = 10;
constexpr int kResultMessageWidth = 400;
constexpr int kResultMessageHeight = 100;
constexpr int kContinueWidth = 200;
// Anchor modes and relations.
constexpr int kPreTestKeepSize = 0;
constexpr int kWidthRatio = 1;
constexpr int kWidthWithAspect = 5;
constexpr int kPreTestByRatio = 1;
constexpr int kTopLeftByRatio = 3;
constexpr int kBySibling = 4;
constexpr int kPreTestRightOf = 0;
constexpr int kPreTestBelow = 1;
constexpr int kBelowCentred = 3;
constexpr int kPreTestBelowRight = 9;
constexpr int kPreTestBelowLeft = 10;

InfoManager* preTestInfo() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

void showPreTestControl(TWnd* control) {
    if (control && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
}

// The height of one line of a text style; `least` without the style.
int lineHeight(std::uint16_t style, int least) {
    TTextManager* text = GetTextManager();
    const TTextStyle* s = text ? text->GetStyle(style) : nullptr;
    return s ? std::max(least, s->GetLineHeight()) : least;
}

std::unique_ptr<TButtonText> makeLabel(unsigned flags, std::uint16_t style, const std::string& text, const Rect& r,
                                       TWnd* owner) {
    auto label = std::make_unique<TButtonText>(flags);
    label->CreateLabel(style, text, r.left, r.top, r.right, r.bottom, owner);
    return label;
}

// With `centred` the new rectangle shares the middle of the one above and may stick out on both
// sides: a width of 400 below 250 to 450 gives 150 to 550. Otherwise the left edges line up.
Rect rectBelow(const Rect& above, int width, int height, int gap, bool centred) {
    const int left = centred ? above.left + (above.width() - width) / 2 : above.left;
    return Rect{left, above.bottom + gap, left + width, above.bottom + gap + height};
}

} // namespace

CCanvasPreTest::CCanvasPreTest() = default;

// The controls go here, while the base class and its anchors still exist, because removing an
// anchor needs both the control's handle and this canvas.
CCanvasPreTest::~CCanvasPreTest() {
    DestroyIntro();
    DestroyResults();
    ClearActivityPart();
}

// False when the frame is not a CMainFrame or when it cannot open the chapter; Begin relies on
// this to stay on the intro.
bool CCanvasPreTest::OpenChapter(const std::string& chapter) {
    auto* frame = dynamic_cast<CMainFrame*>(GetFrameWindow());
    return frame && frame->OpenChapter(chapter);
}

// The chapter is opened before the base class takes the id. Begin opens it again and checks the
// result, as another chapter may be open by then.
void CCanvasPreTest::SetCanvasId(std::uint16_t id) {
    OpenChapter(kPreTestChapter);
    CCanvasExercise::SetCanvasId(id);
    m_bPreTest = true;
}

std::string CCanvasPreTest::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("PreTestSound"); }

// Library 0 is open only while the palette loads. Library 1 must be open again afterwards for
// whatever is loaded next.
void CCanvasPreTest::LoadPalette() {
    OpenLibrary(0);
    TCanvas::LoadPalette();
    OpenLibrary(1);
}

void CCanvasPreTest::Place(TWnd& control, int sizeMode, int positionMode, TWnd* sibling, int relation, int gapX,
                           int gapY) {
    if (!control.HasWindow() || !HasWindow()) return;
    auto anchor = std::make_unique<LayoutAnchor>(this);
    anchor->m_nSizeMode = sizeMode;
    anchor->m_nPositionMode = positionMode;
    anchor->m_nRelation = relation;
    anchor->SetOffsets(gapX, gapY);
    // The control's present place, in this canvas's coordinates, becomes its place at the
    // reference size. A control must therefore be moved to its final reference rectangle before
    // Place is called, as ShowIntro does with the picture.
    const Rect rect = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(control.GetSafeHwnd()));
    // The sibling was placed first: asking for its anchor answers the one it has.
    if (sibling && sibling->HasWindow())
        anchor->SetSibling(AddAnchor(sibling->GetSafeHwnd(), std::make_unique<LayoutAnchor>(this)));
    anchor->SetReference(Rect{0, 0, kReferenceWidth, kReferenceHeight}, rect);
    AddAnchor(control.GetSafeHwnd(), std::move(anchor));
}

// Builds the page from left to right and downwards: the text, the picture beside it, then the
// panel and Begin hanging from the picture. Any earlier intro is destroyed first, so a repeated
// call leaves one set of controls.
void CCanvasPreTest::ShowIntro() {
    DestroyIntro();
    m_bIntroShown = true;
    const Rect text = kIntroTextRect;
    m_pIntroLabel = makeLabel(kWrap, kTextStyle, GetAppString("PretestIntro"), text, this);
    Place(*m_pIntroLabel, kWidthRatio, kPreTestByRatio, nullptr, 0, 0, 0);
    showPreTestControl(m_pIntroLabel.get());

    // The picture keeps its own proportions in a box of the given width.
    m_pIntroPicture = std::make_unique<TPicture>();
    const int left = text.right + kIntroPictureGap;
    m_pIntroPicture->CreateAt(m_strPicture, left, text.top, this, false, false);
    Rect picture{left, text.top, left + kIntroPictureWidth, text.top + kIntroPictureWidth};
    if (m_pIntroPicture->HasWindow()) {
        const Rect own = ui::getClientRect(m_pIntroPicture->GetSafeHwnd());
        // Scales the height with the fixed width of 200: a picture of 300 by 150 becomes 200 by
        // 100. A picture of no width skips the division and keeps the square box.
        if (own.width() > 0) picture.bottom = picture.top + kIntroPictureWidth * own.height() / own.width();
        ui::moveWindow(m_pIntroPicture->GetSafeHwnd(), picture);
        ui::enableWindow(m_pIntroPicture->GetSafeHwnd(), false);
    }
    Place(*m_pIntroPicture, kWidthWithAspect, kBySibling, m_pIntroLabel.get(), kPreTestRightOf, kIntroPictureGap, 0);
    showPreTestControl(m_pIntroPicture.get());

    const int height = g_nFlexButtonHeight;
    // The panel's 110 and Begin's 90 add up to the picture's width of 200, so the two form one
    // strip under it: the panel from 340 to 450 and Begin from 450 to 540. Changing one width
    // calls for changing the others.
    const Rect panel{picture.left, picture.bottom, picture.left + kIntroPanelWidth, picture.bottom + height};
    m_pIntroPanel = std::make_unique<TButtonFlex>();
    m_pIntroPanel->Create("", panel.left, panel.top, panel.right, panel.bottom, this, kPreTestPanelStyle,
                          kPreTestPanelHover, 1, "ANI_PANEL", "", 0);
    Place(*m_pIntroPanel, kWidthRatio, kBySibling, m_pIntroPicture.get(), kPreTestBelowLeft, 0, 0);
    showPreTestControl(m_pIntroPanel.get());

    const Rect begin{picture.right - kBeginWidth, picture.bottom, picture.right, picture.bottom + height};
    m_pBeginButton = std::make_unique<TButtonFlex>();
    m_pBeginButton->Create(GetAppString("BeginPretest"), begin.left, begin.top, begin.right, begin.bottom, this,
                           kPreTestPanelStyle, kPreTestPanelHover, 3, "DEFAULT", "", 0);
    m_pBeginButton->SetClickMode(TButtonBase::CLICK_MESSAGE);
    // ShowActivity recognises this id and starts the test instead of treating it as a row of the
    // list.
    m_pBeginButton->SetCommandId(static_cast<int>(kBegin));
    Place(*m_pBeginButton, kWidthRatio, kBySibling, m_pIntroPicture.get(), kPreTestBelowRight, 0, 0);
    showPreTestControl(m_pBeginButton.get());
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Anchors are found by window handle, so they are removed while the windows still exist. The call
// is harmless when nothing is shown: null controls are skipped, and the repaint depends on
// m_bIntroShown, which is cleared last.
void CCanvasPreTest::DestroyIntro() {
    for (TWnd* control : std::initializer_list<TWnd*>{m_pIntroLabel.get(), m_pIntroPicture.get(), m_pIntroPanel.get(),
                                                      m_pBeginButton.get()})
        if (control && control->HasWindow() && HasWindow()) RemoveAnchor(control->GetSafeHwnd());
    m_pIntroLabel.reset();
    m_pIntroPicture.reset();
    m_pIntroPanel.reset();
    m_pBeginButton.reset();
    if (m_bIntroShown && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
    m_bIntroShown = false;
}

// Follows the same order as DestroyIntro, anchors first and windows second, and does nothing for
// controls that were not made.
void CCanvasPreTest::DestroyResults() {
    for (TWnd* control : std::initializer_list<TWnd*>{m_pResultTitle.get(), m_pResultCorrect.get(),
                                                      m_pResultTotal.get(), m_pResultScore.get(),
                                                      m_pResultMessage.get(), m_pContinueButton.get()})
        if (control && control->HasWindow() && HasWindow()) RemoveAnchor(control->GetSafeHwnd());
    m_pResultTitle.reset();
    m_pResultCorrect.reset();
    m_pResultTotal.reset();
    m_pResultScore.reset();
    m_pResultMessage.reset();
    m_pContinueButton.reset();
}

// The base class's activation is left out on purpose of the sequence: Begin calls it once the
// learner starts, so until then only the intro is set up.
void CCanvasPreTest::OnCanvasSetActive() {
    ShowIntro();
    m_nPreTestCorrect = 0;
}

// The screen can be left from the intro, during a part or from the results, so all three sets of
// controls are cleared. The picture name is put back because Begin changes it, and the next intro
// would otherwise show the mouse picture.
void CCanvasPreTest::OnCanvasKillActive() {
    CCanvasExercise::OnCanvasKillActive();
    DestroyIntro();
    DestroyResults();
    ClearActivityPart();
    m_nPreTestCorrect = 0;
    m_strPicture = kIntroPicture;
}

// A key of 0 stands for a part that is not held and adds nothing to the total.
int CCanvasPreTest::CountQuestions(std::uint32_t multipleChoiceKey, std::uint32_t seeItSayItKey) const {
    InfoManager* info = preTestInfo();
    if (!info) return 0;
    // The questions the two dialogs ask: a row whose question word is missing asks nothing.
    std::size_t total = 0;
    for (const std::uint32_t key : {multipleChoiceKey, seeItSayItKey})
        if (key != 0) total += CountDialogItems(*info, key);
    return static_cast<int>(total);
}

// Moves from the intro to the first dialog. The chapter must be open before the base class is
// activated, and the rows must be known before the questions are counted, since only a part with a
// row is asked.
void CCanvasPreTest::Begin() {
    TWaitCursor wait;
    // The learner may have opened another chapter since the screen was made: the test is chapter 50's.
    // Without it the intro stays (the frame has said what is wrong).
    if (!OpenChapter(kPreTestChapter)) return;
    DestroyIntro();
    m_strPicture = "ANI_MOUSE";
    LoadPalette();

    // This is the activation that OnCanvasSetActive leaves out; it comes before the list of
    // activities is read below.
    CCanvasExercise::OnCanvasSetActive();
    m_bRadioListBuilt = true;
    // The rows are hidden but stay in the list, because the parts are started by row index and not
    // by a click of the learner.
    for (const auto& item : m_lstActivities)
        if (item->m_btnRow && item->m_btnRow->HasWindow()) ui::showWindow(item->m_btnRow->GetSafeHwnd(), ui::SW_HIDE);

    // One activity of each kind, the chapter's first dialog activity of its type, gives the row, the
    // questions counted and the dialog's items alike.
    std::uint32_t multipleChoiceKey = 0, seeItSayItKey = 0;
    if (InfoManager* info = preTestInfo()) {
        multipleChoiceKey = FirstActivityKey(*info, kMultipleChoiceType, kDialogCategory);
        seeItSayItKey = FirstActivityKey(*info, kSeeItSayItType, kDialogCategory);
    }
    // -1 means that the part has no row. The searches below keep the first row with the wanted
    // key, and a key of 0, meaning no such activity, matches nothing.
    m_nMultipleChoiceRow = m_nSeeItSayItRow = -1;
    for (std::size_t row = 0; row < m_lstActivities.size(); ++row) {
        const CActivityListItem& item = *m_lstActivities[row];
        if (item.IsHeader()) continue;
        if (multipleChoiceKey && item.m_nKey == static_cast<int>(multipleChoiceKey) && m_nMultipleChoiceRow < 0)
            m_nMultipleChoiceRow = static_cast<int>(row);
        if (seeItSayItKey && item.m_nKey == static_cast<int>(seeItSayItKey) && m_nSeeItSayItRow < 0)
            m_nSeeItSayItRow = static_cast<int>(row);
    }
    // A part without a row is left out of the total, so the score is measured only against
    // questions that can be asked. With 12 multiple choice questions and 8 in a second part that
    // has no row, the total is 12.
    m_nPreTestTotal = CountQuestions(m_nMultipleChoiceRow >= 0 ? multipleChoiceKey : 0,
                                     m_nSeeItSayItRow >= 0 ? seeItSayItKey : 0);

    if (m_nMultipleChoiceRow >= 0) {
        CCanvasExercise::ShowActivity(static_cast<unsigned>(m_nMultipleChoiceRow), 0);
        // Tells the first dialog where to go when it ends: to the second part's row, or straight
        // to the results when there is no second part.
        const unsigned next = m_nSeeItSayItRow >= 0 ? static_cast<unsigned>(m_nSeeItSayItRow) : kActivitiesFinished;
        if (auto* choice = dynamic_cast<CExMultipleChoice*>(GetActivity())) choice->SetPreTest(m_nPreTestTotal, next);
    } else if (m_nSeeItSayItRow >= 0) {
        // Without part A the test starts with part B; its dialog takes the total itself.
        CCanvasExercise::ShowActivity(static_cast<unsigned>(m_nSeeItSayItRow), 0);
    } else {
        // With neither part there is nothing to ask, so the results appear at once with a total of
        // 0 and a score of 0.
        OnActivitiesFinished();
    }
}

// The two commands of this screen's own buttons are picked out first; anything else goes to the
// base class, which Begin also calls directly with a row index.
void CCanvasPreTest::ShowActivity(unsigned command, int value) {
    if (command == kBegin) {
        Begin();
        return;
    }
    if (command == kContinue) {
        // Posted and not sent, so the frame leaves this screen only after the handling of the
        // button's click has returned.
        if (TFrameWindow* frame = GetFrameWindow())
            if (frame->HasWindow()) ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdBasicMain);
        return;
    }
    CCanvasExercise::ShowActivity(command, value);
}

// The dialog is told that it is hidden before the panel controls, the instructions and the part
// banner go. The results are built last, on the emptied canvas.
void CCanvasPreTest::OnActivitiesFinished() {
    if (CExerciseBase* dialog = GetActivity()) dialog->OnHide();
    DestroyPanelControls();
    m_pInstructionLabel.reset();
    ClearActivityPart();
    ShowResults();
}

// Whole per cent, rounded down: 17 of 24 is 1700 / 24, which gives 70. A total of 0 gives 0
// without dividing, and the cap holds the result at 100 if more right answers than questions were
// counted.
int CCanvasPreTest::Score(int correct, int total) {
    if (total <= 0) return 0;
    return std::min(100, correct * 100 / total);
}

// The limits belong to the higher band: 69 gives the first message, 70 and 84 the second, 85 the
// third.
std::string CCanvasPreTest::MessageKey(int score) {
    return score < 70 ? "PretestMessage1" : score < 85 ? "PretestMessage2" : "PretestMessage3";
}

// Each line is placed below the one before it and anchored to it, so `r` always holds the last
// rectangle and a line put in between must take over both links.
void CCanvasPreTest::ShowResults() {
    DestroyResults();
    const int score = Score(m_nPreTestCorrect, m_nPreTestTotal);
    char line[256];

    m_pResultTitle = makeLabel(1, kResultTitleStyle, GetAppString("PretestResults"), kResultTitleRect, this);
    Place(*m_pResultTitle, kPreTestKeepSize, kTopLeftByRatio, nullptr, 0, 0, 0);

    // The lines are one text line high at least (a line of 10 pixels would cut the text).
    const int lineH = lineHeight(kTextStyle, kResultLineHeight);
    // Capped at the total so that the line agrees with the capped score: 26 counted of 24 shows as
    // 24. The log line at the end keeps the uncapped count. snprintf cuts a caption that is too
    // long for the buffer.
    std::snprintf(line, sizeof line, "%d %s", std::min(m_nPreTestCorrect, m_nPreTestTotal),
                  GetAppString("PretestCorrect").c_str());
    Rect r = rectBelow(kResultTitleRect, kResultLineWidth, lineH, 0, true);
    m_pResultCorrect = makeLabel(1, kTextStyle, line, r, this);
    Place(*m_pResultCorrect, kPreTestKeepSize, kBySibling, m_pResultTitle.get(), kBelowCentred, 0, 0);

    std::snprintf(line, sizeof line, "%d %s", m_nPreTestTotal, GetAppString("PretestTotal").c_str());
    r = rectBelow(r, kResultLineWidth, lineH, 0, true);
    m_pResultTotal = makeLabel(1, kTextStyle, line, r, this);
    Place(*m_pResultTotal, kPreTestKeepSize, kBySibling, m_pResultCorrect.get(), kBelowCentred, 0, 0);

    std::snprintf(line, sizeof line, "%s %d %%", GetAppString("PretestScore").c_str(), score);
    r = rectBelow(r, kResultLineWidth, lineH, 0, true);
    m_pResultScore = makeLabel(1, kTextStyle, line, r, this);
    Place(*m_pResultScore, kPreTestKeepSize, kBySibling, m_pResultTotal.get(), kBelowCentred, 0, 0);

    // Twice as wide as the lines above and centred on them, so it runs from 150 to 550 at the
    // reference size and its text can wrap.
    r = rectBelow(r, kResultMessageWidth, kResultMessageHeight, kIntroLineGap, true);
    m_pResultMessage = makeLabel(kWrap | 1, kTextStyle, GetAppString(MessageKey(score)), r, this);
    Place(*m_pResultMessage, kPreTestKeepSize, kBySibling, m_pResultScore.get(), kBelowCentred, 0, kIntroLineGap / 2);

    r = rectBelow(r, kContinueWidth, g_nFlexButtonHeight, 0, true);
    m_pContinueButton = std::make_unique<TButtonText>(1);
    m_pContinueButton->Create(kTitleStyle, GetAppString("PretestContinue"), r.left, r.top, r.right, r.bottom, this, 3,
                              kResultTitleStyle, 1, "ANI_SMALLBULLET");
    m_pContinueButton->SetClickMode(TButtonBase::CLICK_MESSAGE);
    // ShowActivity answers this id by asking the frame to go to the main screen.
    m_pContinueButton->SetCommandId(static_cast<int>(kContinue));
    Place(*m_pContinueButton, kPreTestKeepSize, kBySibling, m_pResultMessage.get(), kBelowCentred, 0, 0);

    for (TWnd* control : std::initializer_list<TWnd*>{m_pResultTitle.get(), m_pResultCorrect.get(),
                                                      m_pResultTotal.get(), m_pResultScore.get(),
                                                      m_pResultMessage.get(), m_pContinueButton.get()})
        showPreTestControl(control);
    LogInfo("Pre-test results: %d right of %d questions, %d %%", m_nPreTestCorrect, m_nPreTestTotal, score);
}

// Part 1 shows the banner of part B and any other value that of part A. The old banner is cleared
// first, so moving from one part to the next leaves no doubled controls or stale anchors.
void CCanvasPreTest::OnActivityPart(int part) {
    ClearActivityPart();
    const bool b = part == 1;
    const Rect title{kPartLeft, kPartTop, kPartLeft + kPartWidth, kPartTop + lineHeight(kTitleStyle, 1)};
    m_pPartTitle = makeLabel(0, kTitleStyle, GetAppString(b ? "PretestPartB" : "PretestPartA"), title, this);
    Place(*m_pPartTitle, kPreTestKeepSize, kTopLeftByRatio, nullptr, 0, 0, 0);

    // The message and the picture line up with the title's left edge and follow its height, which
    // depends on the text style.
    const Rect message = rectBelow(title, kPartMessageSize, kPartMessageSize, kPartGap, false);
    m_pPartMessage = makeLabel(kWrap, kTextStyle, GetAppString(b ? "PretestMessageB" : "PretestMessageA"), message, this);
    Place(*m_pPartMessage, kPreTestKeepSize, kBySibling, m_pPartTitle.get(), kPreTestBelow, 0, kPartGap);

    m_pPartPicture = std::make_unique<TPicture>();
    m_pPartPicture->Create(b ? "ANI_MICROPHONE" : "ANI_MOUSE",
                           rectBelow(message, kPartMessageSize, kPartPictureHeight, kPartGap, false), this, this);
    // A disabled window takes no mouse input, so the picture is only decoration.
    if (m_pPartPicture->HasWindow()) ui::enableWindow(m_pPartPicture->GetSafeHwnd(), false);
    Place(*m_pPartPicture, kPreTestKeepSize, kBySibling, m_pPartMessage.get(), kPreTestBelow, 0, kPartGap);
    for (TWnd* control : std::initializer_list<TWnd*>{m_pPartTitle.get(), m_pPartMessage.get(), m_pPartPicture.get()})
        showPreTestControl(control);
}

void CCanvasPreTest::ClearActivityPart() {
    for (TWnd* control : std::initializer_list<TWnd*>{m_pPartTitle.get(), m_pPartMessage.get(), m_pPartPicture.get()})
        if (control && control->HasWindow() && HasWindow()) RemoveAnchor(control->GetSafeHwnd());
    m_pPartTitle.reset();
    m_pPartMessage.reset();
    m_pPartPicture.reset();
}

ui::LRESULT CCanvasPreTest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_ERASEBKGND: {
        // The base class erases the background first; drawn before that, the line would be wiped
        // out.
        const LRESULT result = CCanvasExercise::WindowProc(message, wParam, lParam);
        auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
        if (dc && m_bIntroShown && m_pIntroPicture && m_pIntroPicture->HasWindow() && m_pBeginButton &&
            m_pBeginButton->HasWindow()) {
            // The line's ends are read from the windows as they stand now, so it follows the
            // picture and Begin after the layout has changed. It runs 20 pixels left of the
            // picture, from its top to Begin's bottom.
            const Rect picture = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pIntroPicture->GetSafeHwnd()));
            const Rect begin = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pBeginButton->GetSafeHwnd()));
            dc->moveTo({picture.left - kIntroLineGap, picture.top});
            dc->lineTo({picture.left - kIntroLineGap, begin.bottom});
        }
        return result;
    }
    case ui::WM_SIZE: {
        const LRESULT result = CCanvasExercise::WindowProc(message, wParam, lParam);
        // The separating line is drawn only while erasing, so the whole canvas is erased again
        // after the base class has handled the new size; otherwise parts of the old line could
        // remain.
        ui::invalidateRect(m_hWnd, nullptr, true);
        return result;
    }
    default: return CCanvasExercise::WindowProc(message, wParam, lParam);
    }
}
