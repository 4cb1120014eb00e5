/*
 * Runs the dictionary window: its controls, the search, the choice of topic and the playing of
 * words. Whatever is listed stands in m_rows and, in the same order, in the list box, so a list
 * index is also an index into m_rows. Direction and topic live in State(), where topic 0 means the
 * alphabetical list, while m_bTopicChooser tells whether a picked row means a topic or a word. A
 * handler that changes the state then refills the rows and calls ApplyVisibility. Clicks on the
 * hot areas are posted as button messages, so they take the same path as the toggles.
 */
#include "shell/DictionaryDialog.h"

#include "data/DictionaryRecords.h"
#include "data/InfoManager.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutString.h"
#include "framework/DragAnimation.h"
#include "framework/PopupMenu.h"
#include "framework/ProgramCursors.h"
#include "framework/PushButton.h"
#include "framework/ToggleButton.h"
#include "platform/core/Log.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"
#include "shell/DictionaryEdit.h"
#include "shell/DictionaryList.h"
#include "shell/MainFrame.h"

namespace ui = platform::ui;
using dictionary::DictionaryRow;
using Rect = platform::ui::Rect;

namespace {

// The strip at the top by which the window is dragged.
constexpr int kDragStrip = 17;
// Measured in the main frame's client area, not in this window.
const ui::Point kCharBarAt{31, 62};

// A control's place and its two colours from one layout string; the search field uses `first` as
// its background and `second` as its text colour.
struct Layout {
    Rect rect;
    framework::COLORREF first = 0;
    framework::COLORREF second = 0;
};

Layout readLayout(unsigned id, const Rect& fallback) {
    // The fallback place, white and black are set beforehand, because the outcome of the load is
    // not looked at.
    Layout l{fallback, ui::RGB(255, 255, 255), ui::RGB(0, 0, 0)};
    LoadLayoutString640(id, l.rect, l.first, l.second, false);
    return l;
}

// Only the value 1 counts. The direction toggle and both labels are then hidden, as there is no
// second language to choose.
bool foreignIsNative() { return GetAppInt("FOREIGN_IS_NATIVE") == 1; }

// A null window is passed over, so callers need not test whether a control has one.
void show(ui::HWND window, bool visible) {
    if (window) ui::showWindow(window, visible ? ui::SW_SHOW : ui::SW_HIDE);
}

} // namespace

dictionary::DictionaryState& CDictionaryDialog::State() {
    static dictionary::DictionaryState state;
    return state;
}

CDictionaryDialog::CDictionaryDialog(TWnd* parent)
    : PLVDialog(kTemplateId, parent, "ANI_DICTIONARY_DICTBK", {}, false, true) {
    // Made before any control, because CreateControls hands this one font to both the search field
    // and the list.
    CreatePointFont(&m_font, 10, "Times New Roman", 400, false, 0);
}

CDictionaryDialog::~CDictionaryDialog() {
    // The list and the search field go while their parent window and the font still exist; the
    // remaining controls are released as members, after this body.
    m_pList.reset();
    m_pEdit.reset();
    DestroyWindow();
}

// The three pointers are set together or are all null, so testing one of them is enough before
// using the others.
CDictionaryDialog::Lists CDictionaryDialog::CourseLists() const {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) return {};
    GlobalDataManager& global = info->m_GlobalDataManager;
    return {&global.m_dlDictionary, &global.m_dlDictionaryTopics, &global.m_dlDictionaryManager};
}

bool CDictionaryDialog::OnInitDialog() {
    ui::WaitCursor wait;
    PLVDialog::OnInitDialog();
    // OnCancel makes the matching hide request; the bar counts shows against hides.
    if (CMainFrame* frame = GetMainFrame()) frame->ShowCharBar(true, &kCharBarAt);
    CreateControls();
    // The order matters: HotAreaAt answers an index into this array, and OnLButtonDown derives the
    // toggle (0-1 direction, 2-3 mode) and the side (even is left) from it.
    m_rcHot = {Rect{79, 21, 127, 39}, Rect{152, 21, 203, 39}, Rect{79, 45, 127, 58}, Rect{152, 45, 203, 58}};
    TakeKeyboard();
    LogInfo("Dictionary: open with %zu rows", m_rows.size());
    // False tells the dialog code that the focus has been set here, so that it does not move it to
    // the first control.
    return false;
}

void CDictionaryDialog::CreateControls() {
    const dictionary::DictionaryState& state = State();
    // The buttons' places are fixed: no layout string of theirs changes them.
    auto makeButton = [this](auto& button, const char* artwork, unsigned id, Rect rect) {
        button->Setup(this, artwork, id, &rect);
        button->Create(0, nullptr, static_cast<framework::COLORREF>(-1), &rect, id, 0);
    };
    m_pClose = std::make_unique<TPushButton>();
    makeButton(m_pClose, "ANI_BUTTONS_CLOSE", kCloseId, {306, 3, 316, 13});
    m_pDirection = std::make_unique<TToggleButton>(50);
    makeButton(m_pDirection, "ANI_DICTIONARY_DICTSLIDER", kDirectionToggleId, {131, 26, 141, 36});
    // The toggles start from the kept state: selected means direction 1 here and the alphabetical
    // list (topic 0) for the mode toggle.
    m_pDirection->SetSelected(state.direction == 1);
    m_pDirection->SetAnimated(0);
    m_pMode = std::make_unique<TToggleButton>(50);
    makeButton(m_pMode, "ANI_DICTIONARY_DICTSLIDER", kModeToggleId, {131, 47, 141, 57});
    m_pMode->SetSelected(state.topic == 0);
    m_pMode->SetAnimated(0);
    m_pTopicButton = std::make_unique<TPushButton>();
    makeButton(m_pTopicButton, "ANI_DICTIONARY_DICTSELTOPIC", kTopicButtonId, {7, 62, 307, 85});

    Layout edit = readLayout(kEditId, {});
    // Only the colours of the layout string are used; the place is fixed.
    edit.rect = {116, 65, 307, 85};
    m_pEdit = std::make_unique<CDictionaryEdit>(GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"));
    m_pEdit->Create(ui::WS_CHILD | ui::WS_VISIBLE, edit.rect, this, kEditId);
    m_pEdit->SetBackColour(edit.first, 0);
    m_pEdit->SetTextColour(edit.second, 0);
    m_pEdit->SetFont(m_font);

    // Unlike the search field, the list may be placed by its layout string.
    const Layout list = readLayout(kListId, {9, 93, 310, 307});
    m_pList = std::make_unique<CDictionaryList>();
    // LBS_NOTIFY makes the list send the selection changes that OnCommand passes to PickRow;
    // LBS_NOINTEGRALHEIGHT keeps the given height instead of cutting it to whole rows.
    m_pList->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::LBS_NOTIFY | ui::LBS_HASSTRINGS |
                        ui::LBS_NOINTEGRALHEIGHT,
                    list.rect, this, kListId, 1, 2, 3, 4);
    m_pList->SetColours(list.second, list.first);
    m_pList->SetListFont(m_font);

    // The labels are plain picture windows, made hidden; the visibility rules below show one.
    const auto makeLabel = [this](UINT id, const std::string& picture) {
        auto label = std::make_unique<CDragAnimation>(false);
        label->Create(0, ui::WS_CLIPSIBLINGS, Rect{6, 62, 118, 86}, this, 0, id);
        label->SetPicture(picture, true);
        return label;
    };
    m_pLabelNative = makeLabel(kNativeLabelId, "ANI_DICTIONARY_DICTENTERENG");
    m_pLabelForeign = makeLabel(kForeignLabelId, "ANI_DICTIONARY_DICTENTERSPAN");

    ApplyVisibility();
    if (m_pClose->HasWindow()) show(m_pClose->GetSafeHwnd(), true);
    // With a topic kept from an earlier opening, the list starts with the choice of topics, not
    // with that topic's words.
    if (state.topic == 0)
        ListWords();
    else
        ShowTopicChooser();
}

// Derives what is shown from the state alone, so it can be called after any change. For two
// different languages, topic 0 with direction 1 shows the search field and the foreign label and
// hides the topic button; topic 3 shows the topic button and hides the field and both labels.
void CDictionaryDialog::ApplyVisibility() {
    const dictionary::DictionaryState& state = State();
    const bool sameLanguage = foreignIsNative();
    if (m_pDirection) show(m_pDirection->GetSafeHwnd(), !sameLanguage);
    if (m_pMode) show(m_pMode->GetSafeHwnd(), true);
    if (m_pTopicButton) show(m_pTopicButton->GetSafeHwnd(), state.topic >= 1);
    if (m_pEdit) show(m_pEdit->GetSafeHwnd(), state.topic == 0);
    if (m_pLabelNative) show(m_pLabelNative->GetSafeHwnd(), !sameLanguage && state.topic == 0 && state.direction == 0);
    if (m_pLabelForeign) show(m_pLabelForeign->GetSafeHwnd(), !sameLanguage && state.topic == 0 && state.direction == 1);
    // The keyboard stays with the shown window when the search field it was in goes.
    const HWND focus = ui::getFocus();
    // This comes after the changes above, so a field hidden just now counts as gone. A focus
    // outside this window is fetched back too, but only while the window is visible; OnInitDialog
    // therefore calls TakeKeyboard itself.
    if (HasWindow() && ui::isWindowVisible(m_hWnd) && (!ui::isSelfOrDescendant(focus, m_hWnd) || !ui::isWindowVisible(focus)))
        TakeKeyboard();
}

void CDictionaryDialog::TakeKeyboard() {
    // The search field while it is there, else the list: the arrows move in the list and Escape
    // still reaches the window.
    if (State().topic == 0 && m_pEdit && m_pEdit->HasWindow())
        ui::setFocus(m_pEdit->GetSafeHwnd());
    else if (m_pList && m_pList->HasWindow())
        ui::setFocus(m_pList->GetSafeHwnd());
}

// Each row must become exactly one list item, in the same order, or PickRow and Search would act
// on the wrong row. Rows that are not words are drawn as headings.
void CDictionaryDialog::FillRows(std::vector<DictionaryRow> rows) {
    m_rows = std::move(rows);
    if (!m_pList) return;
    m_pList->ResetContent();
    for (const DictionaryRow& row : m_rows)
        m_pList->AddItem(row.text, row.kind == DictionaryRow::kWord ? 0 : TOWNERDRAWLB::LINE_HEADING, 0);
}

void CDictionaryDialog::ListWords() {
    const Lists lists = CourseLists();
    const dictionary::DictionaryState& state = State();
    // Without course data the list is emptied rather than left with old rows.
    if (!lists.words) {
        FillRows({});
        return;
    }
    FillRows(dictionary::ListWords(*lists.words, *lists.topics, *lists.links, state.direction, state.topic,
                                   foreignIsNative()));
    // The first row becomes the selected one. A list box sends no LBN_SELCHANGE for LB_SETCURSEL,
    // so this does not play the word.
    if (m_pList && m_pList->HasWindow()) ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_SETCURSEL, 0, 0);
}

void CDictionaryDialog::ShowTopicChooser() {
    // From here a picked row means a topic; State().topic keeps its value until one is picked.
    m_bTopicChooser = true;
    const Lists lists = CourseLists();
    FillRows(lists.topics ? dictionary::ListTopics(*lists.topics, *lists.links) : std::vector<DictionaryRow>{});
}

// LB_GETCURSEL answers -1 when nothing is selected, the same as without a list, so callers need
// only test for a negative value.
int CDictionaryDialog::GetSelectedRow() const {
    if (!m_pList || !m_pList->HasWindow()) return -1;
    return static_cast<int>(ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
}

// Typing calls this with `again` false, the search field's button message with true. When no row
// matches, the selection stays where it was.
void CDictionaryDialog::Search(bool again) {
    if (!m_pEdit || !m_pList || !m_pEdit->HasWindow()) return;
    const std::string text = ui::getWindowText(m_pEdit->GetSafeHwnd());
    const int row = dictionary::FindRow(m_rows, text, GetSelectedRow(), again);
    if (row >= 0) ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void CDictionaryDialog::PickRow() {
    const int index = GetSelectedRow();
    if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size()) return;
    // A copy, because ListWords replaces m_rows while this method is still running.
    const DictionaryRow row = m_rows[static_cast<std::size_t>(index)];
    if (m_bTopicChooser) {
        // Cleared before the words are listed, so that the next pick plays a word. In the topic
        // list a row's key is the topic's id.
        m_bTopicChooser = false;
        State().topic = row.key;
        ApplyVisibility();
        ListWords();
        return;
    }
    if (row.kind == DictionaryRow::kWord) PlayWord(row.key);
}

// Finds the word's record, makes the library that holds its sound current, starts the sound and
// then puts back the library and the chapter name. A sound without a chapter is looked for in
// global.trl.
void CDictionaryDialog::PlayWord(std::uint32_t key) {
    const Lists lists = CourseLists();
    const SortedDataMap* map = lists.words ? lists.words->GetMap() : nullptr;
    // A record of another type gives null, as a missing map does, and both end at the test below.
    const auto* word = map ? dynamic_cast<const CDATAGDictionary*>(map->Lookup(key)) : nullptr;
    TFrameWindow* frame = GetFrameWindow();
    if (!word || !frame) return;
    const std::string sound = dictionary::SoundName(word->m_strSound);
    const std::string chapter = dictionary::SoundChapter(sound);
    TResourceManager* resources = GetResourceManager();
    // The screen below keeps looking in its own library: the one current before the word is put
    // back once the sound has been found.
    const std::string previousLibrary = resources ? resources->GetCurrentPath() : std::string();
    const TLibrary* previous = resources ? resources->GetLibrary(0) : nullptr;
    // The mode is saved along with the path because SetCurrentLibrary takes both; 0x40 is used
    // when there is no library to ask.
    const std::int32_t previousMode = previous ? previous->GetOpenMode() : 0x40;
    const std::string previousChapterLibrary = frame->GetChapterLibraryName();
    if (chapter.empty()) {
        if (resources) resources->SetCurrentLibrary("global.trl", 0x40);
    } else if (CMainFrame* main = GetMainFrame(); !main || !main->OpenChapterLibrary(chapter)) {
        // This does not end the method: the prompt is still requested, and the earlier library is
        // restored as after a success.
        LogError("Dictionary: the library of chapter %s is not there for %s", chapter.c_str(), sound.c_str());
    }
    LogInfo("Dictionary: playing %s", sound.c_str());
    frame->PlayPrompt(sound, 1, true, true);
    // Must stay after PlayPrompt, which needs the word's library. An empty path means there is
    // nothing to go back to.
    if (resources && !previousLibrary.empty()) resources->SetCurrentLibrary(previousLibrary, previousMode);
    frame->SetChapterLibraryName(previousChapterLibrary);
}

void CDictionaryDialog::OnModeToggle() {
    dictionary::DictionaryState& state = State();
    if (m_pMode && m_pMode->IsSelected()) {
        state.topic = 0;
        m_bTopicChooser = false;
    } else {
        // Any value from 1 up makes ApplyVisibility show the topic button and hide the search
        // field; picking a topic replaces this one.
        state.topic = 1;
        const Lists lists = CourseLists();
        // The flag is part of the kept state, so the links are sorted once per run, and before
        // ShowTopicChooser reads them. Without links it stays false and a later switch tries
        // again.
        if (!state.topicsSorted && lists.links) {
            ui::WaitCursor wait;
            dictionary::SortLinks(*lists.links);
            state.topicsSorted = true;
        }
        ShowTopicChooser();
    }
    ApplyVisibility();
    // In topic mode the chooser has already filled the list.
    if (!m_bTopicChooser) ListWords();
}

void CDictionaryDialog::OnDirectionToggle() {
    State().direction = m_pDirection && m_pDirection->IsSelected() ? 1 : 0;
    // While topics are listed, only the state changes; the new direction takes effect when a topic
    // is picked.
    if (!m_bTopicChooser) ListWords();
    ApplyVisibility();
}

void CDictionaryDialog::OnPopupCommand(WPARAM item) {
    // The message carries the address of an int, not the number, so that int must still exist when
    // the message is handled.
    const auto* chosen = reinterpret_cast<const int*>(item);
    const Lists lists = CourseLists();
    const SortedDataMap* map = lists.topics ? lists.topics->GetMap() : nullptr;
    if (!chosen || !map) return;
    int n = 0;
    // The number is a position in the map's key order, not a topic id: 2 means the third record,
    // whose m_nID becomes the topic. A negative number or one past the end runs through the loop
    // and changes nothing.
    for (POSITION p = map->GetStartPosition(); p != nullptr; ++n) {
        std::uint32_t key = 0;
        CDATABase* record = nullptr;
        map->GetNextInOrder(p, key, record);
        if (n != *chosen) continue;
        const auto* topic = dynamic_cast<const CDATAGDictionaryTopics*>(record);
        if (!topic) return;
        m_bTopicChooser = false;
        State().topic = topic->m_nID;
        ApplyVisibility();
        ListWords();
        return;
    }
}

void CDictionaryDialog::OnCancel() {
    if (CMainFrame* frame = GetMainFrame()) {
        frame->ShowCharBar(false);
        // Posted, not sent: the frame lets go of this dialog on the message, which must not happen
        // while this method is still using it.
        ui::postMessage(frame->GetSafeHwnd(), MSG_DICTIONARY_CLOSED, 0, 0);
    }
    DestroyWindow();
}

bool CDictionaryDialog::PreTranslateMessage(const ui::MSG& message) {
    // HasWindow keeps Escape from closing the dialog, and posting its message, once the window is
    // gone.
    if (message.message == ui::WM_KEYDOWN && static_cast<int>(message.wParam) == ui::VK_ESCAPE && HasWindow()) {
        OnCancel();
        return true;
    }
    return PLVDialog::PreTranslateMessage(message);
}

bool CDictionaryDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const unsigned id = ui::LOWORD(wParam);
    const unsigned code = ui::HIWORD(wParam);
    if (id == kEditId && code == ui::EN_CHANGE) {
        Search(false);
        return true;
    }
    // Arrow keys change the selection too, so moving through the list with them picks rows just as
    // clicking does.
    if (id == kListId && (code == ui::LBN_SELCHANGE || code == ui::LBN_DBLCLK)) {
        PickRow();
        return true;
    }
    return PLVDialog::OnCommand(wParam, lParam);
}

// The hot areas post this message with no button, so the handlers read the toggle's own state and
// `button` is only passed on to the base class.
ui::LRESULT CDictionaryDialog::OnButtonUp(WPARAM id, LPARAM button) {
    switch (id) {
    case kTopicButtonId: ShowTopicChooser(); return 0;
    case kModeToggleId: OnModeToggle(); return 0;
    case kDirectionToggleId: OnDirectionToggle(); return 0;
    case kEditId: Search(true); return 0;
    case kCloseId: OnCancel(); return 0;
    default: return PLVDialog::WindowProc(MSG_BUTTON_UP, id, button);
    }
}

int CDictionaryDialog::HotAreaAt(ui::Point p) const {
    for (std::size_t i = 0; i < m_rcHot.size(); ++i)
        if (m_rcHot[i].contains(p)) return static_cast<int>(i);
    return -1;
}

ui::LRESULT CDictionaryDialog::OnLButtonDown(ui::Point p) {
    // The strip ends above the hot areas, which begin at y = 21, so a press can never mean both.
    if (p.y < kDragStrip) {
        m_bDragging = true;
        m_ptDragOrigin = p;
        // With the capture, moves and the release still arrive here when the pointer leaves the
        // window.
        ui::setCapture(m_hWnd);
        return 0;
    }
    const int area = HotAreaAt(p);
    if (area < 0) return 0;
    TToggleButton* toggle = area < 2 ? m_pDirection.get() : m_pMode.get();
    // A hidden toggle makes its areas dead, as the direction's are when both languages are the
    // same.
    if (!toggle || !toggle->HasWindow() || !ui::isWindowVisible(toggle->GetSafeHwnd())) return 0;
    // The left area selects, the right one deselects: area 3 belongs to the mode toggle and 3 % 2
    // is 1, so it asks for the list by topic.
    const bool wanted = area % 2 == 0;
    // Pressing the side already chosen must not list the rows afresh.
    if (static_cast<bool>(toggle->IsSelected()) == wanted) return 0;
    // Set before the message is handled, because OnModeToggle and OnDirectionToggle read the new
    // choice from the toggle.
    toggle->SetSelected(wanted);
    ui::postMessage(m_hWnd, MSG_BUTTON_UP, area < 2 ? kDirectionToggleId : kModeToggleId, 0);
    return 0;
}

ui::LRESULT CDictionaryDialog::OnMouseMove(ui::Point p) {
    if (m_bDragging) {
        const ui::Point screen = ui::clientToScreen(m_hWnd, p);
        const Rect window = ui::getWindowRect(m_hWnd);
        // Keeps the grabbed point under the pointer: grabbed at (100, 8) with the pointer now at
        // (540, 308) on the screen, the window's corner goes to (440, 300).
        ui::moveWindow(m_hWnd, Rect::fromSize(screen.x - m_ptDragOrigin.x, screen.y - m_ptDragOrigin.y, window.width(),
                                              window.height()));
        return 0;
    }
    // m_bOverHot still holds the answer of the previous move, so the normal cursor is set only on
    // the move that leaves a hot area.
    const bool over = HotAreaAt(p) >= 0;
    if (over) ui::setCursor(framework::LoadProgramCursor(framework::kHandCursorId));
    else if (m_bOverHot) ui::setCursor(framework::LoadProgramCursor(framework::kAnimationCursorId));
    m_bOverHot = over;
    return 0;
}

ui::LRESULT CDictionaryDialog::OnLButtonUp() {
    if (m_bDragging) {
        // Cleared first, since releasing the capture can itself bring WM_CAPTURECHANGED.
        m_bDragging = false;
        ui::releaseCapture();
    }
    return 0;
}

ui::LRESULT CDictionaryDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP: return OnButtonUp(wParam, lParam);
    case MSG_POPUP_COMMAND: OnPopupCommand(wParam); return 0;
    case ui::WM_LBUTTONDOWN: return OnLButtonDown(ui::lParamToPoint(lParam));
    case ui::WM_MOUSEMOVE: return OnMouseMove(ui::lParamToPoint(lParam));
    case ui::WM_LBUTTONUP: return OnLButtonUp();
    case ui::WM_CAPTURECHANGED:
        // Another window may take the capture before the button is released; without this, the
        // window would go on following the pointer.
        m_bDragging = false;
        return 0;
    // No frame is painted around the face; hits are the client area's, so the strip drag is ours.
    case ui::WM_NCPAINT: return 0;
    // Goes straight to the default handling, past PLVDialog's own answer.
    case ui::WM_NCHITTEST: return Default(message, wParam, lParam);
    default: return PLVDialog::WindowProc(message, wParam, lParam);
    }
}
