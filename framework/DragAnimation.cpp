/*
 * A child window that shows one frame of a picture, with a caption over it, and that the mouse can
 * drag. A press captures the mouse and records the piece's place as its home, moves report to the
 * parent and shift the window, and the release reports either a drop or a plain button up.
 * m_nDragState carries the gesture through these handlers, and losing the capture midway sends the
 * piece home. Changes of picture, frame or size cut the window's region again to fit the artwork.
 * The picture is borrowed from the resource manager and given back when it is replaced or the
 * object goes.
 */
#include "framework/DragAnimation.h"

#include <algorithm>

#include "framework/Animation.h"
#include "framework/Button.h"
#include "framework/FrameworkApp.h"
#include "framework/ProgramCursors.h"
#include "framework/StringTable.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

namespace {

// A caption's lines, each centred.
constexpr unsigned kCaptionFormat = platform::ui::DT_WORDBREAK | platform::ui::DT_CENTER;
// The cards' artwork has a three-pixel frame: a caption wraps inside it, a pixel clear of it.
constexpr int kCaptionInset = 4;

constexpr const char* kClassName = "PlvDragWindow";

void showCursor(unsigned id) { ui::setCursor(framework::LoadProgramCursor(id)); }

} // namespace

CDragAnimation::CDragAnimation(bool draggable) : m_bDraggable(draggable) {
    m_pResourceManager = GetResourceManager();
    // Drawing needs the window system; without one the window draws nothing.
    m_bDrawing = ui::Desktop::current() != nullptr;
    if (!m_bDrawing) {
        const auto text = framework::ProgramStringTable().Find(kDrawingFailedStringId);
        LogError("%s", text ? text->c_str() : "Drawing cannot start");
    }
}

CDragAnimation::~CDragAnimation() {
    // The window goes first, so that no paint can reach a picture already given back.
    DestroyWindow();
    releasePicture();
    m_attached.clear(); // the attached windows belong to the parent
}

void CDragAnimation::releasePicture() {
    if (m_pPicture && m_pResourceManager) m_pResourceManager->ReleaseResource(m_pPicture);
    m_pPicture = nullptr;
}

bool CDragAnimation::Create(DWORD exStyle, DWORD style, const Rect& rect, TWnd* parent, int userValue, UINT id) {
    ui::WindowClass cls;
    cls.name = kClassName;
    cls.style = ui::CS_HREDRAW | ui::CS_VREDRAW;
    cls.proc = &TWnd::BoundProc;
    ui::registerClass(cls); // a class registered before stays as it was
    m_rcHome = rect;
    m_nUserValue = userValue;
    return CreateBound(exStyle, kClassName, "DragWindow", style | ui::WS_CHILD, rect,
                       parent ? parent->GetSafeHwnd() : HWND{}, id);
}

// Fills the first two %s with the name and the scope and turns %% into a single percent sign; a
// third %s stays as text. With the name "cat" and global set, "%s (%s) 100%%" becomes "cat
// (global) 100%". Inserted values are not scanned again, so a percent sign in a name does no harm.
std::string CDragAnimation::MissingPictureText(const std::string& format, const std::string& name, bool global) {
    const std::string values[2] = {name, global ? "global" : "chapter"};
    std::string out;
    int filled = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && filled < 2) {
            out += values[filled++];
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Answers 1 whether or not the picture was found. After a failure the user has been told, the old
// picture is gone and the window paints nothing.
int CDragAnimation::SetPicture(const std::string& name, bool global) {
    auto* found = m_pResourceManager ? dynamic_cast<TResourceAnimation*>(
                                           m_pResourceManager->FindResourceByName(RES_ANIMATION, name, 0, 1, 0))
                                     : nullptr;
    // A picture counts as found once its frames load and there is at least one, which the front()
    // call below relies on.
    if (found && (!found->LoadFrames(1, 1, 1) || found->GetFrames(1).empty())) {
        m_pResourceManager->ReleaseResource(found);
        found = nullptr;
    }
    if (!found) {
        const std::string text = MissingPictureText(GetAppString("MISSING_PICTURE"), name, global);
        LogError("%s", text.c_str());
        if (ui::Desktop::current()) ui::messageBox(m_hWnd, text, "", ui::MB_OK);
        releasePicture();
        m_strPicture.clear();
        if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
        return 1;
    }
    releasePicture();
    m_pPicture = found;
    m_strPicture = name;
    m_nFrame = 0;
    // Picture and frame number are set before this because a change of size brings WM_SIZE, which
    // cuts the region from them. The cut further down serves the cases where the size stays the
    // same.
    if (!m_bKeepSize && HasWindow()) {
        const TFrame& first = found->GetFrames(1).front();
        ui::setWindowPos(m_hWnd, {}, m_rcHome.left, m_rcHome.top, first.m_nWidth, first.m_nHeight, ui::SWP_NOZORDER);
    }
    m_nDragState = Idle;
    cutToArtwork();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
    return 1;
}

// The first bracketed part becomes a blank: "The [big] dog" is shown as "The ___ dog". Without a
// closing bracket after the opening one the text stays whole.
void CDragAnimation::SetText(const std::string& text) {
    m_strCaption = text;
    const auto open = text.find('[');
    if (open != std::string::npos) {
        const auto close = text.find(']', open);
        if (close != std::string::npos) m_strCaption = text.substr(0, open) + "___" + text.substr(close + 1);
    }
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

// The number is not checked here. One outside the picture's frames draws no artwork, and
// cutToArtwork then gives the window its full rectangle back.
void CDragAnimation::SetFrame(int frame) {
    m_nFrame = frame;
    cutToArtwork();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

// The picture is drawn keyed and nothing erases the window: its transparent pixels (round
// corners) are cut out of the window, so they show what lies behind rather than what was there.
void CDragAnimation::cutToArtwork() {
    if (!HasWindow()) return;
    std::optional<ui::Region> shape;
    if (m_bDrawing && m_pPicture && m_nFrame >= 0 && static_cast<std::size_t>(m_nFrame) < m_pPicture->GetFrames(1).size()) {
        const TFrame& f = m_pPicture->GetFrames(1)[static_cast<std::size_t>(m_nFrame)];
        if (!f.m_pixels.empty()) {
            // The shape is made for the present client size, which is why WM_SIZE has to cut it
            // anew.
            const Rect client = ui::getClientRect(m_hWnd);
            shape = KeyedPictureShape(f, *m_pPicture, client.width(), client.height());
        }
    }
    // An empty shape takes off a region set earlier; with neither a shape nor an old region there
    // is nothing to change.
    if (shape || ui::desktop().getWindowRgn(m_hWnd)) ui::setWindowRgn(m_hWnd, std::move(shape), true);
}

void CDragAnimation::SetHighlighted(bool on) {
    if (m_bHighlighted == on) return;
    m_bHighlighted = on;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

void CDragAnimation::SetHomeRect(const Rect& rect) {
    m_rcHome = rect;
    if (!HasWindow()) return;
    ui::moveWindow(m_hWnd, rect, true);
    ui::invalidateRect(m_hWnd, nullptr, false);
}

void CDragAnimation::ReturnHome(bool restoreUses) {
    if (restoreUses) m_nUsesLeft = m_nInitialUses;
    m_nDragState = Idle;
    if (HasWindow()) ui::moveWindow(m_hWnd, m_rcHome, true);
}

// Goes through screen coordinates to the parent's client coordinates, the ones moveWindow expects
// for a child and m_rcHome is kept in.
framework::Rect CDragAnimation::GetParentRect() const {
    if (!HasWindow()) return {};
    const HWND parent = ui::getParent(m_hWnd);
    return ui::mapWindowRect({}, parent, ui::getWindowRect(m_hWnd));
}

// Takes one use, or gives one back, and answers what is left. A count of -1 means unlimited and
// answers 0 unchanged, so an answer of 0 alone does not mean used up. With 1 left, taking one
// gives 0 and hides the window unless others are attached to it; taking again leaves it at 0.
int CDragAnimation::CountUse(bool giveBack) {
    if (m_nUsesLeft == -1) return 0;
    if (!giveBack && m_nUsesLeft <= 0) return m_nUsesLeft;
    m_nUsesLeft += giveBack ? 1 : -1;
    if (m_nUsesLeft == 0 && m_attached.empty() && HasWindow()) ui::showWindow(m_hWnd, ui::SW_HIDE);
    return m_nUsesLeft;
}

void CDragAnimation::DrawFrame(ui::DeviceContext& dc, int frame, const Rect& rect) {
    if (!m_bDrawing || !m_pPicture) return;
    const auto& frames = m_pPicture->GetFrames(1);
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames.size()) return;
    const TFrame& f = frames[static_cast<std::size_t>(frame)];
    if (f.m_pixels.empty()) return;
    if (ui::Palette* palette = GetActivePalette()) {
        // A shared pointer with an empty owner: it points at the palette without ever deleting it,
        // so the palette must outlive its use in this device context.
        dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
        dc.realizePalette();
    }
    DrawDibPictureKeyed(dc, f, *m_pPicture, rect, true);
}

// The caption's font must already be selected, since the height is measured with it. In a client
// area of 100 by 60 with a caption 20 high, the box spans 4 to 96 across and is moved down by (60
// - 20) / 2 = 20, so the lines stand from 20 to 40. The box keeps the client's full height; only
// its top places the text.
ui::Rect CDragAnimation::CaptionBox(ui::DeviceContext& dc, const Rect& client) const {
    // The caption wraps in the width inside the card's frame and stands in the middle of the height.
    const Rect inside = client.inflate(-kCaptionInset, 0);
    Rect measured = inside;
    dc.drawText(m_strCaption, measured, ui::DT_CALCRECT | kCaptionFormat);
    return inside.offset(0, (client.height() - measured.height()) / 2);
}

void CDragAnimation::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    // Painting draws the caption over the picture only.
    if (m_strCaption.empty() || !m_pPicture || !HasWindow()) return;
    // Nothing is drawn here; the one-pixel bitmap just provides a device context to measure the
    // caption with.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    if (m_pFont) dc.selectFont(m_pFont);
    const Rect client = ui::getClientRect(m_hWnd);
    ui::ShownText shown = ui::drawnText(dc, m_strCaption, CaptionBox(dc, client), kCaptionFormat);
    shown.room = client.inflate(-kCaptionInset, -kCaptionInset);
    texts.push_back(std::move(shown));
}

void CDragAnimation::paint() {
    // Made even when there is no picture: beginning the paint validates the window, and without
    // that WM_PAINT would keep coming.
    ui::PaintDC paint(m_hWnd);
    if (!m_pPicture) return;
    ui::DeviceContext& dc = paint.dc();
    const Rect client = ui::getClientRect(m_hWnd);
    DrawFrame(dc, m_nFrame, client);
    if (!m_strCaption.empty()) {
        const int mode = dc.setBkMode(ui::TRANSPARENT);
        ui::FontPtr previous;
        if (m_pFont) previous = dc.selectFont(m_pFont);
        Rect text = CaptionBox(dc, client);
        dc.drawText(m_strCaption, text, kCaptionFormat);
        if (m_pFont) dc.selectFont(previous);
        dc.setBkMode(mode);
    }
    // Two nested frames, each a pixel wide, give a two-pixel border. They come last so that the
    // picture does not cover them.
    if (m_bHighlighted) {
        const framework::COLORREF teal = GetAppColor("TEAL_TEXT");
        dc.frameRect(client, teal);
        dc.frameRect(client.inflate(-1, -1), teal);
    }
}

// Sends this object in wParam and the address of a local point, in the parent's client
// coordinates, in lParam. The call has to be a synchronous send, and a receiver that wants to keep
// the point must copy it. The parent may destroy the piece while handling the message, so callers
// must check before touching members afterwards.
void CDragAnimation::sendToParent(UINT message, Point client) {
    const HWND parent = ui::getParent(m_hWnd);
    if (!parent) return;
    ui::Point point = ui::screenToClient(parent, ui::clientToScreen(m_hWnd, client));
    ui::sendMessage(parent, message, reinterpret_cast<ui::WPARAM>(this), reinterpret_cast<ui::LPARAM>(&point));
}

void CDragAnimation::onButtonDown(Point client) {
    if (!m_bDraggable) return;
    // Home becomes the place where this press began, replacing one set earlier, so ReturnHome
    // undoes just this drag.
    m_rcHome = GetParentRect();
    m_nDragState = Pressed;
    ui::setFocus(m_hWnd);
    // With the capture, moves and the release arrive here even when the pointer leaves the window.
    ui::setCapture(m_hWnd);
    m_ptPress = client;
    showCursor(kDragCursorId);
    ui::setWindowPos(m_hWnd, ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
}

void CDragAnimation::onMouseMove(Point client) {
    // Any move after a press makes it a drag; there is no minimum distance.
    if (m_nDragState == Pressed) m_nDragState = Dragging;
    if (m_nDragState == Dragging) {
        // The parent's handler may delete this object, so the token is taken beforehand and tested
        // before any member is used again.
        const auto life = GetLifeToken();
        sendToParent(MSG_DRAG_MOVE, client);
        if (life.expired() || !HasWindow()) return;
        // Shifts the window by the pointer's distance from the pressed point. Pressed at (10, 10)
        // and now at (15, 12), it moves by (5, 2), which puts the pointer over (10, 10) of the
        // window again.
        const Rect at = GetParentRect().offset(client.x - m_ptPress.x, client.y - m_ptPress.y);
        ui::moveWindow(m_hWnd, at, true);
        ui::invalidateRect(m_hWnd, nullptr, false);
    }
    // During a drag this window holds the capture, so the drag cursor set by the press stays.
    if ((m_bDraggable || m_bHoverCursor) && ui::getCapture() != m_hWnd) showCursor(framework::kHandCursorId);
}

void CDragAnimation::onButtonUp(Point client) {
    switch (m_nDragState) {
    case Dragging:
        // The state changes before the capture is released, because the release brings
        // WM_CAPTURECHANGED, and its handler sends home a piece that is still Pressed or Dragging.
        // The same order holds in the case below.
        m_nDragState = Dropped;
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        ui::setWindowPos(m_hWnd, ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        showCursor(framework::kAnimationCursorId);
        // The message goes last, after the window has been lowered, and no member is used after
        // it, since the parent may do away with the piece.
        sendToParent(MSG_DRAG_DROP, client);
        break;
    // A press released without a move is a click, reported as a button up instead of a drop.
    case Pressed:
    case Dropped:
        m_nDragState = Idle;
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        ui::setWindowPos(m_hWnd, ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        sendToParent(MSG_BUTTON_UP, client);
        break;
    // A piece that cannot be dragged stays Idle through a press, so its clicks reach the parent
    // from here.
    default:
        sendToParent(MSG_BUTTON_UP, client);
        break;
    }
}

ui::LRESULT CDragAnimation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_PAINT:
        paint();
        return 0;
    case ui::WM_ERASEBKGND:
        // Claims the background as erased, so nothing is filled in before the picture is painted.
        return 1;
    case ui::WM_SIZE:
        cutToArtwork();
        break;
    case ui::WM_LBUTTONDOWN:
        onButtonDown(ui::lParamToPoint(lParam));
        return 0;
    case ui::WM_MOUSEMOVE:
        onMouseMove(ui::lParamToPoint(lParam));
        return 0;
    case ui::WM_LBUTTONUP:
        onButtonUp(ui::lParamToPoint(lParam));
        return 0;
    case ui::WM_CAPTURECHANGED:
        // The capture went elsewhere in the middle of a press: the piece is lowered and goes home,
        // so that it does not stay lifted where the mouse left it.
        if (HWND::fromParam(static_cast<std::uintptr_t>(lParam)) != m_hWnd &&
            (m_nDragState == Pressed || m_nDragState == Dragging)) {
            ui::setWindowPos(m_hWnd, ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
            // False leaves the count of uses as it is; only the place and the drag state are
            // reset.
            ReturnHome(false);
        }
        return 0;
    default:
        break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}
