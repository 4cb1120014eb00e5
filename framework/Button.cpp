/*
 * Implements a clickable child window shaped by its artwork, on top of CAnimation. Setup loads the
 * artwork and takes a position from a rectangle, a layout string or a placeholder control; Create
 * then makes the window and builds one region for its shape and one for its hit area. Painting and
 * mouse handling read these regions, and presses and releases go to the parent as messages with
 * the control id and the button's address. Setup, when used, has to come before Create, which
 * reads the position, outline and id it stored.
 */
#include "framework/Button.h"

#include "framework/FrameworkApp.h"
#include "framework/ProgramCursors.h"
#include "framework/StringTable.h"
#include "framework/Timer.h"
#include "framework/Utility.h"
#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

// A three-character number of a layout string, read as atoi reads it; 0 past the end.
int numberAt(const std::string& text, std::size_t at) {
    return at < text.size() ? platform::crtAtoi(std::string_view(text).substr(at, 3)) : 0;
}

constexpr ui::DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr ui::DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr ui::DWORD kStyleBit0x200 = 0x00000200;

} // namespace

TButton::TButton() : TButton(0) {}

TButton::TButton(BOOL useTimer) : TButton(useTimer, kDefaultPeriodMs) {}

TButton::TButton(BOOL useTimer, unsigned periodMs)
    : CAnimation(useTimer, periodMs, DRAW_DIB), m_nLayoutMode(::GetLayoutMode()) {
    m_nCursorId = framework::kHandCursorId;
}

TButton::~TButton() { DestroyWindow(); }

bool TButton::ParseLayout(const std::string& text, int layoutMode, Rect& position, std::vector<Point>& outline,
                          Rect& ellipse) {
    // Fields are four characters wide, three digits and a separator, and the second layout's
    // rectangle starts at 16. In mode 0, 010 020 110 060 gives left 10, top 20, right 110, bottom
    // 60. A zero right or bottom yields an empty rectangle at left, top, which Create can size
    // from the artwork.
    const std::size_t base = layoutMode == 0 ? 0 : 16;
    const int left = numberAt(text, base), top = numberAt(text, base + 4);
    const int right = numberAt(text, base + 8), bottom = numberAt(text, base + 12);
    position = right != 0 && bottom != 0 ? Rect{left, top, right, bottom} : Rect{left, top, left, top};
    if (text.find("Polygon") != std::string::npos) {
        const int count640 = numberAt(text, 40);
        const int count = layoutMode == 0 ? count640 : numberAt(text, 44);
        if (count <= 0) return true;
        // The 800 outline follows the 640 one; both must lie inside the string.
        const long first = layoutMode == 0 ? 48 : 48 + 8L * count640;
        // end is one past the last digit: four points from 48 put the last at 72 with its y at 76
        // to 78, so end is 79. With count640 = 4 the other outline starts at 48 + 32 = 80. The
        // test for first < 48 catches a negative count640. A failure leaves the caller's outline
        // untouched.
        const long end = first + 8L * (count - 1) + 7;
        if (first < 48 || end > static_cast<long>(text.size())) return false;
        outline.clear();
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(first + 8L * i);
            outline.push_back({numberAt(text, at), numberAt(text, at + 4)});
        }
        outline.push_back(outline.front());
    } else if (text.find("Elliptic") != std::string::npos) {
        const std::size_t at = layoutMode == 0 ? 41 : 57;
        if (at + 15 > text.size()) return false;
        ellipse = {numberAt(text, at), numberAt(text, at + 4), numberAt(text, at + 8), numberAt(text, at + 12)};
    }
    return true;
}

int TButton::Setup(TWnd* parent, const std::string& artwork, UINT controlId, const Rect* rect) {
    if (!LoadAnimation(artwork, 1, 0)) LogError("TButton: No Animation Resource [%s]", artwork.c_str());
    m_nControlId = controlId;
    m_pParent = parent;
    // Read after m_pParent is set, because ParentHwnd asks that parent first.
    const HWND parentHwnd = ParentHwnd();
    const HWND placeholder = controlId != 0 && parentHwnd ? ui::getDlgItem(parentHwnd, controlId) : HWND{};
    const std::optional<std::string> layout = framework::ProgramStringTable().Find(controlId);
    if (rect) {
        m_pPosition = *rect;
    } else if (layout) {
        Rect position;
        // The position is filled in before the outline is checked, so a string that is too short
        // still places the button.
        if (!ParseLayout(*layout, m_nLayoutMode, position, m_points, m_rcEllipse))
            LogError("TButton: layout string %u is too short for its outline", controlId);
        m_pPosition = position;
    } else if (placeholder) {
        m_pPosition = ui::mapWindowRect({}, parentHwnd, ui::getWindowRect(placeholder));
    } else {
        m_pPosition = Rect{};
    }
    // The placeholder goes whichever source won, since the button takes over its control id; its
    // rectangle had to be read before this.
    if (placeholder) ui::destroyWindow(placeholder);
    return 1;
}

void TButton::SetArtwork(const std::string& artwork, UINT controlId) {
    m_nControlId = controlId;
    LoadAnimation(artwork, 1, 0);
}

void TButton::SetPositionSequence(const std::string& sequence, int layoutMode) {
    // Just the name is kept; Create looks the sequence up, so the artwork has to be loaded by
    // then.
    m_strPositionSequence = sequence;
    m_nLayoutMode = layoutMode;
    m_bPositionFromSequence = 1;
}

ui::HWND TButton::ParentHwnd() const {
    if (m_pParent && m_pParent->HasWindow()) return m_pParent->GetSafeHwnd();
    return HasWindow() ? ui::getParent(m_hWnd) : HWND{};
}

CAnimation::BOOL TButton::Create(int shape, TWnd* parent, const Rect* rect, UINT controlId, int regionFrame,
                                 COLORREF keyColour) {
    m_bCreated = 1;
    m_nShape = shape;
    if (parent) m_pParent = parent;
    // A stored position outranks rect, and Setup stores one in each of its branches, so rect
    // counts only for a button with neither a position nor a sequence. Even when outranked, a rect
    // that is passed turns off the sizing from artwork below.
    Rect window = m_pPosition ? *m_pPosition : (!m_bPositionFromSequence && rect ? *rect : Rect{});
    if (!rect && (!m_bStretch || m_bPositionFromSequence)) {
        Point at = window.topLeft();
        if (m_bPositionFromSequence) {
            at = {};
            // The sequence holds a point per layout, index 0 for mode 0 and 1 otherwise; a missing
            // sequence or point leaves the origin.
            const TSequence* sequence = m_pAnimation ? m_pAnimation->FindSequence(m_strPositionSequence) : nullptr;
            const std::size_t index = m_nLayoutMode == 0 ? 0 : 1;
            if (sequence && index < sequence->m_points.size())
                at = {sequence->m_points[index].m_x, sequence->m_points[index].m_y};
        }
        int width = window.width(), height = window.height();
        // Shapes 4 to 6 keep a non-empty stored size; the others take the size of frame 0 when
        // there is one.
        const bool keepsPosition = shape >= 4 && shape <= 6 && m_pPosition && !m_pPosition->empty();
        if (!keepsPosition) {
            // Without artwork the window keeps the position's size (it has no frame to take one from).
            if (const TFrame* first = FrameAt(0)) {
                width = first->m_nWidth;
                height = first->m_nHeight;
            } else {
                LogError("TButton::Create: control %u has no artwork", m_nControlId);
            }
        }
        window = Rect::fromSize(at.x, at.y, width, height);
    }
    if (controlId != 0) m_nControlId = controlId;
    const DWORD exStyle = ui::WS_EX_CONTROLPARENT | (shape == 5 || shape == 6 ? ui::WS_EX_TRANSPARENT : 0);
    if (!CreateControlWindow("CorvaneButton", ui::CS_GLOBALCLASS | ui::CS_BYTEALIGNWINDOW | ui::CS_PARENTDC, true,
                             exStyle, "PLVButton", ui::WS_CHILD | ui::WS_VISIBLE, window, ParentHwnd(), m_nControlId))
        return 0;
    if (!m_pPosition) m_pPosition = window;

    const Rect client = ui::getClientRect(m_hWnd);
    // Starts as the full client area, which stays in force when a case below finds no region.
    Region shapeRegion(client);
    switch (shape) {
    case SHAPE_ELLIPSE:
        // Round artwork drawn a pixel inside the ellipse would show its key colour there.
        shapeRegion = Region::ellipse(client);
        if (auto cut = CutToArtwork(regionFrame, ARTWORK_KEY, client, m_bStretch != 0)) shapeRegion = shapeRegion.intersect(*cut);
        break;
    case SHAPE_KEY:
        // The frame's region also sizes the window to the frame.
        if (ApplyFrameRegion(regionFrame, keyColour, 1) && m_windowRegion) shapeRegion = *m_windowRegion;
        break;
    case SHAPE_POLYGON:
        if (auto outline = RegionFromPolygon(m_points.data(), static_cast<int>(m_points.size()))) shapeRegion = *outline;
        break;
    default:
        if (auto cut = KeyedRectangle(shape, regionFrame, client)) shapeRegion = *cut;
        break;
    }
    m_shapeRegion = shapeRegion;
    m_windowRegion = shapeRegion;
    ui::setWindowRgn(m_hWnd, shapeRegion, true);

    // Starts equal to the shape and is replaced for three shapes. In this class it clips the
    // picture in PaintWindow, while OnLButtonUp and the label go by the shape region.
    Region hit = shapeRegion;
    if (shape == SHAPE_RECT_KEY_HIT) {
        if (auto frameRegion = RegionFromFrame(regionFrame, keyColour, 0)) hit = *frameRegion;
    } else if (shape == SHAPE_RECT_POLYGON_HIT) {
        if (auto outline = RegionFromPolygon(m_points.data(), static_cast<int>(m_points.size()))) hit = *outline;
    } else if (shape == SHAPE_RECT_ELLIPSE_HIT) {
        hit = m_rcEllipse.empty() ? Region(Rect{0, 0, 1, 1}) : Region::ellipse(m_rcEllipse);
    }
    m_hitRegion = hit;
    m_rcHitBounds = hit.bounds();
    // Shows the state chosen before the window existed, such as frame 3 from an earlier Enable(0).
    SetFrame(m_nStateFrame);
    return 1;
}

std::optional<ui::Region> TButton::KeyedRectangle(int shape, int regionFrame, const Rect& client) {
    // No answer leaves Create's rectangle whole; SHAPE_RECT_KEY_HIT takes this way out and has
    // just its hit region cut to the artwork.
    if (shape != SHAPE_RECT && shape != SHAPE_RECT_POLYGON_HIT && shape != SHAPE_RECT_ELLIPSE_HIT) return std::nullopt;
    return CutToArtwork(regionFrame, ARTWORK_KEY, client, m_bStretch != 0);
}

void TButton::ShowState(int frame) {
    // SetFrame stops a run, and the stop may show a state of its own: this one comes last.
    SetFrame(frame);
    m_nStateFrame = frame;
}

CAnimation::BOOL TButton::Enable(BOOL enabled) {
    // Both sides are reduced to a truth value, so 1 and 2 count as the same state. An unchanged
    // state returns before ShowState, which would stop a running animation.
    if ((enabled != 0) == (m_bEnabled != 0)) return 0;
    m_bEnabled = enabled != 0;
    if (HasWindow()) ui::enableWindow(m_hWnd, m_bEnabled != 0);
    ShowState(m_bEnabled ? 0 : 3);
    return 1;
}

CAnimation::BOOL TButton::SetAnimated(BOOL on) {
    const BOOL previous = m_bAnimatedClick;
    m_bAnimatedClick = on;
    // A button made without a frame timer gets one, so its click animation can run.
    if (on && !m_pTimer) {
        m_pTimer = std::make_unique<TTimer>(kDefaultPeriodMs, true);
        const auto listener = MakeCallback<CAnimation>(this, &CAnimation::OnTimer);
        m_pTimer->SetListener(&listener);
    }
    return previous;
}

void TButton::DrawFrame(ui::DeviceContext& dc, const Rect& dest, int frame) {
    const TFrame* f = FrameAt(Clamp(frame));
    if (!f) return;
    DrawDibFrame(dc, *f, dest.empty() && HasWindow() ? ui::getClientRect(m_hWnd) : dest, m_bStretch != 0);
}

void TButton::Paint(ui::DeviceContext& dc) { DrawFrame(dc, m_rcDraw, m_nCurrentFrame); }

ui::UINT TButton::CaptionFormat() const {
    static constexpr UINT kFormats[] = {
        ui::DT_LEFT | ui::DT_TOP,      ui::DT_CENTER, ui::DT_RIGHT,
        ui::DT_VCENTER,                ui::DT_CENTER | ui::DT_VCENTER, ui::DT_RIGHT | ui::DT_VCENTER,
        ui::DT_BOTTOM,                 ui::DT_BOTTOM | ui::DT_CENTER, ui::DT_BOTTOM | ui::DT_RIGHT};
    // The table goes top, middle, bottom, each left, centre, right: 4 is the middle of the box.
    // Values outside 0 to 8 fall back to top left.
    const UINT format = m_nCaptionAlignment >= 0 && m_nCaptionAlignment <= 8 ? kFormats[m_nCaptionAlignment] : kFormats[0];
    return format | ui::DT_SINGLELINE;
}

void TButton::DrawLabel(ui::DeviceContext& dc, const Rect& rect) {
    if (m_strCaption.empty()) return;
    ui::DcStateSaver saver(dc);
    dc.setTextColor(m_crCaption);
    dc.setBkMode(ui::TRANSPARENT);
    if (m_pCaptionFont) dc.selectFont(m_pCaptionFont);
    Rect box = rect;
    dc.drawText(m_strCaption, box, CaptionFormat());
}

void TButton::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (m_strCaption.empty() || !HasWindow()) return;
    // The caption is drawn in the button's shape, in the context a paint starts with.
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    // Colour, font and format have to match DrawLabel, or the reported text would differ from what
    // is painted.
    dc.setTextColor(m_crCaption);
    if (m_pCaptionFont) dc.selectFont(m_pCaptionFont);
    texts.push_back(ui::drawnText(dc, m_strCaption, m_shapeRegion.bounds(), CaptionFormat()));
}

void TButton::PaintWindow(ui::DeviceContext& dc) {
    {
        // Each part has its own saver so that the picture's clip does not carry over to the label,
        // which may use the whole shape. The outline comes last, over both.
        ui::DcStateSaver saver(dc);
        if (m_hitRegion) dc.selectClipRgn(&*m_hitRegion);
        Paint(dc);
    }
    {
        ui::DcStateSaver saver(dc);
        dc.selectClipRgn(&m_shapeRegion);
        DrawLabel(dc, m_shapeRegion.bounds());
    }
    if (m_bOutline) dc.frameRgn(m_shapeRegion, m_crOutline, 1, 1);
}

bool TButton::IsPointerOver(Point client) const {
    return HasWindow() && ui::windowFromPoint(ui::clientToScreen(m_hWnd, client)) == m_hWnd;
}

void TButton::OnLButtonDown(WPARAM, Point) {
    if (!m_bEnabled) return;
    m_bPressed = 1;
    // Capture brings the release here even if it happens outside the window. It may be held
    // already from hovering, which has then set m_bCaptured itself.
    if (ui::getCapture() != m_hWnd) {
        ui::setCapture(m_hWnd);
        m_bCaptured = 1;
    }
    // Sent last: nothing in this method touches the button afterwards, whatever the parent does in
    // response.
    if (const HWND parent = ParentHwnd())
        ui::sendMessage(parent, MSG_BUTTON_DOWN, m_nControlId, reinterpret_cast<LPARAM>(this));
}

void TButton::OnLButtonUp(WPARAM, Point point) {
    if (!m_bEnabled) return;
    m_bPressed = 0;
    // A release outside the shape cancels the click and gives up capture. Inside, the parent is
    // told only while m_bCaptured is set, so a press whose capture was taken away sends nothing;
    // otherwise capture stays for hover tracking.
    if (!m_shapeRegion.contains(point)) {
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        m_bCaptured = 0;
    } else if (m_bCaptured) {
        if (const HWND parent = ParentHwnd())
            ui::sendMessage(parent, MSG_BUTTON_UP, m_nControlId, reinterpret_cast<LPARAM>(this));
    }
}

void TButton::OnMouseMove(WPARAM flags, Point point) {
    if (!m_bEnabled) return;
    const bool buttonDown = (flags & ui::MK_LBUTTON) != 0;
    if (IsPointerOver(point)) {
        // Hovering takes capture so that the move which leaves the button is still delivered and
        // can clear m_bHover. While the mouse button is down, leaving does not release it, so the
        // release still arrives.
        if (!m_bCaptured && !buttonDown) {
            ui::setCapture(m_hWnd);
            m_bCaptured = 1;
        }
        m_bHover = 1;
    } else {
        m_bHover = 0;
        if (!buttonDown) {
            if (ui::getCapture() == m_hWnd) ui::releaseCapture();
            m_bCaptured = 0;
        }
    }
}

void TButton::OnCaptureChanged(HWND newCapture) {
    if (newCapture != m_hWnd) m_bCaptured = 0;
}

void TButton::PreSubclassWindow() {
    ui::Desktop& desk = ui::desktop();
    desk.setStyle(m_hWnd, (ui::getStyle(m_hWnd) & ~(ui::WS_CAPTION | ui::WS_THICKFRAME | kStyleBit0x200)) | ui::WS_TABSTOP);
    desk.setExStyle(m_hWnd, ui::getExStyle(m_hWnd) & ~(WS_EX_DLGMODALFRAME | ui::WS_EX_NOPARENTNOTIFY | WS_EX_WINDOWEDGE |
                                                       ui::WS_EX_CLIENTEDGE));
    // Without its frame the whole window is client area.
    ui::setWindowPos(m_hWnd, {}, 0, 0, 0, 0,
                     ui::SWP_FRAMECHANGED | ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    // Measured after the frame change above, because removing the borders enlarges the client
    // area.
    const Rect client = ui::getClientRect(m_hWnd);
    if (m_windowRegion) {
        // The window shrinks to its shape, which keeps its place on the parent.
        const Rect box = m_windowRegion->bounds();
        const Rect placed = ui::mapWindowRect({}, ui::getParent(m_hWnd), ui::getWindowRect(m_hWnd));
        // A region whose box starts at 10, 5 moves the window by 10, 5 and shrinks it to the box.
        // Both regions then shift by -10, -5, so the shape starts at 0, 0 and the hit region keeps
        // its place relative to it.
        ui::moveWindow(m_hWnd, box.offset(placed.left, placed.top), true);
        m_windowRegion = m_windowRegion->offset(-box.left, -box.top);
        if (m_hitRegion) m_hitRegion = m_hitRegion->offset(-box.left, -box.top);
    } else {
        m_windowRegion = Region(client);
        m_hitRegion = m_hitRegion ? m_hitRegion->intersect(*m_windowRegion) : *m_windowRegion;
    }
    m_shapeRegion = *m_windowRegion;
    m_rcHitBounds = m_hitRegion ? m_hitRegion->bounds() : Rect{};
    ui::setWindowRgn(m_hWnd, m_shapeRegion, true);
    m_nControlId = ui::getDlgCtrlID(m_hWnd);
    m_bCreated = 1;
    ui::showWindow(m_hWnd, ui::SW_SHOW);
}

ui::LRESULT TButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_LBUTTONDOWN: OnLButtonDown(wParam, ui::lParamToPoint(lParam)); return 0;
    case ui::WM_LBUTTONUP: OnLButtonUp(wParam, ui::lParamToPoint(lParam)); return 0;
    case ui::WM_MOUSEMOVE: OnMouseMove(wParam, ui::lParamToPoint(lParam)); return 0;
    case ui::WM_CAPTURECHANGED: OnCaptureChanged(HWND::fromParam(static_cast<std::uintptr_t>(lParam))); return 0;
    // Drawn colours can depend on the palette, so a change calls for a new paint.
    case ui::WM_PALETTECHANGED: Invalidate(); return 0;
    default: return CAnimation::WindowProc(message, wParam, lParam);
    }
}
