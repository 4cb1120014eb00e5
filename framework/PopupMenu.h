#pragma once
// The owner-drawn pop-up menu that screens open over everything else: a top-most child of the
// desktop window, in screen coordinates, with text items, separators and cascading submenus. It
// slides open in 0.09 s, follows the mouse, opens a submenu after the mouse rests 500 ms on its item,
// closes 1000 ms after the mouse leaves every menu and the window that opened it, and reports the
// chosen item to its owner window. A menu opened for an opener also closes, choosing nothing, at
// Escape or Tab, wherever the focus is. It draws through an off-screen bitmap of its size.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ControlCommand.h"
#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"

inline constexpr unsigned MSG_POPUP_CLOSED = 0x800D;
inline constexpr unsigned MSG_POPUP_COMMAND = 0x8034;

// Item types and flags, by the system menu flags' values.
enum : std::uint32_t {
    POPUP_TEXT = 0x0,
    POPUP_SUBMENU = 0x10,
    POPUP_OWNERDRAW = 0x100,
    POPUP_SEPARATOR = 0x800,
    POPUP_HOVERED = 0x8000,
};

class TPopupMenu : public TWnd {
public:
    using BOOL = framework::BOOL;
    using COLORREF = framework::COLORREF;
    using FontPtr = platform::ui::FontPtr;

    // What MSG_POPUP_COMMAND hands the owner; the id comes first.
    struct Item {
        std::uint32_t m_nId = 0;
        std::uint32_t m_dwFlags = 0;
        COLORREF m_crText = 0;
        unsigned m_nFormat = 0;
        Rect m_rect;
        std::string m_strText;
        FontPtr m_font; // an own copy, or none (the fixed font)
        std::unique_ptr<TPopupMenu> m_pSubmenu;
        // The window given to AppendItem: the menu does not use it; receivers of the record read it.
        HWND m_window;
    };

    static constexpr double kSlideSeconds = 0.09;
    static constexpr unsigned kSubmenuDelayMs = 500;
    static constexpr unsigned kLeaveDelayMs = 1000;
    static constexpr unsigned kSubmenuTimer = 2;
    static constexpr unsigned kLeaveTimer = 3;
    static constexpr int kMargin = 3;

    TPopupMenu();
    ~TPopupMenu() override;

    // A text (0), a separator (0x800) or, with the other form, a submenu (0x10), which the item
    // then owns; the font is copied. 1.
    BOOL AppendItem(std::uint32_t type, std::uint32_t id, const std::string& text, HWND window, unsigned format,
                    int value, const FontPtr& font);
    BOOL AppendItem(std::uint32_t type, std::unique_ptr<TPopupMenu> submenu, const std::string& text, HWND window,
                    unsigned format, int value, const FontPtr& font);
    // Lays the items out and shows the menu with its top-left corner at (x, y) (flag 8: its top-right
    // corner); non-zero when shown, 0 for a menu without items.
    BOOL TrackPopup(unsigned flags, int x, int y, HWND owner, HWND opener, TPopupMenu* parent);
    BOOL CreateWindow(HWND owner, const Rect& rect, int id);
    void SlideOpen();
    void ClearItems();

    // Set by the owner: choices are reported with MSG_POPUP_COMMAND and the item record.
    BOOL m_bReportRecords = 0;

    bool IsShown() const { return m_bShown; }
    int GetMenuId() const { return m_nMenuId; }
    void SetMenuId(int id) { m_nMenuId = id; }
    TPopupMenu* GetParentMenu() const { return m_pParentMenu; }
    HWND GetOpener() const { return m_opener; }
    const std::vector<std::unique_ptr<Item>>& GetItems() const { return m_items; }
    Item* GetHoverItem() const { return m_pHover; }
    bool IsSubmenuShown() const { return m_bSubmenuShown; }
    const Rect& GetItemArea() const { return m_rcItems; }
    // Each item's text where it is drawn in its row, in its colour.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;
    // Escape and Tab, read before the window with the focus sees them: the menu and its open
    // submenus close without a choice.
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void MeasureItem(Item& item) const;
    void Render(platform::ui::DeviceContext& windowDc);
    void DrawItem(platform::ui::DeviceContext& dc, const Item& item) const;
    // Where an item's text is drawn: its row less the strip at its left and a margin at its right.
    static Rect TextBox(const Item& item);
    void CopyBitmap(platform::ui::DeviceContext& dc) const;
    Item* ItemAt(platform::ui::Point p) const;
    void OpenSubmenu(Item& item);
    // Hides the menu and tells its opener.
    void Hide();
    // From this menu up through its parents: each hides unless the mouse is inside it.
    void CloseChain();
    TPopupMenu* DeepestOpenSubmenu();
    void InvalidateItem(const Item* item);

    LRESULT OnMouseMove(platform::ui::Point p);
    LRESULT OnLButtonUp(WPARAM flags, platform::ui::Point p);
    void OnTimer(unsigned id);
    void OnPaint();

    bool m_bShown = false;
    int m_nDirection = 1; // 0 rises, 1 descends, 2 moves left, 3 moves right into place
    Item* m_pHover = nullptr;
    Item* m_pPrevious = nullptr;
    TPopupMenu* m_pParentMenu = nullptr;
    Rect m_rcItems;
    HWND m_owner;
    HWND m_opener;
    std::vector<std::unique_ptr<Item>> m_items;
    int m_nMenuId = -1;
    bool m_bSubmenuShown = false;
    bool m_bPointerInside = false;
    bool m_bSlidePending = true;
    bool m_bPainted = false;
    std::optional<platform::ui::Bitmap> m_bitmap;
    bool m_bRebuild = true;
    bool m_bDestroying = false;
};
