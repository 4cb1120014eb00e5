#pragma once
// The base of every full-window screen and the screen protocol: the fixed order in which a screen
// is created, activated and left. A screen shows a backdrop tiled into two screen-size surfaces that
// all screens share, keeps its own 256-colour palette, its control layout "CTL_" + name, and the
// anchors that keep its child windows placed. Screens fill in the empty steps (ConstructObjects,
// LoadData, OnCanvasSetActive, OnCanvasKillActive, ...).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/AnchorList.h"
#include "framework/LayoutAnchor.h"
#include "framework/Wnd.h"

class TFrameWindow;
class TResourceCtrlInfo;
struct TCtrlInfo;
namespace platform::ui {
class DeviceContext;
}

inline constexpr unsigned MSG_PLAY_INTRO_PROMPT = 0x8067;
// Control ids of screen windows: the shown screen has the first, every other screen the second.
inline constexpr unsigned kActiveCanvasId = 0xE900;
inline constexpr unsigned kIdleCanvasId = 0xE901;

// Screen flags, in the screen object and in its registry entry.
enum : std::uint32_t {
    CANVAS_NEVER_EVICT = 0x1,
    CANVAS_DESTROY_CONTROLS_ON_LEAVE = 0x2,
    CANVAS_RELOAD_DATA = 0x4,
    CANVAS_USES_SPEECH = 0x8,
    CANVAS_USES_QUICKTIME = 0x10,
    CANVAS_LESSON_BAR = 0x20,
    CANVAS_CONSTRUCTED_FLAG = 0x800,
    CANVAS_NO_BARS = 0x1000,
    CANVAS_CACHEABLE = 0x2000,
    CANVAS_LESSON_BAR_CHANGE = 0x4000,
    CANVAS_RECORD_ID = 0x8000,
    CANVAS_INTRO_PLAYED = 0x10000,
    CANVAS_DELETE_ON_LEAVE = 0x20000,
};

// Milliseconds spent in screen creation and in the steps of activation, summed over the run and
// written to the log at exit. User-interface thread only.
struct CanvasTimings {
    std::uint64_t creates = 0;        // screen objects created by the frame
    std::uint64_t createTime = 0;     // "Total Time": screen window creation
    std::uint64_t startActivate = 0;  // "TCanvas::StartActivateTime"
    std::uint64_t constructObjects = 0;
    std::uint64_t loadData = 0;
    std::uint64_t onSetActive = 0;
    std::uint64_t frameActivate = 0;  // "TFrameWindow::ActivateCanvas"
    std::uint64_t canvasActivate = 0; // "TFrameWindow::pCanvas->ActivateCanvas"
};
CanvasTimings& GetCanvasTimings();

class TCanvas : public TWnd, public IAnchorParent {
public:
    explicit TCanvas(TFrameWindow* frame = nullptr);
    ~TCanvas() override;

    TBackDrop* GetSurface() override;
    platform::ui::Palette* GetPalette() override { return m_palette.get(); }
    void SetBarOffset(int offset) override;

    virtual bool Create(const std::string& name, const std::string& backdropName);
    // Asked while this screen holds the shared web browser: TRUE cancels the navigation to `address`.
    virtual bool OnBeforeNavigate(const std::string& address) { return false; }
    virtual void Show(bool show);
    virtual void ActivateCanvas(bool activate);
    virtual unsigned RealizePalette();
    virtual void CreatePalette();
    virtual void SetBackdrop(const std::string& name);
    virtual void TileBackdrop(TBackDrop& target, const TBackDrop& backdrop, int offset);
    virtual void CreateSurfaces();
    // Draws the screen's surface at (0, y) when shown; the frame uses it while it switches screens.
    virtual void EraseBackground(platform::ui::DeviceContext& dc, int y);
    virtual Rect GetWindowRectInParent();
    virtual void SetCanvasId(std::uint16_t id) {}
    virtual void LoadPalette();
    virtual bool OpenLibrary(int kind);
    virtual std::string GetLibraryName();
    virtual void InitializeCanvas() {}
    virtual std::uint32_t GetFlags() const { return m_dwFlags; }
    virtual std::string GetIntroPromptName() { return {}; }
    virtual std::string GetPaletteName() { return {}; }
    virtual void OnActivateComplete() {}
    virtual void OnFlagsChanged() {}
    virtual void DestroyObjects() {}
    virtual void LoadData() {}
    virtual void ConstructObjects() {}
    virtual void OnCanvasKillActive() {}
    virtual void OnCanvasSetActive() {}
    virtual void UpdateRender(bool force);
    virtual void LoadCtrlInfo();

    void SetFlags(std::uint32_t flags);
    const std::string& GetName() const { return m_strName; }
    const std::string& GetBackdropName() const { return m_strBackdrop; }
    TBackDrop* GetBackdrop() const { return m_pBackdrop.get(); }
    std::uint16_t GetCanvasIdValue() const { return m_wCanvasId; }
    void SetCanvasIdValue(std::uint16_t id) { m_wCanvasId = id; }
    // The state the lesson bar takes when this screen is shown with it; screens set their own.
    int GetLessonBarState() const { return m_nLessonBarState; }
    void SetLessonBarState(int state) { m_nLessonBarState = state; }
    bool IsFrameFill() const { return m_bFrameFill; }
    bool IsShown() const { return m_bShown; }
    bool IsErased() const { return m_bErased; }

    // The named record of the control layout (case-insensitive); null without one.
    const TCtrlInfo* GetCtrlInfo(const std::string& controlName) const;
    TResourceCtrlInfo* GetCtrlInfoResource() const { return m_pCtrlInfo; }

    // The child's anchor: the one it has already, else `anchor` (now owned by the list), anchored at
    // the child's current rectangle (ratios against the current client area; the edge distances stay
    // as the caller's SetReference set them) and entered by its chain depth.
    LayoutAnchor* AddAnchor(HWND child, std::unique_ptr<LayoutAnchor> anchor);
    // Removes the child's anchor; the number of anchors left, 0 when the child is not a live window.
    std::size_t RemoveAnchor(HWND child);
    std::size_t GetAnchorCount() const { return m_anchors.size(); }
    // How many times the screen's controls were placed: once as they are made, and again at each
    // change of the screen's size while it is shown.
    int GetLayoutCount() const { return m_nLayouts; }
    void GetAnchorClientSize(int& width, int& height) const override;

    // The two surfaces all screens share (backdrop from the top, and as seen from the bar offset);
    // the second exists once a screen with a bar offset has been drawn, null before.
    static TBackDrop* GetSharedSurface();
    static TBackDrop* GetSharedOffsetSurface();
    // Rebuilds them at the screen size (display change); frees them (exit).
    static void RebuildSharedSurfaces();
    static void FreeSharedSurfaces();
    // The chapter current at the first activation of the run (tests reset it).
    static void ResetStartChapter();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ApplyAnchors();

    std::string m_strName;
    std::string m_strBackdrop;
    TFrameWindow* m_pFrame;
    std::shared_ptr<platform::ui::Palette> m_palette;
    std::uint16_t m_wCanvasId = 0;
    int m_nLessonBarState = 0;
    AnchorList m_anchors;
    bool m_bAnchorsOn = true;
    bool m_bPrivateSurface = false;
    Rect m_rcClient;
    bool m_bErased = false;
    bool m_bShown = false;
    std::unique_ptr<TBackDrop> m_pBackdrop;
    const TBackDrop* m_pRendered = nullptr;
    TResourceCtrlInfo* m_pCtrlInfo = nullptr; // an exclusive copy, released by the destructor
    bool m_bFrameFill = false;
    int m_nLayouts = 0;
    bool m_bDataLoaded = false;
    bool m_bObjectsConstructed = false;
    std::uint32_t m_dwFlags = CANVAS_CONSTRUCTED_FLAG;
};
