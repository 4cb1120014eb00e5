/*
 * Builds one screen of live controls and derives a script of input steps from where they stand.
 * ShowScreen fills the string table and registers the dialog template, then creates the frame and
 * the bar and activates the canvas, whose ConstructObjects makes the controls. The screen records
 * what its buttons report in buttonUps and textClicks, and two of the buttons are destroyed by
 * their own click. Script reads window positions, so it must run while all the controls exist.
 * Settle pumps the desktop until Busy finds nothing playing.
 */
#include "ControlsDemo.h"

#include <chrono>
#include <thread>

#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/ButtonText.h"
#include "framework/MenuButtonList.h"
#include "framework/PLVDialog.h"
#include "framework/PushButton.h"
#include "framework/SpeechRecGauge.h"
#include "framework/StringTable.h"
#include "framework/TextManager.h"
#include "framework/ToggleButton.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceManager.h"

namespace controlsdemo {
namespace {

namespace ui = platform::ui;

// The layout strings of the demo: the two examples of the course's string table, and the places of
// the colour-key button, the toggle and the button that deletes itself.
const std::pair<unsigned, const char*> kLayoutStrings[] = {
    {kPolygonId,
     "263,354,000,000;295,476,000,000;Polygon:004,004,029,025;051,025;051,035,029,035;029,025;051,025;051,035,029,035;"},
    {kEllipticId, "045,326,229,350;054,440,239,464;Elliptic:000,000,021,021;000,000,021,021;"},
    {kKeyedId, "480,030,000,000;600,040,000,000;000,000,000;255,255,255;;"},
    {kToggleId, "480,080,000,000;600,090,000,000;000,000,000;255,255,255;;"},
    {kDeleteId, "480,240,000,000;600,250,000,000;000,000,000;255,255,255;;"},
};

constexpr std::uint16_t kTextStyle = 10, kHoverStyle = 11, kArrowStyle = 12, kArrowHoverStyle = 13;
constexpr std::uint16_t kChapterStyle = 44, kChapterHoverStyle = 45;

std::string builtCourse() { return std::string(PARLAVO_SOURCE_DIR) + "/course/built"; }

// The middle in desktop coordinates, as the input steps need it: edges at 600 and 780 give 690,
// and an odd sum loses its half pixel.
ui::Point centreOf(const TWnd* w) {
    const ui::Rect r = ui::getWindowRect(w->GetSafeHwnd());
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

DemoApp::DemoApp() {
    framework::ReadAppVariables(table_, "TITLE = \"Controls demo\"\nCANVAS_CACHE_COUNT = 4\nBLACK = RGB(0, 0, 0)\n"
                                         "WHITE_TEXT = RGB(255, 255, 255)\nDISABLED_TEXT = RGB(153, 153, 153)\n"
                                         "Language = \"English\"\n");
}

bool DemoApp::OpenLibraries() {
    TResourceManager* manager = GetResourceManager();
    return manager && manager->OpenLibrary(builtCourse() + "/TRL/interface.trl", 1, 0x40, 1) != nullptr;
}

void DemoApp::InitTextStyles() {
    TTextManager* text = GetTextManager();
    if (!text) return;
    const auto add = [text](std::uint16_t id, int points, framework::COLORREF colour) {
        auto style = std::make_unique<TTextStyle>(points, "Arial", 700, true, true, false, false, false);
        style->SetTextColor(colour);
        text->AddStyle(std::move(style), id);
    };
    add(kTextStyle, 11, framework::PALETTERGB(255, 255, 255));
    add(kHoverStyle, 11, framework::PALETTERGB(230, 180, 60));
    add(kArrowStyle, 10, framework::PALETTERGB(255, 255, 255));
    add(kArrowHoverStyle, 10, framework::PALETTERGB(230, 180, 60));
    add(kChapterStyle, 11, framework::PALETTERGB(255, 255, 255));
    add(kChapterHoverStyle, 11, framework::PALETTERGB(230, 180, 60));
}

void DemoBar::Draw(ui::DeviceContext& dc, const Rect& rect) {
    // Through the screen's palette, which the bar took for this paint.
    TBackDrop* surface = GetSurface();
    ui::Palette* palette = GetPalette();
    // A surface index can be as high as 255, so with a shorter palette nothing is drawn.
    if (!surface || !palette || palette->size() < 256) return;
    const ui::IndexedImage image{surface->GetBits(), surface->GetWidth(), surface->GetHeight(), surface->GetPitch(), false};
    // Source and target have the same size, so nothing is scaled: a target 200 wide shows surface
    // columns 0 to 199, wherever it lies in the bar.
    dc.stretchDIBits(rect, image, {0, 0, rect.width(), rect.height()}, palette->colourTable());
}

ControlsScreen::ControlsScreen() = default;

ControlsScreen::~ControlsScreen() { DestroyObjects(); }

// Empties every control pointer; deleteMe and vanishing may be empty already, and resetting them
// again does nothing. buttonUps and textClicks keep their records.
void ControlsScreen::DestroyObjects() {
    dialog.reset();
    menu.reset();
    animation.reset();
    gauge.reset();
    polygon.reset();
    elliptic.reset();
    keyed.reset();
    deleteMe.reset();
    toggle.reset();
    text.reset();
    vanishing.reset();
    lamp.reset();
    front.reset();
    back.reset();
}

void ControlsScreen::ConstructObjects() {
    animation = std::make_unique<CAnimation>(1, CAnimation::DRAW_DIB);
    animation->LoadAnimation("ANI_BUTTONS_TOGGLE");
    const Rect at = Rect::fromSize(250, 440, 48, 24);
    animation->Create(this, 0, &at, 1, KEY_TOP_LEFT);
    animation->Play(0);

    gauge = std::make_unique<SpeechRecGauge>();
    gauge->Create(this, "ANI_CONVERSATION_GUAGE", GetLayoutMode());
    gauge->SetLevel(50);

    // Fills the member passed by reference. No coordinates are given: the place comes from the
    // layout string stored under the same id, so that string must be set before the screen is
    // built.
    const auto artworkButton = [this](std::unique_ptr<TPushButton>& button, const char* artwork, unsigned id, int shape) {
        button = std::make_unique<TPushButton>();
        button->Setup(this, artwork, id, nullptr);
        button->Create(shape, nullptr, KEY_TOP_LEFT, nullptr, 0, 0);
    };
    artworkButton(polygon, "ANI_ERROR", kPolygonId, SHAPE_POLYGON);
    artworkButton(elliptic, "ANI_CONVERSATION_BEGIN", kEllipticId, SHAPE_RECT_ELLIPSE_HIT);
    artworkButton(keyed, "ANI_BUTTONS_SPEAKER", kKeyedId, SHAPE_KEY);
    artworkButton(deleteMe, "ANI_CDCHANGE_OK", kDeleteId, SHAPE_KEY);
    toggle = std::make_unique<TToggleButton>(50);
    toggle->Setup(this, "ANI_BUTTONS_TOGGLE", kToggleId, nullptr);
    toggle->Create(SHAPE_KEY, nullptr, KEY_TOP_LEFT, nullptr, 0, 0);
    toggle->SetAnimated(1);

    lamp = std::make_unique<TButtonFlex>();
    lamp->Create("Lamp", 600, 140, 760, 180, this, kTextStyle, kHoverStyle, 6, "DEFAULT", "DEFAULT", 1);
    text = std::make_unique<TButtonText>(0);
    text->Create(kTextStyle, "A text button", 600, 200, 780, 224, this, 3, kHoverStyle, 1, "DEFAULT");
    vanishing = std::make_unique<TButtonText>(0);
    vanishing->Create(kTextStyle, "Gone when clicked", 600, 300, 780, 324, this, 3, kHoverStyle, 0, "");
    const auto click = MakeCallback(this, &ControlsScreen::OnTextClick);
    vanishing->SetClickCallback(&click);
    front = std::make_unique<TButtonTab>();
    front->Create("One", 600, 350, 680, 380, this, kTextStyle);
    front->SetSelected(1);
    back = std::make_unique<TButtonTab>();
    back->Create("Two", 685, 350, 765, 380, this, kTextStyle);
    // The element type is spelled out because the five pointers have different types, from which a
    // plain braced list could not be deduced.
    for (TWnd* w : std::initializer_list<TWnd*>{lamp.get(), text.get(), vanishing.get(), front.get(), back.get()})
        ui::showWindow(w->GetSafeHwnd(), ui::SW_SHOW);

    menu = std::make_unique<TMenuButtonList>(20, 60, 180, 22, this, 10);
    // Enough entries to need more than one page, so that the script can turn one. Labels count
    // from 1 and the numbers from 100 and 0: the last entry is "Chapter 25" with 124 and 24.
    for (int i = 0; i < 25; ++i)
        menu->AddEntry("Chapter " + std::to_string(i + 1), 100 + i, i, kChapterStyle, kChapterHoverStyle, 0, 0, 0, 1, "");
    menu->ShowPage(0); // the screen shows the list when it is ready: with its arrows

    dialog = std::make_unique<PLVDialog>(kDialogTemplate, this, "ANI_BACK1", "", true, true);
    dialog->Create();
}

// Covers just the three controls that play frames over time; a control that does not exist counts
// as still. Another control that plays frames has to be added here, or Settle will not wait for
// it.
bool ControlsScreen::Busy() const {
    return (animation && animation->IsPlaying()) || (gauge && gauge->IsPlaying()) || (toggle && toggle->IsPlaying());
}

void ControlsScreen::OnTextClick(void*) {
    ++textClicks;
    // This destroys the button whose click callback is still running, so nothing after it may use
    // the button. The count lives in the screen and outlasts it.
    vanishing.reset();
}

ui::LRESULT ControlsScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_BUTTON_UP) {
        // The id is recorded before the button can go, so a deleted button still leaves its entry:
        // 304 is added, then deleteMe is emptied.
        buttonUps.push_back(static_cast<unsigned>(wParam));
        if (wParam == kDeleteId) deleteMe.reset(); // the clicked button goes inside its own message
        return 0;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}

// The strings and the template go in before the canvas is activated, because the controls are
// built from them. The first failure returns false and leaves what was already created to the
// caller's objects.
bool ShowScreen(TFrameWindow& frame, DemoBar& bar) {
    for (const auto& [id, text] : kLayoutStrings) framework::ProgramStringTable().Set(id, text);
    ui::DialogTemplate t;
    t.style = ui::WS_POPUP | ui::WS_VISIBLE;
    t.cx = 200;
    t.cy = 150;
    framework::RegisterDialogTemplate(kDialogTemplate, t);
    if (!frame.CreateFrame(0)) return false;
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    if (!bar.Create(&frame, "DEFAULT")) return false;
    bar.SetHeights(24, 24, 24);
    ui::showWindow(bar.GetSafeHwnd(), ui::SW_SHOW);
    frame.RegisterCanvas<ControlsScreen>("ControlsScreen", kScreenId, 0, "BCK_HOME");
    if (!frame.ActivateCanvasById(kScreenId)) return false;
    frame.RecalcBars();
    return true;
}

// All points are worked out now, not when a step runs, so they hold only while the controls stay
// put. The order matters too: the press relies on the hover before it, and the close button must
// still be there after both keys.
std::vector<Step> Script(const ControlsScreen& s) {
    const ui::Point face = centreOf(s.dialog.get());
    TMenuButtonList& menu = *s.menu;
    // The hover point is 30 pixels in from the left edge. The vanishing button gets the same by
    // another route: created 180 wide, its centre is 90 in, and 60 less is 30.
    const ui::Rect textRect = ui::getWindowRect(s.text->GetSafeHwnd());
    return {
        {"park the pointer", Step::Move, {795, 595}},
        {"hover the colour-key button", Step::Move, centreOf(s.keyed.get())},
        {"press it", Step::Press, centreOf(s.keyed.get())},
        {"release it", Step::Release, centreOf(s.keyed.get())},
        {"select the toggle", Step::Click, centreOf(s.toggle.get())},
        {"select the lamp button", Step::Click, centreOf(s.lamp.get())},
        {"hover the text button", Step::Move, {textRect.left + 30, (textRect.top + textRect.bottom) / 2}},
        {"turn to the next menu page", Step::Click, centreOf(menu.GetNextArrow())},
        {"bring the back tab to the front", Step::Click, centreOf(s.back.get())},
        {"delete a button in its own message", Step::Click, centreOf(s.deleteMe.get())},
        {"a text button that destroys itself", Step::Click, centreOf(s.vanishing.get()) + ui::Point{-60, 0}},
        {"over the dialog", Step::Move, face},
        {"Escape at the dialog", Step::Key, face, ui::VK_ESCAPE},
        {"Enter at the dialog", Step::Key, face, ui::VK_RETURN},
        {"close the dialog", Step::Click, centreOf(s.dialog->GetCloseButton())},
    };
}

// Only the sleeps count towards the limit, so time spent pumping comes on top. A limit of 50
// allows three rounds (0, 20, 40), and the default 3000 allows 150. Running out is not reported;
// the last pump handles what arrived during the final sleep.
void Settle(ui::Desktop& desk, const ControlsScreen& screen, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        desk.pumpPending();
        if (!screen.Busy()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    desk.pumpPending();
}

} // namespace controlsdemo
