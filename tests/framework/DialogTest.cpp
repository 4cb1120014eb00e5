/*
 * Runs the framework's dialogs on a headless 640x480 desktop and checks how they end, take their
 * size from artwork, follow the mouse, place anchored children and switch between a short and a
 * full form. The fixture first writes a small artwork library and opens it through the
 * application, then makes an owner window and registers templates held in memory; the tests build
 * dialogs from the ids of those templates. DoModal keeps control until the box ends, so modal
 * tests put their input and checks into the modal dialog hook beforehand and end the box from
 * there. The other tests call Create and compare rectangles directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/ExpandableDialog.h"
#include "framework/FrameworkApp.h"
#include "framework/PLVDialog.h"
#include "framework/PushButton.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/controls/Controls.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace {

namespace ui = platform::ui;
using ui::HWND;

constexpr unsigned kPopupTemplate = 7001;
constexpr unsigned kExpandTemplate = 7002;
constexpr unsigned kMessageTemplate = 7003;
// kMarker serves two templates: in the expandable one its lower right corner bounds the short
// form, in the message one it is a plain static text.
constexpr unsigned kName = 10, kMarker = 50, kToggle = 51, kDetail = 52;

// The style is a parameter so that the same three controls can be tried in a borderless popup, a
// framed popup and a child dialog. The ids IDOK and IDCANCEL are also the results that DoModal
// gives for these buttons.
ui::DialogTemplate popup(ui::DWORD style) {
    ui::DialogTemplate t;
    t.caption = "Question";
    t.style = style;
    t.cx = 160;
    t.cy = 80;
    t.items = {
        {ui::WC_EDIT, kName, "", ui::WS_BORDER | ui::ES_AUTOHSCROLL | ui::WS_TABSTOP, 7, 7, 100, 12},
        {ui::WC_BUTTON, ui::IDOK, "OK", ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP, 7, 60, 40, 14},
        {ui::WC_BUTTON, ui::IDCANCEL, "Cancel", ui::BS_PUSHBUTTON | ui::WS_TABSTOP, 60, 60, 40, 14},
    };
    return t;
}

// The marker covers 0,0 to 100,50. The toggle (10 to 50 across) and Cancel (55 to 95) lie inside
// it and stay usable in the short form; the detail field starts at 110,60, outside it, and is the
// control that only the full form enables. Moving a control across the marker's edge changes what
// the expanding test proves.
ui::DialogTemplate expandable() {
    ui::DialogTemplate t;
    t.caption = "Download";
    t.cx = 200;
    t.cy = 120;
    t.items = {
        {ui::WC_STATIC, kMarker, "", 0, 0, 0, 100, 50},
        {ui::WC_BUTTON, kToggle, "More", ui::BS_PUSHBUTTON | ui::WS_TABSTOP, 10, 20, 40, 14},
        {ui::WC_BUTTON, ui::IDCANCEL, "Cancel", ui::BS_PUSHBUTTON | ui::WS_TABSTOP, 55, 20, 40, 14},
        {ui::WC_EDIT, kDetail, "", ui::WS_BORDER | ui::WS_TABSTOP, 110, 60, 80, 40},
    };
    return t;
}

// One frame filled with a single palette index. The buffer is sized by rowLength(w) and not by w,
// because the library format decides how long a stored row is.
resources::FrameSource solid(int w, int h, std::uint8_t index) {
    resources::FrameSource f;
    f.width = w;
    f.height = h;
    f.pixels.assign(resources::rowLength(w) * static_cast<std::size_t>(h), index);
    return f;
}

// Builds its artwork library in the constructor and opens it at once, so a dialog made later finds
// its pictures through the resource manager. The variable table is a member, so the pointer handed
// out stays good as long as the application lives.
class App : public TFrameworkApp {
public:
    App() {
        // The folder carries the name of the running test, which keeps tests of this fixture from
        // sharing a library when they run side by side. It needs a running test: outside one,
        // current_test_info() is null.
        const auto root = std::filesystem::path(PARLAVO_TEST_TMP) /
                          ("dialogs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Artwork left by an earlier run must go first, since some tests depend on a picture not
        // being there.
        std::filesystem::remove_all(root);
        resources::LibraryWriter w(root);
        std::array<resources::Rgb, 256> palette{};
        // Index 1 is the red of the face and index 2 the blue of the close button, so one pixel
        // tells which of the two was drawn.
        palette[1] = {200, 0, 0};
        palette[2] = {0, 0, 200};
        // The face exists only in its 640 form.
        w.addAnimation(RES_ANIMATION, "DLG_FACE_640", 201, "Face", palette, {solid(240, 150, 1)},
                       resources::TafCompression::None);
        w.addAnimation(RES_ANIMATION, "ANI_BUTTONS_CLOSE", 202, "Close", palette, {solid(9, 9, 2)},
                       resources::TafCompression::None);
        // The writer has to finish before OpenLibrary reads the folder.
        w.finish();
        m_pResourceManager = std::make_unique<TResourceManager>();
        m_pResourceManager->OpenLibrary(root.string(), 1, 0x40, 1);
    }
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

// Sets up desktop, application and owner anew for each test. The templates are registered again
// each time under the same ids, and the helpers deliver input and pump it before they return, so a
// test can check the effect on its next line.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The templates name edit, button and static classes, which must be registered before a
        // dialog creates such children.
        ui::registerStandardControls();
        // The owner covers the whole 640x480 desktop at 0,0, so a position centred on the owner
        // can be worked out from the desktop's size.
        ASSERT_TRUE(owner.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 640, 480}, nullptr));
        framework::RegisterDialogTemplate(kPopupTemplate, popup(ui::WS_POPUP));
        framework::RegisterDialogTemplate(kExpandTemplate, expandable());
        ui::DialogTemplate message;
        message.style = ui::WS_POPUP;
        message.cx = 160;
        message.cy = 80;
        message.items = {{ui::WC_STATIC, kMarker, "Done", 0, 7, 7, 100, 12}};
        framework::RegisterDialogTemplate(kMessageTemplate, message);
    }
    // The hooks capture locals of a test body by reference; clearing the hook keeps a later dialog
    // from calling into variables that are gone.
    void TearDown() override { ui::setModalDialogHook({}); }
    void key(int vk) {
        desk.injectKey(vk);
        desk.pumpPending();
    }
    void click(HWND h, ui::Point client) {
        // Injection takes screen positions, so the point given in the window's client coordinates
        // is converted first.
        desk.injectClick(ui::clientToScreen(h, client));
        desk.pumpPending();
    }

    // The order of these members matters: the desktop is built first and destroyed last, so the
    // application and the owner window go while it still exists.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    App app;
    TWnd owner;
};

// Each case sends Enter and Escape first and only then uses a button. The visibility check between
// them is needed because the result alone would not show it: Escape and the close button could
// both end in IDCANCEL.
TEST_F(Dialogs, EnterAndEscapeDoNotCloseButtonsDo) {
    struct Case {
        const char* name;
        std::function<void(PLVDialog&)> end;
        platform::ui::INT_PTR result;
    };
    const Case cases[] = {
        {"close button", [&](PLVDialog& d) { click(d.GetCloseButton()->GetSafeHwnd(), {4, 4}); }, ui::IDCANCEL},
        {"OK", [&](PLVDialog& d) { click(ui::getDlgItem(d.GetSafeHwnd(), ui::IDOK), {5, 5}); }, ui::IDOK},
        {"Cancel", [&](PLVDialog& d) { click(ui::getDlgItem(d.GetSafeHwnd(), ui::IDCANCEL), {5, 5}); }, ui::IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLVDialog dialog(kPopupTemplate, &owner, "DLG_FACE", "", true, true);
        ui::setModalDialogHook([&](HWND) {
            key(ui::VK_RETURN);
            key(ui::VK_ESCAPE);
            EXPECT_TRUE(ui::isWindowVisible(dialog.GetSafeHwnd()));
            ASSERT_NE(dialog.GetCloseButton(), nullptr);
            c.end(dialog);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
    }
}

// A box none of whose buttons can be clicked (none made, or its artwork missing) is never left
// without a way out: there Enter and Escape answer it.
TEST_F(Dialogs, WithoutAButtonToClickEnterAndEscapeAnswer) {
    const struct {
        const char* name;
        const char* artwork; // of a button added to the box; null: none
        int key;
        // The value -5 is no button's id. The hook ends a box with it when the key has not done
        // so, so expecting -5 means that the key was not taken as an answer.
        platform::ui::INT_PTR result;
    } cases[] = {
        {"no button, Escape", nullptr, ui::VK_ESCAPE, ui::IDCANCEL},
        {"a button without artwork, Escape", "ANI_NOT_THERE", ui::VK_ESCAPE, ui::IDCANCEL},
        {"a button without artwork, Enter", "ANI_NOT_THERE", ui::VK_RETURN, ui::IDOK},
        {"a drawn button, Escape", "ANI_BUTTONS_CLOSE", ui::VK_ESCAPE, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PLVDialog dialog(kMessageTemplate, &owner, "DLG_FACE");
        TPushButton button;
        ui::setModalDialogHook([&](HWND box) {
            // Without artwork the box holds only its static text. The button is added here, inside
            // the hook, because it needs the box's window as its parent.
            if (c.artwork) {
                const ui::Rect place{10, 40, 60, 60};
                button.Setup(&dialog, c.artwork, 40, &place);
                button.Create(0, &dialog, static_cast<framework::COLORREF>(-1), &place, 40, 0);
            }
            // The key as the box's own loop takes it.
            desk.injectKey(c.key);
            ui::MSG msg;
            // Stops as soon as the key has ended the box, or when the queue is empty. Each message
            // is offered to preTranslate and isDialogMessage first, and is dispatched only if
            // neither takes it.
            while (ui::isWindowVisible(box) && ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) {
                if (desk.preTranslate(msg) || ui::isDialogMessage(box, msg)) continue;
                desk.translateMessage(msg);
                desk.dispatchMessage(msg);
            }
            // A box still open is closed here, so that the case ends.
            if (ui::isWindow(box) && ui::isWindowVisible(box)) ui::endDialog(box, -5);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
    }
}

// The library holds the face only in its 640 form. Layout 0 finds it and gets backdrop mode 2;
// layout 1 finds none and gets mode 0, so no size or colour is checked there.
TEST_F(Dialogs, FaceFromTheLayoutsArtworkSetsTheSize) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        // The layout must be set before the dialog is constructed: the backdrop mode is already
        // settled when the constructor returns.
        app.SetLayoutModeValue(layout);
        PLVDialog dialog(kPopupTemplate, &owner, "DLG_FACE");
        EXPECT_EQ(dialog.GetBackdropMode(), layout == 0 ? 2 : 0);
        ui::setModalDialogHook([&](HWND d) {
            desk.pumpPending();
            const ui::Rect r = ui::getWindowRect(d);
            if (layout == 0) {
                // The face is 240x150, so centring gives (640 - 240) / 2 = 200 and (480 - 150) / 2
                // = 165.
                EXPECT_EQ(r, ui::Rect::fromSize(200, 165, 240, 150)) << "the face's size, centred on the owner";
                const ui::Point p = ui::clientToScreen(d, {230, 5});
                EXPECT_EQ(desk.frame().at(p.x, p.y), ui::pixelFromRgb(200, 0, 0));
            }
            // Ends the box by a direct call, as Escape does not close a box that has buttons to
            // click.
            dialog.OnCancel();
        });
        dialog.DoModal();
    }
}

TEST_F(Dialogs, TheCloseButtonIsARoundArtworkButtonAtTheTopRight) {
    app.SetLayoutModeValue(0);
    PLVDialog dialog(kPopupTemplate, &owner, "DLG_FACE", "", true, true);
    // Set by the hook and checked at the end; without it the test would pass even if the hook had
    // never run.
    bool shown = false;
    ui::setModalDialogHook([&](HWND d) {
        shown = true;
        desk.pumpPending();
        TPushButton* close = dialog.GetCloseButton();
        ASSERT_NE(close, nullptr);
        const HWND button = close->GetSafeHwnd();
        EXPECT_EQ(ui::getDlgItem(d, kCloseButtonId), button);
        // The 9x9 button starts 15 left of the face's right edge, at 240 - 15 = 225, so it ends 6
        // short of that edge; its top is at 4.
        EXPECT_EQ(ui::mapWindowRect({}, d, ui::getWindowRect(button)), ui::Rect::fromSize(240 - 15, 4, 9, 9));
        const auto shape = desk.getWindowRgn(button);
        ASSERT_TRUE(shape);
        // In a 9x9 round shape the corner 0,0 lies outside the region and the centre 4,4 inside.
        EXPECT_FALSE(shape->contains({0, 0}));
        EXPECT_TRUE(shape->contains({4, 4}));
        const ui::Point centre = ui::clientToScreen(button, {4, 4});
        EXPECT_EQ(desk.frame().at(centre.x, centre.y), ui::pixelFromRgb(0, 0, 200)) << "the close artwork";
        dialog.OnCancel();
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(shown);
}

// The button appears only if both flags are set and the template is a popup with neither border
// nor dialog frame. Each refused case breaks just one of these conditions.
TEST_F(Dialogs, CloseButtonOnlyOnBorderlessPopupsWithBothFlags) {
    struct Case {
        ui::DWORD style;
        bool border, close, expected;
    };
    const Case cases[] = {
        {ui::WS_POPUP, true, true, true},
        {ui::WS_POPUP, false, true, false},
        {ui::WS_POPUP, true, false, false},
        {ui::WS_POPUP | ui::WS_BORDER, true, true, false},
        {ui::WS_POPUP | ui::WS_DLGFRAME, true, true, false},
        {ui::WS_CHILD, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.border << c.close);
        // Registering under the same id again replaces the previous case's template, so the dialog
        // below gets this case's style.
        framework::RegisterDialogTemplate(7100, popup(c.style));
        PLVDialog dialog(7100, &owner, "", "", c.border, c.close);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.GetCloseButton() != nullptr, c.expected);
        // The system menu style has to be absent in all cases, whether or not the dialog got a
        // close button.
        EXPECT_EQ(ui::getStyle(dialog.GetSafeHwnd()) & ui::WS_SYSMENU, 0u);
    }
}

TEST_F(Dialogs, PopupDraggedFromAnyPointOfItsFace) {
    PLVDialog dialog(kPopupTemplate, &owner, "DLG_FACE");
    ui::setModalDialogHook([&](HWND d) {
        desk.pumpPending();
        // Taken after pumping, so that any placing done while the box opens is not counted as part
        // of the drag.
        const ui::Rect before = ui::getWindowRect(d);
        const ui::Point face = ui::clientToScreen(d, {200, 100});
        desk.injectMouseDown(face);
        // The press is on the bare face, away from the controls; the window must then move by
        // exactly the mouse's way, -50 and 30.
        desk.injectMouseMove(face + ui::Point{-50, 30});
        desk.injectMouseUp(face + ui::Point{-50, 30});
        desk.pumpPending();
        EXPECT_EQ(ui::getWindowRect(d), before.offset(-50, 30));
        dialog.OnCancel();
    });
    dialog.DoModal();
}

TEST_F(Dialogs, AnchorsPlaceChildrenAtEveryPositionChange) {
    PLVDialog dialog(kPopupTemplate, &owner);
    ASSERT_TRUE(dialog.Create());
    const HWND edit = ui::getDlgItem(dialog.GetSafeHwnd(), kName);
    const ui::Rect home = ui::mapWindowRect({}, dialog.GetSafeHwnd(), ui::getWindowRect(edit));
    auto anchor = std::make_unique<LayoutAnchor>(&dialog);
    anchor->m_nMinHeight = 0; // the edit box is lower than the anchors' usual minimum
    dialog.AddAnchor(edit, std::move(anchor));
    dialog.AddAnchor(edit, std::make_unique<LayoutAnchor>(&dialog));
    // RemoveAnchor returns how many anchors remain. The OK button has none, so this call removes
    // nothing and shows that two AddAnchor calls for the edit field left one anchor.
    EXPECT_EQ(dialog.RemoveAnchor(ui::getDlgItem(dialog.GetSafeHwnd(), ui::IDOK)), 1u) << "one anchor per child";
    ui::moveWindow(edit, home.offset(30, 30));
    const ui::Rect r = ui::getWindowRect(dialog.GetSafeHwnd());
    // SWP_NOSIZE leaves the size alone, so only the position changes, by 5. That must be enough to
    // bring the displaced edit field back.
    ui::setWindowPos(dialog.GetSafeHwnd(), {}, r.left + 5, r.top, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    EXPECT_EQ(ui::mapWindowRect({}, dialog.GetSafeHwnd(), ui::getWindowRect(edit)), home)
        << "placed again although the size stayed";
    EXPECT_EQ(dialog.RemoveAnchor(edit), 0u);
}

TEST_F(Dialogs, AnchoringKeepsTheDistancesOfTheDesignRectangle) {
    PLVDialog dialog(kPopupTemplate, &owner);
    ASSERT_TRUE(dialog.Create());
    const HWND edit = ui::getDlgItem(dialog.GetSafeHwnd(), kName);
    const ui::Rect home = ui::mapWindowRect({}, dialog.GetSafeHwnd(), ui::getWindowRect(edit));
    const ui::Rect client = ui::getClientRect(dialog.GetSafeHwnd());
    auto anchor = std::make_unique<LayoutAnchor>(&dialog);
    // With the minimums at zero the result comes from the distances alone; otherwise a minimum
    // could widen the narrowed field again.
    anchor->m_nMinHeight = anchor->m_nMinWidth = 0;
    // Designed for a client area 100 wider: the right edge stays 100 further from the client's.
    anchor->SetReference({0, 0, client.width() + 100, client.height()}, home);
    // With a client width W, the reference puts the field's right edge W + 100 - home.right from
    // the client's edge. Keeping that distance in the real width W gives home.right - 100, while
    // the other three edges stay.
    anchor->m_nSizeMode = 7;
    anchor->m_nPositionMode = 0;
    dialog.AddAnchor(edit, std::move(anchor));
    const ui::Rect r = ui::getWindowRect(dialog.GetSafeHwnd());
    ui::setWindowPos(dialog.GetSafeHwnd(), {}, r.left + 5, r.top, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    EXPECT_EQ(ui::mapWindowRect({}, dialog.GetSafeHwnd(), ui::getWindowRect(edit)),
              (ui::Rect{home.left, home.top, home.right - 100, home.bottom}));
}

// Exposes both callbacks of the expandable dialog: `allow` lets a test refuse a change, and
// `changes` records every reported one in order. `keep` decides whether the toggle stays usable
// after expanding.
class Details : public ExpandableDialog {
public:
    Details(TWnd* parent, bool keep) : ExpandableDialog(kExpandTemplate, parent, kMarker, kToggle, "More", "Less", keep) {}
    bool CanChange(bool) override { return allow; }
    void OnExpandedChanged(bool expanded) override { changes.push_back(expanded); }
    bool allow = true;
    std::vector<bool> changes;
};

TEST_F(Dialogs, ExpandableOpensShortAndTogglesToTheTemplateWidthLessThree) {
    // The template's own size, as a dialog without the short form has it.
    const HWND plain = ui::createDialogIndirect(expandable(), owner.GetSafeHwnd(), {});
    const ui::Rect templateSize = ui::getWindowRect(plain);
    ui::destroyWindow(plain);
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Details dialog(&owner, keep);
        ASSERT_TRUE(dialog.Create());
        const HWND d = dialog.GetSafeHwnd();
        const HWND marker = ui::getDlgItem(d, kMarker);
        const HWND toggle = ui::getDlgItem(d, kToggle);
        EXPECT_FALSE(dialog.IsExpanded());
        const ui::Rect markerRect = ui::getWindowRect(marker);
        const ui::Rect shortRect = ui::getWindowRect(d);
        // The short form ends exactly at the marker's lower right corner, measured in screen
        // coordinates.
        EXPECT_EQ(shortRect.right, markerRect.right);
        EXPECT_EQ(shortRect.bottom, markerRect.bottom);
        EXPECT_FALSE(ui::isWindowEnabled(ui::getDlgItem(d, kDetail)));
        EXPECT_TRUE(ui::isWindowEnabled(ui::getDlgItem(d, ui::IDCANCEL)));
        EXPECT_EQ(ui::getWindowText(toggle), "More");

        ui::showWindow(d, ui::SW_SHOW);
        click(toggle, {5, 5});
        EXPECT_TRUE(dialog.IsExpanded());
        const ui::Rect full = ui::getWindowRect(d);
        EXPECT_EQ(full.topLeft(), shortRect.topLeft());
        EXPECT_EQ(full.width(), templateSize.width() - 3);
        EXPECT_EQ(full.height(), templateSize.height());
        EXPECT_TRUE(ui::isWindowEnabled(ui::getDlgItem(d, kDetail)));
        // Without `keep` the toggle works once: it is disabled after expanding, and its caption is
        // then not checked.
        EXPECT_EQ(ui::isWindowEnabled(toggle), keep);
        if (keep) {
            EXPECT_EQ(ui::getWindowText(toggle), "Less");
        }
        // Exactly one entry, so opening in the short form is not reported as a change.
        EXPECT_EQ(dialog.changes, std::vector<bool>{true});

        dialog.allow = false;
        EXPECT_FALSE(dialog.SetExpanded(false));
        EXPECT_TRUE(dialog.IsExpanded());
        // Still refused by `allow`, yet true: asking for the form the dialog already has succeeds
        // without a change.
        EXPECT_TRUE(dialog.SetExpanded(true)) << "already in that form";
        dialog.allow = true;
        // Shrinking by call works for both values of `keep`, even where the toggle itself is
        // disabled, and restores the first rectangle.
        EXPECT_TRUE(dialog.SetExpanded(false));
        EXPECT_EQ(ui::getWindowRect(d), shortRect);
    }
}

} // namespace
