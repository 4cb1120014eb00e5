/*
 * Shows a demo screen of framework controls filled from the built course's data, and supplies the
 * mouse and keyboard steps that exercise it. ShowScreen sets up the bitmaps, the frame, two data
 * bars and the NavScreen canvas. That canvas holds the word list, the story and answer boxes, the
 * menu and the tip. Script then returns steps that look up their screen points when they run, so
 * it needs a screen whose controls already exist. What the controls report is collected in lists
 * and counters on the frame and the screen, and Settle pumps messages until no delayed action is
 * pending.
 */
#include "NavigationDemo.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "BuiltCourse.h"
#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/ButtonText.h"
#include "framework/EditBox.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/PLVScrollBar.h"
#include "framework/PopupMenu.h"
#include "framework/ProgramBitmaps.h"
#include "framework/PullDown.h"
#include "framework/TextManager.h"
#include "framework/Utility.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"

namespace navdemo {
namespace {

namespace ui = platform::ui;

constexpr std::uint16_t kTextStyle = 10, kHoverStyle = 11; // the controls demo's white and gold Arial
constexpr unsigned kOpenMenu = ui::WM_APP + 1, kOpenTip = ui::WM_APP + 2;

// File names are appended to this directly, so the folder has to end in a separator.
std::string builtData() { return builtcourse::dataFolder(); }

using builtcourse::records;

// What the screen shows of the course, read from its built data.
struct Course {
    std::vector<std::pair<int, std::string>> items;    // course items of the first two courses
    std::vector<std::pair<int, std::string>> headings; // chapter 01's, in their order
    std::string tip;
    std::string story; // chapter 01's story sentences, a line each
    struct Topic {
        std::string name;
        std::vector<std::pair<int, std::string>> words; // dictionary id, "English - Spanish"
    };
    std::vector<Topic> dictionary;
};

// Reads the global and chapter files into plain strings and ids, so the result outlives the
// InfoManager that is local here. If either file fails to load, the course comes back empty and
// the caller gets no other sign of it: the list, the story and the tip then simply have no text.
Course loadCourse() {
    Course course;
    InfoManager info{""};
    info.m_strGlobalPath = builtData() + "global.plv";
    info.m_strChapterPath = builtData() + "CHAPTER01.PLV";
    if (!info.m_GlobalDataManager.LoadAll() || !info.m_ChapterDataManager.LoadAll()) return course;
    const GlobalDataManager& global = info.m_GlobalDataManager;
    for (const auto* item : records<CDATAGCourseItems>(global.m_dlCourseItems))
        // The demo shows the first four items of the first two courses.
        if (item->m_nCourse <= 2 && course.items.size() < 4) course.items.emplace_back(static_cast<int>(item->m_nID), item->m_strTitle);
    for (const auto* h : records<CDATACHeadings>(info.m_ChapterDataManager.m_dlHeadings))
        course.headings.emplace_back(static_cast<int>(h->m_nID), h->m_strHeading);
    // The loop does not stop at a match, so with several tips for chapter "01" the last one's text
    // stays.
    for (const auto* tip : records<CDATAGLearningTips>(global.m_dlLearningTips))
        if (tip->m_strChapter == "01") course.tip = tip->m_strText1;
    for (const auto* s : records<CDATACStoryAndAction>(info.m_ChapterDataManager.m_dlStoryAndAction))
        if (!s->m_strText.empty()) course.story += s->m_strText + "\r\n";
    // An index from word id to record, so that each link below finds its word without a search.
    // The pointers lead into lists owned by info and are used only inside this function.
    std::map<std::uint32_t, const CDATAGDictionary*> words;
    for (const auto* d : records<CDATAGDictionary>(global.m_dlDictionary)) words[d->m_nID] = d;
    // Maps a topic's id to its position in course.dictionary, taken before the push: the third
    // topic read gets 2. Positions are kept rather than pointers because the vector may move its
    // elements as it grows.
    std::map<std::uint32_t, std::size_t> topics;
    for (const auto* t : records<CDATAGDictionaryTopics>(global.m_dlDictionaryTopics)) {
        topics[t->m_nID] = course.dictionary.size();
        course.dictionary.push_back({t->m_strName, {}});
    }
    // The links, sorted by topic and place as the data manager keeps them.
    for (const auto* link : records<CDATAGDictionaryManager>(global.m_dlDictionaryManager)) {
        const auto word = words.find(link->m_nWord);
        const auto topic = topics.find(link->m_nTopic);
        // A link to a word or topic that was not loaded is skipped, which also keeps the lines
        // below from dereferencing an end iterator.
        if (word == words.end() || topic == topics.end()) continue;
        course.dictionary[topic->second].words.emplace_back(static_cast<int>(word->first),
                                                            word->second->m_strWord1 + " - " + word->second->m_strWord2);
    }
    return course;
}

// Takes a rectangle in the window's client coordinates and returns a screen point. A button 120
// wide and 24 high gives client point (60, 12), then shifted by the window's place on the screen.
ui::Point centre(ui::HWND window, const framework::Rect& client) {
    return ui::clientToScreen(window, {(client.left + client.right) / 2, (client.top + client.bottom) / 2});
}

// A row or item that does not exist gives a default point instead of an error, so a step aimed at
// it lands somewhere else without complaint.
ui::Point itemCentre(const TDataBarToolBar& bar, int barId, int value) {
    const TDataBar* row = bar.FindBar(barId);
    const TDataBarItem* item = row ? row->FindItem(value) : nullptr;
    return item ? centre(bar.GetSafeHwnd(), item->m_rect) : ui::Point{};
}

ui::Point menuItemCentre(const TPopupMenu& menu, std::size_t index) {
    const auto& items = menu.GetItems();
    return index < items.size() ? centre(menu.GetSafeHwnd(), items[index]->m_rect) : ui::Point{};
}

ui::Point listLine(const TOWNERDRAWLB& list, int index) {
    framework::Rect r;
    ui::sendMessage(list.GetSafeHwnd(), ui::LB_GETITEMRECT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(&r));
    return ui::clientToScreen(list.GetSafeHwnd(), {r.left + 120, (r.top + r.bottom) / 2});
}

ui::Point thumbCentre(PLVScrollBar& bar) { return centre(bar.GetSafeHwnd(), bar.GetPainter().GetThumbRect()); }

} // namespace

// Read in binary so that no byte is translated on the way. A file that cannot be opened leaves the
// text empty, and that is what ReadAppVariables then gets.
NavApp::NavApp() {
    std::ifstream in(builtData() + "App.plv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    framework::ReadAppVariables(table_, text.str());
}

void NavApp::InitTextStyles() {
    DemoApp::InitTextStyles();
    TTextManager* text = GetTextManager();
    if (!text) return;
    auto selected = std::make_unique<TTextStyle>(11, "Arial", 700, true, true, false, false, false);
    selected->SetTextColor(framework::PALETTERGB(255, 255, 128));
    text->AddStyle(std::move(selected), kSelectedStyle);
    // The list's lines: black on white, white on black under the mouse, white on teal headings,
    // red on white selected.
    const auto line = [text](std::uint16_t id, int weight, framework::COLORREF ink, framework::COLORREF back) {
        // The colours are set before the style is moved into the text manager, since the local
        // pointer is empty after that.
        auto style = std::make_unique<TTextStyle>(10, "Arial", weight, false, true, false, false, false);
        style->SetTextColor(ink);
        style->SetBackColor(back);
        text->AddStyle(std::move(style), id);
    };
    line(kListNormal, 400, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255));
    line(kListHover, 400, ui::RGB(255, 255, 255), ui::RGB(0, 0, 0));
    line(kListHeading, 700, ui::RGB(255, 255, 255), ui::RGB(0, 102, 102));
    line(kListSelected, 400, ui::RGB(204, 0, 0), ui::RGB(255, 255, 255));
}

// The two arrow values are commands, not destinations: they step the course bar and are not
// recorded, whichever bar sent them. Other values go into navigations, so choosing heading 2 adds
// the pair (kLessonBar, kHeadingValueBase + 2). While courseBar is null, arrow values are recorded
// too.
ui::LRESULT NavFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_NAVIGATE) {
        const int bar = static_cast<int>(wParam), value = static_cast<int>(lParam);
        if (courseBar && value == kLeftArrowValue)
            courseBar->StepPrevious(kCourseBar);
        else if (courseBar && value == kRightArrowValue)
            courseBar->StepNext(kCourseBar);
        else
            navigations.emplace_back(bar, value);
        return 0;
    }
    return TFrameWindow::WindowProc(message, wParam, lParam);
}

NavScreen::NavScreen() = default;

NavScreen::~NavScreen() { DestroyObjects(); }

// The scroll bars go first because each has one of the controls below as its owner. A second call,
// as when the destructor runs after an earlier clean-up, finds empty pointers and does nothing.
void NavScreen::DestroyObjects() {
    listBar.reset();
    storyBar.reset();
    menu.reset();
    tip.reset();
    list.reset();
    story.reset();
    answer.reset();
    menuButton.reset();
    tipButton.reset();
}

void NavScreen::Attach(std::unique_ptr<PLVScrollBar>& bar, HWND control) {
    // Beside the control, which it scrolls; the control keeps out of the bar's pixels and lies just
    // below it.
    const framework::Rect r = ui::mapWindowRect(control, GetSafeHwnd(), ui::getClientRect(control));
    bar = std::make_unique<PLVScrollBar>();
    // The bar is 16 pixels wide and starts where the control's client area ends: a right edge at
    // 300 gives a bar from 300 to 316. If it cannot be created, the bar object stays in place but
    // gets no owner.
    if (!bar->Create(GetSafeHwnd(), r.right, r.top, r.right + 16, r.bottom)) return;
    bar->SetOwner(control);
    ui::desktop().setStyle(control, ui::getStyle(control) | ui::WS_CLIPSIBLINGS);
    bar->Reposition();
}

// Each control is created before Attach is called for it, as Attach measures the control's window.
// The course is read here separately from ShowScreen, which reads it again for the data bars.
void NavScreen::ConstructObjects() {
    const Course course = loadCourse();
    tipText = course.tip;

    const auto button = [this](std::unique_ptr<TButtonText>& b, const std::string& text, int left,
                               void (NavScreen::*click)(void*)) {
        b = std::make_unique<TButtonText>(0);
        b->Create(kTextStyle, text, left, 20, left + 120, 44, this, 3, kHoverStyle, 0, "");
        const auto callback = MakeCallback(this, click);
        b->SetClickCallback(&callback);
        ui::showWindow(b->GetSafeHwnd(), ui::SW_SHOW);
    };
    button(menuButton, "Men\xFA", 20, &NavScreen::OnMenuButton);
    button(tipButton, "Consejo", 160, &NavScreen::OnTipButton);

    // A menu of the lessons, grammar in a submenu, a separator and a way out.
    const platform::ui::FontPtr font = GetTextManager()->GetStyle(kTextStyle)->GetFont();
    // Built before the main menu because its ownership moves into the main menu's item, after
    // which this pointer is empty. That item is the second one added, index 1, and Script relies
    // on this index to find the submenu.
    auto grammar = std::make_unique<TPopupMenu>();
    // The literal is split because a hex escape takes in as many hex digits as follow: unsplit,
    // the "c" of "culos" would become part of the character code.
    grammar->AppendItem(POPUP_TEXT, kArticlesItem, "Art\xED" "culos", {}, 0, 0, font);
    grammar->AppendItem(POPUP_TEXT, kVerbsItem, "Verbos", {}, 0, 0, font);
    menu = std::make_unique<TPopupMenu>();
    menu->AppendItem(POPUP_TEXT, kVocabularyItem, "Vocabulario", {}, 0, 0, font);
    menu->AppendItem(POPUP_SUBMENU, std::move(grammar), "Gram\xE1tica", {}, 0, 0, font);
    menu->AppendItem(POPUP_SEPARATOR, 0, "", {}, 0, 0, font);
    menu->AppendItem(POPUP_TEXT, kQuitItem, "Salir", {}, 0, 0, font);

    tip = std::make_unique<TPullDown>();
    tip->m_bAutoSize = 1;
    tip->SetFont(font);
    tip->SetText(course.tip);
    const auto closed = MakeCallback(this, &NavScreen::OnTipClosed);
    tip->SetCallback(&closed);

    list = std::make_unique<TOWNERDRAWLB>();
    list->Create(ui::WS_VISIBLE, {20, 70, 300, 330}, this, kListId, kListNormal, kListHover, kListHeading, kListSelected);
    for (const Course::Topic& topic : course.dictionary) {
        // A topic without words gets no heading. Headings carry the value 0, while words carry
        // their dictionary id.
        if (topic.words.empty()) continue;
        list->AddItem(topic.name, TOWNERDRAWLB::LINE_HEADING, 0);
        for (const auto& [id, text] : topic.words) list->AddItem(text, TOWNERDRAWLB::LINE_NORMAL, id);
    }
    Attach(listBar, list->GetSafeHwnd());

    story = std::make_unique<TEditBox>(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    story->Create(ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::ES_MULTILINE | ui::ES_READONLY,
                  {340, 70, 640, 250}, this, kStoryId);
    story->SetTextStyle(kListNormal);
    story->SetText(course.story);
    Attach(storyBar, story->GetSafeHwnd());

    answer = std::make_unique<TEditBox>(20, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    answer->m_bFrameLayoutOff = 0;
    answer->m_bUnderline = 1;
    answer->Create(ui::WS_VISIBLE, {340, 290, 560, 314}, this, kAnswerId);
    answer->SetTextStyle(kListNormal);
    answer->ShowFrame(1);
    const auto committed = MakeCallback(this, &NavScreen::OnAnswer);
    answer->SetChangeCallback(&committed);
}

// Tells whether something will still happen without further input. Resting on the grammar item
// counts as busy until its submenu is shown; an open menu with nothing pending does not.
bool NavScreen::Busy(const NavFrame& frame) const {
    // A submenu whose item the mouse rests on opens after its delay; a step commits after its pause.
    if (menu && menu->IsShown())
        if (const TPopupMenu::Item* hover = menu->GetHoverItem(); hover && hover->m_pSubmenu && !hover->m_pSubmenu->IsShown())
            return true;
    return frame.courseBar && frame.courseBar->IsCommitPending();
}

// Only posts: the menu opens when WindowProc receives the message, after this handler has
// returned. Messages must therefore be pumped between the click and any step that looks for the
// menu.
void NavScreen::OnMenuButton(void*) { ui::postMessage(GetSafeHwnd(), kOpenMenu, 0, 0); }

void NavScreen::OnTipButton(void*) { ui::postMessage(GetSafeHwnd(), kOpenTip, 0, 0); }

void NavScreen::OnTipClosed(void*) { ++tipsClosed; }

// The text is read from the window at the time of the report. Nothing is filtered, so the same
// answer reported twice is stored twice.
void NavScreen::OnAnswer(void* args) {
    const auto* change = static_cast<TEditBox::ChangeArgs*>(args);
    answers.push_back(ui::getWindowText(change->m_pEdit->GetSafeHwnd()));
}

ui::LRESULT NavScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kOpenMenu: {
        // Opened from the button's click, outside its paint: below the button.
        const ui::Rect r = ui::getWindowRect(menuButton->GetSafeHwnd());
        menu->TrackPopup(0, r.left, r.bottom, GetSafeHwnd(), menuButton->GetSafeHwnd(), nullptr);
        return 0;
    }
    case kOpenTip: {
        // Below the button, as tall as the tip's lines.
        const ui::Rect r = ui::getWindowRect(tipButton->GetSafeHwnd());
        // Top and bottom are the same, which leaves the height to the tip's automatic sizing; only
        // the width of 300 is fixed here.
        tip->SetRect(r.left, r.bottom, r.left + 300, r.bottom);
        tip->Open(tipButton->GetSafeHwnd());
        return 0;
    }
    // Keeps the low 16 bits and drops what is packed above them: 0x00010005 is stored as 5.
    case MSG_CONTROL_COMMAND: commands.push_back(static_cast<unsigned>(wParam & 0xFFFF)); return 0;
    default: break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}

// Order matters: bitmaps and control classes are registered before windows are made, and the bars
// are created and filled before a row is selected. The first failure returns false and leaves what
// was already set up in place.
bool ShowScreen(NavFrame& frame, TDataBarToolBar& courseBar, TDataBarToolBar& lessonBar) {
    // The program's bitmaps, as it registers them at start-up.
    const std::string res = std::string(PARLAVO_SOURCE_DIR) + "/app/res/";
    for (const auto& [name, file] : {std::pair<std::string, const char*>{framework::kNoteBitmap, "note.png"},
                                     {framework::kNoteHoverBitmap, "noteh.png"},
                                     {framework::ProgramBitmapName(framework::kEditFrameBitmapId), "bitmap162.png"}}) {
        auto bitmap = ui::loadPng(res + file);
        if (!bitmap) return false;
        framework::SetProgramBitmap(name, std::make_shared<const ui::Bitmap>(std::move(*bitmap)));
    }
    if (!ui::registerStandardControls()) return false;
    // The frame keeps plain pointers, so the caller must keep both bars alive for as long as the
    // frame handles messages or steps use them.
    frame.courseBar = &courseBar;
    frame.lessonBar = &lessonBar;
    if (!frame.CreateFrame(0)) return false;
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    if (!courseBar.Create(&frame, "DEFAULT") || !lessonBar.Create(&frame, "ANI_NAVBARCRACK")) return false;
    courseBar.SetHeights(30, 30, 30);
    lessonBar.SetHeights(46, 46, 46);
    for (TDataBarToolBar* bar : {&courseBar, &lessonBar}) {
        bar->SetTitleStyle(kTextStyle, 0);
        bar->SetItemStyle(kHoverStyle, 0);
        bar->SetHotStyle(kSelectedStyle, 0);
        ui::showWindow(bar->GetSafeHwnd(), ui::SW_SHOW);
    }

    const Course course = loadCourse();
    constexpr std::uint32_t kSelectable = DBI_SELECTABLE | DBI_CENTRED;
    // This item also makes sure the row exists: the loop below dereferences FindBar(kCourseBar)
    // without a check, even for its first title.
    courseBar.AddItem(kCourseBar, 900, "ANI_BAR", 1, DBI_ARTWORK | DBI_STATIC | DBI_CENTRED, 0, 0, 0);
    bool first = true;
    for (const auto& [id, title] : course.items) {
        // An id already on the row is not added again. The selected flag goes to the first item
        // actually added, so the row starts with one selected title.
        if (courseBar.FindBar(kCourseBar)->FindItem(id)) continue;
        courseBar.AddItem(kCourseBar, id, title, 1, kSelectable | (first ? std::uint32_t{DBI_SELECTED} : 0U), 0, 0, 0);
        first = false;
    }
    courseBar.AddItem(kCourseBar, kRightArrowValue, "ANI_RIGHT_ARROW", 2, DBI_ARTWORK | DBI_CENTRED, 0, 0, 0);
    courseBar.AddItem(kCourseBar, kLeftArrowValue, "ANI_LEFT_ARROW", 2, DBI_ARTWORK | DBI_CENTRED, 0, 0, 0);

    lessonBar.AddItem(kLessonBar, 1, "Cap\xEDtulo 1: En el aeropuerto", 1, DBI_TITLE | DBI_WRAP | DBI_CENTRED, 0, 0, 0);
    // Script's heading lookup adds the same base to the id, so the two must change together. The
    // base also keeps a heading with id 1 apart from the title, whose value is 1.
    for (const auto& [id, heading] : course.headings)
        lessonBar.AddItem(kLessonBar, kHeadingValueBase + id, heading, 1, kSelectable, 0, 0, 0);

    frame.RegisterCanvas<NavScreen>("NavScreen", kScreenId, 0, "BCK_HOME");
    // The canvas is activated by the id it was registered under one line above, so the
    // registration has to come first.
    if (!frame.ActivateCanvasById(kScreenId)) return false;
    courseBar.SelectBar(kCourseBar);
    lessonBar.SelectBar(kLessonBar);
    frame.RecalcBars();
    return true;
}

// Each step holds a function for its point, not the point itself, because menus are not open yet
// and lines and thumbs move as the steps run. These functions hold references and plain pointers
// to the frame, the screen and its controls, so none of them may be destroyed or rebuilt before
// the last step.
std::vector<Step> Script(NavFrame& frame, NavScreen& s) {
    const auto fixed = [](ui::Point p) { return [p] { return p; }; };
    const auto line = [&s](int index) { return [&s, index] { return listLine(*s.list, index); }; };
    const auto heading = [&frame](int id) {
        return [&frame, id] { return itemCentre(*frame.lessonBar, kLessonBar, kHeadingValueBase + id); };
    };
    const auto window = [](const TWnd* w) { return [w] { return centre(w->GetSafeHwnd(), ui::getClientRect(w->GetSafeHwnd())); }; };
    // Text buttons answer on their letters, which start at their left edge.
    const auto text = [](const TWnd* w) {
        return [w] {
            const ui::Rect r = ui::getWindowRect(w->GetSafeHwnd());
            return ui::Point{r.left + 15, (r.top + r.bottom) / 2};
        };
    };
    // Looked up at each call through the main menu's second item, the one that holds the grammar
    // submenu.
    const auto submenu = [&s] { return s.menu->GetItems()[1]->m_pSubmenu.get(); };
    PLVScrollBar* listBar = s.listBar.get();
    PLVScrollBar* storyBar = s.storyBar.get();
    // Thumbs are taken at their middle and let go 60 pixels further down, a point fixed at the press
    // as the thumb then moves under the mouse.
    auto listDrop = std::make_shared<ui::Point>(), storyDrop = std::make_shared<ui::Point>();
    // The drop point is shared by the press, the drag and the release. A thumb centred at y 90 is
    // dropped at y 150; working it out again after the drag would start from the moved thumb and
    // give 210.
    const auto press = [](PLVScrollBar* bar, std::shared_ptr<ui::Point> drop) {
        return [bar, drop] {
            *drop = thumbCentre(*bar) + ui::Point{0, 60};
            return thumbCentre(*bar);
        };
    };
    const auto dropAt = [](std::shared_ptr<ui::Point> drop) { return [drop] { return *drop; }; };
    // The steps build on one another: the submenu can only be entered once the menu is open and
    // the pointer has rested on the grammar item. List lines are used before the list is scrolled,
    // as scrolling changes where they lie. Text and key steps have no target, so their point is
    // left empty.
    return {
        {"park the pointer", Step::Move, fixed({795, 595})},
        {"over a word of the dictionary", Step::Move, line(2)},
        {"over the next word", Step::Move, line(3)},
        {"choose that word", Step::Click, line(3)},
        {"over a heading of the lesson bar", Step::Move, heading(2)},
        {"choose the heading", Step::Click, heading(2)},
        {"step the course bar with its right arrow", Step::Click,
         [&frame] { return itemCentre(*frame.courseBar, kCourseBar, kRightArrowValue); }},
        {"open the menu", Step::Click, text(s.menuButton.get())},
        {"rest on the grammar item", Step::Move, [&s] { return menuItemCentre(*s.menu, 1); }},
        {"into the submenu", Step::Move, [submenu] { return menuItemCentre(*submenu(), 1); }},
        {"choose a submenu item", Step::Click, [submenu] { return menuItemCentre(*submenu(), 1); }},
        {"open the learning tip", Step::Click, text(s.tipButton.get())},
        {"leave the tip", Step::Move, fixed({700, 560})},
        {"press the list's thumb", Step::Press, press(listBar, listDrop)},
        {"drag it down", Step::Move, dropAt(listDrop)},
        {"let it go", Step::Release, dropAt(listDrop)},
        {"press the story's thumb", Step::Press, press(storyBar, storyDrop)},
        {"drag it down", Step::Move, dropAt(storyDrop)},
        {"let it go", Step::Release, dropAt(storyDrop)},
        {"click into the answer box", Step::Click, window(s.answer.get())},
        {"type an answer", Step::Text, fixed({}), 0, "hola"},
        {"Enter", Step::Key, fixed({}), ui::VK_RETURN},
        {"click the frame button", Step::Click,
         [&s] { return centre(s.GetSafeHwnd(), s.answer->GetButtonRect()); }},
    };
}

// Pumps first and checks afterwards, so a delay started by a message just handled is noticed. Only
// the sleeps count towards the limit: 200 allows up to 20 rounds of 10 ms, plus the time spent
// pumping. Running into the limit is not reported. The last pump runs even with a limit of 0 and
// handles what arrived since the check.
void Settle(ui::Desktop& desk, const NavFrame& frame, const NavScreen& screen, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        desk.pumpPending();
        if (!screen.Busy(frame)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    desk.pumpPending();
}

} // namespace navdemo
