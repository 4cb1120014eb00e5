/*
 * Builds the settings screen and applies each choice as soon as its button reports it.
 * ConstructObjects makes the controls and links their anchors, so a control whose anchor names a
 * sibling has to be placed after that sibling. OnCanvasSetActive then reads the stored values and
 * passes them through the same Choose methods that clicks reach through WindowProc, which keeps
 * the stored state and the radios in step. The microphone test has its own path: StartMicTest
 * shuts the sounds down and runs the program, and the message posted at its end lets
 * OnMicTestEnded start them again.
 */
#include "shell/CanvasCustom.h"

#include <algorithm>

#include "framework/ButtonText.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "framework/Picture.h"
#include "framework/TextManager.h"
#include "framework/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/IconListBox.h"
#include "shell/MainApp.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The client area every anchor of the screen is set against.

struct AnchorSpec {
    // Given in the units of the reference layout; the size on the screen comes out only when the
    // anchor is applied.
    Rect reference;
    int sizeMode = 3;
    int positionMode = 3;
    // Not owned. It has to be an anchor that already exists, which is why ConstructObjects keeps
    // the pointers Place returns.
    LayoutAnchor* sibling = nullptr;
    // The relation and both gaps are read only when a sibling is set; without one makeAnchor
    // ignores them.
    int relation = 0;
    int gapX = 0;
    int gapY = 0;
};

// The anchor of a control and the rectangle it gives now.
std::unique_ptr<LayoutAnchor> makeAnchor(const IAnchorParent* parent, const AnchorSpec& spec, Rect& placed) {
    auto anchor = shell::MakeMenuAnchor(parent, spec.reference, spec.sizeMode, spec.positionMode);
    // The sibling, relation and gaps must be set before ApplyAnchor below, since the rectangle it
    // gives is the one the control is created with.
    if (spec.sibling) {
        anchor->SetSibling(spec.sibling);
        anchor->m_nRelation = spec.relation;
        anchor->SetOffsets(spec.gapX, spec.gapY);
    }
    placed = shell::ApplyAnchor(*anchor);
    return anchor;
}

// The height a text takes in a style at a width; a control made lower cuts its descenders or its
// second line, which the sample course's larger styles showed.
int textHeight(std::uint16_t style, const std::string& text, unsigned flags, int width) {
    TTextManager* manager = GetTextManager();
    // A height of 0 leaves the reference as it is in atLeast, so a missing manager or text falls
    // back to the designed size.
    if (!manager || text.empty()) return 0;
    // The box is given far more height than a caption needs, so that only the width limits the
    // text and makes it wrap.
    Rect box{0, 0, width, 0x7FFF};
    return manager->MeasureTextInBox(manager->GetStyle(style), text, box, flags).cy;
}

// The reference made at least `height` high.
AnchorSpec atLeast(AnchorSpec spec, int height) {
    // Only the bottom moves, the top stays. With {216, 10, 416, 40} the height is 30: a text of 44
    // gives a bottom of 54, a text of 25 changes nothing.
    if (spec.reference.height() < height) spec.reference.bottom = spec.reference.top + height;
    return spec;
}

// The width a control gets on the screen as it is now: the reference scaled, not the reference itself,
// so a text measured at it wraps as it will when drawn.
int placedWidth(const IAnchorParent* parent, const AnchorSpec& spec) {
    Rect placed;
    // The anchor made here is a trial one, dropped at once; only its rectangle is wanted, and
    // nothing is added to the screen.
    makeAnchor(parent, spec, placed);
    return placed.width();
}

void showControl(TWnd* control) {
    if (control && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
}

} // namespace

CCanvasCustom::CCanvasCustom() = default;

// The microphone test is not reset here: m_micTest is destroyed after this body and before the
// base class. If the program still runs then, its destructor sends SIGTERM and waits for the end,
// so destroying the screen can take as long as that program needs to stop.
CCanvasCustom::~CCanvasCustom() {
    // The controls go before the screen's window.
    m_pCourseLabel.reset();
    m_pBusiness.reset();
    m_pTravel.reset();
    m_pEveryday.reset();
    m_pPicture.reset();
    m_pLessons.reset();
    m_pIntroLabel.reset();
    m_pIntroOn.reset();
    m_pIntroOff.reset();
    m_pSensitivityLabel.reset();
    for (auto& radio : m_pSensitivity) radio.reset();
    m_pMicTest.reset();
    m_pCredits.reset();
}

std::string CCanvasCustom::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("Custom"); }

// The control must have been created already, because its window handle is what the anchor is
// registered under. The anchor is handed over to the screen; the pointer returned serves as a
// sibling for later controls.
LayoutAnchor* CCanvasCustom::Place(TWnd& control, std::unique_ptr<LayoutAnchor> anchor) {
    LayoutAnchor* placed = AddAnchor(control.GetSafeHwnd(), std::move(anchor));
    showControl(&control);
    return placed;
}

void CCanvasCustom::ConstructObjects() {
    const int row = g_nRowHeight;
    // Shared by the three helpers and the direct calls below: each makeAnchor overwrites it, so a
    // control has to be created from it before the next anchor is made.
    Rect r;
    auto label = [&](std::unique_ptr<TButtonText>& button, unsigned flags, std::uint16_t style, const char* key,
                     const AnchorSpec& spec) {
        // Measured with the same flags the button is built with, so that wrapping counts in the
        // height exactly when the label is given it.
        const int height = textHeight(style, GetAppString(key), flags, placedWidth(this, spec));
        auto anchor = makeAnchor(this, atLeast(spec, height), r);
        button = std::make_unique<TButtonText>(flags);
        button->CreateLabel(style, GetAppString(key), r.left, r.top, r.right, r.bottom, this);
        return Place(*button, std::move(anchor));
    };
    auto radio = [&](std::unique_ptr<TButtonText>& button, const std::string& text, int command, std::uint16_t style,
                     const AnchorSpec& spec) {
        auto anchor = makeAnchor(this, atLeast(spec, textHeight(style, text, 0, placedWidth(this, spec))), r);
        button = std::make_unique<TButtonText>(0);
        // The second style passed is the next number after the first, 26 for 25 and 29 for 28, so
        // a style used for a radio needs its partner right after it.
        button->Create(style, text, r.left, r.top, r.right, r.bottom, this, 6, static_cast<std::uint16_t>(style + 1), 1,
                       "ANI_RADIO");
        // The command must match a case in WindowProc: CLICK_MESSAGE makes the click arrive there
        // as a message, and an id without a case is dropped.
        button->SetCommandId(command);
        button->SetClickMode(TButtonBase::CLICK_MESSAGE);
        return Place(*button, std::move(anchor));
    };
    auto textButton = [&](std::unique_ptr<TButtonText>& button, const char* key, int command, const AnchorSpec& spec) {
        // Unlike the labels and radios, these buttons keep the height of their reference; the
        // caption is not measured.
        auto anchor = makeAnchor(this, spec, r);
        button = std::make_unique<TButtonText>(18);
        button->Create(28, GetAppString(key), r.left, r.top, r.right, r.bottom, this, 3, 29, 1, "DEFAULT");
        button->SetCommandId(command);
        button->SetClickMode(TButtonBase::CLICK_MESSAGE);
        return Place(*button, std::move(anchor));
    };

    // The course row: label, then the second course's radio centred below it, the two others beside it.
    LayoutAnchor* courseLabel = label(m_pCourseLabel, 0, 25, "COURSE_LABEL", {{216, 10, 416, 40}, 3, 3});
    // A French course changes only the caption of the radio. The command stays kBusiness and the
    // course number stays 3.
    const bool french = GetAppString("Language") == "French";
    // Made before the other two radios because both are anchored to it, although it stands between
    // them.
    LayoutAnchor* business = radio(m_pBusiness, GetAppString(french ? "SHOPPING" : "BUSINESS"), kBusiness, 25,
                                   {{100, 50, 300, 80}, 0, 4, courseLabel, 3, 0, 10});
    radio(m_pTravel, GetAppString("TRAVEL"), kTravel, 25, {{100, 50, 300, 80}, 0, 4, business, 5});
    // 215 wide rather than 235: beside the middle radio it then ends inside the 640 layout's window too.
    radio(m_pEveryday, GetAppString("EVERYDAY"), kEveryday, 25, {{400, 50, 615, 80}, 0, 4, business, 0});

    // The course's picture and its lessons.
    auto pictureAnchor = makeAnchor(this, {{20, 100, 200, 280}, 5, 3}, r);
    m_pPicture = std::make_unique<TPicture>();
    m_pPicture->Create("", r, this);
    LayoutAnchor* picture = Place(*m_pPicture, std::move(pictureAnchor));
    auto listAnchor = makeAnchor(this, {{210, 100, 612, 280}, 3, 3}, r);
    m_pLessons = std::make_unique<IconListBox>();
    m_pLessons->Create(r.left, r.top, r.right, r.bottom, this, 0, 36);
    m_pLessons->PrePopulate();
    // A first filling only; ChooseCourse sets the list again when the screen becomes active.
    m_pLessons->SetCourse(2);
    Place(*m_pLessons, std::move(listAnchor));

    // Three columns below the picture: intro prompts, sensitivity, then the test and credits buttons.
    // The two labels of the row share its height, so the radios under them stay level.
    const Rect introLabel{130, 335, 300, 335 + row}, sensitivityLabel{280, 335, 455, 335 + row};
    // The tallest of the plain row and the two captions, each measured with its own label's flags.
    // If the row is 20 and the captions need 18 and 40, both labels get 40.
    const int labelRow = std::max({row, textHeight(28, GetAppString("VOG_BTN"), 0, placedWidth(this, {introLabel, 1})),
                                   textHeight(28, GetAppString("SRSENS_BTN"), 16, placedWidth(this, {sensitivityLabel, 1}))});
    LayoutAnchor* intro = label(m_pIntroLabel, 0, 28, "VOG_BTN", {atLeast({introLabel}, labelRow).reference, 1, 4, picture, 10, 5, 5});
    LayoutAnchor* on = radio(m_pIntroOn, GetAppString("ON"), kIntroOn, 28, {{130, 335, 180, 335 + row}, 1, 4, intro, 10, 0, 5});
    radio(m_pIntroOff, GetAppString("OFF"), kIntroOff, 28, {{130, 335, 180, 335 + row}, 1, 4, on, 10, 0, 5});
    LayoutAnchor* sensitivity = label(m_pSensitivityLabel, 16, 28, "SRSENS_BTN",
                                      {atLeast({sensitivityLabel}, labelRow).reference, 1, 4, intro, 0, 20, 0});
    const struct {
        const char* key;
        int command;
        int right;
    } levels[] = {{"SRSENS_LOW", kSensitivityLow, 205}, {"SRSENS_MED", kSensitivityMedium, 230},
                  {"SRSENS_HGH", kSensitivityHigh, 205}};
    // The 640 layout's rows are closer together, so that the last one ends above the window's bottom.
    const int gap = GetLayoutMode() == 0 ? 2 : 5;
    // Each radio is anchored to the one made before it, starting from the label, so a taller
    // caption pushes the ones below it down instead of overlapping them.
    LayoutAnchor* above = sensitivity;
    for (std::size_t i = 0; i < 3; ++i)
        above = radio(m_pSensitivity[i], GetAppString(levels[i].key), levels[i].command, 28,
                      {{130, 335, levels[i].right, 335 + row}, 1, 4, above, 10, 0, i == 0 ? 5 : gap});
    // The reference is one row high, ending at 345: its top is worked out from the row height, so
    // both buttons follow a change of g_nRowHeight.
    LayoutAnchor* mic = textButton(m_pMicTest, "MIC_TEST", kMicTest, {{430, 345 - row, 600, 345}, 1, 4, sensitivity, 0, 20, 0});
    textButton(m_pCredits, "CREDITS_BTN", kCredits, {{430, 345 - row, 600, 345}, 1, 4, mic, 9, 0, 5});
}

// Runs on each activation, so changes made elsewhere in the meantime show up here. The Choose
// methods also store what they are given, so this writes as well as reads.
void CCanvasCustom::OnCanvasSetActive() {
    // Reset to the defaults first, so that no value of an earlier activation is left where the
    // read fills nothing in.
    m_preferences = CDATAUsrPreferences();
    GetUserPreferences(&m_preferences);
    ChooseSensitivity(static_cast<int>(m_preferences.m_nSpeechLevel));
    const int course = GetUserCourse();
    // Numbers below 2 stand for no course this screen offers; travel is shown and, through
    // ChooseCourse, also stored. A number above 4 is left alone: the list, picture and radios stay
    // as they were.
    if (course <= 2)
        ChooseCourse(2);
    else if (course == 3 || course == 4)
        ChooseCourse(course);
    ChooseIntroPrompt(GetPreference(1));
}

TButtonText* CCanvasCustom::GetCourseRadio(int course) const {
    switch (course) {
    case 2: return m_pTravel.get();
    case 3: return m_pBusiness.get();
    case 4: return m_pEveryday.get();
    default: return nullptr;
    }
}

// Levels count from 1 and the array from 0, so level 3 is entry 2. Other levels give null instead
// of reading outside the array.
TButtonText* CCanvasCustom::GetSensitivityRadio(int level) const {
    return level >= 1 && level <= 3 ? m_pSensitivity[static_cast<std::size_t>(level - 1)].get() : nullptr;
}

TButtonText* CCanvasCustom::GetIntroRadio(bool on) const { return on ? m_pIntroOn.get() : m_pIntroOff.get(); }

// Controls not made yet, or without a window, are skipped, so the result is empty before
// ConstructObjects has run.
std::vector<ui::HWND> CCanvasCustom::GetControlWindows() const {
    std::vector<ui::HWND> out;
    for (TWnd* w : std::initializer_list<TWnd*>{m_pCourseLabel.get(), m_pBusiness.get(), m_pTravel.get(),
                                                m_pEveryday.get(), m_pPicture.get(), m_pLessons.get(),
                                                m_pIntroLabel.get(), m_pIntroOn.get(), m_pIntroOff.get(),
                                                m_pSensitivityLabel.get(), m_pSensitivity[0].get(),
                                                m_pSensitivity[1].get(), m_pSensitivity[2].get(), m_pMicTest.get(),
                                                m_pCredits.get()})
        if (w && w->HasWindow()) out.push_back(w->GetSafeHwnd());
    return out;
}

void CCanvasCustom::SelectRadio(TButtonText* chosen, std::initializer_list<TButtonText*> group) {
    for (TButtonText* radio : group) {
        if (!radio) continue;
        // The chosen radio stops taking the mouse, so it cannot be clicked again. A null choice
        // matches none of the group and leaves every radio in it clickable and unselected.
        radio->SetMouseInput(radio != chosen);
        radio->SetSelected(radio == chosen);
    }
}

void CCanvasCustom::ChooseCourse(int course) {
    static const char* const kNames[] = {"travel", "business", "everyday"};
    static const char* const kPictures[] = {"ANI_HOMEMENU_TRAVEL", "ANI_HOMEMENU_BUSINESS", "ANI_HOMEMENU_EVERYDAY"};
    // This check guards both tables, which are indexed by course - 2: course 3 reads entry 1,
    // "business". A number outside 2 to 4 changes nothing at all.
    if (course < 2 || course > 4) return;
    if (m_pLessons) m_pLessons->SetCourse(course);
    LogInfo("Custom: Calling pop list for %s", kNames[course - 2]);
    // Stored at once, without waiting for the screen to be left.
    SetUserCourse(course);
    SelectRadio(GetCourseRadio(course), {m_pTravel.get(), m_pBusiness.get(), m_pEveryday.get()});
    if (m_pPicture) m_pPicture->SetResource(kPictures[course - 2]);
}

void CCanvasCustom::ChooseSensitivity(int value) {
    // Compared before the value is limited, so an unchanged level does not reach the recognizer
    // setting again. m_nSensitivity starts at -1, which lets the first level from 1 to 3 through.
    if (value == m_nSensitivity) return;
    if (value < 1 || value > 3) value = 1;
    m_nSensitivity = value;
    // The three levels become evenly spaced settings: 1 gives -10, 2 gives 0 and 3 gives 10.
    SetSpeechLevel(value == 1 ? -10 : value == 2 ? 0 : 10);
    SelectRadio(GetSensitivityRadio(value), {m_pSensitivity[0].get(), m_pSensitivity[1].get(), m_pSensitivity[2].get()});
}

void CCanvasCustom::ChooseIntroPrompt(int value) {
    // The switch is kept in two places, the preference and the application variables, and both
    // have to be set. The preference keeps the number as given; everything else here only asks
    // whether it is zero.
    SetPreference(1, value);
    if (NamedValueTable* table = GetAppVariables()) table->SetIntroPromptSwitch(value != 0);
    if (m_pIntroOn) {
        m_pIntroOn->SetMouseInput(value == 0);
        m_pIntroOn->SetSelected(value != 0);
    }
    if (m_pIntroOff) {
        m_pIntroOff->SetMouseInput(value != 0);
        m_pIntroOff->SetSelected(value == 0);
    }
}

void CCanvasCustom::StartMicTest() {
    SoundManager* sound = GetSoundManager();
    // The test program needs the audio device to itself.
    if (sound) sound->ShutDown();
    const std::string program = GetAppString("MICTEST_PATH");
    LogInfo("Custom: starting the microphone test \"%s\"", program.c_str());
    // No end will be posted for a program that did not start: the sounds come back at once.
    if (!m_micTest.Start(program, m_hWnd, MSG_MICTEST_ENDED) && sound) sound->StartUp();
}

// The status is the program's exit code, or 255 when it did not exit normally. The sounds come
// back whatever it is.
void CCanvasCustom::OnMicTestEnded(int status) {
    LogInfo("Custom: the microphone test has ended (%d)", status);
    if (SoundManager* sound = GetSoundManager()) sound->StartUp();
}

ui::LRESULT CCanvasCustom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_FLEXBUTTON_UP:
        switch (static_cast<int>(wParam)) {
        case kTravel: ChooseCourse(2); break;
        case kEveryday: ChooseCourse(4); break;
        case kBusiness: ChooseCourse(3); break;
        case kIntroOn: ChooseIntroPrompt(1); break;
        case kIntroOff: ChooseIntroPrompt(0); break;
        case kSensitivityLow: ChooseSensitivity(1); break;
        case kSensitivityMedium: ChooseSensitivity(2); break;
        case kSensitivityHigh: ChooseSensitivity(3); break;
        case kMicTest: StartMicTest(); break;
        // Leaving for the credits stores nothing here, because each choice was stored when it was
        // made.
        case kCredits:
            shell::PostNavigate(kIdCredits);
            break;
        default: break;
        }
        return 0;
    case MSG_MICTEST_ENDED:
        OnMicTestEnded(static_cast<int>(wParam));
        return 0;
    case ui::WM_WINDOWPOSCHANGED: {
        // The base handles the move first, so the rectangles read below are those left after its
        // work.
        const LRESULT result = TCanvas::WindowProc(message, wParam, lParam);
        // The picture stands as tall as the lesson list beside it.
        if (m_pPicture && m_pLessons && m_pPicture->HasWindow() && m_pLessons->HasWindow()) {
            const Rect list = ui::getWindowRect(m_pLessons->GetSafeHwnd());
            const Rect picture = ui::getWindowRect(m_pPicture->GetSafeHwnd());
            // The rectangles are in screen coordinates but moveWindow places a child within its
            // parent. With the client area at (100, 100), a picture left of 120 and a list top of
            // 205 become (20, 105). The picture keeps its left edge and width, and takes its top
            // and height from the list.
            const ui::Point top = ui::screenToClient(m_hWnd, {picture.left, list.top});
            ui::moveWindow(m_pPicture->GetSafeHwnd(), Rect::fromSize(top.x, top.y, picture.width(), list.height()));
        }
        return result;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}
