#include "framework/FrameWindow.h"

#include <algorithm>
#include <chrono>

#include "framework/InternetManager.h"
#include "framework/Sound.h"
#include "framework/SoundManager.h"
#include "framework/ProgramIcons.h"
#include "framework/ScreenCheck.h"
#include "framework/Timer.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WaitCursor.h"

namespace ui = platform::ui;

namespace {
TFrameWindow* g_mainFrame = nullptr; // user-interface thread; the timer thread reaches it only by posting
// The main window of the thread that made the main frame; every other thread (timer, init,
// downloads) has none, so code that must run on the user-interface thread can tell where it is.
thread_local TFrameWindow* t_threadMainWindow = nullptr;
constexpr const char* kFrameClass = "CorvaneFrameWindow";
constexpr unsigned kFrameIconId = 167;
constexpr ui::UINT kWmDeviceChange = 0x0219;
constexpr ui::UINT kWmSetFocus = 0x0007;
// The sizing answers of the default hit test that the frame turns into "nowhere"; the bottom edge
// (15) stays draggable.
constexpr ui::LRESULT kHtSize = 4, kHtLeft = 10, kHtRight = 11, kHtTop = 12, kHtTopLeft = 13, kHtTopRight = 14,
                      kHtBottomLeft = 16, kHtBottomRight = 17;
constexpr int kTopStrip = 20;
constexpr int kScreenTop = 42; // where the frame erases during a switch: below the top strip and bar

ui::Size screenSize() {
    if (!ui::Desktop::current()) return {};
    return {ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)};
}
} // namespace

TFrameWindow* TFrameWindow::GetMain() { return g_mainFrame; }

TFrameWindow::ScreenWait::ScreenWait() : m_pFrame(g_mainFrame) {
    if (m_pFrame) ++m_pFrame->m_nScreenWaits;
}

TFrameWindow::ScreenWait::~ScreenWait() {
    // A frame that went meanwhile (the run ending inside the wait) is not told.
    if (m_pFrame && m_pFrame == g_mainFrame && --m_pFrame->m_nScreenWaits == 0) m_pFrame->OnScreenWaitEnd();
}
TFrameWindow* GetFrameWindow() { return t_threadMainWindow; }
std::string GetCurrentChapterId() { return g_mainFrame ? g_mainFrame->GetCurrentChapterId() : std::string(); }

TFrameWindow::TFrameWindow() {
    if (!g_mainFrame) {
        g_mainFrame = this;
        t_threadMainWindow = this;
    }
    const ui::Size screen = screenSize();
    m_minTrack = {std::min(screen.cx, 1024), std::min(screen.cy, 768)};
    m_maxTrack = {m_minTrack.cx + 8, m_minTrack.cy + 8};
    if (ui::Desktop::current()) {
        m_cxEdge = ui::getSystemMetrics(ui::SM_CXEDGE);
        m_cyEdge = ui::getSystemMetrics(ui::SM_CYEDGE);
    }
}

ui::Rect TFrameWindow::FramePlacement(int screenWidth, int screenHeight) {
    if (screenWidth >= 1024) {
        const int x = (screenWidth - 1024) / 2, y = (screenHeight - 768) / 2;
        return {x, y, x + 1032, y + 776};
    }
    return {0, 0, std::min(screenWidth, 1024), std::min(screenHeight, 768)};
}

bool TFrameWindow::CreateFrame(int helpId) {
    m_nHelpId = helpId;
    FrameCreateParams params;
    GetCreateParams(params);
    const ui::Size screen = screenSize();
    const Rect rect = params.rect.empty() ? FramePlacement(screen.cx, screen.cy) : params.rect;
    return CreateFrame(rect, params.title, params.style, params.exStyle);
}

void TFrameWindow::RemoveBar(TWnd* bar) { std::erase(m_bars, bar); }

void TFrameWindow::SetHotRect(int index, const Rect& rect) {
    if (index == 0 || index == 1) m_rcHot[index] = rect;
}

void TFrameWindow::RecalcBars() {
    if (!HasWindow()) return;
    const Rect client = ui::getClientRect(m_hWnd);
    int y = kTopStrip;
    for (TWnd* bar : m_bars) {
        if (!bar || !bar->HasWindow() || !bar->IsVisible()) continue;
        const int h = ui::getWindowRect(bar->GetSafeHwnd()).height();
        ui::moveWindow(bar->GetSafeHwnd(), {0, y, client.width(), y + h});
        ui::showWindow(bar->GetSafeHwnd(), ui::SW_SHOW);
        y += h;
    }
    if (m_pCurrentCanvas && m_pCurrentCanvas->HasWindow())
        ui::moveWindow(m_pCurrentCanvas->GetSafeHwnd(), CanvasAreaBelow(client, y));
}

TFrameWindow::Rect TFrameWindow::GetCanvasArea() const {
    if (!HasWindow()) return {};
    int y = kTopStrip;
    for (const TWnd* bar : m_bars)
        if (bar && bar->HasWindow() && bar->IsVisible()) y += ui::getWindowRect(bar->GetSafeHwnd()).height();
    return CanvasAreaBelow(ui::getClientRect(m_hWnd), y);
}

TFrameWindow::Rect TFrameWindow::CanvasAreaBelow(const Rect& client, int y) {
    return {0, y, client.width(), std::max(y, client.bottom)};
}

TFrameWindow::~TFrameWindow() {
    if (g_mainFrame == this) {
        framework::SetTimerMessagePoster(nullptr);
        g_mainFrame = nullptr;
    }
    if (t_threadMainWindow == this) t_threadMainWindow = nullptr;
    m_pCurrentCanvas = nullptr;
    m_pPreviousCanvas = nullptr;
    m_pCurrentEntry = nullptr;
    m_registry.clear(); // deletes every registered screen
    StopPrompt();
}

std::shared_ptr<const ui::Bitmap> TFrameWindow::GetFrameIcon() { return framework::LoadProgramIcon(kFrameIconId); }

bool TFrameWindow::CreateFrame(const Rect& rect, const std::string& title, ui::DWORD style, ui::DWORD exStyle) {
    {
        ui::WindowClass cls;
        cls.name = kFrameClass;
        cls.style = ui::CS_DBLCLKS;
        cls.proc = &TWnd::BoundProc;
        cls.cursor = ui::loadCursor(ui::SystemCursor::Arrow);
        cls.background = ui::getSysColor(ui::COLOR_WINDOW);
        cls.icon = GetFrameIcon();
        ui::registerClass(cls); // a class already registered stays as it was
    }
    if (!CreateBound(exStyle, kFrameClass, title, style, rect, {}, 0)) return false;
    if (g_mainFrame == this) {
        const HWND hwnd = m_hWnd;
        // The timer thread's only way in: a posted MSG_TIMER, handled below on this thread.
        framework::SetTimerMessagePoster([hwnd](std::uint32_t id) {
            return ui::postMessage(hwnd, MSG_TIMER, id, 0);
        });
    }
    return true;
}

bool TFrameWindow::RegisterCanvas(const std::string& className, CanvasEntry::Factory factory, std::uint16_t id,
                                  std::uint32_t flags, const std::string& backdrop) {
    auto& slot = m_registry[id];
    if (!slot) slot = std::make_unique<CanvasEntry>();
    if (!slot->factory) {
        slot->factory = std::move(factory);
        slot->className = className;
    }
    slot->id = id;
    slot->screen.reset();
    slot->flags = flags | CANVAS_CACHEABLE;
    slot->name = slot->className;
    slot->backdrop = backdrop;
    return true;
}

CanvasEntry* TFrameWindow::FindCanvasEntry(std::uint16_t id) {
    const auto it = m_registry.find(id);
    return it == m_registry.end() ? nullptr : it->second.get();
}

void TFrameWindow::AddToCanvasList(TCanvas* screen) {
    if (std::find(m_canvasList.begin(), m_canvasList.end(), screen) == m_canvasList.end())
        m_canvasList.insert(m_canvasList.begin(), screen);
}

void TFrameWindow::RemoveFromCanvasList(TCanvas* screen) {
    m_canvasList.erase(std::remove(m_canvasList.begin(), m_canvasList.end(), screen), m_canvasList.end());
    if (m_pCurrentCanvas == screen) m_pCurrentCanvas = nullptr;
    if (m_pPreviousCanvas == screen) m_pPreviousCanvas = nullptr;
}

CanvasEntry* TFrameWindow::ActivateCanvasById(std::uint16_t id) {
    CanvasEntry* entry = FindCanvasEntry(id);
    if (!entry) return nullptr;
    if (!entry->screen && entry->factory) {
        entry->screen = entry->factory();
        ++GetCanvasTimings().creates;
    }
    TCanvas* screen = entry->screen.get();
    if (!screen) return nullptr;
    if (!screen->HasWindow()) {
        screen->SetCanvasIdValue(id);
        screen->SetFlags(entry->flags);
        screen->Create(entry->name, entry->backdrop);
    }
    if (!screen->HasWindow()) return nullptr;
    screen->SetCanvasId(id);
    ShowCanvas(screen);
    if (m_pCurrentEntry && m_pCurrentEntry != entry && (m_pCurrentEntry->flags & CANVAS_DELETE_ON_LEAVE) &&
        m_pCurrentEntry->screen)
        m_pCurrentEntry->screen.reset();
    m_pCurrentEntry = entry;
    TrimCache(id);
    return entry;
}

void TFrameWindow::TrimCache(std::uint16_t shownId) {
    const auto limit = static_cast<std::size_t>(std::max(GetAppInt("CANVAS_CACHE_COUNT"), 0));
    if (m_canvasList.size() < limit) return;
    for (TCanvas* screen : m_canvasList) {
        if (!(screen->GetFlags() & CANVAS_CACHEABLE) || screen->GetCanvasIdValue() == shownId) continue;
        // The screen just left stays: the frame still refers to it as the previous screen, and
        // destroying it here would leave that reference dangling.
        if (screen == m_pCurrentCanvas || screen == m_pPreviousCanvas) continue;
        CanvasEntry* entry = FindCanvasEntry(screen->GetCanvasIdValue());
        if (!entry || entry->screen.get() != screen || (entry->flags & CANVAS_NEVER_EVICT)) continue;
        entry->screen.reset(); // leaves the list through the screen's destructor
        return;
    }
}

void TFrameWindow::ShowCanvas(TCanvas* screen) {
    screen->SetBackdrop(screen->GetBackdropName());
    m_bBusy = true;
    if (m_pCurrentCanvas && m_pCurrentCanvas != screen) {
        m_bFrameFill = screen->IsFrameFill();
        m_pCurrentCanvas->Show(false);
    }
    ActivateCanvas(screen);
}

void TFrameWindow::ActivateCanvas(TCanvas* screen) {
    ui::WaitCursor wait;
    if (screen == m_pCurrentCanvas) {
        m_bBusy = false;
        return;
    }
    const std::uint64_t start = platform::tickCount64();
    TCanvas* old = m_pCurrentCanvas;
    if (old) {
        m_strPreviousName = old->GetName();
        old->Show(false);
        old->ActivateCanvas(false);
        if (old->HasWindow()) ui::setDlgCtrlID(old->GetSafeHwnd(), kIdleCanvasId);
        m_pPreviousCanvas = old;
    }
    if (screen->GetFlags() & CANVAS_RECORD_ID) SetCurrentCanvasId(screen->GetCanvasIdValue());
    OnCanvasActivated(screen);
    // The shown screen answers to the first pane's id, every other to the second.
    if (screen->HasWindow()) ui::setDlgCtrlID(screen->GetSafeHwnd(), kActiveCanvasId);
    const std::uint64_t protocolStart = platform::tickCount64();
    screen->ActivateCanvas(true);
    GetCanvasTimings().canvasActivate += platform::tickCount64() - protocolStart;
    if (old && old->HasWindow())
        ui::moveWindow(screen->GetSafeHwnd(), ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(old->GetSafeHwnd())));
    screen->RealizePalette();
    screen->Show(true);
    if (old && (old->GetFlags() & CANVAS_DELETE_ON_LEAVE) && m_pPreviousCanvas == old) ReleaseCanvas(old);
    m_pCurrentCanvas = screen;
    screen->OnActivateComplete();
    GetCanvasTimings().frameActivate += platform::tickCount64() - start;
    m_bBusy = false;
    RequestScreenCheck();
}

std::vector<std::string> TFrameWindow::CheckScreen() {
    std::string label = "none";
    if (m_pCurrentCanvas) label = std::to_string(m_pCurrentCanvas->GetCanvasIdValue()) + " " + m_pCurrentCanvas->GetName();
    std::vector<std::string> lines = framework::CheckShownControls(m_hWnd, label);
    LogInfo("Screen check: %s: %d findings", label.c_str(), static_cast<int>(lines.size()));
    return lines;
}

void TFrameWindow::RequestScreenCheck() {
    if (framework::ScreenCheckEnabled() && HasWindow()) ui::postMessage(m_hWnd, MSG_SCREEN_CHECK, 0, 0);
}

ui::LRESULT TFrameWindow::OnNcHitTest(LPARAM lParam) {
    const ui::Point p = ui::lParamToPoint(lParam);
    const ui::Point client = ui::screenToClient(m_hWnd, p);
    for (const Rect& hot : m_rcHot)
        if (!hot.empty() && hot.contains(client)) return ui::HTCLIENT;
    const Rect wr = ui::getWindowRect(m_hWnd);
    const Rect strip{wr.left + m_cxEdge, wr.top + m_cyEdge, wr.right - m_cxEdge, wr.top + m_cyEdge + kTopStrip};
    if (strip.contains(p)) return (ui::getStyle(m_hWnd) & ui::WS_MAXIMIZE) ? ui::HTCLIENT : ui::HTCAPTION;
    return FilterSizingHit(Default(ui::WM_NCHITTEST, 0, lParam));
}

ui::LRESULT TFrameWindow::FilterSizingHit(LRESULT hit) {
    switch (hit) {
    case kHtSize: case kHtLeft: case kHtRight: case kHtTop: case kHtTopLeft: case kHtTopRight:
    case kHtBottomLeft: case kHtBottomRight: case ui::HTBORDER:
        return ui::HTNOWHERE;
    default:
        return hit;
    }
}

bool TFrameWindow::OnEraseBackground(ui::DeviceContext* dc) {
    if (!m_bBusy) return false;
    if (!dc) return true;
    const Rect client = ui::getClientRect(m_hWnd);
    if (!m_pCurrentCanvas || m_bFrameFill) {
        if (m_pCurrentCanvas) {
            if (ui::Palette* palette = m_pCurrentCanvas->GetPalette())
                dc->selectPalette(std::make_shared<ui::Palette>(*palette));
        }
        dc->fillSolidRect({0, kScreenTop, client.width(), std::max(kScreenTop, client.bottom)},
                          framework::PALETTERGB(223, 207, 180));
    } else {
        m_pCurrentCanvas->EraseBackground(*dc, kScreenTop);
    }
    return true;
}

ui::LRESULT TFrameWindow::OnQueryNewPalette() {
    if (!m_pCurrentCanvas) return 0;
    const unsigned changed = m_pCurrentCanvas->RealizePalette();
    if (changed) ui::invalidateRect(m_hWnd, nullptr, true);
    return changed ? 1 : 0;
}

void TFrameWindow::OnPromptSoundEvent(void* event) {
    if (static_cast<SoundEvent*>(event)->code != E_SOUND_STOPPLAY) return;
    int playing = 1;
    if (!m_nPromptState.compare_exchange_strong(playing, 2)) return;
    std::lock_guard lock(m_promptMutex);
    m_promptEnded.notify_all();
}

TSound* TFrameWindow::PlayPrompt(const std::string& name, int tag, bool noWait, bool reportMissing) {
    m_nPromptState = 0;
    if (!(name == m_strPromptName && tag == m_nPromptTag && m_pPromptSound)) {
        if (m_pPromptSound) {
            m_pPromptSound->RemoveListeners(this);
            m_pPromptSound->Kill();
            m_pPromptSound = nullptr;
        }
        m_strPromptName = name;
        m_nPromptTag = tag;
        TResourceManager* resources = GetResourceManager();
        auto* resource =
            dynamic_cast<TResourceSound*>(resources ? resources->FindResourceByName(2, name, 0, 1, 0) : nullptr);
        if (!resource) {
            if (reportMissing) ui::messageBox(m_hWnd, "Sound not found:  " + name, "", ui::MB_OK);
            m_nPromptState = 2;
            return nullptr;
        }
        resource->Rewind();
        // Kept: the frame owns the prompt until it kills it, even after it has ended.
        m_pPromptSound = new TSound(GetSoundManager(), resource, false, SOUND_STREAM | SOUND_KEEP);
        const auto listener = MakeCallback(this, &TFrameWindow::OnPromptSoundEvent);
        m_pPromptSound->AddListener(&listener);
    }
    // Playing before the sound starts: a very short sound may end before Play returns.
    m_nPromptState = 1;
    TSound* sound = m_pPromptSound;
    sound->Play(1);
    if (!noWait) WaitForPromptEnd(sound->GetDuration());
    return sound;
}

void TFrameWindow::WaitForPromptEnd(std::uint32_t durationMs) {
    // The hold time and a margin past the sound's own length, on the program's clock.
    const std::uint64_t deadline = platform::tickCount64() + durationMs + 1500 + 3000;
    // Sound events come with the 50 ms fill: the idle work runs at each of them and at the prompt's
    // stop, which wakes this wait at once. No input or posted message is handled meanwhile, but what
    // was drawn before the sound (a result's feedback, a box repainted at once) is painted and
    // presented, so the learner sees it while the sound plays.
    constexpr auto kFillPeriod = std::chrono::milliseconds(50);
    ui::Desktop* desktop = ui::Desktop::current();
    if (desktop && !desktop->onUiThread()) desktop = nullptr;
    while (m_nPromptState != 2) {
        if (desktop) desktop->showPendingDrawing();
        if (TFrameworkApp* app = GetFrameworkApp()) app->DoIdleWork();
        if (platform::tickCount64() > deadline) {
            LogError("TFrameWindow: prompt %s did not report its end", m_strPromptName.c_str());
            return;
        }
        std::unique_lock lock(m_promptMutex);
        m_promptEnded.wait_for(lock, kFillPeriod, [this] { return m_nPromptState == 2; });
    }
    LogInfo("TFrameWindow: prompt %s ended", m_strPromptName.c_str());
}

bool TFrameWindow::StopPrompt() {
    m_nPromptState = 2;
    if (m_pPromptSound) {
        m_pPromptSound->RemoveListeners(this);
        m_pPromptSound->Kill();
        m_pPromptSound = nullptr;
    }
    m_strPromptName.clear();
    return true;
}

ui::LRESULT TFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_CREATE:
        StopPrompt(); // a prompt left over from an earlier frame
        return Default(message, wParam, lParam);
    case kWmSetFocus:
        return 0; // focus is not handed on to a view
    case ui::WM_GETMINMAXINFO: {
        const LRESULT r = Default(message, wParam, lParam);
        if (auto* info = reinterpret_cast<ui::MINMAXINFO*>(lParam)) {
            info->ptMinTrackSize = {m_minTrack.cx, m_minTrack.cy};
            info->ptMaxTrackSize = {m_maxTrack.cx, m_maxTrack.cy};
        }
        return r;
    }
    case ui::WM_QUERYNEWPALETTE:
        return OnQueryNewPalette();
    case ui::WM_PALETTECHANGED:
        if (ui::HWND::fromParam(wParam) != m_hWnd) OnQueryNewPalette();
        return 0;
    case ui::WM_NCHITTEST:
        return OnNcHitTest(lParam);
    case ui::WM_DISPLAYCHANGE: {
        if (TFrameworkApp* app = GetFrameworkApp()) app->ReadDisplayCaps();
        TCanvas::RebuildSharedSurfaces();
        const int width = ui::LOWORD(lParam), height = ui::HIWORD(lParam);
        m_maxTrack = {width + 8, height + 8};
        if (m_pCurrentCanvas && m_pCurrentCanvas->HasWindow()) {
            m_pCurrentCanvas->UpdateRender(true);
            ui::invalidateRect(m_pCurrentCanvas->GetSafeHwnd(), nullptr, true);
        }
        ui::invalidateRect(m_hWnd, nullptr, true);
        return Default(message, wParam, lParam);
    }
    case ui::WM_SIZE: {
        const LRESULT r = Default(message, wParam, lParam);
        if (wParam != ui::SIZE_MINIMIZED) RecalcBars();
        return r;
    }
    case ui::WM_PAINT: {
        ui::PaintDC paint(m_hWnd);
        return 0;
    }
    case ui::WM_ERASEBKGND:
        return OnEraseBackground(reinterpret_cast<ui::DeviceContext*>(wParam)) ? 1 : 0;
    case MSG_TIMER:
        OnTimerMessage(static_cast<std::uint32_t>(wParam));
        return 0;
    case MSG_SR_MIC_ON:
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
        return 0;
    case MSG_OPEN_SOUND_DEVICE:
        if (SoundManager* sounds = GetSoundManager()) sounds->OpenWaiting();
        return 0;
    case MSG_SCREEN_CHECK:
        CheckScreen();
        return 0;
    case kWmDeviceChange: {
        // lParam says whether the event concerns a volume with media in it.
        if (TFrameworkApp* app = GetFrameworkApp())
            app->GetCDLocation().OnDeviceChange(static_cast<unsigned>(wParam), lParam != 0);
        return Default(message, wParam, lParam);
    }
    case ui::WM_CLOSE:
        // A box or dialog in front keeps the frame disabled while its loop runs inside a method of
        // the current screen, which must outlive that loop. The quit message ends every such loop
        // (each answering as its Cancel, and any box opened later at once); the application closes
        // the frame when its own loop has ended (TFrameworkApp::Run).
        if (!ui::isWindowEnabled(m_hWnd)) {
            LogInfo("TFrameWindow: closing once the box in front has returned");
            ui::postQuitMessage(0);
            return 0;
        }
        if (m_pCurrentCanvas) {
            m_pCurrentCanvas->OnCanvasKillActive();
            m_pCurrentCanvas = nullptr;
        }
        return Default(message, wParam, lParam);
    case ui::WM_NCDESTROY: {
        const LRESULT r = Default(message, wParam, lParam);
        // The main window going ends the application's message loop.
        if (TFrameworkApp* app = GetFrameworkApp(); app && app->GetMainWindow() == this) {
            app->SetMainWindow(nullptr);
            ui::postQuitMessage(0);
        }
        return r;
    }
    default:
        if (TBrowserEvent* event = TWebBrowser::BeforeNavigate2(message, wParam, lParam, kSharedBrowserId)) {
            OnBeforeNavigate2(event->url, event->cancel);
            return 0;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
}

void TFrameWindow::OnBeforeNavigate2(const std::string& url, bool& cancel) {
    // The shared browser reports here: the screen that holds it decides; held by none, it goes nowhere.
    TInternetManager* internet = GetInternetManager();
    TCanvas* holder = internet ? internet->GetBrowserCanvas() : nullptr;
    cancel = holder ? holder->OnBeforeNavigate(url) : true;
}
