#include "framework/Picture.h"

#include <memory>

#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/KeyedShape.h"
#include "framework/LayoutAnchor.h"
#include "framework/PLVDialog.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

TPicture::TPicture(bool drawBackground) : m_bDrawBackground(drawBackground) {
    m_settings = TBackDrop::DefaultSettings();
}

TPicture::~TPicture() {
    DestroyWindow();
    releaseAnimation(m_pAnimation);
}

void TPicture::releaseAnimation(TResourceAnimation* animation) {
    if (!animation) return;
    if (TResourceManager* manager = GetResourceManager()) manager->ReleaseResource(animation);
}

ui::Palette* TPicture::GetPalette() {
    if (m_pPaletteOwner) return m_pPaletteOwner->GetPalette();
    if (m_pParent) return m_pParent->GetPalette();
    return nullptr;
}

bool TPicture::createWindow(const Rect& rect, TWnd* parent, TWnd* paletteOwner, bool border, bool fitAspect) {
    m_pParent = parent;
    m_pPaletteOwner = paletteOwner;
    m_bFitAspect = fitAspect;
    const DWORD style = ui::WS_CHILD | ui::WS_CLIPSIBLINGS | (border ? ui::WS_BORDER : 0);
    return CreateChildWindow(0, style, rect, parent);
}

bool TPicture::CreateAt(const std::string& name, int x, int y, TWnd* parent, bool border, bool fitAspect) {
    m_pParent = parent;
    const bool loaded = loadArtwork(name, false);
    // With a frame, render() below cuts the window to it: the first WM_SIZE need not.
    m_bShapeFollows = m_pFrame && GetSurface();
    const bool created = createWindow(Rect::fromSize(x, y, m_rcFrame.width(), m_rcFrame.height()), parent, nullptr,
                                      border, fitAspect);
    m_bShapeFollows = false;
    if (created && m_pFrame) render();
    return created && loaded;
}

bool TPicture::Create(const std::string& name, const Rect& rect, TWnd* parent, TWnd* paletteOwner, bool border,
                      bool fitAspect) {
    m_pParent = parent;
    m_pPaletteOwner = paletteOwner;
    const bool loaded = loadArtwork(name, false);
    m_bShapeFollows = m_pFrame && GetSurface();
    const bool created = createWindow(rect, parent, paletteOwner, border, fitAspect);
    m_bShapeFollows = false;
    if (created && m_pFrame) render();
    return created && loaded;
}

bool TPicture::CreateBlank(std::uint8_t fillIndex, const Rect& rect, TWnd* parent, TWnd* paletteOwner, bool border,
                           bool fitAspect) {
    m_nFill = fillIndex;
    CreateSurface(rect.width(), rect.height(), fillIndex, true);
    if (!createWindow(rect, parent, paletteOwner, border, fitAspect)) return false;
    if (m_bDrawBackground) copyBackground();
    return true;
}

bool TPicture::SetResource(const std::string& name, bool force) {
    if (!force && name == m_strName) return true;
    LogError(">>> TPicture::SetResource [%s]", name.c_str());
    const bool loaded = loadArtwork(name, force);
    if (m_pFrame && m_bHasColours) render();
    return loaded;
}

void TPicture::SetFrame(int index) {
    if (!m_pAnimation || index < 0 || static_cast<std::size_t>(index) >= m_pAnimation->GetFrames(0).size()) return;
    takeFrame(index);
    render();
}

// Frame `index` of the animation becomes the one shown, with its key pattern.
void TPicture::takeFrame(int index) {
    const TFrame& frame = m_pAnimation->GetFrames(0)[static_cast<std::size_t>(index)];
    m_pFrame = &frame;
    m_nFrame = index;
    const TAnimationDescriptor& d = m_pAnimation->GetDescriptor();
    m_bHasKey = false;
    if (d.m_values[11] == 8) {
        const int kx = d.m_values[6], ky = d.m_values[7];
        // A key position outside the frame gives no key pixel: the frame is then drawn opaque.
        if (kx >= 0 && ky >= 0 && kx < frame.m_nWidth && ky < frame.m_nHeight) {
            const std::size_t at = static_cast<std::size_t>(ky) * frame.m_nRowLength + static_cast<std::size_t>(kx);
            if (at < frame.m_pixels.size()) {
                m_key.fill(frame.m_pixels[at]);
                m_bHasKey = true;
            }
        }
    }
    m_settings.key = m_key.data();
}

bool TPicture::loadArtwork(const std::string& name, bool force) {
    if (name.empty()) return false;
    if (!force && name == m_strName && m_pAnimation) return true;
    TResourceManager* manager = GetResourceManager();
    if (!manager) return false;
    bool substituted = false;
    auto* animation = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, name, 0, 1, 0));
    if (!animation) {
        LogError("TPicture:: No Animation Resource");
        animation = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, "ANI_ERROR", 0, 1, 0));
        if (!animation) return false;
        substituted = true;
    }
    if (!animation->LoadFrames(0, 1, 1)) {
        LogError("TPicture: Could not Load Frames");
        manager->ReleaseResource(animation);
        return false;
    }
    if (animation->GetFrames(0).empty() || animation->GetFrames(0).front().m_pixels.empty()) {
        LogError("TPicture: No Resource Data");
        manager->ReleaseResource(animation);
        return false;
    }
    // The previous animation goes back only now, so a failed load leaves the picture as it was.
    if (animation != m_pAnimation) {
        releaseAnimation(m_pAnimation);
    } else {
        manager->ReleaseResource(animation); // found once more; one hold is enough
    }
    m_pAnimation = animation;
    m_strName = name;
    takeFrame(0);
    const int w = m_pFrame->m_nWidth, h = m_pFrame->m_nHeight;
    if (m_bFitAspect) fitToAspect(w, h);
    m_rcFrame = {0, 0, w, h};
    m_settings.bitsPerPixel = 8;
    m_settings.mode = 1;
    // The surface follows the frame: compared with the surface itself, not the remembered size,
    // which the window's creation also writes.
    const TBackDrop* surface = GetSurface();
    const bool sameSize = surface && surface->GetWidth() == w && surface->GetHeight() == h;
    CreateSurface(w, h, m_nFill, !sameSize);
    m_bHasColours = animation->GetPaletteCount() > 0;
    return !substituted;
}

void TPicture::render() {
    TBackDrop* surface = GetSurface();
    if (!surface || !m_pFrame) return;
    const FrameImage image{m_pFrame->m_pixels.data(), static_cast<int>(m_pFrame->m_nRowLength)};
    BlitSettings settings = m_settings;
    if (m_bDrawBackground) {
        copyBackground();
        settings.mode = m_bHasKey ? 1 : 0;
    } else if (m_bHasKey) {
        // Keyed over the fill, so that the previous frame does not show through the new one.
        surface->Fill(m_nFill);
        settings.mode = 1;
    } else {
        settings.mode = 0;
    }
    surface->BlitFrame(0, 0, image, m_rcFrame, settings);
    if (m_bHasColours) {
        std::array<PaletteEntry, 256> entries{};
        const auto& colours = m_pAnimation->GetPaletteColours();
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
        if (m_bDrawBackground) keepGroundColours(entries);
        surface->SetPalette(entries);
    }
    cutToArtwork();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

// The ground copied under the artwork is in the screen's colours, and the artwork's own table
// holds other colours at the screen's ramp: every entry the frame's shown pixels leave unused keeps
// the screen's colour, so that the ground round the artwork (its round corners) looks as beside it.
void TPicture::keepGroundColours(std::array<PaletteEntry, 256>& entries) const {
    const TBackDrop* shared = TCanvas::GetSharedSurface();
    if (!shared || !m_pFrame) return;
    std::array<bool, 256> used{};
    const TFrame& f = *m_pFrame;
    for (int y = m_rcFrame.top; y < m_rcFrame.bottom && y < f.m_nHeight; ++y) {
        for (int x = m_rcFrame.left; x < m_rcFrame.right && x < f.m_nWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * f.m_nRowLength + static_cast<std::size_t>(x);
            if (at >= f.m_pixels.size()) break;
            const std::uint8_t index = f.m_pixels[at];
            if (!m_bHasKey || index != m_key[0]) used[index] = true;
        }
    }
    const auto& screen = shared->GetColourTable();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!used[i]) entries[i] = {screen[i].red, screen[i].green, screen[i].blue, 0};
}

void TPicture::cutToArtwork() {
    if (!HasWindow()) return;
    // Keyed over its fill, a frame would show the fill where it is transparent (round corners
    // in black): without the backdrop copied under it, the window leaves those pixels to what lies
    // behind. A bordered picture keeps its border beside what the artwork shows: the shape, in
    // window coordinates, grown by the border's width, so a round corner shows what lies behind.
    std::optional<ui::Region> shape;
    if (!m_bDrawBackground && m_bHasKey && m_pFrame) {
        const TFrame& f = *m_pFrame;
        const Rect client = ui::getClientRect(m_hWnd);
        shape = framework::KeyedShape(f.m_nWidth, f.m_nHeight, client.width(), client.height(), true,
                                      [pixels = f.m_pixels.data(), size = f.m_pixels.size(),
                                       rowLength = static_cast<std::size_t>(f.m_nRowLength), key = m_key[0]](int x, int y) {
            const std::size_t at = static_cast<std::size_t>(y) * rowLength + static_cast<std::size_t>(x);
            return at < size && pixels[at] == key;
        });
        const int border = (ui::getWindowRect(m_hWnd).width() - client.width()) / 2;
        if (shape && border > 0) {
            ui::Region grown;
            for (int dy = 0; dy <= 2 * border; ++dy)
                for (int dx = 0; dx <= 2 * border; ++dx) grown = grown.unite(shape->offset(dx, dy));
            shape = std::move(grown);
        }
    }
    if (shape || ui::desktop().getWindowRgn(m_hWnd)) ui::setWindowRgn(m_hWnd, std::move(shape), true);
}

void TPicture::copyBackground() {
    TBackDrop* surface = GetSurface();
    TFrameWindow* frame = GetFrameWindow();
    TCanvas* screen = frame ? frame->GetCurrentCanvas() : nullptr;
    if (!surface || !screen || !HasWindow() || !m_pParent || !m_pParent->HasWindow()) return;
    const TBackDrop* shared = TCanvas::GetSharedSurface();
    if (!shared) return;
    const Rect screenRect = ui::getWindowRect(m_hWnd);
    const ui::Point topLeft = ui::screenToClient(m_pParent->GetSafeHwnd(), screenRect.topLeft());
    Rect rect = Rect::fromSize(topLeft.x, topLeft.y, screenRect.width(), screenRect.height());
    const int offset = m_pParent->GetBarOffset();
    if (offset > 0) rect = rect.offset(0, offset);
    if (rect.width() == surface->GetWidth() && rect.height() == surface->GetHeight()) {
        surface->Blit(0, 0, shared, rect, TBackDrop::DefaultSettings());
        return;
    }
    // The surface is drawn stretched to the window: the ground is read at the same stretch, so each
    // pixel of the window shows what lies under it (a plain copy fills only part of the surface).
    std::uint8_t* bits = surface->GetBits();
    if (!bits || !shared->GetBits() || rect.empty()) return;
    const int sw = surface->GetWidth(), sh = surface->GetHeight();
    for (int y = 0; y < sh; ++y) {
        const int from = rect.top + static_cast<int>(static_cast<long long>(y) * rect.height() / sh);
        if (from < 0 || from >= shared->GetHeight()) continue;
        for (int x = 0; x < sw; ++x) {
            const int at = rect.left + static_cast<int>(static_cast<long long>(x) * rect.width() / sw);
            if (at >= 0 && at < shared->GetWidth()) bits[y * surface->GetPitch() + x] = shared->Pixel(at, from);
        }
    }
}

void TPicture::fitToAspect(int width, int height) {
    if (!HasWindow() || height <= 0) return;
    const Rect client = ui::getClientRect(m_hWnd);
    const Rect window = ui::getWindowRect(m_hWnd);
    if (client.width() == width && client.height() == height) return;
    const int newWidth = static_cast<int>(static_cast<double>(width) / height * window.height());
    if (newWidth == window.width()) return;
    ui::setWindowPos(m_hWnd, {}, 0, 0, newWidth, window.height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    ui::invalidateRect(m_hWnd, nullptr, false);
    if (LayoutAnchor* anchor = parentAnchor()) anchor->ResizeReference(0, newWidth);
}

// The anchor that keeps this picture placed in its screen or dialog, or null.
LayoutAnchor* TPicture::parentAnchor() {
    if (auto* screen = dynamic_cast<TCanvas*>(m_pParent)) return screen->AddAnchor(m_hWnd, nullptr);
    if (auto* dialog = dynamic_cast<PLVDialog*>(m_pParent)) return dialog->FindAnchor(m_hWnd);
    return nullptr;
}

void TPicture::paint() {
    ui::PaintDC paint(m_hWnd);
    TBackDrop* surface = GetSurface();
    if (!surface) return;
    ui::DeviceContext& dc = paint.dc();
    std::shared_ptr<const ui::Palette> previous;
    const bool withPalette = GetPalette() != nullptr;
    // The palette stays the window's; the context only borrows it for this paint.
    if (withPalette) {
        previous = dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), GetPalette()));
        dc.realizePalette();
    }
    const Rect client = ui::getClientRect(m_hWnd);
    surface->Draw(dc, 0, 0, client.width(), client.height(), 0, 0, surface->GetWidth(), surface->GetHeight());
    if (withPalette) dc.selectPalette(previous);
}

ui::LRESULT TPicture::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_PAINT:
        paint();
        return 0;
    case ui::WM_ERASEBKGND:
        return 0;
    case ui::WM_SIZE:
        if (!m_bShapeFollows) cutToArtwork();
        return TWnd::WindowProc(message, wParam, lParam);
    default:
        return TWnd::WindowProc(message, wParam, lParam);
    }
}
