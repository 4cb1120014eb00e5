/*
 * Runs a menu whose picture and description follow the mouse and whose choice leads to a drill.
 * One table ties each entry's command id to its caption, picture and description, and both
 * hovering and choosing work from that id. Hover events reach ShowItem through a callback set on
 * the entries, while the base class reports choices and the mouse leaving the entries through its
 * virtual hooks. The rule lines are computed from the controls' current positions at each erase,
 * so they follow the layout.
 */
#include "shell/CanvasPronunc.h"

#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;

namespace {

// `caption` and `description` are keys for GetAppString, not the texts themselves; `picture` is a
// resource name. The first row of the table is also the default shown when no entry is under the
// mouse.
struct Drill {
    const char* caption;
    int id;
    const char* picture;
    const char* description;
};
constexpr Drill kDrills[] = {
    {"ABC", kIdPronunciationLesson1, "ANI_PRONMENU_ABC", "ABCTEXT"},
    {"Vowel", kIdPronunciationLesson2, "ANI_PRONMENU_VOW", "VOWTEXT"},
    {"VowelComb", kIdPronunciationLesson3, "ANI_PRONMENU_VOWCOMB", "VOWCOMBTEXT"},
    {"Cons", kIdPronunciationLesson4, "ANI_PRONMENU_CONS", "CONSTEXT"},
    {"ConsComb", kIdPronunciationLesson5, "ANI_PRONMENU_CONCOMB", "CONSCOMBTEXT"},
};

} // namespace

// Turns off the repaint after WM_SIZE; the erasing repaint after WM_WINDOWPOSCHANGED stays on and
// covers a change of size.
CCanvasPronunc::CCanvasPronunc() { m_bRepaintOnSize = false; }

CCanvasPronunc::~CCanvasPronunc() {
    m_pMenu.reset();
    m_pItemPicture.reset();
    m_pDescription.reset();
}

std::string CCanvasPronunc::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("PronMenuSound"); }

void CCanvasPronunc::ConstructObjects() {
    // 1. The welcome label, right-aligned and word-wrapped.
    auto labelAnchor = shell::MakeMenuAnchor(this, {140, 80, 320, 140}, 3, 3);
    Rect r = shell::ApplyAnchor(*labelAnchor);
    m_pDescription = std::make_unique<TButtonText>(0x12);
    m_pDescription->CreateLabel(32, GetAppString("WELCOME_PRON"), r.left, r.top, r.right, r.bottom, this);
    AddAnchor(m_pDescription->GetSafeHwnd(), std::move(labelAnchor));
    ui::showWindow(m_pDescription->GetSafeHwnd(), ui::SW_SHOW);

    // 2. The drills.
    m_pMenu = std::make_unique<TMenuButtonList>(340, GetLayoutMode() == 2 ? 140 : 135, 290, 35, this, 10);
    // The drill's screen id serves as the entry's command id, so it comes back on hover and on
    // choice.
    for (const Drill& d : kDrills) m_pMenu->AddEntry(GetAppString(d.caption), d.id, 0, 28, 29, 0, 0, 0, 1, "");
    const auto hover = MakeCallback(this, &CCanvasPronunc::OnItemHover);
    for (int page = 0; page < m_pMenu->GetPageCount(); ++page)
        for (TButtonText* entry : m_pMenu->GetEntries(page)) entry->SetHoverCallback(&hover);

    // 3. The picture.
    auto pictureAnchor = shell::MakeMenuAnchor(this, {132, 160, 320, 348}, 5, 3);
    r = shell::ApplyAnchor(*pictureAnchor);
    m_pItemPicture = std::make_unique<TPicture>();
    m_pItemPicture->Create("ANI_PRONMENU_ABC", r, this);
    AddAnchor(m_pItemPicture->GetSafeHwnd(), std::move(pictureAnchor));
    ui::showWindow(m_pItemPicture->GetSafeHwnd(), ui::SW_SHOW);
}

void CCanvasPronunc::OnCanvasSetActive() {
    if (m_pItemPicture) m_pItemPicture->SetResource("ANI_PRONMENU_ABC");
    ShowItem(0);
}

void CCanvasPronunc::ShowItem(int commandId) {
    const Drill* drill = &kDrills[0];
    for (const Drill& d : kDrills)
        if (d.id == commandId) drill = &d;
    if (m_pDescription && m_pDescription->HasWindow()) {
        m_pDescription->SetText(GetAppString(drill->description));
        // Erased first, so that nothing of a longer previous text remains behind the new one.
        ui::invalidateRect(m_pDescription->GetSafeHwnd(), nullptr, true);
    }
    if (m_pItemPicture) m_pItemPicture->SetResource(drill->picture);
}

void CCanvasPronunc::OnItemHover(void* record) {
    const auto* event = static_cast<const ButtonEvent*>(record);
    ShowItem(event ? event->commandId : 0);
}

void CCanvasPronunc::OnEntryChosen(int commandId) {
    CMainFrame* frame = GetMainFrame();
    // The chapter must be open before the drill's screen is requested; if opening fails, the
    // learner stays on the menu.
    if (!frame || !frame->OpenChapterNumber(0)) return;
    shell::PostNavigate(commandId);
}

bool CCanvasPronunc::GetRuleLines(Line lines[2]) const {
    if (!m_pMenu || !m_pItemPicture || !m_pDescription) return false;
    Rect page;
    m_pMenu->GetPageRect(page);
    // GetPageRect works in screen coordinates, while the lines are drawn in client coordinates.
    page = shell::ToClient(m_hWnd, page);
    const Rect picture = shell::ChildRect(m_hWnd, m_pItemPicture->GetSafeHwnd());
    const Rect label = shell::ChildRect(m_hWnd, m_pDescription->GetSafeHwnd());
    // Each half truncated on its own.
    const int x = picture.right / 2 + page.left / 2;
    const int y = label.bottom / 2 + picture.top / 2;
    // With the picture at 132, 160, 320, 348, the label from 80 to 140 and the page's left edge at
    // 340, x is 160 + 170 = 330 and y is 70 + 80 = 150. The horizontal line runs from 122 to 330
    // between label and picture, the vertical one from 70 to 358 between picture and menu.
    lines[0] = {picture.left - 10, y, x, y};
    lines[1] = {x, label.top - 10, x, picture.bottom + 10};
    return true;
}

ui::LRESULT CCanvasPronunc::OnChoose(int commandId) {
    OnEntryChosen(commandId);
    return 0;
}

void CCanvasPronunc::DrawRuleLines(ui::DeviceContext& dc) {
    Line lines[2];
    // An erase can arrive before ConstructObjects has made the controls; nothing is drawn then.
    if (GetRuleLines(lines))
        for (const Line& l : lines) shell::DrawRule(dc, {l.x0, l.y0}, {l.x1, l.y1});
}
