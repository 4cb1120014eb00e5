/*
 * Runs the grammar reference screen: a list of topics filtered by level on the left, and the
 * selected topic's page in the shared browser on the right. The constructor sorts the category and
 * topic records once; activation then builds the controls, fills the list, fits the left column to
 * the browser and opens the first topic, in that order. Button commands and list notifications
 * arrive in WindowProc and end in a refilled list, another page or the exercises. List lines carry
 * pointers to the topic records, with null marking a heading, and selection, paging and the
 * exercises button all rely on that.
 */
#include "exercises/CanvasGrammar.h"

#include "data/DictionaryRecords.h"
#include "data/InfoManager.h"
#include "exercises/GrammarPages.h"
#include "framework/Button.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/LayoutString.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/WebBrowser.h"
#include "platform/core/TextCase.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The layout string whose first rectangle is the browser's, before its margins.
constexpr unsigned kBrowserLayoutId = 30006;
constexpr int kBrowserLeftMargin = 50;
constexpr int kBrowserTopGap = 5;
// Text styles: the panels and the Exercises button, the tabs, and the list's four looks.
constexpr std::uint16_t kGrammarPanelStyle = 12;
constexpr std::uint16_t kGrammarPanelHover = 13;
constexpr std::uint16_t kTabStyle = 31;
constexpr std::uint16_t kListNormal = 1;
constexpr std::uint16_t kListHover = 2;
constexpr std::uint16_t kListHeading = 3;
constexpr std::uint16_t kListSelected = 4;
// The browser's anchor: its size and place follow the client area from its reference rectangle.
constexpr int kBrowserSizeMode = 10;
constexpr int kBrowserPositionMode = 1;
// The heading tab's and the panel's anchors: beside the browser's, with its width.
constexpr int kGrammarKeepSize = 0;
constexpr int kGrammarTabSize = 6;
constexpr int kGrammarAbove = 12;
constexpr int kGrammarBelow = 8;
// The gap between the list and the browser, and the Exercises button's width.
constexpr int kListGap = 10;
constexpr int kExercisesWidth = 100;

InfoManager* grammarInfo() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

void showGrammarControl(TWnd* control) {
    if (control && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
}

// Converts the child's screen rectangle to the parent's client coordinates, the system in which a
// child window is moved.
Rect grammarChildRect(const TWnd& parent, const TWnd& child) {
    return ui::mapWindowRect({}, parent.GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd()));
}

// Inserts before the first listed entry that compares greater, so equal names keep their reading order.
template <class Record, class Name>
void insertByName(std::vector<const Record*>& list, const Record* record, Name name, bool emptyFirst) {
    const std::string& key = name(record);
    if (emptyFirst && key.empty()) {
        list.insert(list.begin(), record);
        return;
    }
    // Only a strictly greater name stops the search: adding B to A, B, C passes the listed B and
    // lands before C.
    auto at = list.begin();
    for (; at != list.end(); ++at) {
        const std::string& listed = name(*at);
        // Nameless entries stay at the front, so they are stepped over whatever the comparison
        // would say about them.
        if (emptyFirst && listed.empty()) continue;
        if (platform::cp1252::compare(listed, key) > 0) break;
    }
    list.insert(at, record);
}

} // namespace

// Keeps pointers to the data manager's own records, sorted by name, so those records must stay
// alive as long as the screen. SetLevel only filters these lists and never sorts again. Without a
// frame window both lists stay empty.
CCanvasGrammar::CCanvasGrammar() {
    InfoManager* info = grammarInfo();
    if (!info) return;
    info->m_GlobalDataManager.m_dlGrammarCategories.ForEach([this](CDATABase* base) {
        if (const auto* category = dynamic_cast<const CDATAGGrammarCategories*>(base))
            insertByName(m_lstCategories, category, [](const CDATAGGrammarCategories* c) -> const std::string& {
                return c->m_strName;
            }, true);
    });
    info->m_GlobalDataManager.m_dlGrammar.ForEach([this](CDATABase* base) {
        if (const auto* topic = dynamic_cast<const CDATAGGrammar*>(base))
            insertByName(m_lstTopics, topic, [](const CDATAGGrammar* t) -> const std::string& { return t->m_strText1; },
                         false);
    });
}

// A screen deleted while still active has its controls removed here; after OnCanvasKillActive they
// are already gone and the call has nothing to do.
CCanvasGrammar::~CCanvasGrammar() {
    DestroyControls();
    // The base detaches the browser.
}

std::string CCanvasGrammar::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("GramSound"); }

// The index is the level held in m_nLevel, with 0 for the tab that shows all topics. The result is
// also null for a known level while its tab is not built.
TButtonTab* CCanvasGrammar::GetLevelTab(int level) const {
    switch (level) {
    case 0: return m_pAllTab.get();
    case 1: return m_pLevelTab1.get();
    case 2: return m_pLevelTab2.get();
    case 3: return m_pLevelTab3.get();
    default: return nullptr;
    }
}

// Places the browser first, because the other controls take their positions from its rectangle.
// Controls that already exist are kept, while the browser is detached and attached anew on each
// call.
void CCanvasGrammar::BuildScreen() {
    const int tabHeight = g_nRowHeight;
    const int buttonHeight = g_nFlexButtonHeight;

    Rect browser;
    framework::COLORREF unused1 = 0, unused2 = 0;
    LoadLayoutString640(kBrowserLayoutId, browser, unused1, unused2, false);
    // Makes room around the layout rectangle: the heading tab above, and two button heights below,
    // the first of which holds the panel. With a button height of 24 the bottom rises by 48 and
    // the panel fills the upper 24 of that.
    browser.top += tabHeight + kBrowserTopGap;
    browser.left += kBrowserLeftMargin;
    browser.bottom -= 2 * buttonHeight;
    // The rectangle is the reference client's; the browser's anchor places it in the client as it is.
    auto anchor = std::make_unique<LayoutAnchor>(this);
    anchor->m_nSizeMode = kBrowserSizeMode;
    anchor->m_nPositionMode = kBrowserPositionMode;
    anchor->SetReference(Rect{0, 0, kReferenceWidth, kReferenceHeight}, browser);
    // The anchor scales the reference rectangle to the present client size, so controls created
    // below start from the real position and not from the 632 by 426 layout.
    if (HasWindow()) {
        const Rect client = ui::getClientRect(m_hWnd);
        browser = anchor->Compute(browser, client.width(), client.height());
    }
    m_rcActivity = browser;
    // Relayout falls back on this rectangle when there is no browser window to measure.
    m_rcBrowser = browser;

    LayoutAnchor* browserAnchor = nullptr;
    if (TInternetManager* internet = GetInternetManager()) {
        // A browser from an earlier activation is still attached here, since deactivation does not
        // give it back. Its anchor goes first, as removing it needs the window handle that the
        // pointer provides.
        if (m_pBrowser) {
            if (m_pBrowser->HasWindow()) RemoveAnchor(m_pBrowser->GetSafeHwnd());
            internet->DetachBrowser();
            m_pBrowser = nullptr;
        }
        m_pBrowser = internet->AttachBrowser(this, browser.left, browser.top, browser.right, browser.bottom);
        if (m_pBrowser && m_pBrowser->HasWindow()) {
            const HWND window = m_pBrowser->GetSafeHwnd();
            ui::moveWindow(window, browser);
            ui::showWindow(window, ui::SW_SHOW);
            ui::setFocus(window);
            // AddAnchor takes over the anchor, and the pointer kept here only names it as sibling
            // for the panel and the heading tab. If no browser window could be had it stays null,
            // and those two are created without anchors.
            browserAnchor = AddAnchor(window, std::move(anchor));
        }
    }

    if (!m_pGrammarPanel) {
        m_pGrammarPanel = std::make_unique<TButtonFlex>();
        m_pGrammarPanel->Create("", browser.left, browser.bottom, browser.right, browser.bottom + buttonHeight, this,
                                kGrammarPanelStyle, kGrammarPanelHover, 3, "ANI_PANEL", "", 0);
        // The panel and the heading tab keep to the browser as it follows the screen's size.
        if (browserAnchor && m_pGrammarPanel->HasWindow())
            AddAnchor(m_pGrammarPanel->GetSafeHwnd(),
                      MakeAnchor(Rect{browser.left, browser.bottom, browser.right, browser.bottom + buttonHeight},
                                 kGrammarKeepSize, browserAnchor, kGrammarBelow));
        showGrammarControl(m_pGrammarPanel.get());
    }
    if (!m_pGrammarHeading) {
        m_pGrammarHeading = std::make_unique<TButtonTab>();
        m_pGrammarHeading->Create(GetAppString("GRAMMAR"), browser.left, browser.top - tabHeight, browser.right,
                                  browser.top, this, kTabStyle);
        m_pGrammarHeading->SetMouseInput(0);
        m_pGrammarHeading->SetSelected(1);
        if (browserAnchor && m_pGrammarHeading->HasWindow())
            AddAnchor(m_pGrammarHeading->GetSafeHwnd(),
                      MakeAnchor(Rect{browser.left, browser.top - tabHeight, browser.right, browser.top}, kGrammarTabSize,
                                 browserAnchor, kGrammarAbove));
        showGrammarControl(m_pGrammarHeading.get());
    }

    // Holds references to the member pointers, so the loop below fills the members themselves.
    // Each id serves twice: as the layout string with the tab's rectangle and as the command that
    // ShowActivity receives.
    struct Tab {
        std::unique_ptr<TButtonTab>& tab;
        unsigned id;
        const char* text;
    };
    Tab tabs[] = {
        {m_pLevelTab1, kLevelTab1, "ONE"},
        {m_pLevelTab2, kLevelTab2, "TWO"},
        {m_pLevelTab3, kLevelTab3, "THREE"},
        {m_pAllTab, kAllTab, "ALL_GRAMMAR"},
    };
    for (Tab& t : tabs) {
        if (t.tab) continue;
        Rect r;
        LoadLayoutString(t.id, r, unused1, unused2, false);
        t.tab = std::make_unique<TButtonTab>();
        t.tab->Create(GetAppString(t.text), r.left, r.top, r.right, r.bottom, this, kTabStyle);
        t.tab->SetClickMode(TButtonBase::CLICK_MESSAGE);
        t.tab->SetCommandId(static_cast<int>(t.id));
        // Only a starting state: SetLevel, which follows on activation, sets the highlight from
        // m_nLevel.
        t.tab->SetSelected(t.id == kAllTab ? 1 : 0);
        showGrammarControl(t.tab.get());
    }

    // The list hangs under the tabs, from the left edge of level one to the right edge of the
    // all-topics tab, so the tabs must have been created before this point.
    const Rect one = grammarChildRect(*this, *m_pLevelTab1);
    const Rect all = grammarChildRect(*this, *m_pAllTab);
    const Rect list{one.left, one.bottom, all.right, browser.bottom};
    if (!m_pTopicList) {
        m_pTopicList = std::make_unique<TOWNERDRAWLB>();
        m_pTopicList->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::LBS_OWNERDRAWVARIABLE | ui::LBS_NOTIFY,
                             list, this, kTopicList, kListNormal, kListHover, kListHeading, kListSelected);
    }

    if (!m_pListPanel) {
        m_pListPanel = std::make_unique<TButtonFlex>();
        // The panel and the Exercises button share the strip under the list. For a list from 20 to
        // 240 the panel runs from 20 to 140 and the button from 140 to 240.
        m_pListPanel->Create("", list.left, list.bottom, list.right - kExercisesWidth, list.bottom + buttonHeight, this,
                             kGrammarPanelStyle, kGrammarPanelHover, 3, "ANI_PANEL", "", 0);
        showGrammarControl(m_pListPanel.get());
    }
    if (!m_pExercisesButton) {
        m_pExercisesButton = std::make_unique<TButtonFlex>();
        m_pExercisesButton->Create(GetAppString("Exercises"), list.right - kExercisesWidth, list.bottom, list.right,
                                   list.bottom + buttonHeight, this, kGrammarPanelStyle, kGrammarPanelHover, 3, "DEFAULT", "", 0);
        m_pExercisesButton->SetClickMode(TButtonBase::CLICK_MESSAGE);
        m_pExercisesButton->SetCommandId(static_cast<int>(kExercisesButton));
        showGrammarControl(m_pExercisesButton.get());
    }
}

// Fits the left column to wherever the anchors have put the browser and its panel. The list keeps
// its left and top edges; its right edge ends 10 short of the browser, and the all-topics tab,
// button and panel follow from that. With the browser at 260 the list ends at 250 and the button
// spans 150 to 250.
void CCanvasGrammar::Relayout() {
    // Position messages can arrive before the controls are built or after they are destroyed, and
    // there is nothing to fit then.
    if (!HasWindow() || !m_pTopicList || !m_pTopicList->HasWindow() || !m_pGrammarPanel || !m_pExercisesButton ||
        !m_pListPanel || !m_pAllTab)
        return;
    const Rect browser = m_pBrowser && m_pBrowser->HasWindow() ? grammarChildRect(*this, *m_pBrowser) : m_rcBrowser;
    const Rect panel = grammarChildRect(*this, *m_pGrammarPanel);
    Rect list = grammarChildRect(*this, *m_pTopicList);
    list.right = browser.left - kListGap;
    list.bottom = browser.bottom;
    ui::moveWindow(m_pTopicList->GetSafeHwnd(), list);

    Rect all = grammarChildRect(*this, *m_pAllTab);
    all.right = list.right;
    ui::moveWindow(m_pAllTab->GetSafeHwnd(), all);

    const Rect exercises{list.right - kExercisesWidth, panel.top, list.right, panel.bottom};
    ui::moveWindow(m_pExercisesButton->GetSafeHwnd(), exercises);
    ui::moveWindow(m_pListPanel->GetSafeHwnd(), Rect{list.left, list.bottom, exercises.left, panel.bottom});
}

// The order matters: SetLevel needs the list that BuildScreen creates, and ShowPage needs the
// lines and the selection that SetLevel leaves. The level chosen earlier survives deactivation,
// but the selection returns to the first topic.
void CCanvasGrammar::OnCanvasSetActive() {
    BuildScreen();
    SetLevel(m_nLevel);
    Relayout();
    ShowPage(m_nCurSel);
}

// Anchors are removed while the windows still exist, because they are looked up by window handle.
// Calling this again is harmless, as all the pointers are null by then.
void CCanvasGrammar::DestroyControls() {
    for (TWnd* control : std::initializer_list<TWnd*>{m_pTopicList.get(), m_pExercisesButton.get(), m_pAllTab.get(),
                                                      m_pLevelTab1.get(), m_pLevelTab2.get(), m_pLevelTab3.get(),
                                                      m_pGrammarHeading.get(), m_pGrammarPanel.get(),
                                                      m_pListPanel.get()})
        if (control && control->HasWindow() && HasWindow()) RemoveAnchor(control->GetSafeHwnd());
    m_pTopicList.reset();
    m_pExercisesButton.reset();
    m_pAllTab.reset();
    m_pLevelTab1.reset();
    m_pLevelTab2.reset();
    m_pLevelTab3.reset();
    m_pGrammarHeading.reset();
    m_pGrammarPanel.reset();
    m_pListPanel.reset();
}

void CCanvasGrammar::OnCanvasKillActive() {
    DestroyControls();
    // The browser stays lent to the screen until its next activation or its end.
    if (m_pBrowser && m_pBrowser->HasWindow() && HasWindow()) RemoveAnchor(m_pBrowser->GetSafeHwnd());
}

// Stores the topic pointer as the line's item data, null for a heading, which is how TopicAt tells
// them apart. The list must exist; a negative result means the line was not added.
int CCanvasGrammar::AddLine(const std::string& text, const CDATAGGrammar* topic) {
    const int line = m_pTopicList->AddItem(text, topic ? TOWNERDRAWLB::LINE_NORMAL : TOWNERDRAWLB::LINE_HEADING, 0);
    if (line >= 0)
        ui::sendMessage(m_pTopicList->GetSafeHwnd(), ui::LB_SETITEMDATA, static_cast<WPARAM>(line),
                        reinterpret_cast<LPARAM>(topic));
    return line;
}

// Rebuilds the list for one level, where 0 or less means all. A topic appears under its category
// and again under the closing all-topics heading. The page is not changed here; activation calls
// ShowPage afterwards.
void CCanvasGrammar::SetLevel(int level) {
    m_nLevel = level < 0 ? 0 : level;
    for (int l = 0; l <= 3; ++l)
        if (TButtonTab* tab = GetLevelTab(l)) tab->SetSelected(l == m_nLevel ? 1 : 0);
    // Without a list the level is still remembered and takes effect at the next activation.
    if (!m_pTopicList || !m_pTopicList->HasWindow()) return;

    m_pTopicList->ResetContent();
    const auto atLevel = [this](const CDATAGGrammar* topic) { return m_nLevel == 0 || topic->m_nValue2 == m_nLevel; };
    for (const CDATAGGrammarCategories* category : m_lstCategories) {
        const int heading = AddLine(category->m_strName, nullptr);
        bool any = false;
        for (const CDATAGGrammar* topic : m_lstTopics) {
            if (topic->m_nValue1 != category->m_nID || !atLevel(topic)) continue;
            AddLine("   " + topic->m_strText1, topic);
            any = true;
        }
        // The heading is added before it is known whether any topic follows, and is still the last
        // line here, so deleting it shifts nothing. At level 1, a category with only level 2
        // topics leaves no trace.
        if (!any && heading >= 0) m_pTopicList->DeleteItem(heading);
    }
    AddLine(GetAppString("ALL_TOPICS"), nullptr);
    for (const CDATAGGrammar* topic : m_lstTopics)
        if (atLevel(topic)) AddLine("   " + topic->m_strText1, topic);

    m_nCurSel = 1;
    Select(1);
}

// Null covers a heading, an index out of range and a missing list alike, so callers need a single
// test.
const CDATAGGrammar* CCanvasGrammar::TopicAt(int index) const {
    if (index < 0 || !m_pTopicList || !m_pTopicList->HasWindow()) return nullptr;
    const LRESULT data = ui::sendMessage(m_pTopicList->GetSafeHwnd(), ui::LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == ui::LB_ERR) return nullptr;
    return reinterpret_cast<const CDATAGGrammar*>(data);
}

int CCanvasGrammar::Selection() const {
    if (!m_pTopicList || !m_pTopicList->HasWindow()) return -1;
    return static_cast<int>(ui::sendMessage(m_pTopicList->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so selecting a line from code does not come back into
// OnSelectionChange.
void CCanvasGrammar::Select(int index) {
    if (m_pTopicList && m_pTopicList->HasWindow())
        ui::sendMessage(m_pTopicList->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CCanvasGrammar::OnSelectionChange() {
    int s = Selection();
    if (s < 0 || s == m_nCurSel) return;
    if (!TopicAt(s)) {
        // A heading: coming up onto it from the line below by key goes to the line above, anything
        // else (Down from above, a click, even on the heading right above the selected topic) to the
        // line below.
        s = s > 0 && m_nPrevSel == s + 1 && !m_bListPressed ? s - 1 : s + 1;
        Select(s);
    }
    m_nCurSel = m_nPrevSel = s;
    ShowPage(s);
}

// The index is a line of the list. A heading, or a topic for which no page address is found,
// leaves the browser on its present page.
void CCanvasGrammar::ShowPage(int index) {
    const CDATAGGrammar* topic = TopicAt(index);
    if (!topic) return;
    if (const std::optional<std::string> page = GrammarPageAddress(*topic)) NavigateTo(*page);
}

void CCanvasGrammar::NavigateTo(const std::string& address) {
    if (m_pBrowser) m_pBrowser->Navigate(address);
}

bool CCanvasGrammar::OpenChapter(const std::string& chapter) {
    auto* frame = dynamic_cast<CMainFrame*>(GetFrameWindow());
    return frame && frame->OpenChapter(chapter);
}

// Opens the selected topic's chapter and moves on to the grammar drill. If the chapter does not
// open, the screen stays as it is.
void CCanvasGrammar::OpenExercises() {
    const CDATAGGrammar* topic = TopicAt(m_nCurSel);
    if (!topic) return;
    if (!OpenChapter(topic->m_strChapter)) return;
    // The topic has to be looked up before this call, which destroys the list that TopicAt reads.
    OnCanvasKillActive();
    if (TFrameWindow* frame = GetFrameWindow())
        if (frame->HasWindow()) ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdGrammarDrill);
}

// Receives the command ids given to the tabs and the Exercises button in BuildScreen. Other
// commands are ignored, and the value is not used.
void CCanvasGrammar::ShowActivity(unsigned command, int) {
    switch (command) {
    case kAllTab: SetLevel(0); break;
    case kLevelTab1: SetLevel(1); break;
    case kLevelTab2: SetLevel(2); break;
    case kLevelTab3: SetLevel(3); break;
    case kExercisesButton: OpenExercises(); break;
    default: break;
    }
}

// Notes whether the latest message for the list was a mouse press, before the list handles it.
// OnSelectionChange needs this to tell a click on a heading from a key move; any other message for
// the list clears the flag.
bool CCanvasGrammar::PreTranslateMessage(const ui::MSG& message) {
    if (m_pTopicList && message.hwnd == m_pTopicList->GetSafeHwnd())
        m_bListPressed = message.message == ui::WM_LBUTTONDOWN || message.message == ui::WM_LBUTTONDBLCLK;
    return CCanvasExercise::PreTranslateMessage(message);
}

ui::LRESULT CCanvasGrammar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP: ShowActivity(static_cast<unsigned>(wParam), static_cast<int>(lParam)); return 0;
    case ui::WM_COMMAND:
        if (ui::LOWORD(wParam) == kTopicList && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
            OnSelectionChange();
            return 0;
        }
        return CCanvasExercise::WindowProc(message, wParam, lParam);
    case ui::WM_WINDOWPOSCHANGED: {
        // The base goes first so that the anchored browser and panel are already in their new
        // places when Relayout measures them.
        const LRESULT result = CCanvasExercise::WindowProc(message, wParam, lParam);
        Relayout();
        return result;
    }
    default: return CCanvasExercise::WindowProc(message, wParam, lParam);
    }
}
