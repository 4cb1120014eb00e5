/*
 * Shows the entry screen of the basic course: five choices, with a description and a picture that
 * follow the mouse. One table ties each choice's caption, target screen, description and picture
 * together, and the command id is the key into it for both hovering and display. A choice first
 * opens chapter "00" and then posts the navigation to the frame.
 */
#include "shell/CanvasBasicMain.h"

#include <array>

#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace {

struct HubItem {
    const char* caption; // App.plv key
    int commandId;       // the screen it leads to
    const char* description;
    const char* picture;
};

// The first row is also what the hub shows when no entry is under the mouse.
constexpr std::array<HubItem, 5> kItems{{
    {"Orient", kIdTour, "BASIC_ORIENT_DESC", "ANI_BASICMAIN_ORIENT"},
    {"Pretest", kIdPreTest, "BASIC_PRETEST_DESC", "ANI_BASICMAIN_PRETEST"},
    {"Lesson", kIdBasicLessonsMenu, "BASIC_LESSONS_DESC", "ANI_BASICMAIN_LESSONS"},
    {"BasicWord", kIdBasicVocMenu, "BASIC_WORD_DESC", "ANI_BASICMAIN_WORDS"},
    {"CCanvasBasicSims", kIdBasicSimsMenu, "BASIC_SIM_DESC", "ANI_BASICMAIN_SIM"},
}};

// An id that is in no row gives the first row. ShowItem(0) relies on this to bring back the
// starting picture and text.
const HubItem& itemFor(int commandId) {
    for (const HubItem& item : kItems)
        if (item.commandId == commandId) return item;
    return kItems.front();
}

} // namespace

CCanvasBasicMain::CCanvasBasicMain() = default;

CCanvasBasicMain::~CCanvasBasicMain() = default;

std::string CCanvasBasicMain::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("BasicSound"); }

void CCanvasBasicMain::ConstructObjects() {
    m_pDescription = std::make_unique<TButtonText>(18); // word break, right-aligned
    MenuAnchor label = PlaceOnMenu({140, 80, 320, 140}, 3, 3);
    // Refers into `label`, so it may be used only until the anchor is moved into BindToMenu.
    const Rect& l = label.rect;
    m_pDescription->CreateLabel(32, GetAppString("BASIC_ORIENT_DESC"), l.left, l.top, l.right, l.bottom, this);
    BindToMenu(*m_pDescription, std::move(label));

    m_pMenu = std::make_unique<TMenuButtonList>(360, GetLayoutMode() == 2 ? 140 : 135, 290, 35, this, 10);
    for (const HubItem& item : kItems) {
        m_pMenu->AddEntry(GetAppString(item.caption), item.commandId, 0, 28, 29, 0, 0, 0, 1, {});
    }
    const auto hover = MakeCallback(this, &CCanvasBasicMain::OnEntryHover);
    // The five items fit on the first page of ten, so page 0 covers every entry. More than ten
    // rows in kItems would need a loop over the pages.
    for (TButtonText* entry : m_pMenu->GetEntries(0)) entry->SetHoverCallback(&hover);

    m_pItemPicture = std::make_unique<TPicture>();
    MenuAnchor picture = PlaceOnMenu({132, 160, 320, 348}, 5, 3);
    m_pItemPicture->Create(kItems.front().picture, picture.rect, this);
    BindToMenu(*m_pItemPicture, std::move(picture));
}

// Returns to the first row at every showing, so what was last hovered over does not remain.
void CCanvasBasicMain::OnCanvasSetActive() { ShowItem(0); }

void CCanvasBasicMain::ShowItem(int commandId) {
    const HubItem& item = itemFor(commandId);
    if (m_pDescription) {
        m_pDescription->SetText(GetAppString(item.description));
        // The text is stored even without a window; the redraw needs one. Erasing the background
        // removes the old text, which may be longer than the new.
        if (m_pDescription->HasWindow()) ui::invalidateRect(m_pDescription->GetSafeHwnd(), nullptr, true);
    }
    if (m_pItemPicture) m_pItemPicture->SetResource(item.picture);
}

void CCanvasBasicMain::OnEntryHover(void* event) {
    if (const auto* e = static_cast<const ButtonEvent*>(event)) ShowItem(e->commandId);
}

void CCanvasBasicMain::OnClick(int commandId) {
    // Every part of the basic course works in its chapter "00"; the frame tells when it cannot open.
    CMainFrame* frame = GetMainFrame();
    // The order matters: the screen is asked for only once the chapter is open, and a failure
    // leaves the hub showing.
    if (!frame || !frame->OpenChapter("00")) return;
    ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, commandId);
}

void CCanvasBasicMain::DrawRuleLines(ui::DeviceContext& dc) {
    // All three objects give edges for the rules, so nothing is drawn until each exists.
    if (!m_pMenu || !m_pItemPicture || !m_pDescription) return;
    Rect page;
    m_pMenu->GetPageRect(page);
    // Brings the list into the same client coordinates as the picture and the label before their
    // edges are combined.
    page = ToClient(page);
    const Rect picture = ClientRectOf(*m_pItemPicture);
    const Rect label = ClientRectOf(*m_pDescription);
    const int x = HalfWay(picture.right, page.left);
    // The level lies between description and picture: in the reference layout the label ends at
    // 140 and the picture starts at 160, which puts the rule at 150.
    const int y = HalfWay(label.bottom, picture.top);
    // The horizontal rule ends at x, where it meets the vertical one. That one runs from 10 above
    // the description to 10 below the picture.
    DrawRule(dc, picture.left - 10, y, x, y);
    DrawRule(dc, x, label.top - 10, x, picture.bottom + 10);
}

ui::LRESULT CCanvasBasicMain::OnChoose(int commandId) {
    OnClick(commandId);
    return 0;
}
