/*
 * Builds the home menu and keeps its texts and picture in step with the learner's course and the
 * mouse. ConstructObjects places the controls in a chain of anchors, each relying on one added
 * earlier. At each activation UpdateCourseEntry rewrites the extended-course entry and stores the
 * bare course name in m_strCourseName, which ShowItemDescription later compares with the course
 * texts. Hovering leads to ShowItemDescription; a choice leads to OnMenuClick, which may set the
 * course mode and posts the screen id.
 */
#include "shell/CanvasHome.h"

#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

// A menu entry: the key of its application text, and the screen id that serves as its command id
// and is posted on a click.
struct Entry {
    const char* caption;
    int id;
};
// The order matters: UpdateCourseEntry reaches the extended-course entry as the third one on the
// first page, so moving it here means changing the index there.
constexpr Entry kEntries[] = {
    {"HomePronunciation", kIdPronunciationMenu}, {"HomeBasics", kIdBasicMain}, {"HomeExtCourses", kIdExtendedCourse},
    {"HomeInet", kIdNetpacksMenu},           {"HomeCult", kIdCultMenu},
};

void setCourseMode(int mode) {
    if (CMainApp* app = GetMainApp()) app->m_nCourseMode = mode;
}

} // namespace

CCanvasHome::CCanvasHome() {
    m_bEraseOnSize = true;
    m_bEraseOnPosChanged = false;
}

CCanvasHome::~CCanvasHome() {
    // The menu first: its entries' anchors are the item picture's and the label's siblings.
    m_pMenu.reset();
    m_pTitlePicture.reset();
    m_pItemPicture.reset();
    m_pDescription.reset();
    m_pExitButton.reset();
    m_pSignInButton.reset();
    m_pTourButton.reset();
}

std::string CCanvasHome::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("HomeSound"); }

// Creates the button at the anchor's computed rectangle, then hands the anchor to the screen's
// list. The list owns it from then on; `kept`, if not null, receives a plain pointer to it, so
// that the next button can be placed against this one.
std::unique_ptr<TButtonText> CCanvasHome::MakeSmallButton(std::unique_ptr<LayoutAnchor> anchor,
                                                          const std::string& caption, int commandId,
                                                          LayoutAnchor** kept) {
    // The rectangle has to be taken while this function still holds the anchor, because AddAnchor
    // below takes it over.
    const Rect r = shell::ApplyAnchor(*anchor);
    auto button = std::make_unique<TButtonText>();
    button->Create(24, caption, r.left, r.top, r.right, r.bottom, this, 3, 23, 1, "ANI_SMALLBULLET");
    button->SetCommandId(commandId);
    button->SetClickMode(TButtonBase::CLICK_MESSAGE);
    LayoutAnchor* added = AddAnchor(button->GetSafeHwnd(), std::move(anchor));
    if (kept) *kept = added;
    return button;
}

// The order of creation follows the anchors: first entry, item picture, sign-in, tour, exit, each
// the sibling of the next, while the description hangs on the last entry. A control must have its
// anchor added before another can be placed beside it.
void CCanvasHome::ConstructObjects() {
    LogInfo("KOBAL: Home screen construct objects");

    // 2. The menu of the five parts of the course.
    m_pMenu = std::make_unique<TMenuButtonList>(50, 175, 290, 35, this, 10);
    for (const Entry& e : kEntries) m_pMenu->AddEntry(GetAppString(e.caption), e.id, 0, 28, 29, 0, 0, 0, 1, "");
    m_pMenu->ShowPage(0);
    const auto hover = MakeCallback(this, &CCanvasHome::OnItemHover);
    for (int page = 0; page < m_pMenu->GetPageCount(); ++page)
        for (TButtonText* entry : m_pMenu->GetEntries(page)) entry->SetHoverCallback(&hover);
    const auto page0 = m_pMenu->GetEntries(0);
    // Anchors are looked up by window handle. If the page is empty both pointers stay null, and
    // PlaceBeside then leaves the picture and the description at their own reference rectangles.
    LayoutAnchor* first = page0.empty() ? nullptr : m_anchors.Find(page0.front()->GetSafeHwnd());
    LayoutAnchor* last = page0.empty() ? nullptr : m_anchors.Find(page0.back()->GetSafeHwnd());

    // 3. The title, in the top-left corner at its own size.
    static const char* const kModes[] = {"640", "800", "1024"};
    const int mode = GetLayoutMode();
    m_pTitlePicture = std::make_unique<TPicture>();
    // Mode 0 gives ANI_TITLE640, mode 1 ANI_TITLE800 and mode 2 ANI_TITLE1024; a mode outside 0 to
    // 2 falls back to the first, which also keeps the index inside the table.
    m_pTitlePicture->CreateAt(std::string("ANI_TITLE") + kModes[mode < 0 || mode > 2 ? 0 : mode], 0, 0, this);
    AddAnchor(m_pTitlePicture->GetSafeHwnd(), shell::MakeMenuAnchor(this, {0, 0, 400, 114}, 0, 0));
    ui::showWindow(m_pTitlePicture->GetSafeHwnd(), ui::SW_SHOW);

    // 4. The item picture, right of the first entry.
    auto pictureAnchor = shell::MakeMenuAnchor(this, {480, 175, 665, 360}, 5, 3);
    // Of the relations used on this screen, 0 puts a control to the right of its sibling, 1 below
    // it and 4 above it.
    shell::PlaceBeside(*pictureAnchor, first, 0, 70, -10);
    m_pItemPicture = std::make_unique<TPicture>();
    m_pItemPicture->Create("", shell::ApplyAnchor(*pictureAnchor), this);
    LayoutAnchor* picture = AddAnchor(m_pItemPicture->GetSafeHwnd(), std::move(pictureAnchor));
    ui::showWindow(m_pItemPicture->GetSafeHwnd(), ui::SW_SHOW);

    // 5 to 7. Sign-in above the picture, then tour and exit in a row.
    auto signIn = shell::MakeMenuAnchor(this, {400, 80, 475, 110}, 3, 3);
    shell::PlaceBeside(*signIn, picture, 4, 0, 30);
    m_pSignInButton = MakeSmallButton(std::move(signIn), GetAppString("SIGNIN_HOME"), kIdSignIn, &m_pSignInAnchor);
    auto tour = shell::MakeMenuAnchor(this, {470, 80, 530, 110}, 3, 3);
    shell::PlaceBeside(*tour, m_pSignInAnchor, 0, 0, 0);
    m_pTourButton = MakeSmallButton(std::move(tour), GetAppString("TOUR"), kIdTourMedia, &m_pTourAnchor);
    auto exit = shell::MakeMenuAnchor(this, {530, 80, 580, 110}, 3, 3);
    shell::PlaceBeside(*exit, m_pTourAnchor, 0, 0, 0);
    // No anchor is kept, since nothing is placed beside the exit button.
    m_pExitButton = MakeSmallButton(std::move(exit), GetAppString("EXIT"), kIdExit, nullptr);

    // 8. The description label below the last entry.
    auto labelAnchor = shell::MakeMenuAnchor(this, {50, 335, 400, 385}, 3, 3);
    shell::PlaceBeside(*labelAnchor, last, 1, 0, 30);
    const Rect r = shell::ApplyAnchor(*labelAnchor);
    m_pDescription = std::make_unique<TButtonText>(0x10);
    // This text is only a start value; ShowItemDescription replaces it when the screen becomes
    // active.
    m_pDescription->CreateLabel(35, GetAppString("BOOKMARK"), r.left, r.top, r.right, r.bottom, this);
    AddAnchor(m_pDescription->GetSafeHwnd(), std::move(labelAnchor));

    // 9.
    for (TWnd* w : {static_cast<TWnd*>(m_pDescription.get()), static_cast<TWnd*>(m_pSignInButton.get()),
                    static_cast<TWnd*>(m_pTourButton.get()), static_cast<TWnd*>(m_pExitButton.get())})
        ui::showWindow(w->GetSafeHwnd(), ui::SW_SHOW);
}

// The course name is brought up to date before a hover can ask for the course's description.
// Passing 0 then resets the picture and text to those of the pronunciation entry.
void CCanvasHome::OnCanvasSetActive() {
    UpdateCourseEntry();
    ShowItemDescription(0);
}

void CCanvasHome::UpdateCourseEntry() {
    if (!m_pMenu) return;
    const auto page0 = m_pMenu->GetEntries(0);
    // The entry is addressed by position, so a page with fewer than three entries is left alone.
    if (page0.size() < 3) return;
    const int course = GetUserCourse();
    std::string caption;
    // Course numbers start at 2; anything lower shows the general caption without a course name.
    if (course < 2) {
        caption = GetAppString("HomeExtCourses");
    } else {
        // Starting from the stored name lets a course number above 4 keep the name found earlier.
        // For course 3 in French the name is the SHOPPING text, and the caption is that text
        // followed by the HomeCourse text.
        std::string name = m_strCourseName;
        if (course == 2) name = GetAppString("TRAVEL");
        if (course == 3) name = GetAppString(GetAppString("Language") == "French" ? "SHOPPING" : "BUSINESS");
        if (course == 4) name = GetAppString("EVERYDAY");
        // Stored without the suffix and before the upper-casing below, because ShowItemDescription
        // looks for an exact match with the bare course text.
        if (course <= 4) m_strCourseName = name;
        caption = name + GetAppString("HomeCourse");
    }
    page0[2]->SetText(platform::cp1252::toUpper(caption));
}

// Picks a picture and a text for the entry, then puts them into whichever of the two controls
// exist. The default case serves the pronunciation entry, id 0 and every id not listed.
void CCanvasHome::ShowItemDescription(int commandId) {
    std::string picture;
    std::string text;
    switch (commandId) {
    case kIdBasicMain:
        picture = "ANI_HOMEMENU_BASICS";
        text = GetAppString("HOME_BASIC_DESC");
        break;
    case kIdNetpacksMenu:
        picture = "ANI_HOMEMENU_INTERNET";
        text = GetAppString("HOME_NETPACK_DESC");
        break;
    case kIdCultMenu:
        // The language is part of both names: with the language text "French" they end in
        // CULTMOV_FRENCH and CULTMOV_DESC_FRENCH.
        picture = "ANI_HOMEMENU_CULTMOV_" + shell::LanguageUpper();
        text = GetAppString("HOME_CULTMOV_DESC_" + shell::LanguageUpper());
        break;
    case kIdExtendedCourse: {
        struct Course {
            const char* name;
            const char* picture;
            const char* text;
        };
        static const Course kCourses[] = {
            {"TRAVEL", "ANI_HOMEMENU_TRAVEL", "HOME_TRAVEL_DESC"},
            {"SHOPPING", "ANI_HOMEMENU_SHOPPING", "HOME_SHOP_DESC"},
            {"BUSINESS", "ANI_HOMEMENU_BUSINESS", "HOME_BUS_DESC"},
            {"EVERYDAY", "ANI_HOMEMENU_EVERYDAY", "HOME_EVERYDAY_DESC"},
        };
        // An empty name means that UpdateCourseEntry has not yet stored a course, so the general
        // extended-course picture and text are shown.
        if (m_strCourseName.empty()) {
            picture = "ANI_HOMEMENU_EXTEND";
            text = GetAppString(GetAppString("Language") == "French" ? "HOME_EXT_DESCFRENCH" : "HOME_EXT_DESC");
            break;
        }
        for (const Course& c : kCourses) {
            // The stored name came from these same application texts, so equality identifies the
            // course. If none matches, picture and text both stay empty.
            if (m_strCourseName != GetAppString(c.name)) continue;
            picture = c.picture;
            text = GetAppString(c.text);
            break;
        }
        break;
    }
    default:
        picture = "ANI_HOMEMENU_PRONUNC";
        text = GetAppString("HOME_PRON_DESC1") + GetAppString("Language") + GetAppString("HOME_PRON_DESC2");
        break;
    }
    if (m_pDescription && m_pDescription->HasWindow()) {
        m_pDescription->SetText(text);
        ui::invalidateRect(m_pDescription->GetSafeHwnd(), nullptr, true);
    }
    if (m_pItemPicture) m_pItemPicture->SetResource(picture);
}

// A null record counts as no entry and brings back the default description.
void CCanvasHome::OnItemHover(void* record) {
    const auto* event = static_cast<const ButtonEvent*>(record);
    ShowItemDescription(event ? event->commandId : 0);
}

// Only the ids listed here lead anywhere; others are ignored. Pronunciation and basics set course
// mode 0, the extended course sets 1, and the remaining screens leave the mode as it was.
void CCanvasHome::OnMenuClick(int commandId) {
    switch (commandId) {
    case kIdPronunciationMenu:
    case kIdBasicMain:
        // Set before the navigation is posted, so the new mode is in place when the main window
        // handles the message.
        setCourseMode(0);
        shell::PostNavigate(commandId);
        break;
    case kIdExtendedCourse:
        setCourseMode(1);
        shell::PostNavigate(commandId);
        break;
    case kIdSignIn:
    case kIdCultMenu:
    case kIdOnline:
    case kIdTourMedia:
    case kIdNetpacksMenu:
    case kIdExit:
        shell::PostNavigate(commandId);
        break;
    default:
        break;
    }
}

ui::Rect CCanvasHome::ClientRectOf(HWND child) const { return shell::ChildRect(m_hWnd, child); }

// Computes the lines from where the controls are now, so they follow a resized layout. Without one
// of the four controls it returns false and leaves `lines` untouched.
bool CCanvasHome::GetRuleLines(Line lines[3]) const {
    if (!m_pMenu || !m_pDescription || !m_pSignInButton || !m_pItemPicture) return false;
    Rect page;
    m_pMenu->GetPageRect(page);
    page = shell::ToClient(m_hWnd, page);
    const Rect label = ClientRectOf(m_pDescription->GetSafeHwnd());
    const Rect signIn = ClientRectOf(m_pSignInButton->GetSafeHwnd());
    const Rect picture = ClientRectOf(m_pItemPicture->GetSafeHwnd());
    // Under the list, beside it on the left down to the end of the description, and between
    // sign-in and picture. For a list page from 50, 175 to 340, 350, the first runs from 35, 360
    // to 325, 360, and the second starts at 35, 160.
    lines[0] = {page.left - 15, page.bottom + 10, page.right - 15, page.bottom + 10};
    lines[1] = {page.left - 15, page.top - 15, page.left - 15, label.bottom};
    lines[2] = {picture.left, signIn.bottom, picture.right, signIn.bottom};
    return true;
}

ui::LRESULT CCanvasHome::OnChoose(int commandId) {
    OnMenuClick(commandId);
    return 0;
}

void CCanvasHome::DrawRuleLines(ui::DeviceContext& dc) {
    Line lines[3];
    // The array is uninitialised until GetRuleLines fills it, so it may be read only after a true
    // result.
    if (GetRuleLines(lines))
        for (const Line& l : lines) shell::DrawRule(dc, {l.x0, l.y0}, {l.x1, l.y1});
}
