#include "framework/Canvas.h"

#include <algorithm>
#include <optional>

#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/TextManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ToolTip.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceCtrlInfo.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

namespace {
// All of this is user-interface thread state.
std::optional<std::string> g_startChapter; // the chapter current at the first activation of the run
std::unique_ptr<TBackDrop> g_sharedSurface;
std::unique_ptr<TBackDrop> g_sharedOffsetSurface;
CanvasTimings g_timings;
constexpr const char* kCanvasClass = "CorvaneCanvas";

// The offset surface, made (blank, at the shared surface's size and with the colours the surfaces
// were last given) when a screen with a bar offset first needs it; null without a shared surface.
TBackDrop* sharedOffsetSurface() {
    if (!g_sharedOffsetSurface && g_sharedSurface)
        g_sharedOffsetSurface = std::make_unique<TBackDrop>(g_sharedSurface->GetWidth(), g_sharedSurface->GetHeight(), 0);
    return g_sharedOffsetSurface.get();
}

// Pops every tip shown for a control of `screen`. A tip is a window of its own, owned by a control:
// hiding the screen leaves it standing over the next one until it times out.
void hideToolTipsOf(ui::HWND screen) {
    ui::Desktop& desk = ui::desktop();
    for (const ui::HWND top : desk.children({})) {
        if (desk.getClassName(top) != ui::TOOLTIPS_CLASS) continue;
        for (ui::HWND h = desk.getOwner(top); h; h = desk.getParent(h)) {
            if (h != screen) continue;
            ui::sendMessage(top, ui::TTM_POP, 0, 0);
            break;
        }
    }
}

// The screen's size as the application read it, else as the window system reports it.
ui::Size screenSize() {
    int w = 0, h = 0;
    if (TFrameworkApp* app = GetFrameworkApp()) app->GetScreenSize(w, h);
    if ((w <= 0 || h <= 0) && ui::Desktop::current())
        return {ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)};
    return {w, h};
}

void releaseResource(TResource* resource) {
    if (!resource) return;
    if (TResourceManager* manager = GetResourceManager()) manager->ReleaseResource(resource);
}
} // namespace

CanvasTimings& GetCanvasTimings() { return g_timings; }

TCanvas::TCanvas(TFrameWindow* frame) : m_pFrame(frame) { CreatePalette(); }

TCanvas::~TCanvas() {
    if (m_pFrame) m_pFrame->RemoveFromCanvasList(this);
    // The text manager borrows the palette of the screen realised last: hand it the current one's.
    if (TTextManager* text = GetTextManager()) {
        TCanvas* current = m_pFrame ? m_pFrame->GetCurrentCanvas() : nullptr;
        text->SetScreenPalette(current && current != this ? current->GetPalette() : nullptr);
    }
    DestroyWindow();
    releaseResource(m_pCtrlInfo);
    m_pCtrlInfo = nullptr;
    m_pBackdrop.reset();
}

void TCanvas::ResetStartChapter() { g_startChapter.reset(); }

TBackDrop* TCanvas::GetSharedSurface() { return g_sharedSurface.get(); }
TBackDrop* TCanvas::GetSharedOffsetSurface() { return g_sharedOffsetSurface.get(); }

// The offset surface is made by the first screen that is drawn with a bar offset (most screens have
// none): a screen without one never reads it.
void TCanvas::RebuildSharedSurfaces() {
    const ui::Size size = screenSize();
    g_sharedSurface = std::make_unique<TBackDrop>(size.cx, size.cy, 0);
    g_sharedOffsetSurface.reset();
}

void TCanvas::FreeSharedSurfaces() {
    g_sharedSurface.reset();
    g_sharedOffsetSurface.reset();
}

TBackDrop* TCanvas::GetSurface() { return m_bPrivateSurface ? m_pSurface.get() : g_sharedSurface.get(); }

void TCanvas::SetBarOffset(int offset) {
    if (offset == m_nBarOffset) return;
    m_nBarOffset = offset;
    UpdateRender(true);
}

void TCanvas::SetFlags(std::uint32_t flags) {
    if (flags == m_dwFlags) return;
    m_dwFlags = flags;
    OnFlagsChanged();
}

std::string TCanvas::GetLibraryName() { return m_pFrame ? m_pFrame->GetChapterLibraryName() : std::string(); }

bool TCanvas::Create(const std::string& name, const std::string& backdropName) {
    if (!m_pFrame) m_pFrame = GetFrameWindow();
    if (!m_pFrame) return false;
    if (name.empty()) {
        LogError("Canvas Create Failed: No Name");
        return false;
    }
    m_strName = name;
    if (!HasWindow()) {
        const std::uint64_t start = platform::tickCount64();
        {
            ui::WindowClass cls;
            cls.name = kCanvasClass;
            cls.style = ui::CS_DBLCLKS;
            cls.proc = &TWnd::BoundProc;
            cls.cursor = ui::loadCursor(ui::SystemCursor::Arrow);
            cls.background = ui::RGB(255, 255, 255);
            ui::registerClass(cls); // a class already registered stays as it was
        }
        // Made where the frame shows screens, so that its controls are placed once for that size.
        const Rect area = m_pFrame->GetCanvasArea();
        if (!CreateBound(0, kCanvasClass, name, ui::WS_CHILD, area, m_pFrame->GetSafeHwnd(), kIdleCanvasId)) {
            LogError("Failed to create Canvas");
            return false;
        }
        m_nWidth = area.width();
        m_nHeight = area.height();
        g_timings.createTime += platform::tickCount64() - start;
    }
    if (!backdropName.empty()) SetBackdrop(backdropName);
    ui::setWindowText(m_hWnd, name);
    return true;
}

void TCanvas::CreateSurfaces() {
    const ui::Size size = screenSize();
    if (m_bPrivateSurface) {
        m_pSurface = std::make_unique<TBackDrop>(size.cx, size.cy, 0);
        return;
    }
    // Surfaces made for another screen (an earlier desktop of this process) would draw only part of
    // this one: make them again at this screen's size.
    if (!g_sharedSurface || g_sharedSurface->GetWidth() != size.cx || g_sharedSurface->GetHeight() != size.cy)
        RebuildSharedSurfaces();
}

void TCanvas::Show(bool show) {
    if (HasWindow()) ui::showWindow(m_hWnd, show ? ui::SW_SHOW : ui::SW_HIDE);
    m_bShown = show;
}

void TCanvas::CreatePalette() {
    m_palette = std::make_shared<ui::Palette>(ui::Palette::systemDefault());
    m_pPalette = m_palette.get();
}

void TCanvas::SetBackdrop(const std::string& name) {
    if (name == m_strBackdrop) {
        // Tiled again, since the shared surfaces may hold another screen's backdrop; a backdrop
        // that could not be found is not looked for again.
        UpdateRender(true);
        return;
    }
    m_pRendered = nullptr;
    m_pBackdrop = name.empty() ? nullptr : std::make_unique<TBackDrop>(name);
    if (m_pBackdrop && m_pBackdrop->GetWidth() <= 0) m_pBackdrop.reset();
    if (m_pBackdrop) {
        if (TBackDrop* surface = GetSurface()) surface->SetPaletteFrom(*m_pBackdrop);
    }
    UpdateRender(false);
    m_strBackdrop = name;
}

void TCanvas::TileBackdrop(TBackDrop& target, const TBackDrop& backdrop, int offset) {
    ::TileBackdrop(target, backdrop, offset);
}

void TCanvas::UpdateRender(bool force) {
    if (!m_pBackdrop) return;
    if (!force && m_pRendered == m_pBackdrop.get()) return;
    LogInfo("=== Updating Render");
    if (TBackDrop* surface = GetSurface()) TileBackdrop(*surface, *m_pBackdrop, 0);
    if (m_nBarOffset != 0) {
        if (TBackDrop* offsetSurface = sharedOffsetSurface()) TileBackdrop(*offsetSurface, *m_pBackdrop, m_nBarOffset);
    }
    m_pRendered = m_pBackdrop.get();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

unsigned TCanvas::RealizePalette() {
    if (!m_palette) return 0;
    unsigned changed = 0;
    if (HasWindow()) {
        ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
        dc.selectPalette(m_palette);
        // While another window's palette change is handled this palette is a background one: it is
        // mapped onto the display's palette as that stands and takes no slot from it.
        if (GetCurrentMessage() != ui::WM_PALETTECHANGED) changed = dc.realizePalette();
        // Children draw through the palette too: repaint them all when it changed.
        if (changed) ui::redrawWindow(m_hWnd, nullptr, nullptr, ui::RDW_INVALIDATE | ui::RDW_ERASE | ui::RDW_ALLCHILDREN);
    }
    if (TTextManager* text = GetTextManager()) text->SetScreenPalette(m_palette.get());
    if (m_pBackdrop) {
        if (TBackDrop* surface = GetSurface()) surface->SetPaletteFrom(*m_pBackdrop);
        if (g_sharedOffsetSurface) g_sharedOffsetSurface->SetPaletteFrom(*m_pBackdrop);
    }
    return changed;
}

void TCanvas::LoadPalette() {
    TResourceAnimation* animation = nullptr;
    TResourceAnimation* found = nullptr; // an exclusive copy of the named artwork, released below
    const std::string paletteName = GetPaletteName();
    if (!paletteName.empty()) {
        if (TResourceManager* manager = GetResourceManager())
            found = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, paletteName, 1, 1, 0));
        if (found && found->LoadFrames(0, 1, 1)) {
            animation = found;
        } else {
            LogError("TCanvas Palette: Could not Load Frames trying Backdrop....");
        }
    }
    if (!animation) animation = m_pBackdrop ? m_pBackdrop->GetResource() : nullptr;
    if (!animation) {
        LogError("BackDrop Not Found");
        releaseResource(found);
        return;
    }
    // Entries 0-9 and 246-255 stay the system colours.
    const auto& colours = animation->GetPaletteColours();
    std::vector<ui::PALETTEENTRY> entries;
    for (std::size_t i = 10; i < 246; ++i)
        entries.push_back({colours[i].red, colours[i].green, colours[i].blue, ui::PC_NOCOLLAPSE});
    if (m_palette->size() < 256) m_palette->resize(256);
    m_palette->setEntries(10, entries);
    releaseResource(found);
    RealizePalette();
}

bool TCanvas::OpenLibrary(int kind) {
    std::string name;
    switch (kind) {
    case 0: name = m_pFrame ? m_pFrame->GetChapterLibraryName() : std::string(); break;
    case 1: name = GetLibraryName(); break;
    case 2: name = "global.trl"; break;
    default: break;
    }
    TResourceManager* manager = GetResourceManager();
    if (!manager || name.empty()) return false;
    return manager->SetCurrentLibrary(name, 64) != 0;
}

void TCanvas::LoadCtrlInfo() {
    releaseResource(m_pCtrlInfo);
    m_pCtrlInfo = nullptr;
    if (TResourceManager* manager = GetResourceManager())
        m_pCtrlInfo = dynamic_cast<TResourceCtrlInfo*>(manager->FindResourceByName(RES_CTRLINFO, "CTL_" + m_strName, 1, 1, 0));
}

const TCtrlInfo* TCanvas::GetCtrlInfo(const std::string& controlName) const {
    if (!m_pCtrlInfo) return nullptr;
    // The list holds the file's records in reverse: the last match is the first stored.
    const TCtrlInfo* found = nullptr;
    for (const TCtrlInfo& info : m_pCtrlInfo->GetList())
        if (platform::cp1252::compareNoCase(info.m_strName, controlName) == 0) found = &info;
    return found;
}

void TCanvas::GetAnchorClientSize(int& width, int& height) const {
    const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect{};
    width = client.width();
    height = client.height();
}

LayoutAnchor* TCanvas::AddAnchor(HWND child, std::unique_ptr<LayoutAnchor> anchor) {
    return m_anchors.Add(m_hWnd, child, std::move(anchor));
}

std::size_t TCanvas::RemoveAnchor(HWND child) { return m_anchors.Remove(child); }

void TCanvas::ApplyAnchors() { m_anchors.Apply(); }

TWnd::Rect TCanvas::GetWindowRectInParent() {
    if (!HasWindow()) return {};
    return ui::mapWindowRect({}, ui::getParent(m_hWnd), ui::getWindowRect(m_hWnd));
}

void TCanvas::EraseBackground(ui::DeviceContext& dc, int y) {
    if (!m_bShown) return;
    LogInfo("=== FrameWindow: Erasing Background");
    TBackDrop* surface = GetSurface();
    if (!surface) return;
    const auto previous = dc.selectPalette(m_palette);
    dc.realizePalette();
    surface->Draw(dc, 0, y, surface->GetWidth(), surface->GetHeight(), 0, 0, surface->GetWidth(),
                  surface->GetHeight());
    dc.selectPalette(previous);
}

void TCanvas::ActivateCanvas(bool activate) {
    TFrameworkApp* app = GetFrameworkApp();
    if (!activate) {
        m_bAnchorsOn = false;
        if (HasWindow()) hideToolTipsOf(m_hWnd);
        if (m_pFrame) m_pFrame->StopPrompt();
        OnCanvasKillActive();
        if (m_dwFlags & CANVAS_DESTROY_CONTROLS_ON_LEAVE) {
            DestroyObjects();
            m_bObjectsConstructed = false;
        }
        return;
    }
    UpdateRender(false);
    m_bAnchorsOn = true;
    if (m_pFrame) m_pFrame->StopPrompt();
    const std::uint64_t start = platform::tickCount64();
    if ((m_dwFlags & CANVAS_USES_SPEECH) && app) app->GetSpeechServer();
    if ((m_dwFlags & CANVAS_USES_QUICKTIME) && app) app->InitQuickTime();
    if (app) app->StopPlayingMovies();
    OpenLibrary(1);
    g_timings.startActivate += platform::tickCount64() - start;
    if ((m_dwFlags & CANVAS_USES_SPEECH) && m_pFrame) m_pFrame->OpenSpeechDatabase({});
    if (!m_bObjectsConstructed) {
        const std::uint64_t t = platform::tickCount64();
        LoadCtrlInfo();
        InitializeCanvas();
        ConstructObjects();
        ++m_nLayouts;
        m_bObjectsConstructed = true;
        NamedValueTable* table = GetAppVariables();
        if (table && table->GetIntroPromptSwitch() && HasWindow())
            ui::postMessage(m_hWnd, MSG_PLAY_INTRO_PROMPT, 0, 0);
        g_timings.constructObjects += platform::tickCount64() - t;
    }
    const std::string chapter = m_pFrame ? m_pFrame->GetCurrentChapterId() : std::string();
    if (!g_startChapter) g_startChapter = chapter;
    if (chapter != *g_startChapter) m_bDataLoaded = false;
    LoadPalette();
    if (!m_bDataLoaded || (m_dwFlags & CANVAS_RELOAD_DATA)) {
        const std::uint64_t t = platform::tickCount64();
        LoadData();
        m_bDataLoaded = true;
        g_timings.loadData += platform::tickCount64() - t;
    }
    const std::uint64_t t = platform::tickCount64();
    OnCanvasSetActive();
    g_timings.onSetActive += platform::tickCount64() - t;
}

ui::LRESULT TCanvas::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_CREATE: {
        if (Default(message, wParam, lParam) == -1) return -1;
        ui::desktop().setStyle(m_hWnd, ui::getStyle(m_hWnd) | ui::WS_CLIPCHILDREN);
        if (!m_pFrame) m_pFrame = GetFrameWindow();
        if (m_pFrame) m_pFrame->AddToCanvasList(this);
        CreateSurfaces();
        // Controls made from here on are placed for this size: only a change of it lays them out again.
        m_rcClient = ui::getClientRect(m_hWnd);
        return 0;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = Default(message, wParam, lParam);
        const Rect client = ui::getClientRect(m_hWnd);
        if (client == m_rcClient) return r;
        m_rcClient = client;
        if (m_bAnchorsOn) {
            ApplyAnchors();
            ++m_nLayouts;
        }
        return r;
    }
    case ui::WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
        TBackDrop* surface = m_nBarOffset != 0 ? sharedOffsetSurface() : GetSurface();
        if (dc && surface) {
            const auto previous = dc->selectPalette(m_palette);
            dc->realizePalette();
            surface->Draw(*dc, 0, 0, surface->GetWidth(), surface->GetHeight(), 0, 0, surface->GetWidth(),
                          surface->GetHeight());
            dc->selectPalette(previous);
        }
        m_bErased = true;
        return 1;
    }
    case MSG_PLAY_INTRO_PROMPT: {
        if (!m_pFrame) return 1;
        if (CanvasEntry* entry = m_pFrame->FindCanvasEntry(m_wCanvasId)) {
            if (!(entry->flags & CANVAS_INTRO_PLAYED)) {
                m_pFrame->PlayPrompt(GetIntroPromptName(), 1, true, false);
                entry->flags |= CANVAS_INTRO_PLAYED;
            }
        } else {
            m_pFrame->PlayPrompt(GetIntroPromptName(), 1, true, false);
        }
        return 1;
    }
    case ui::WM_PAINT: {
        ui::PaintDC paint(m_hWnd); // validates; the erase it starts is all the drawing
        return 0;
    }
    case ui::WM_DESTROY:
        // The shared web browser is lent, not given: it leaves before the screen's children go.
        if (TInternetManager* internet = GetInternetManager()) internet->OnCanvasDestroyed(this);
        return TWnd::WindowProc(message, wParam, lParam);
    default:
        return TWnd::WindowProc(message, wParam, lParam);
    }
}
