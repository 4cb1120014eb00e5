/*
 * Shows the chapters of one course and opens the one chosen. The screen's name decides the course:
 * it is compared with the application's course texts to give the course number, the title and the
 * spoken prompt. ConstructObjects makes the controls, and OnCanvasSetActive then moves the list
 * beside the picture, refills it and hooks its entries. Hovering over an entry changes the
 * picture, while a choice goes through OnChoose to OnClick, which talks to the main window.
 */
#include "shell/CanvasExtCourseSubMenu.h"

#include <algorithm>
#include <cstdio>

#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace {

// Height of a list entry by layout mode: 24 for mode 0, 27 for mode 1 and 30 for every other
// value.
int entryHeight() {
    const int mode = GetLayoutMode();
    return mode == 0 ? 24 : mode == 1 ? 27 : 30;
}

bool frenchCourse() { return GetAppString("Language") == "French"; }

} // namespace

CCanvasExtCourseSubMenu::CCanvasExtCourseSubMenu() = default;
CCanvasExtCourseSubMenu::~CCanvasExtCourseSubMenu() = default;

// The name is matched against the translated texts, not against the keys, so it must be exactly
// what GetAppString returns. Business and shopping share number 3, and an unmatched name falls
// back to 2.
int CCanvasExtCourseSubMenu::GetCourse() const {
    const std::string& name = GetName();
    if (name == GetAppString("TRAVEL")) return 2;
    if (name == GetAppString("EVERYDAY")) return 4;
    if (name == GetAppString("BUSINESS") || name == GetAppString("SHOPPING")) return 3;
    return 2;
}

// Course 3 picks its title by the language, not by which of its two names matched. A name that
// matches nothing gets a title key of its own, although GetCourse still answers 2 for it.
std::string CCanvasExtCourseSubMenu::GetTitleKey() const {
    const std::string& name = GetName();
    if (name == GetAppString("TRAVEL")) return "HOME_TRAVEL_DESC";
    if (name == GetAppString("EVERYDAY")) return "HOME_EVERYDAY_DESC";
    if (name == GetAppString("BUSINESS") || name == GetAppString("SHOPPING"))
        return frenchCourse() ? "HOME_SHOP_DESC" : "HOME_BUS_DESC";
    return "COURSE_DESC_TRAVEL";
}

std::string CCanvasExtCourseSubMenu::GetIntroPromptName() {
    const std::string& name = GetName();
    // The first element spells out std::pair so that the element type of the list can be deduced;
    // the others convert to it.
    for (const auto& [course, prompt] : {std::pair{"TRAVEL", "TravelSnd"}, {"EVERYDAY", "EverydaySnd"},
                                         {"BUSINESS", "BusinessSnd"}, {"SHOPPING", "ShoppingSnd"}}) {
        // The second key is looked up too: the prompt's name ends in the text stored under
        // "TravelSnd", not in that word.
        if (name == GetAppString(course)) return "SND_PROMPT_SCRINTRO" + GetAppString(prompt);
    }
    return {};
}

void CCanvasExtCourseSubMenu::ConstructObjects() {
    // The position and size are provisional; OnCanvasSetActive sets the real rectangle from the
    // picture.
    m_pMenu = std::make_unique<TMenuButtonList>(350, 70, 300, entryHeight(), this, 10);
    m_pMenu->SetCheckMarks(1);

    m_pItemPicture = std::make_unique<TPicture>();
    MenuAnchor picture = PlaceOnMenu({122, 127, 310, 315}, 5, 3);
    m_pItemPicture->Create("", picture.rect, this);
    // The anchor returned here is the one the change-course button is placed against, so the
    // picture has to be bound before that button.
    LayoutAnchor* pictureAnchor = BindToMenu(*m_pItemPicture, std::move(picture));

    static constexpr Rect kTitle[] = {{80, 20, 550, 70}, {70, 20, 560, 70}, {60, 20, 580, 70}};
    // Clamped because the mode indexes the three title rectangles: -1 would use the first, 5 the
    // last.
    const int mode = std::clamp(GetLayoutMode(), 0, 2);
    m_pTitle = std::make_unique<TButtonText>(17); // word break, centred
    MenuAnchor title = PlaceOnMenu(kTitle[mode], 3, 3);
    const Rect& t = title.rect;
    m_pTitle->CreateLabel(36, GetAppString("HOME_TRAVEL_DESC"), t.left, t.top, t.right, t.bottom, this);
    BindToMenu(*m_pTitle, std::move(title));

    m_pChangeCourseButton = std::make_unique<TButtonText>(0);
    MenuAnchor change = PlaceOnMenu({120, 350, 270, 370}, 3, 4, pictureAnchor, 10, -35, 10);
    const Rect& c = change.rect;
    m_pChangeCourseButton->Create(24, GetAppString("CHANGE_COURSE"), c.left, c.top, c.right, c.bottom, this, 3, 23, 1,
                                  "ANI_SMALLBULLET");
    m_pChangeCourseButton->SetCommandId(kChangeCourseId);
    m_pChangeCourseButton->SetClickMode(TButtonBase::CLICK_MESSAGE);
    BindToMenu(*m_pChangeCourseButton, std::move(change));
}

void CCanvasExtCourseSubMenu::OnCanvasSetActive() {
    if (CMainFrame* frame = GetMainFrame()) frame->GetLessonBar().SetItemText(7, GetName(), nullptr);
    // Without the menu only the lesson bar's text is updated.
    if (!m_pMenu) return;
    // Rebuilt at every showing, so a chapter done since the last one shows its check mark.
    if (m_pMenu->GetAddedCount() > 0) m_pMenu->Clear();
    const int course = GetCourse();
    const Rect picture = m_pItemPicture ? ClientRectOf(*m_pItemPicture) : Rect{};
    const int height = entryHeight();
    LogInfo("Pic Rect %d %d %d %d", picture.left, picture.top, picture.right, picture.bottom);
    // 300 wide, or what is left of the screen's width where that is less (the 640 layout).
    const int left = picture.right + 40;
    // With a client width of 640 and the picture ending at 312, left is 352 and the width min(300,
    // 288) = 288. The outer max keeps a very narrow window from giving a negative width.
    const int width = HasWindow() ? std::max(0, std::min(300, ui::getClientRect(m_hWnd).width() - left)) : 300;
    LogInfo("NewDimens %d %d %d %d", left, picture.top, width, height);
    m_pMenu->SetRect(left, picture.top, width, height);
    m_pMenu->SetAnchored(0);
    m_pMenu->FillChapters(course, 1, 0, 0);
    if (m_pTitle) m_pTitle->SetText(GetAppString(GetTitleKey()));

    const auto hover = MakeCallback(this, &CCanvasExtCourseSubMenu::OnEntryHover);
    // Set after every refill and page by page, because GetEntries returns the entries of a single
    // page.
    for (int page = 0; page < m_pMenu->GetPageCount(); ++page)
        for (TButtonText* entry : m_pMenu->GetEntries(page)) entry->SetHoverCallback(&hover);
    m_pMenu->Show(1);
    // Comes after the refill, since -1 asks the menu for its first item.
    ShowChapterPicture(-1);
}

// Chapter 9 gives ANI_CHAPMENU_09 and chapter 12 gives ANI_CHAPMENU_12.
std::string CCanvasExtCourseSubMenu::ChapterPicture(int chapter) {
    char name[32];
    std::snprintf(name, sizeof name, chapter < 10 ? "ANI_CHAPMENU_0%d" : "ANI_CHAPMENU_%d", chapter);
    return name;
}

void CCanvasExtCourseSubMenu::ShowChapterPicture(int chapter) {
    if (!m_pItemPicture) return;
    // The menu's item ids are the chapter numbers, so the first id can stand in for the chapter.
    if (chapter < 0 && m_pMenu) chapter = m_pMenu->GetFirstItemId();
    m_pItemPicture->SetResource(ChapterPicture(chapter));
}

void CCanvasExtCourseSubMenu::OnEntryHover(void* event) {
    if (const auto* e = static_cast<const ButtonEvent*>(event)) ShowChapterPicture(e->commandId);
}

void CCanvasExtCourseSubMenu::OnClick(int commandId) {
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    const ui::HWND main = frame->GetSafeHwnd();
    if (commandId == kChangeCourseId) {
        ui::postMessage(main, MSG_NAVIGATE, 0, kIdExtendedMain);
        // Returning here keeps the button's id from being sent on as a chapter number.
        return;
    }
    // The frame opens the chapter by its number and tells the learner when it cannot.
    if (ui::sendMessage(main, MSG_OPEN_CHAPTER, static_cast<ui::WPARAM>(commandId), 0) == 0) return;
    // Reached only after the synchronous MSG_OPEN_CHAPTER returned nonzero; on zero the learner
    // stays on this list. The navigation is posted, so it is handled after this method has
    // returned.
    ui::postMessage(main, MSG_NAVIGATE, 0, kIdGoals);
}

void CCanvasExtCourseSubMenu::DrawRuleLines(ui::DeviceContext& dc) {
    if (!m_pMenu || !m_pItemPicture) return;
    Rect page;
    m_pMenu->GetPageRect(page);
    // GetPageRect gives screen coordinates, which must be converted before they are compared with
    // the picture's client rectangle. The rule then runs from 10 above the higher of the two to 10
    // below the lower.
    page = ToClient(page);
    const Rect picture = ClientRectOf(*m_pItemPicture);
    const int x = HalfWay(page.left, picture.right);
    DrawRule(dc, x, std::min(page.top, picture.top) - 10, x, std::max(page.bottom, picture.bottom) + 10);
}

ui::LRESULT CCanvasExtCourseSubMenu::OnChoose(int commandId) {
    OnClick(commandId);
    return 1;
}
