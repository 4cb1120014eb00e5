/*
 * Shows the extended course's start screen, where the learner picks one of three courses and
 * continues to it. SelectCourse is the centre: the first filling, each activation and each radio
 * click go through it, and it changes the chapter list, description and picture together. The
 * choice is held in m_nCourse while the screen is up and goes to the user's record only on
 * Continue or when the screen is left. Controls are built in anchor order, as later ones lean on
 * the middle radio or the list.
 */
#include "shell/CanvasExtCourseMain.h"

#include <iterator>

#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResource.h"
#include "resources/TResourceManager.h"
#include "shell/IconListBox.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

// Includes both pictures of course 3, the business one and the French shopping one. m_pCourseArt
// holds one entry for each name at the same index, so the two must grow together.
constexpr const char* kCourseArt[] = {"ANI_HOMEMENU_TRAVEL", "ANI_HOMEMENU_BUSINESS", "ANI_HOMEMENU_EVERYDAY",
                                      "ANI_HOMEMENU_SHOPPING"};

bool isFrench() { return GetAppString("Language") == "French"; }

// What one course shows. The description is the key of an application string, not the text; list
// is the number handed to the chapter list.
struct CourseRow {
    const char* picture;
    const char* description;
    int list;
};

// A number other than 3 or 4 gives the travel row, including the 0 that SelectCourse uses when it
// has no event.
CourseRow rowFor(int course) {
    switch (course) {
    case 3:
        return isFrench() ? CourseRow{"ANI_HOMEMENU_SHOPPING", "HOME_SHOP_DESC", 3}
                          : CourseRow{"ANI_HOMEMENU_BUSINESS", "HOME_BUS_DESC", 3};
    case 4: return {"ANI_HOMEMENU_EVERYDAY", "HOME_EVERYDAY_DESC", 4};
    default: return {"ANI_HOMEMENU_TRAVEL", "HOME_TRAVEL_DESC", 2};
    }
}

bool isCourse(int course) { return course >= 2 && course <= 4; }

} // namespace

CCanvasExtCourseMain::CCanvasExtCourseMain() {
    // The course screen repaints as the screen base does; it draws no rule lines.
    m_bRepaintOnSize = false;
    m_bEraseOnPosChanged = false;
}

// Gives back each picture found in ConstructObjects once; entries that were never found are null
// and skipped.
CCanvasExtCourseMain::~CCanvasExtCourseMain() {
    if (TResourceManager* manager = GetResourceManager())
        for (TResource* art : m_pCourseArt)
            if (art) manager->ReleaseResource(art);
}

std::string CCanvasExtCourseMain::GetIntroPromptName() {
    return "SND_PROMPT_SCRINTRO" + GetAppString("ExtCourseSound");
}

TButtonText* CCanvasExtCourseMain::GetRadio(int course) const {
    switch (course) {
    case 2: return m_pTravelButton.get();
    case 3: return m_pBusinessButton.get();
    case 4: return m_pEverydayButton.get();
    default: return nullptr;
    }
}

void CCanvasExtCourseMain::ConstructObjects() {
    // The course pictures stay in the cache, so that switching courses does not read them again.
    if (TResourceManager* manager = GetResourceManager()) {
        // Only empty entries are looked up, so running this again does not take a second hold on a
        // picture the destructor releases once.
        for (std::size_t i = 0; i < std::size(kCourseArt); ++i)
            if (!m_pCourseArt[i]) m_pCourseArt[i] = manager->FindResourceByName(1, kCourseArt[i], 0, 1, 1);
    }

    const auto radioClick = MakeCallback(this, &CCanvasExtCourseMain::OnRadioClick);
    const auto makeRadio = [&](std::unique_ptr<TButtonText>& radio, MenuAnchor placed, const std::string& caption,
                               int course) {
        radio = std::make_unique<TButtonText>(1); // centred
        // A reference into placed, so the control must be created before placed is moved into
        // BindToMenu at the end. The other controls below keep the same order.
        const Rect& r = placed.rect;
        radio->Create(25, caption, r.left, r.top, r.right, r.bottom, this, 6, 26, 1, "ANI_RADIO");
        // The command id is the course number itself, which SelectCourse takes straight from the
        // event.
        radio->SetCommandId(course);
        radio->SetClickMode(TButtonBase::CLICK_CALLBACK);
        radio->SetClickCallback(&radioClick);
        return BindToMenu(*radio, std::move(placed));
    };
    // Built first because its anchor is the sibling of the other two radios and of the
    // description.
    LayoutAnchor* business = makeRadio(m_pBusinessButton, PlaceOnMenu({216, 50, 416, 90}, 0, 3),
                                       GetAppString(isFrench() ? "SHOPPING" : "BUSINESS"), 3);
    makeRadio(m_pTravelButton, PlaceOnMenu({100, 50, 300, 90}, 0, 4, business, 5), GetAppString("TRAVEL"), 2);
    // 215 wide rather than 235: beside the middle radio it then ends inside the 640 layout's window too.
    makeRadio(m_pEverydayButton, PlaceOnMenu({400, 50, 615, 90}, 0, 4, business, 0), GetAppString("EVERYDAY"), 4);

    MenuAnchor heading = PlaceOnMenu({88, 10, 543, 40}, 3, 3);
    const Rect& h = heading.rect;
    m_lblHeading.CreateLabel(32, GetAppString("EXTMENU_DESC2"), h.left, h.top, h.right, h.bottom, this);
    BindToMenu(m_lblHeading, std::move(heading));

    m_pDescription = std::make_unique<TButtonText>(17); // word break, centred
    MenuAnchor description = PlaceOnMenu({20, 90, 475, 120}, 3, 4, business, 3, 0, 10);
    const Rect& d = description.rect;
    // This text is only a start: the SelectCourse call that ends this method replaces it with the
    // travel description.
    m_pDescription->CreateLabel(32, GetAppString("EXTMENU_DESC"), d.left, d.top, d.right, d.bottom, this);
    BindToMenu(*m_pDescription, std::move(description));

    m_pItemPicture = std::make_unique<TPicture>();
    MenuAnchor picture = PlaceOnMenu({20, 155, 220, 355}, 5, 3);
    m_pItemPicture->Create("", picture.rect, this);
    BindToMenu(*m_pItemPicture, std::move(picture));

    m_pChapterList = std::make_unique<IconListBox>();
    MenuAnchor list = PlaceOnMenu({230, 155, 612, 355}, 3, 3);
    const Rect& l = list.rect;
    m_pChapterList->Create(l.left, l.top, l.right, l.bottom, this, 1, 36);
    m_pChapterList->PrePopulate();
    LayoutAnchor* listAnchor = BindToMenu(*m_pChapterList, std::move(list));

    m_pPanel = std::make_unique<TButtonFlex>();
    // The panel and the Continue button together span the list above: 230 to 512 and 512 to 612 in
    // the reference, against 230 to 612 for the list.
    MenuAnchor panel = PlaceOnMenu({230, 355, 512, 355 + g_nFlexButtonHeight}, 1, 4, listAnchor, 10);
    const Rect& p = panel.rect;
    m_pPanel->Create("", p.left, p.top, p.right, p.bottom, this, 12, 13, 1, "ANI_PANEL", "DEFAULT", 0);
    LayoutAnchor* panelAnchor = BindToMenu(*m_pPanel, std::move(panel));

    m_pContinueButton = std::make_unique<TButtonFlex>();
    MenuAnchor next = PlaceOnMenu({512, 355, 612, 355 + g_nFlexButtonHeight}, 1, 4, panelAnchor, 0);
    // Has to be set before next is moved into BindToMenu, which takes the anchor along.
    next.anchor->SetRightPartner(listAnchor);
    const Rect& c = next.rect;
    m_pContinueButton->Create(GetAppString("CONTINUE"), c.left, c.top, c.right, c.bottom, this, 12, 13, 3, "DEFAULT",
                              "DEFAULT", 0);
    m_pContinueButton->SetCommandId(kContinueId);
    m_pContinueButton->SetClickMode(TButtonBase::CLICK_MESSAGE);
    BindToMenu(*m_pContinueButton, std::move(next));

    // Fills the list, description and picture with the travel course but marks no radio and leaves
    // m_nCourse alone; OnCanvasSetActive does that with the user's own course.
    SelectCourse(nullptr);
}

// A null event means a first filling, without touching the radios or the choice.
void CCanvasExtCourseMain::SelectCourse(const ButtonEvent* event) {
    const int id = event ? event->commandId : 0;
    const CourseRow row = rowFor(id);
    if (m_pChapterList) m_pChapterList->SetCourse(row.list);
    if (event) {
        // Falls back to travel just as rowFor does, so the marked radio and the shown row agree.
        // An id of 7 marks radio 2 and shows travel, yet m_nCourse keeps its former value.
        const int selected = isCourse(id) ? id : 2;
        for (const int course : {2, 3, 4}) {
            TButtonText* radio = GetRadio(course);
            if (!radio) continue;
            // The chosen radio ignores the mouse, so choosing it again does nothing.
            radio->SetMouseInput(course == selected ? 0 : 1);
            radio->SetSelected(course == selected ? 1 : 0);
        }
        if (isCourse(id)) m_nCourse = id;
    }
    if (m_pDescription) {
        m_pDescription->SetText(GetAppString(row.description));
        // The whole label is redrawn, background included, since the new text may be shorter than
        // the old one.
        if (m_pDescription->HasWindow()) ui::invalidateRect(m_pDescription->GetSafeHwnd(), nullptr, true);
    }
    if (m_pItemPicture) m_pItemPicture->SetResource(row.picture);
}

// The pointer is taken to be a ButtonEvent without a check, so this may only be bound to callbacks
// that pass one.
void CCanvasExtCourseMain::OnRadioClick(void* event) { SelectCourse(static_cast<const ButtonEvent*>(event)); }

void CCanvasExtCourseMain::OnCanvasSetActive() {
    if (CMainFrame* frame = GetMainFrame())
        frame->GetLessonBar().SetItemText(7, GetAppString("CCanvasExtCourseMain"), nullptr);
    // Read anew on each activation, because another screen may have changed the course since.
    m_nCourse = GetUserCourse();
    // No course chosen yet, or one this screen does not offer: travel, which it then shows.
    if (!isCourse(m_nCourse)) m_nCourse = 2;
    // An event made by hand, so that SelectCourse also marks the radio; only its command id is
    // read there.
    const ButtonEvent event{nullptr, m_nCourse, 0};
    SelectCourse(&event);
}

// Keeps the choice when the screen is left by some way other than Continue.
void CCanvasExtCourseMain::OnCanvasKillActive() { SetUserCourse(m_nCourse); }

// The picture keeps its left and right edges and takes top and bottom from the list. A picture of
// {20, 155, 200, 335} beside a list of {230, 155, 612, 355} becomes {20, 155, 200, 355}. Without
// both windows nothing is moved.
void CCanvasExtCourseMain::FitPictureToList() {
    if (!m_pChapterList || !m_pItemPicture || !m_pChapterList->HasWindow() || !m_pItemPicture->HasWindow()) return;
    const Rect list = ClientRectOf(*m_pChapterList);
    const Rect picture = ClientRectOf(*m_pItemPicture);
    ui::moveWindow(m_pItemPicture->GetSafeHwnd(), {picture.left, list.top, picture.right, list.bottom});
}

ui::LRESULT CCanvasExtCourseMain::OnChoose(int commandId) {
    if (commandId == kContinueId) {
        // Stored before the navigation message is posted, so the course is already in place when
        // that message is handled.
        SetUserCourse(m_nCourse);
        if (CMainFrame* frame = GetMainFrame()) ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdExtendedCourse);
    }
    return 0;
}

ui::LRESULT CCanvasExtCourseMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class goes first, so that FitPictureToList measures the list after the base has
        // dealt with the change.
        const LRESULT r = CCanvasMenuBase::WindowProc(message, wParam, lParam);
        FitPictureToList();
        return r;
    }
    default:
        return CCanvasMenuBase::WindowProc(message, wParam, lParam);
    }
}
