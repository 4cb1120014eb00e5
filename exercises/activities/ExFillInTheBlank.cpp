/*
 * Runs a fill-in-the-blank exercise whose questions are spread over pages of labels, answer boxes,
 * drop-down buttons and speakers, with paged reading text beside them in the reading category.
 * OnShow measures the font, places the reading text and then the questions, each step using what
 * the one before left in members. The fib functions compute the layout, MakePieces turns it into
 * controls and ShowPage picks the visible ones. Typed text arrives through the boxes' change
 * callback and picked alternatives through WindowProc; both paths end in CheckComplete, which
 * reveals the answers and records the result once every gap is right.
 */
#include "exercises/activities/ExFillInTheBlank.h"

#include <algorithm>
#include <map>

#include "data/ChapterRecords.h"
#include "data/ExerciseRecords.h"
#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ActivitySupport.h"
#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/LayoutString.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"
#include "platform/core/TimeText.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/Dialog.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;
using framework::Rect;

namespace {

// Controls of the dialog template that serve as samples: Measure takes window styles from the edit
// and reading ones, fills a width table for the static and edit ones, and destroys all three.
constexpr unsigned kFibStaticPlaceholder = 1095;
constexpr unsigned kFibEditPlaceholder = 1020;
constexpr unsigned kFibReadingPlaceholder = 1564;
constexpr unsigned kFibReadingLayout = 61257;
constexpr Rect kFibReadingLayoutDefault{9, 64, 322, 183};
// Shared by the question labels and the reading pages, so this id cannot tell one of them from
// another.
constexpr unsigned kFibLabelId = 0xFFFF;
constexpr unsigned kFibBoxFrameBitmap = 162;
// PlaySound switches to the chapter library for a prompt and back to this one, which the rest of
// the activity expects to be open.
constexpr int kFibOwnLibrary = 1;
constexpr int kFibChapterLibrary = 0;
constexpr int kFibButtonAnswers = 21569;
constexpr int kFibButtonMore = 21565;
constexpr int kFibButtonPrevious = 21567;
constexpr int kFibButtonStartNew = 81262;
constexpr framework::COLORREF kFibDropDownColour = 0xFFFF00;
constexpr ui::Point kFibCharBar640{20, 400};
constexpr ui::Point kFibCharBarLarger{261, 498};
constexpr const char* kFibSpeakerArt = "ANI_BUTTONS_SPEAKER";
constexpr const char* kFibDropDownArt = "ANI_EXERCISE_ITEMS_DROPDOWN";

// Loads the art into a temporary animation and takes the size of its first frame. Art that fails
// to load or has no frames gives an empty optional, which the layout input accepts in place of a
// size.
std::optional<fib::ButtonArt> FibArtSize(const char* name) {
    CAnimation probe;
    if (!probe.LoadAnimation(name, 1, 0)) return std::nullopt;
    const TResourceAnimation* resource = probe.GetAnimation();
    if (!resource || resource->GetFrames().empty()) return std::nullopt;
    const TFrame& frame = resource->GetFrames().front();
    return fib::ButtonArt{frame.m_nWidth, frame.m_nHeight};
}

// Uses the list's map when it has one and otherwise scans the records. ForEach has no early exit
// here, so the test of found keeps the first of several records with the same key. A scan without
// a match returns null.
const CDATABase* FibFindRecord(const DataList& list, int key) {
    if (const SortedDataMap* map = list.GetMap()) return map->Lookup(static_cast<std::uint32_t>(key));
    const CDATABase* found = nullptr;
    list.ForEach([&](CDATABase* record) {
        if (!found && record->GetKey() == static_cast<std::uint32_t>(key)) found = record;
    });
    return found;
}

// Accepts a null control or one whose window does not exist yet, so callers can pass all three
// controls of a piece although no piece has every one of them.
void FibShowControl(TWnd* control, bool show) {
    if (control && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

// Erases and redraws at once instead of waiting for the next paint message.
void FibRepaint(ui::HWND window) {
    if (!window) return;
    ui::invalidateRect(window, nullptr, true);
    ui::updateWindow(window);
}

} // namespace

// Defined in this file, where the control classes that the unique_ptr members delete are complete
// types.
CFIBPiece::CFIBPiece() = default;
CFIBPiece::~CFIBPiece() = default;
CFIBReadingPage::CFIBReadingPage() = default;
CFIBReadingPage::~CFIBReadingPage() = default;

// The change callback is bound to this object, and the edit boxes get a pointer to it in
// MakePieces. The activity must therefore outlive its boxes.
CExFillInTheBlank::CExFillInTheBlank(CCanvasExercise* screen, int category, int activityKey, int type)
    : CExerciseBase(kTemplate, screen, "", GetAppString("TITLE")), m_nCategory(category), m_nActivityKey(activityKey),
      m_nType(type), m_changeCallback(this, &CExFillInTheBlank::CheckTypedAnswer) {}

// The category in the chapter's activity record takes precedence over the one in the request. The
// request's value stays in force when there is no chapter data, no record under the key, or a
// record of another class.
std::unique_ptr<CExerciseBase> CExFillInTheBlank::Make(const ActivityRequest& request) {
    int category = request.category;
    if (InfoManager* info = ActivityInfo()) {
        if (const auto* record = dynamic_cast<const CDATACActivitiesManager*>(
                FibFindRecord(info->m_ChapterDataManager.m_dlChapterActivitiesManager, request.key)))
            category = static_cast<int>(record->m_nCategory);
    }
    return std::make_unique<CExFillInTheBlank>(request.screen, category, request.key, request.type);
}

// The popup goes before the pieces because it was opened with the window handle of a piece's
// button.
CExFillInTheBlank::~CExFillInTheBlank() {
    m_pPopup.reset();
    m_lstPieces.clear();
    m_apReadingPages.clear();
}

bool CExFillInTheBlank::OnInitDialog() {
    CExerciseBase::OnInitDialog();
    if (m_pScreen) m_pScreen->OpenLibrary(kFibOwnLibrary);
    // Each entry refers to the member pointer itself, so the loop below fills m_pReadingDown,
    // m_pReadingUp and m_pStartNew directly. All three start hidden; BuildReadingPages shows the
    // arrows when there is more than one reading page.
    const struct {
        std::unique_ptr<TPushButton>& button;
        const char* art;
        unsigned id;
    } arrows[] = {{m_pReadingDown, "ANI_STORY_ARROW_DOWN_640", kCommandReadingDown},
                  {m_pReadingUp, "ANI_STORY_ARROW_UP_640", kCommandReadingUp},
                  {m_pStartNew, "ANI_EXERCISE_ITEMS_STARTNEW_FLAT", kCommandStartNew}};
    for (const auto& a : arrows) {
        a.button = std::make_unique<TPushButton>();
        a.button->Setup(this, a.art, a.id, nullptr);
        a.button->Create(0, nullptr, -1, nullptr, 0, 0);
        FibShowControl(a.button.get(), false);
    }
    // Reading starts on the first page, where there is nothing above to go to.
    if (m_pReadingUp->HasWindow()) m_pReadingUp->Enable(0);
    return true;
}

// The buttons belong to the screen and any of them may be null, so every use elsewhere tests the
// pointer first. More and Previous stay hidden here because the number of pages is known only
// after BuildQuestionPages has laid out the questions.
void CExFillInTheBlank::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) {
    m_pAnswerButton = button1;
    m_pMoreButton = button2;
    m_pPreviousButton = button3;
    if (m_pAnswerButton) {
        m_pAnswerButton->SetText(GetAppString("SHOW_ANSWER"));
        m_pAnswerButton->SetCommandId(kFibButtonAnswers);
        ShowAndRepaint(m_pAnswerButton);
    }
    if (m_pMoreButton) {
        m_pMoreButton->SetText(GetAppString("MORE"));
        m_pMoreButton->SetCommandId(kFibButtonMore);
        FibShowControl(m_pMoreButton, false);
    }
    if (m_pPreviousButton) {
        m_pPreviousButton->SetText(GetAppString("PREVIOUS"));
        m_pPreviousButton->SetCommandId(kFibButtonPrevious);
        FibShowControl(m_pPreviousButton, false);
    }
}

// Finds the page whose index is the current reading page and returns the tip of its text control.
// Without such a page the result is empty.
std::string CExFillInTheBlank::GetToolTipText() {
    for (const auto& page : m_apReadingPages) {
        if (!page || page->m_nIndex != m_nReadingPage || !page->m_pStatic) continue;
        const std::string tip = page->m_pStatic->GetTip();
        if (!tip.empty()) LogInfo("Fill in the blank: tip \"%s\"", tip.c_str());
        return tip;
    }
    return {};
}

// The order matters. Measure supplies the metrics for both page builders, BuildReadingPages sets
// m_rcReading, QuestionArea uses that rectangle to place m_rcArea, and BuildQuestionPages lays out
// inside m_rcArea. Swapping steps would lay out with values from an earlier showing or with none.
void CExFillInTheBlank::OnShow() {
    m_bCompleted = false;
    m_bAnswersShown = false;
    DeleteReadingPages();
    Measure();
    const Rect client = ui::getClientRect(m_hWnd);
    if (m_nCategory == kReadingCategory) {
        BuildReadingPages();
        m_rcArea = fib::QuestionArea(client, &m_rcReading);
    } else {
        m_rcArea = fib::QuestionArea(client, nullptr);
    }
    BuildQuestionPages();
    // The position is kept in a member so that OnHide passes the same point when it takes the
    // character bar away.
    m_ptCharBar = GetLayoutMode() == 0 ? kFibCharBar640 : kFibCharBarLarger;
    if ((m_nType == 10 || m_nType == 11) && m_nCategory != kReadingCategory) {
        ShowCharBarAt(m_pMainFrame, true, m_ptCharBar);
        m_bCharBarShown = true;
    }
    CExerciseBase::OnShow();
}

// Setting m_bCompleted first makes CheckTypedAnswer and CheckComplete return early, so a box that
// loses the focus while the controls are torn down is not judged or recorded. The answer button is
// forgotten as well, and SetButtons has to supply it again before its text can change.
int CExFillInTheBlank::OnHide() {
    m_bCompleted = true;
    m_pAnswerButton = nullptr;
    DeleteReadingPages();
    DeletePieces();
    m_pPopup.reset();
    if (m_bCharBarShown) {
        m_bCharBarShown = false;
        ShowCharBarAt(m_pMainFrame, false, m_ptCharBar);
    }
    return CExerciseBase::OnHide();
}

bool CExFillInTheBlank::PreTranslateMessage(const ui::MSG& message) {
    if (message.message == ui::WM_KEYDOWN && (message.wParam == static_cast<WPARAM>(ui::VK_RETURN) ||
                                              message.wParam == static_cast<WPARAM>(ui::VK_ESCAPE))) {
        // Enter and Escape move on to the next box, as Tab does (which checks the box left), and never
        // end the dialog or leave the screen.
        if (!m_hWnd) return true;
        // The focus may sit in a window nested inside a control, so the loop climbs until it
        // reaches a direct child of the dialog. A window without the child style ends the climb
        // with a null handle, which keeps the search from running on through owner windows.
        HWND from = ui::getFocus();
        while (from && ui::getParent(from) != m_hWnd)
            from = (ui::getStyle(from) & ui::WS_CHILD) ? ui::getParent(from) : HWND{};
        ui::dialogKey(m_hWnd, from, ui::VK_TAB);
        return true;
    }
    return CExerciseBase::PreTranslateMessage(message);
}

ui::LRESULT CExFillInTheBlank::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_BUTTON_UP) {
        // The sender is remembered just for the length of the base class call, so that
        // OnExerciseCommand can tell which button raised the command. It is cleared afterwards so
        // that a later command is not credited to this button.
        m_pPressedButton = reinterpret_cast<const TButton*>(lParam);
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        m_pPressedButton = nullptr;
        return result;
    }
    if (message == MSG_POPUP_COMMAND) {
        const auto* item = reinterpret_cast<const TPopupMenu::Item*>(wParam);
        if (!item) return 0;
        // OpenAlternatives gave every menu item the handle of the drop-down button, and comparing
        // handles leads back to the gap. Speakers have no box and are passed over.
        // ApplyAlternative receives the item's text by reference, so the popup is not dropped
        // here; a later command or OnHide does that.
        for (const auto& piece : m_lstPieces) {
            if (piece->m_pBox && piece->m_pButton && piece->m_pButton->GetSafeHwnd() == item->m_window) {
                ApplyAlternative(piece->m_pButton.get(), item->m_strText);
                break;
            }
        }
        return 0;
    }
    return CExerciseBase::WindowProc(message, wParam, lParam);
}

// Offers the command to the base class first, then tries the pressed drop-down button, the fixed
// commands and finally the speakers. Returns 1 for a command that was taken and 0 for one that
// nobody here knows. Any command the base class leaves also closes an open list of alternatives.
int CExFillInTheBlank::OnExerciseCommand(unsigned command, int value) {
    if (CExerciseBase::OnExerciseCommand(command, value) != 0) return 1;
    m_pPopup.reset();
    // A drop-down button is known by the sender, so a question key whose drop-down id matches a
    // command of the table still opens its list.
    if (CFIBPiece* piece = PieceOfSender(m_pPressedButton)) {
        OpenAlternatives(piece->m_pButton.get());
        return 1;
    }
    switch (command) {
    case kCommandMore: NextPage(1); return 1;
    case kCommandPrevious: NextPage(-1); return 1;
    case kCommandAnswers: ToggleAnswers(); return 1;
    case kCommandReadingUp: NextReadingPage(-1); return 1;
    case kCommandReadingDown: NextReadingPage(1); return 1;
    case kCommandStartNew:
        LogInfo("Fill in the blank: activity %d starts a new run", m_nActivityKey);
        BuildQuestionPages();
        return 1;
    default: break;
    }
    // A speaker's command is its question key, so the speaker of question 12 sends 12 and plays
    // the sound of that question. Drop-down ids lie kDropDownBase higher and do not reach this
    // branch. A key without a piece stays silent but still counts as handled.
    if (command < kDropDownBase) {
        PlayQuestionSound(command);
        return 1;
    }
    return 0;
}

// Prepares the font, the window styles and the metrics that both page builders depend on, so it
// has to run before either of them.
void CExFillInTheBlank::Measure() {
    CreatePointFont(&m_font, 12, "Times New Roman", 400, false, 0);
    // The styles are read once, because the place holders are gone at the next showing and the
    // fallback would then replace the real values. The edit style must also be taken before the
    // edit holder is destroyed further down.
    if (!m_bStylesRead) {
        m_bStylesRead = true;
        const HWND edit = ui::getDlgItem(m_hWnd, kFibEditPlaceholder);
        m_dwEditStyle = edit ? ui::getStyle(edit) : (ui::WS_CHILD | ui::WS_VISIBLE);
        const HWND reading = ui::getDlgItem(m_hWnd, kFibReadingPlaceholder);
        m_dwReadingStyle = reading ? ui::getStyle(reading) : (ui::WS_CHILD | ui::WS_VISIBLE);
        if (reading) ui::destroyWindow(reading);
    }
    // Nothing is drawn on this bitmap; it just gives the device context something to select the
    // font into for measuring.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(m_font);
    // Copies no more entries than either side holds, so a shorter measured table leaves the
    // remaining widths as they were.
    const auto table = [&dc](std::array<int, 256>& widths) {
        const std::vector<int> measured = dc.getCharWidths(0, 255);
        std::copy_n(measured.begin(), std::min<std::size_t>(measured.size(), widths.size()), widths.begin());
    };
    // The place holders are read at the first showing; later showings keep what they gave. Without
    // them every width comes from the characters' extents.
    if (const HWND staticHolder = ui::getDlgItem(m_hWnd, kFibStaticPlaceholder)) {
        table(m_metrics.staticWidths);
        ui::destroyWindow(staticHolder);
    }
    if (const HWND editHolder = ui::getDlgItem(m_hWnd, kFibEditPlaceholder)) {
        table(m_metrics.editWidths);
        ui::destroyWindow(editHolder);
    }
    m_metrics.textHeight = dc.getTextExtent(" ").cy;
    const ui::FontPtr font = m_font;
    // The two functions keep their own copy of the font pointer and create a device context per
    // call, so they remain usable after this method's locals are gone.
    m_metrics.extent = [font](unsigned char c) {
        ui::Bitmap bitmap(1, 1);
        ui::DeviceContext one(bitmap);
        one.selectFont(font);
        const char text = static_cast<char>(c);
        return one.getTextExtent(std::string_view(&text, 1)).cx;
    };
    // DT_CALCRECT extends the rectangle to the height of the wrapped text without drawing it. A
    // width below 1 leaves no room to wrap in and yields 0.
    m_metrics.measureHeight = [font](std::string_view text, int width) {
        if (width < 1) return 0;
        ui::Bitmap bitmap(1, 1);
        ui::DeviceContext one(bitmap);
        one.selectFont(font);
        Rect box{0, 0, width, 0};
        one.drawText(text, box, ui::DT_CALCRECT | ui::DT_WORDBREAK);
        return box.height();
    };
    m_bMeasured = true;
}

// Places the reading area and its arrows, pages the chapter's reading text and creates one hidden
// text control per page. OnShow empties the page list beforehand, since this method only appends.
void CExFillInTheBlank::BuildReadingPages() {
    const Rect client = ui::getClientRect(m_hWnd);
    Rect layout = kFibReadingLayoutDefault;
    framework::COLORREF c1 = 0, c2 = 0;
    LoadLayoutString640(kFibReadingLayout, layout, c1, c2, false);
    m_rcReading = fib::ReadingArea(client, layout);
    // The arrows right of the reading area, the down arrow under the up arrow.
    if (m_pReadingUp && m_pReadingUp->HasWindow() && m_pReadingDown && m_pReadingDown->HasWindow()) {
        const Rect up = ui::getWindowRect(m_pReadingUp->GetSafeHwnd());
        const Rect down = ui::getWindowRect(m_pReadingDown->GetSafeHwnd());
        // The arrow keeps 5 pixels from the right edge: with a client right of 640 and an arrow 20
        // wide, its left side is at 615. The down arrow is aligned to the same edge and starts at
        // the bottom of this one.
        const Rect upAt = Rect::fromSize(client.right - 5 - up.width(), m_rcReading.top, up.width(), up.height());
        ui::moveWindow(m_pReadingUp->GetSafeHwnd(), upAt);
        ui::moveWindow(m_pReadingDown->GetSafeHwnd(),
                       Rect::fromSize(client.right - 5 - down.width(), upAt.bottom, down.width(), down.height()));
    }
    std::vector<fib::ReadingRecord> records;
    if (InfoManager* info = ActivityInfo()) {
        info->m_ChapterDataManager.m_dlReadingActivities.ForEach([&records](CDATABase* record) {
            if (const auto* r = dynamic_cast<const CDATACReadingActivities*>(record))
                records.push_back({r->m_strText1, r->m_strText2});
        });
    }
    const std::vector<fib::ReadingPage> pages = fib::BuildReadingPages(m_metrics, m_rcReading, records);
    // Hot phrases are added only when this setting is 0; otherwise the pages show plain text.
    const bool tips = GetAppInt("FOREIGN_IS_NATIVE") == 0;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        auto page = std::make_unique<CFIBReadingPage>();
        page->m_nIndex = static_cast<int>(n);
        page->m_strText = pages[n].text;
        page->m_pStatic = std::make_unique<THyperStatic>(GetAppColor("BLACK_TEXT"), GetAppColor("EXERCISE_BACKGROUND"), 1);
        THyperStatic& text = *page->m_pStatic;
        text.SetHyperTextMode(true);
        text.SetFont(m_font);
        TextLayout& layout = text.GetLayout();
        layout.SetFont(m_font);
        layout.SetBox(0, 0, m_rcReading.width(), m_rcReading.height());
        layout.SetTextColour(GetAppColor("BLACK_TEXT"));
        layout.SetBackColour(GetAppColor("EXERCISE_BACKGROUND"));
        layout.SetHotFillColour(GetAppColor("WHITE_TEXT"));
        layout.SetHotTextColour(GetAppColor("BLACK_TEXT"));
        // Created without the visible style, so the pages do not flash up on top of each other in
        // their shared rectangle before ShowReadingPage picks one.
        text.Create("", (m_dwReadingStyle & ~ui::WS_VISIBLE) | ui::WS_CHILD, m_rcReading, this, kFibLabelId);
        text.SetText(page->m_strText);
        if (tips) layout.AddHotPhrases(pages[n].hotPhrases);
        m_apReadingPages.push_back(std::move(page));
    }
    // This is an index and not a count: three pages give 2. No pages and one page both give 0,
    // which hides the arrows and leaves NextReadingPage nowhere to go.
    m_nLastReadingPage = pages.empty() ? 0 : static_cast<int>(pages.size()) - 1;
    const bool arrows = m_nLastReadingPage > 0;
    FibShowControl(m_pReadingUp.get(), arrows);
    FibShowControl(m_pReadingDown.get(), arrows);
    ShowReadingPage(0);
    if (arrows) {
        m_pReadingUp->Enable(0);
        m_pReadingDown->Enable(1);
    }
}

// Starts a run, both when the activity is shown and on Start New. It gathers the chapter's
// questions, replaces the old pieces with a new layout and puts page, buttons and flags back to
// their starting state. m_rcArea and the metrics must already be set.
void CExFillInTheBlank::BuildQuestionPages() {
    if (m_pScreen) m_pScreen->OpenLibrary(kFibOwnLibrary);
    std::vector<fib::FIBQuestion> questions;
    m_pQuestions = nullptr;
    if (InfoManager* info = ActivityInfo()) {
        DataList& list = info->m_ChapterDataManager.m_dlFillInTheBlankQuestions;
        // Reseeds the shared C runtime generator from the clock, so a new run does not simply
        // continue the previous random sequence.
        platform::crtSrand(static_cast<std::uint32_t>(platform::crtTime() << 6));
        list.Sort();
        // Borrowed from the chapter's list, which keeps ownership. It stays null when there is no
        // chapter data.
        m_pQuestions = list.GetMap();
        list.ForEach([&questions](CDATABase* record) {
            if (const auto* q = dynamic_cast<const CDATACQuestions*>(record))
                questions.push_back({static_cast<int>(q->m_nID), static_cast<int>(q->m_nGroup), q->m_strText1});
        });
    }
    DeletePieces();
    FibShowControl(m_pStartNew.get(), false);
    FibRepaint(m_hWnd);

    fib::FIBLayoutInput input;
    input.area = m_rcArea;
    input.type = m_nType;
    input.activityKey = m_nActivityKey;
    const TFrameworkApp* app = GetFrameworkApp();
    // Without an application object the command line is not consulted and the normal selection
    // applies.
    input.allQuestions = app && fib::AllQuestionsRequested(app->GetCommandLine());
    input.speakerArt = FibArtSize(kFibSpeakerArt);
    input.dropDownArt = FibArtSize(kFibDropDownArt);
    const fib::FIBLayoutResult layout = fib::LayOutQuestions(m_metrics, input, questions);
    // Keys need a limited range because a speaker uses the key itself as its command id and a
    // drop-down uses the key plus kDropDownBase. A larger key could run into the drop-down range,
    // so the layout reports it here instead of placing it.
    for (const int key : layout.skippedKeys)
        LogError("CExFillInTheBlank: question %d is skipped: question keys must stay below 1000", key);
    MakePieces(layout);
    std::string shown;
    // Lists a question by the label that opens with its number. With number 3, the label "3. The
    // cat" adds the key, while a later label of the same question that lacks the "3." prefix adds
    // nothing. The rfind call with position 0 is a prefix test.
    for (const fib::FIBLayoutPiece& piece : layout.pieces)
        if (piece.kind == fib::PieceKind::Label && piece.text.rfind(piece.number + ".", 0) == 0)
            shown += " " + std::to_string(piece.questionKey);
    LogInfo("Fill in the blank: activity %d shows questions%s", m_nActivityKey, shown.c_str());
    m_nBlankCount = layout.blankCount;
    m_nLastPage = layout.lastPage;

    // The last page is counted from 0, so 0 means that everything fits on one page and paging
    // buttons would have no use.
    if (m_nLastPage == 0) {
        FibShowControl(m_pMoreButton, false);
        FibShowControl(m_pPreviousButton, false);
    } else {
        ShowAndRepaint(m_pMoreButton);
        ShowAndRepaint(m_pPreviousButton);
        if (m_pMoreButton) m_pMoreButton->Enable(1);
        if (m_pPreviousButton) m_pPreviousButton->Enable(0);
    }
    m_nPage = 0;
    ShowPage(0);
    if (m_pAnswerButton) {
        m_pAnswerButton->SetText(GetAppString("SHOW_ANSWERS"));
        m_pAnswerButton->SetCommandId(kFibButtonAnswers);
        ShowAndRepaint(m_pAnswerButton);
    }
    // With both flags cleared, CheckTypedAnswer and CheckComplete judge the new boxes again.
    m_bAnswersShown = false;
    m_bCompleted = false;
}

// Creates the controls for every laid-out piece and leaves them hidden for ShowPage. A label piece
// has just a label, a box piece has a box and perhaps a drop-down button, and a speaker piece has
// a button without a box. The lookups further down rely on that difference.
void CExFillInTheBlank::MakePieces(const fib::FIBLayoutResult& layout) {
    std::map<int, const CDATACQuestions*> byKey;
    if (InfoManager* info = ActivityInfo()) {
        info->m_ChapterDataManager.m_dlFillInTheBlankQuestions.ForEach([&byKey](CDATABase* record) {
            if (const auto* q = dynamic_cast<const CDATACQuestions*>(record)) byKey[static_cast<int>(q->m_nID)] = q;
        });
    }
    const bool callback = ChecksOnFocusLoss();
    for (const fib::FIBLayoutPiece& laid : layout.pieces) {
        auto piece = std::make_unique<CFIBPiece>();
        piece->m_strNumber = laid.number;
        // Points into the chapter's list and is not owned by the piece. It is null when no record
        // has the key, so the sound methods test it before use.
        piece->m_pQuestion = byKey.count(laid.questionKey) ? byKey[laid.questionKey] : nullptr;
        piece->m_rc = laid.rc;
        piece->m_nPage = laid.page;
        switch (laid.kind) {
        case fib::PieceKind::Label: {
            piece->m_pLabel = std::make_unique<THyperStatic>(GetAppColor("BLACK"), GetAppColor("WHITE"), 1);
            THyperStatic& label = *piece->m_pLabel;
            label.SetBackColour(GetAppColor("EXERCISE_BACKGROUND"), false);
            label.SetTextColour(GetAppColor("BLACK_TEXT"), false);
            label.SetFont(m_font);
            label.GetLayout().SetFont(m_font);
            label.Create(laid.text, ui::WS_CHILD, laid.rc, this, kFibLabelId);
            label.SetText(laid.text);
            break;
        }
        case fib::PieceKind::Box: {
            piece->m_strGap = laid.gap;
            piece->m_pBox =
                std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
            TEditBox& box = *piece->m_pBox;
            // One line of the font high: a single-line box centres its line, which in the taller
            // piece would sit below the words beside it.
            Rect boxRect = laid.rc;
            // With a top of 100, a bottom of 124 and a text height of 19, the bottom becomes 119.
            // A piece that is already lower than one line keeps its own height.
            boxRect.bottom = std::min(boxRect.bottom, boxRect.top + m_metrics.textHeight);
            box.Create(m_dwEditStyle & ~ui::WS_VISIBLE, boxRect, this, 0);
            box.SetReadOnly(0);
            box.SetFrameBitmap(kFibBoxFrameBitmap);
            box.ShowFrame(0);
            box.SetFont(m_font);
            box.SetTextColour(GetAppColor("BLACK_TEXT"), 0);
            box.SetBackColour(GetAppColor("EXERCISE_BACKGROUND"), 0);
            // The box hands this pointer back in its change arguments, where CheckTypedAnswer
            // casts it to CFIBPiece. It stays valid when the unique_ptr is moved into the list,
            // because the piece itself does not move.
            box.SetOwnerObject(piece.get());
            if (callback) box.SetChangeCallback(&m_changeCallback);
            if (laid.dropDown) {
                piece->m_pButton = std::make_unique<TPushButton>();
                piece->m_pButton->LoadAnimation(kFibDropDownArt, 1, 0);
                // The id depends on the question key alone, so two gaps of one question would
                // share it. That is why a pressed drop-down is looked up by its button object.
                piece->m_pButton->CreateAt(this, &*laid.dropDown, 0, static_cast<UINT>(laid.questionKey) + kDropDownBase,
                                           0, static_cast<framework::COLORREF>(-1));
            }
            break;
        }
        case fib::PieceKind::Speaker:
            piece->m_pButton = std::make_unique<TPushButton>();
            piece->m_pButton->LoadAnimation(kFibSpeakerArt, 1, 0);
            piece->m_pButton->CreateAt(this, &laid.rc, 0, static_cast<UINT>(laid.questionKey), 0,
                                       static_cast<framework::COLORREF>(-1));
            break;
        }
        FibShowControl(piece->m_pLabel.get(), false);
        FibShowControl(piece->m_pBox.get(), false);
        FibShowControl(piece->m_pButton.get(), false);
        m_lstPieces.push_back(std::move(piece));
    }
}

// Switches every piece on or off by its page number. The page is not range-checked here; NextPage
// keeps it between 0 and the last page.
void CExFillInTheBlank::ShowPage(int page) {
    m_nPage = page;
    for (const auto& piece : m_lstPieces) {
        const bool on = piece->m_nPage == page;
        FibShowControl(piece->m_pLabel.get(), on);
        FibShowControl(piece->m_pBox.get(), on);
        FibShowControl(piece->m_pButton.get(), on);
    }
}

// Shows the page with this index and hides the others. The tool tip is registered for the visible
// text control, and GetToolTipText later answers for the same page through m_nReadingPage.
void CExFillInTheBlank::ShowReadingPage(int page) {
    m_nReadingPage = page;
    for (const auto& p : m_apReadingPages) {
        const bool on = p->m_nIndex == page;
        FibShowControl(p->m_pStatic.get(), on);
        if (on && p->m_pStatic && p->m_pStatic->HasWindow()) m_ToolTip.AddTool(p->m_pStatic.get(), this);
    }
}

// The blank count goes to 0 with the pieces, so CheckComplete cannot report a finished run while
// there are no boxes. BuildQuestionPages sets the count again after MakePieces.
void CExFillInTheBlank::DeletePieces() {
    m_lstPieces.clear();
    m_nBlankCount = 0;
}

void CExFillInTheBlank::DeleteReadingPages() { m_apReadingPages.clear(); }

// Only the sign of the step counts, and a step past either end changes nothing. With a last page
// of 2, stepping forward from page 1 shows page 2, disables More and leaves Previous enabled.
void CExFillInTheBlank::NextPage(int step) {
    if (!m_pMoreButton || !m_pPreviousButton || !m_pStartNew) return;
    if (step > 0 && m_nPage < m_nLastPage) ShowPage(m_nPage + 1);
    if (step < 0 && m_nPage > 0) ShowPage(m_nPage - 1);
    m_pMoreButton->Enable(m_nPage < m_nLastPage ? 1 : 0);
    m_pPreviousButton->Enable(m_nPage > 0 ? 1 : 0);
}

// Follows the same rule for the reading text, whose page moves independently of the question page.
void CExFillInTheBlank::NextReadingPage(int step) {
    if (!m_pReadingUp || !m_pReadingDown) return;
    if (step > 0 && m_nReadingPage < m_nLastReadingPage) ShowReadingPage(m_nReadingPage + 1);
    if (step < 0 && m_nReadingPage > 0) ShowReadingPage(m_nReadingPage - 1);
    m_pReadingDown->Enable(m_nReadingPage < m_nLastReadingPage ? 1 : 0);
    m_pReadingUp->Enable(m_nReadingPage > 0 ? 1 : 0);
}

// Requires a box in the piece, so a speaker button gives null and cannot open a list of
// alternatives.
CFIBPiece* CExFillInTheBlank::PieceOfButton(const TPushButton* button) const {
    if (!button) return nullptr;
    for (const auto& piece : m_lstPieces)
        if (piece->m_pBox && piece->m_pButton.get() == button) return piece.get();
    return nullptr;
}

// The sender comes out of a message parameter, so it is compared by address and not dereferenced.
// The cast brings the piece's button to the same base class pointer before the comparison.
CFIBPiece* CExFillInTheBlank::PieceOfSender(const TButton* sender) const {
    if (!sender) return nullptr;
    for (const auto& piece : m_lstPieces)
        if (piece->m_pBox && piece->m_pButton && static_cast<const TButton*>(piece->m_pButton.get()) == sender)
            return piece.get();
    return nullptr;
}

// Builds the menu for the gap behind the pressed button and opens it at the button's lower right
// corner. A button without a window falls back to a fixed rectangle.
void CExFillInTheBlank::OpenAlternatives(TPushButton* sender) {
    CFIBPiece* piece = PieceOfButton(sender);
    if (!piece) return;
    const Rect at = sender->HasWindow() ? ui::getWindowRect(sender->GetSafeHwnd()) : Rect{100, 100, 200, 200};
    m_pPopup = std::make_unique<TPopupMenu>();
    // The pressed gap's own alternatives, in an order drawn afresh.
    platform::crtSrand(static_cast<std::uint32_t>(platform::crtTime()));
    const std::vector<std::string> order = fib::ShuffleAlternatives(fib::GapAlternatives(piece->m_strGap));
    // Menu ids count from 1 in the shuffled order, so they say nothing about which alternative is
    // right. The choice is judged by its text, and the button handle in each item identifies the
    // gap.
    for (std::size_t i = 0; i < order.size(); ++i)
        m_pPopup->AppendItem(0, static_cast<std::uint32_t>(i + 1), order[i], sender->GetSafeHwnd(), 0,
                             static_cast<int>(kFibDropDownColour), nullptr);
    m_pPopup->m_bReportRecords = 1;
    m_pPopup->TrackPopup(8, at.right, at.bottom, m_hWnd, sender->GetSafeHwnd(), nullptr);
}

// Judges a picked alternative at once, without waiting for the box to lose the focus. The answer
// sound plays for right and wrong choices alike, except in the reading category.
void CExFillInTheBlank::ApplyAlternative(TPushButton* button, const std::string& text) {
    FibRepaint(m_hWnd);
    CFIBPiece* piece = PieceOfButton(button);
    if (!piece) return;
    SetBoxText(piece->m_pBox.get(), text);
    ColourBox(*piece, text);
    if (m_nCategory != kReadingCategory) PlayAnswerSound(*piece);
    CheckComplete();
}

// Colours the text teal when it matches the gap's right answer and red otherwise. The piece must
// have a box.
void CExFillInTheBlank::ColourBox(CFIBPiece& piece, const std::string& text) {
    const bool right = fib::AnswerMatches(text, fib::RightAnswer(piece.m_strGap));
    piece.m_pBox->SetTextColour(GetAppColor(right ? "TEAL_TEXT" : "RED_FLYOVER_TEXT"), 1);
}

// Called by a box through the change callback, with the owning piece in the arguments. It ignores
// boxes that are read-only and runs that are finished or have their answers showing, since the
// text there is not the learner's attempt.
void CExFillInTheBlank::CheckTypedAnswer(void* args) {
    const auto* change = static_cast<const TEditBox::ChangeArgs*>(args);
    auto* piece = change ? static_cast<CFIBPiece*>(change->m_pOwner) : nullptr;
    if (m_bAnswersShown || m_bCompleted || !piece || !piece->m_pBox || piece->m_pBox->IsReadOnly()) return;
    const HWND box = piece->m_pBox->GetSafeHwnd();
    // The modify flag tells whether the text was edited since the flag was last cleared, so
    // passing through an untouched box neither colours it nor plays a sound.
    if (box && ui::sendMessage(box, ui::EM_GETMODIFY, 0, 0) != 1) return;
    const std::string text = BoxText(piece->m_pBox.get());
    if (!text.empty()) {
        ColourBox(*piece, text);
        // Clearing the flag after the sound keeps it from playing again when the learner leaves
        // the same box without a further edit. Reading boxes play no sound and keep their flag, so
        // leaving one again just repeats the check. An empty box is not coloured, but completion
        // is still tested below.
        if (m_nCategory != kReadingCategory) {
            PlayAnswerSound(*piece);
            if (box) ui::sendMessage(box, ui::EM_SETMODIFY, 0, 0);
        }
    }
    CheckComplete();
}

// Counts the right boxes on all pages, not just the visible one, and finishes the run when the
// count equals the number of gaps. With four gaps, three right answers change nothing and the
// fourth completes the activity.
void CExFillInTheBlank::CheckComplete() {
    if (m_bAnswersShown || m_bCompleted) return;
    int right = 0;
    for (const auto& piece : m_lstPieces)
        if (piece->m_pBox && fib::AnswerMatches(BoxText(piece->m_pBox.get()), fib::RightAnswer(piece->m_strGap))) ++right;
    // Without gaps a run never completes and nothing is recorded.
    if (m_nBlankCount == 0 || right != m_nBlankCount) return;
    // Must be set before ToggleAnswers, which then offers Start New instead of Hide Answers. It
    // also blocks a second completion, so a run records its result once.
    m_bCompleted = true;
    ToggleAnswers();
    if (m_pMoreButton) m_pMoreButton->Enable(0);
    if (m_pPreviousButton) m_pPreviousButton->Enable(0);
    // Reading activities count towards section 5, category 8 towards section 8 and every other
    // category towards section 7. Section and type are set before the result is recorded.
    m_nProgressSection = m_nCategory == kReadingCategory ? 5 : (m_nCategory == 8 ? 8 : 7);
    m_nActivityType = m_nType;
    LogInfo("Fill in the blank: activity %d completed", m_nActivityKey);
    RecordExerciseResult(100, 0);
}

// Swaps between the learner's text and the right answers on all pages. Throughout the method
// m_bAnswersShown still holds the state before the swap, so a true value means that the answers
// are about to be hidden.
void CExFillInTheBlank::ToggleAnswers() {
    if (m_pAnswerButton) {
        if (m_bAnswersShown) {
            m_pAnswerButton->SetText(GetAppString("SHOW_ANSWERS"));
            m_pAnswerButton->SetCommandId(kFibButtonAnswers);
        } else if (m_bCompleted) {
            m_pAnswerButton->SetText(GetAppString("START_NEW"));
            m_pAnswerButton->SetCommandId(kFibButtonStartNew);
        } else {
            m_pAnswerButton->SetText(GetAppString("HIDE_ANSWERS"));
            m_pAnswerButton->SetCommandId(kFibButtonAnswers);
        }
        ShowAndRepaint(m_pAnswerButton);
    }
    for (const auto& piece : m_lstPieces) {
        if (!piece->m_pBox) continue;
        TEditBox& box = *piece->m_pBox;
        // Unlocked before the text is replaced; the box is locked again below only when the
        // answers go in.
        box.SetReadOnly(0);
        if (m_bAnswersShown) {
            SetBoxText(&box, piece->m_strSaved);
            if (piece->m_pButton) piece->m_pButton->Enable(1);
        } else {
            // The learner's text must be saved before the answer overwrites it, because hiding the
            // answers restores it from here. The drop-down is disabled meanwhile so that a choice
            // cannot replace the displayed answer.
            piece->m_strSaved = BoxText(&box);
            SetBoxText(&box, fib::RightAnswer(piece->m_strGap));
            if (piece->m_pButton) piece->m_pButton->Enable(0);
            box.SetReadOnly(1);
            if (m_hWnd) ui::setFocus(m_hWnd);
        }
    }
    // Flipped last, because the button text and the loop above both depend on the old value.
    m_bAnswersShown = !m_bAnswersShown;
}

// MakePieces attaches the change callback only when this holds. Type 9 qualifies in the reading
// category alone; for other types, leaving a box does not trigger a check.
bool CExFillInTheBlank::ChecksOnFocusLoss() const {
    return m_nType == 8 || m_nType == 10 || m_nType == 11 || (m_nType == 9 && m_nCategory == kReadingCategory);
}

// The prompt is played with the chapter library open, and the activity's own library is reopened
// whether or not the prompt could be played. An early return between the two switches would leave
// the wrong library open for art loaded later. An empty name does nothing.
void CExFillInTheBlank::PlaySound(const std::string& name) {
    if (name.empty()) return;
    if (m_pScreen) m_pScreen->OpenLibrary(kFibChapterLibrary);
    if (m_pMainFrame && m_pMainFrame->PlayPrompt(name, 0, false, true))
        LogInfo("Fill in the blank: played %s", name.c_str());
    if (m_pScreen) m_pScreen->OpenLibrary(kFibOwnLibrary);
}

// Several pieces can belong to one question and share its record, so the first match is enough and
// the return keeps the sound from repeating.
void CExFillInTheBlank::PlayQuestionSound(unsigned key) {
    for (const auto& piece : m_lstPieces) {
        if (piece->m_pQuestion && piece->m_pQuestion->m_nID == key) {
            PlaySound(piece->m_pQuestion->m_strSound);
            return;
        }
    }
}

// Uses the record's second sound, whereas the speaker button plays the first. A piece without a
// record stays silent.
void CExFillInTheBlank::PlayAnswerSound(const CFIBPiece& piece) {
    if (piece.m_pQuestion) PlaySound(piece.m_pQuestion->m_strSound2);
}
