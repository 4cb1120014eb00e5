#include "framework/ToolBar.h"

#include "framework/ArtworkFrame.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {
constexpr int kPiece = 8;
} // namespace

TToolBar::TToolBar() {
    m_opaque = {nullptr, 1, 0, 8, 0, 1, 0};
    m_keyed = {nullptr, 1, 0, 8, 0, 1, 0};
}

TToolBar::~TToolBar() {
    DestroyWindow();
    framework::ReleaseArtworkCopy(m_pArtwork);
}

TToolBar::BOOL TToolBar::Create(TWnd* parent, const std::string& artwork) {
    const bool created = CreateChildWindow(0, ui::WS_CHILD, Rect{}, parent);
    m_opaque.mode = 0;
    LoadArtwork(artwork);
    return created ? 1 : 0;
}

TToolBar::BOOL TToolBar::LoadArtwork(const std::string& name) {
    if (!GetResourceManager()) return 0;
    framework::ReleaseArtworkCopy(m_pArtwork);
    m_pArtwork = framework::LoadArtworkCopy(name == "DEFAULT" ? "ANI_TOOLBARCRACK" : name, 0,
                                           {"TToolBar::Create Failed.  No Animation Resource",
                                            "TToolBar: Could not Load Frames", "TToolBar: No Resource Data"});
    if (!m_pArtwork) return 0;
    const TFrame& first = m_pArtwork->GetFrames().front();
    const int w = first.m_nWidth, h = first.m_nHeight;
    // The pieces and the fill pixel lie inside a frame of at least 16 x 16 only.
    if (w < 2 * kPiece || h < 2 * kPiece) {
        LogError("TToolBar: Artwork is smaller than its pieces");
        framework::ReleaseArtworkCopy(m_pArtwork);
        return 0;
    }
    m_rcFrame = {0, 0, w, h};
    m_nFill = framework::StoredPixel(first, kPiece, kPiece).value_or(0);
    m_pieces = {{0, 0, 8, 8},      {w - 8, 0, w, 8},     {0, h - 8, 8, h}, {w - 8, h - 8, w, h},
                {0, 8, 8, 16},     {8, 0, 16, 8},        {w - 8, 8, w, 16}, {8, h - 8, 16, h}};
    const auto& values = m_pArtwork->GetDescriptor().m_values;
    if (const auto key = framework::ArtworkKey(*m_pArtwork)) std::fill(std::begin(m_key), std::end(m_key), *key);
    m_opaque.key = m_key;
    m_opaque.reserved1 = values[5];
    m_opaque.bitsPerPixel = values[11];
    m_opaque.mirror = values[3];
    m_keyed.key = m_key;
    return 1;
}

void TToolBar::SetHeight(int height) {
    int screenWidth = 0, screenHeight = 0;
    if (TFrameworkApp* app = GetFrameworkApp()) app->GetScreenSize(screenWidth, screenHeight);
    m_rcBar = {0, 0, screenWidth, height};
    CreateSurface(screenWidth, height, m_nFill, false);
    if (TBackDrop* surface = GetSurface()) surface->SetClipRect(nullptr);
    // The window takes the height too, which the frame stacks its bars by.
    if (HasWindow())
        ui::setWindowPos(m_hWnd, {}, 0, 0, screenWidth, height, ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

bool TToolBar::CreateSurface(int width, int height, std::uint8_t colour, bool force) {
    if (!TWnd::CreateSurface(width, height, colour, force)) return false;
    m_rcBar = {0, 0, width, height};
    RebuildBackgrounds(1, width, height);
    return true;
}

void TToolBar::SetHeights(int height640, int height800, int height1024) {
    m_nHeights[0] = height640;
    m_nHeights[1] = height800;
    m_nHeights[2] = height1024;
    const int mode = GetLayoutMode();
    SetHeight(m_nHeights[mode >= 0 && mode <= 2 ? mode : 0]);
}

void TToolBar::RebuildBackgrounds(int count, int width, int height) {
    m_backgrounds.clear();
    for (int i = 0; i < count; ++i) m_backgrounds.push_back(std::make_unique<TBackDrop>(width, height, m_nFill, 8));
    if (!m_pBackground) DrawBorder(0, 0);
}

void TToolBar::DrawBorder(int frame, int surface) {
    const TFrame* source = framework::ArtworkFrame(m_pArtwork, frame);
    if (!source || surface < 0 || static_cast<std::size_t>(surface) >= m_backgrounds.size()) return;
    framework::DrawArtworkBorder(*m_backgrounds[static_cast<std::size_t>(surface)], *source, m_pieces, kPiece,
                                 m_rcBar.width(), m_rcBar.height(), m_opaque);
}

void TToolBar::SetBackground(TBackDrop* surface) {
    m_pBackground = surface;
    if (!GetSurface()) TWnd::CreateSurface(GetWidth(), GetHeight(), 0, true);
    if (TBackDrop* own = GetSurface(); own && surface)
        own->Blit(0, 0, surface, m_rcBar, m_opaque);
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TToolBar::Paint() {
    ui::PaintDC paint(m_hWnd);
    ui::DeviceContext& dc = paint.dc();
    TBackDrop* own = GetSurface();
    const TBackDrop* background = m_pBackground ? m_pBackground : GetBackgroundSurface(0);
    if (own && background) own->Blit(0, 0, background, m_rcBar, m_opaque);
    ui::Palette* palette = GetCanvasPalette();
    SetPalette(palette);
    std::shared_ptr<const ui::Palette> previous;
    if (palette) {
        previous = dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
        dc.realizePalette();
    }
    Draw(dc, m_rcBar);
    if (palette) dc.selectPalette(previous);
}

ui::LRESULT TToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_CREATE: {
        const LRESULT r = TWnd::WindowProc(message, wParam, lParam);
        if (r == -1) return -1;
        m_pBarFrame = GetFrameWindow();
        if (m_pBarFrame) m_pBarFrame->AddBar(this);
        return r;
    }
    case ui::WM_DESTROY:
        // A bar that goes leaves the frame's list, which would otherwise point at it.
        if (m_pBarFrame) m_pBarFrame->RemoveBar(this);
        m_pBarFrame = nullptr;
        break;
    case ui::WM_PAINT: Paint(); return 0;
    default: break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}
