#pragma once
// The navigation bar of the main frame: a tool bar holding several rows of items (data bars), of
// which the current one is shown. Choosing an item posts MSG_NAVIGATE to the main window with the
// bar id and the item's value: a click posts at once; stepping selects the neighbouring selectable
// item at once and commits it when no further step follows within 2000 ms. An item flagged to
// activate on hover calls OnItemActivated after the mouse rests on it 1000 ms.
//
// Both timers are multimedia one-shot events; their expiries are posted to the bar's window and run
// on the user-interface thread, where an expiry whose timer was killed or replaced meanwhile does
// nothing. The frame's two bars derive from this class and fill in the hooks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/DataBar.h"
#include "framework/ToolBar.h"
#include "platform/ui/Geometry.h"

inline constexpr unsigned MSG_NAVIGATE = 0x8040;

class TDataBarToolBar : public TToolBar {
public:
    static constexpr std::uint32_t kCommitDelayMs = 2000;
    static constexpr std::uint32_t kHoverDelayMs = 1000;

    TDataBarToolBar();
    ~TDataBarToolBar() override;

    // ---- the tool bar's operations ----
    bool CreateSurface(int width, int height, std::uint8_t colour, bool force) override;
    void Draw(platform::ui::DeviceContext& dc, const Rect& rect) override;
    void SetBackground(TBackDrop* surface) override;
    // The current bar's text items, each in its place.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

    // ---- the hooks, in their order; the frame's bars fill them in ----
    virtual int GetTitleItemValue(int barId) { return 0; }
    virtual std::string GetTitleText(int barId, TDataBarItem* titleItem) { return {}; }
    virtual std::string GetItemText(int barId, int value) { return {}; }
    virtual int GetCurrentBarId() { return m_pCurrentBar ? m_pCurrentBar->GetId() : 0; }
    virtual int GetBarValue(int barId) { return 0; }
    // Only while shown: selects the item of that value in the current bar.
    virtual void SelectItemByValue(int value);
    virtual platform::ui::Size MeasureItem(TDataBarItem* item);
    virtual void SetItemText(int barId, const std::string& text);
    virtual int GetTextItemValue(int barId) { return 0; }
    virtual void OnItemActivated(int barId, int value) {}
    virtual void SetItemTitle(int barId, const std::string& text);
    virtual void HighlightBar(int barId);

    // 1, or 0 without a window. A value the bar already holds adds nothing; style 0 takes the default.
    BOOL AddItem(int barId, int value, const std::string& title, int side, std::uint32_t flags,
                 std::uint16_t normalStyle, std::uint16_t hoverStyle, std::uint16_t selectedStyle);
    // AddItem with the next value of a program-wide counter (1001, 1002, ...).
    BOOL AddItemAuto(int barId, const std::string& title, int side, std::uint32_t flags, std::uint16_t normalStyle,
                     std::uint16_t hoverStyle, std::uint16_t selectedStyle);
    // An empty item (" ", flags 0x90) on the left of the bar.
    void ClearText(int barId);
    TDataBar* FindBar(int barId) const;
    void SetTitleStyle(std::uint16_t style, BOOL redraw);
    void SetItemStyle(std::uint16_t style, BOOL redraw);
    void SetHotStyle(std::uint16_t style, BOOL redraw);
    // A non-zero id becomes the pending bar; the pending bar is then highlighted.
    void SelectBar(int barId);
    void SetCurrentBarId(int barId) { m_nPendingBarId = barId; }
    TDataBarItem* StepNext(int barId);
    TDataBarItem* StepPrevious(int barId);

    TDataBar* GetCurrentBar() const { return m_pCurrentBar; }
    TDataBar* GetSteppingBar() const { return m_pSteppingBar; }
    int GetPendingBarId() const { return m_nPendingBarId; }
    const std::string& GetCurrentText() const { return m_strCurrentText; }
    // Forgets what the arrows stepped to: the current text and every bar's stepped item (a commit
    // still pending then posts nothing, as after a click).
    void ForgetSteps();
    std::uint16_t GetDefaultStyle(int look) const { return m_wDefaultStyles[static_cast<std::size_t>(look)]; }
    bool IsShown() const { return m_bShown; }
    bool HasCapture() const { return m_bCaptured; }
    bool IsCommitPending() const { return m_nCommitTimer != 0; }
    bool IsHoverPending() const { return m_nHoverTimer != 0; }
    // The bar image as the next paint shows it (rebuilt first when it is due), for tests and drawing.
    void Repaint(platform::ui::DeviceContext& dc, const Rect& source);
    // Drawing an item into its bar's image, and on screen when asked (and, for the normal look, when
    // the bar is the current one).
    void DrawItemNormal(TDataBarItem& item, TDataBar& bar, platform::ui::DeviceContext* dc, bool onScreen);
    void DrawItemSelected(TDataBarItem& item, TDataBar& bar, platform::ui::DeviceContext* dc, bool onScreen);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum TimerKind : int { COMMIT_TIMER = 0, HOVER_TIMER = 1 };

    TDataBar& FindOrCreateBar(int barId);
    TDataBarItem* Step(int barId, bool forward);
    // A one-shot event whose expiry reaches this window; 0 when none can be made.
    std::uint32_t StartTimer(std::uint32_t delayMs, TimerKind kind);
    void KillTimer(std::uint32_t& timer);
    void OnTimerExpired(std::uint32_t eventId, TimerKind kind);
    void EnterItem(TDataBar& bar, TDataBarItem& item, platform::ui::DeviceContext& dc);

    // Layout and images (drawing source).
    Rect LayoutRect(int top, int bottom) const;
    void BuildBarImage(TDataBar& bar);
    void LayoutItems(TDataBar& bar, const Rect& r);
    void DrawLook(TDataBarItem& item, TDataBar& bar, int look, platform::ui::DeviceContext* dc, bool onScreen);
    // A window device context of the bar with the current screen's palette realised.
    std::optional<platform::ui::DeviceContext> WindowDC();

    LRESULT OnLButtonDown(WPARAM flags, platform::ui::Point p);
    LRESULT OnMouseMove(WPARAM flags, platform::ui::Point p);

    std::vector<std::unique_ptr<TDataBar>> m_bars;
    std::uint16_t m_wDefaultStyles[3] = {7, 7, 7};
    int m_nPendingBarId = 0;
    bool m_bPressPending = false;
    // The item whose look was last drawn straight on the screen (a hover or pressed look), and that
    // look, until the bar's image is shown again.
    const TDataBarItem* m_pScreenItem = nullptr;
    int m_nScreenLook = 0;
    bool m_bFirstPaint = true;
    std::string m_strCurrentText;
    TDataBar* m_pSteppingBar = nullptr;
    std::uint32_t m_nHoverTimer = 0;
    std::uint32_t m_nCommitTimer = 0;
    bool m_bNeedsRedraw = true;
    bool m_bShown = false;
    bool m_bCaptured = false;
    TDataBar* m_pCurrentBar = nullptr;
};
