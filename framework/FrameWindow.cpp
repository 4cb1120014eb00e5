#include "framework/FrameWindow.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/Sound.h"
#include "framework/SoundManager.h"
#include "framework/Timer.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "platform/core/Log.h"

namespace ui = platform::ui;

namespace {
TFrameWindow* g_mainFrame = nullptr; // user-interface thread; the timer thread reaches it only by posting
constexpr const char* kFrameClass = "CorvaneFrameWindow";
} // namespace

TFrameWindow* TFrameWindow::GetMain() { return g_mainFrame; }
TFrameWindow* GetFrameWindow() { return g_mainFrame; }
std::string GetCurrentChapterId() { return g_mainFrame ? g_mainFrame->GetCurrentChapterId() : std::string(); }

TFrameWindow::TFrameWindow() {
    if (!g_mainFrame) g_mainFrame = this;
}

TFrameWindow::~TFrameWindow() {
    if (g_mainFrame == this) {
        framework::SetTimerMessagePoster(nullptr);
        g_mainFrame = nullptr;
    }
    m_pCurrentCanvas = nullptr;
    m_pPreviousCanvas = nullptr;
    m_pCurrentEntry = nullptr;
    m_registry.clear(); // deletes every registered screen
    StopPrompt();
}

bool TFrameWindow::CreateFrame(const Rect& rect, const std::string& title) {
    {
        ui::WindowClass cls;
        cls.name = kFrameClass;
        cls.style = ui::CS_DBLCLKS;
        cls.proc = &TWnd::BoundProc;
        cls.cursor = ui::loadCursor(ui::SystemCursor::Arrow);
        ui::registerClass(cls); // a class already registered stays as it was
    }
    if (!CreateBound(0, kFrameClass, title, ui::WS_OVERLAPPEDWINDOW, rect, {}, 0)) return false;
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
    if (!entry->screen && entry->factory) entry->screen = entry->factory();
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
    if (m_pCurrentCanvas && m_pCurrentCanvas != screen) m_pCurrentCanvas->Show(false);
    ActivateCanvas(screen);
}

void TFrameWindow::ActivateCanvas(TCanvas* screen) {
    if (screen == m_pCurrentCanvas) {
        m_bBusy = false;
        return;
    }
    TCanvas* old = m_pCurrentCanvas;
    if (old) {
        m_strPreviousName = old->GetName();
        old->Show(false);
        old->ActivateCanvas(false);
        m_pPreviousCanvas = old;
    }
    if (screen->GetFlags() & CANVAS_RECORD_ID) SetCurrentCanvasId(screen->GetCanvasIdValue());
    OnCanvasActivated(screen);
    screen->ActivateCanvas(true);
    if (old && old->HasWindow()) ui::moveWindow(screen->GetSafeHwnd(), ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(old->GetSafeHwnd())));
    screen->Show(true);
    m_pCurrentCanvas = screen;
    if (old && (old->GetFlags() & CANVAS_DELETE_ON_LEAVE) && m_pPreviousCanvas == old) ReleaseCanvas(old);
    screen->OnActivateComplete();
    m_bBusy = false;
}

void TFrameWindow::OnPromptSoundEvent(void* event) {
    if (static_cast<SoundEvent*>(event)->code != E_SOUND_STOPPLAY) return;
    int playing = 1;
    m_nPromptState.compare_exchange_strong(playing, 2);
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
    if (!noWait) {
        using namespace std::chrono;
        // The hold time and a margin past the sound's own length.
        const auto deadline = steady_clock::now() + milliseconds(sound->GetDuration() + 1500 + 3000);
        while (m_nPromptState != 2) {
            if (TFrameworkApp* app = GetFrameworkApp()) app->DoIdleWork();
            if (steady_clock::now() > deadline) {
                LogError("TFrameWindow: prompt %s did not report its end", name.c_str());
                break;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    return sound;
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
    case MSG_TIMER:
        OnTimerMessage(static_cast<std::uint32_t>(wParam));
        return 0;
    case ui::WM_CLOSE:
        if (m_pCurrentCanvas) {
            m_pCurrentCanvas->OnCanvasKillActive();
            m_pCurrentCanvas = nullptr;
        }
        return Default(message, wParam, lParam);
    default:
        return TWnd::WindowProc(message, wParam, lParam);
    }
}
