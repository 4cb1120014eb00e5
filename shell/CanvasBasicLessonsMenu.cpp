/*
 * Lists the basic course's units page by page and opens the one chosen. The units are read once
 * when the canvas is built, while the list entries are made again at each showing, with ids
 * counted from kFirstUnitId in unit order. That order ties the two together: a chosen id minus
 * kFirstUnitId is the index into m_lstUnits. Hovering over an entry only changes the picture;
 * choosing one opens its chapter and then asks the frame for the introduction screen.
 */
#include "shell/CanvasBasicLessonsMenu.h"

#include <algorithm>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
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
constexpr int kBasicCourse = 1;
constexpr int kUnitsPerPage = 10;
constexpr const char* kFirstUnitPicture = "ANI_BASICSMENU_UNIT1";
} // namespace

CCanvasBasicLessonsMenu::CCanvasBasicLessonsMenu() { m_bEraseOnPosChanged = false; }
CCanvasBasicLessonsMenu::~CCanvasBasicLessonsMenu() = default;

std::string CCanvasBasicLessonsMenu::GetIntroPromptName() {
    return "SND_PROMPT_SCRINTRO" + GetAppString("BasLessonMenu");
}

void CCanvasBasicLessonsMenu::LoadPalette() {
    // The default is set before the base class loads, so that GetPaletteName has a name to give by
    // then.
    if (m_strPaletteName.empty()) m_strPaletteName = kFirstUnitPicture;
    TCanvas::LoadPalette();
}

int CCanvasBasicLessonsMenu::EntryHeight(int top) {
    // Entries 35 high from `top` would put the last ones of a full page, and the arrow to the next
    // page below them, under the screen's bottom edge, out of the learner's reach: a full page and
    // the arrow fit in the reference area.
    constexpr int kArrowHeight = 32;
    // The full 35 needs 10 * 35 + 32 = 382 units below `top`: a list from 130 needs a bottom edge
    // of at least 512. With less room the ten entries share what is left above the arrow, rounded
    // down.
    return std::min(35, (kReference.bottom - top - kArrowHeight) / kUnitsPerPage);
}

void CCanvasBasicLessonsMenu::ReadUnits() {
    // Cleared before the check for course data, so without that data the menu has no units instead
    // of old ones.
    m_lstUnits.clear();
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) {
        LogError("KOBAL: the basic lessons menu has no course data");
        return;
    }
    info->m_GlobalDataManager.m_dlCourseItems.ForEach([this](CDATABase* record) {
        // Records of another type and items of other courses are skipped. The order of the
        // remaining items fixes the unit numbers, and with them the command ids and pictures.
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
        if (item && item->m_nCourse == kBasicCourse) m_lstUnits.push_back({item->m_strChapter, item->m_strTitle});
    });
}

void CCanvasBasicLessonsMenu::ConstructObjects() {
    const int top = GetLayoutMode() == 2 ? 140 : 130;
    m_pMenu = std::make_unique<TMenuButtonList>(340, top, 290, EntryHeight(top), this, kUnitsPerPage);
    m_pMenu->SetCheckMarks(1);

    // Must come before the first OnCanvasSetActive, which builds the entries from this list and
    // does not read the course data again.
    ReadUnits();

    m_pItemPicture = std::make_unique<TPicture>();
    MenuAnchor picture = PlaceOnMenu({120, 117, 300, 297}, 5, 3);
    m_pItemPicture->Create(kFirstUnitPicture, picture.rect, this);
    BindToMenu(*m_pItemPicture, std::move(picture));

    static constexpr Rect kTitle[] = {{100, 10, 540, 50}, {90, 10, 530, 50}, {80, 10, 520, 50}};
    const int mode = GetLayoutMode();
    m_pTitle = std::make_unique<TButtonText>(17); // word break, centred
    // A layout mode outside 0 to 2 takes the last rectangle, so the index stays within the table.
    MenuAnchor title = PlaceOnMenu(kTitle[mode >= 0 && mode <= 2 ? mode : 2], 3, 3);
    // Refers into `title`, so it is used up before the anchor is moved into BindToMenu.
    const Rect& t = title.rect;
    m_pTitle->CreateLabel(36, GetAppString("BASICLESSON_TEXT"), t.left, t.top, t.right, t.bottom, this);
    BindToMenu(*m_pTitle, std::move(title));
}

void CCanvasBasicLessonsMenu::OnCanvasSetActive() {
    if (!m_pMenu) return;
    // Rebuilt at every showing, so a lesson done since the last one shows its check mark.
    if (m_pMenu->GetAddedCount() > 0) m_pMenu->Clear();
    // Numbering starts again with each rebuild, so the third unit has id 102 at every showing.
    int id = kFirstUnitId;
    for (const Unit& unit : m_lstUnits) m_pMenu->AddEntry(unit.caption, id++, 0, 28, 29, 0, 0, 0, 0, unit.key);
    const auto hover = MakeCallback(this, &CCanvasBasicLessonsMenu::OnEntryHover);
    // The entries were just made anew, so each one on every page needs its hover callback set
    // again.
    for (int page = 0; page < m_pMenu->GetPageCount(); ++page)
        for (TButtonText* entry : m_pMenu->GetEntries(page)) entry->SetHoverCallback(&hover);
    // The page arrows come with the second page, hidden: shown with the page, the later units can
    // be reached.
    m_pMenu->Show(1);
}

std::string CCanvasBasicLessonsMenu::UnitPicture(int commandId) {
    switch (commandId) {
    case 0:
    case kFirstUnitId: return kFirstUnitPicture;
    case kFirstUnitId + 1: return "ANI_BASICSMENU_UNIT2";
    case kFirstUnitId + 2: return "ANI_BASICSMENU_UNIT3";
    case kFirstUnitId + 3: return "ANI_BASICSMENU_UNIT4";
    // Takes the fifth unit and later ones, and also any id from 1 to 99.
    default: return "ANI_BASICSMENU_UNIT5";
    }
}

void CCanvasBasicLessonsMenu::ShowUnitPicture(int commandId) {
    if (m_pItemPicture) m_pItemPicture->SetResource(UnitPicture(commandId));
}

void CCanvasBasicLessonsMenu::OnEntryHover(void* event) {
    if (const auto* e = static_cast<const ButtonEvent*>(event)) ShowUnitPicture(e->commandId);
}

// Ids below kFirstUnitId are screens and go to the frame as they are. From there on they are
// units: 102 is index 2.
void CCanvasBasicLessonsMenu::OnClick(unsigned commandId) {
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (commandId < static_cast<unsigned>(kFirstUnitId)) {
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, commandId);
        return;
    }
    const std::size_t index = commandId - static_cast<unsigned>(kFirstUnitId);
    // Also catches a negative id from OnChoose, which as an unsigned number lies far beyond the
    // list.
    if (index >= m_lstUnits.size()) return;
    // The frame tells the learner itself when the chapter cannot be opened; the menu stays.
    if (!frame->OpenChapter(m_lstUnits[index].key)) return;
    // Posted, not sent, so the frame changes screens only after this call has returned. The
    // chapter is already open by then.
    ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdBasicIntro);
}

void CCanvasBasicLessonsMenu::DrawRuleLines(ui::DeviceContext& dc) {
    // Nothing is drawn until both the list and the picture exist, since the line's place comes
    // from their rectangles.
    if (!m_pMenu || !m_pItemPicture) return;
    Rect page;
    m_pMenu->GetPageRect(page);
    // The page rectangle is converted first, so that both edges are in client coordinates when the
    // middle is taken. The rule reaches 10 beyond the picture at either end.
    page = ToClient(page);
    const Rect picture = ClientRectOf(*m_pItemPicture);
    const int x = HalfWay(picture.right, page.left);
    DrawRule(dc, x, picture.top - 10, x, picture.bottom + 10);
}

ui::LRESULT CCanvasBasicLessonsMenu::OnChoose(int commandId) {
    OnClick(static_cast<unsigned>(commandId));
    return 0;
}
