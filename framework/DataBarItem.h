#pragma once
// One item of a navigation bar: a text in a text style or a piece of artwork, with a value that
// choosing it navigates to, a place in its bar and three looks (normal, hover, selected) kept as
// 8-bit images made when first needed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/BackDrop.h"
#include "framework/FrameworkTypes.h"

class TDataBarToolBar;

// Item flags.
enum : std::uint32_t {
    DBI_SELECTABLE = 0x2,        // stepping and clicks select it; it keeps the selected state
    DBI_SELECTED = 0x4,          // selected when added
    DBI_STATIC = 0x10,           // a click posts nothing; no hand cursor, no hover look
    DBI_HOVER_ACTIVATES = 0x20,  // resting on it 1000 ms activates it
    DBI_ARTWORK = 0x40,          // the title names an animation: frames 0, 2, 1 are its looks
    DBI_CENTRED = 0x80,          // centred vertically in the bar
    DBI_UPPER_ROW = 0x100,       // upper row of a two-row group
    DBI_LOWER_ROW = 0x200,       // lower row of a two-row group
    DBI_RIGHT = 0x400,           // text right-aligned
    DBI_WRAP = 0x800,            // text wrapped in a TITLE_WIDTH x TITLE_HEIGHT box
    DBI_TITLE = 0x2000,          // the bar's title item
};

class TDataBarItem {
public:
    using BOOL = framework::BOOL;
    using Rect = framework::Rect;
    enum Look : int { LOOK_NORMAL = 0, LOOK_HOVER = 1, LOOK_SELECTED = 2 };

    TDataBarItem(TDataBarToolBar* owner, int value, const std::string& title, int side, std::uint32_t flags,
                 std::uint16_t normalStyle, std::uint16_t hoverStyle, std::uint16_t selectedStyle);

    // Deletes the three looks and makes them again; 1.
    BOOL Release();
    std::uint32_t GetFlags() const { return m_dwFlags; }

    bool IsSelectable() const { return (m_dwFlags & DBI_SELECTABLE) != 0; }
    bool IsStatic() const { return (m_dwFlags & DBI_STATIC) != 0; }
    bool IsArtwork() const { return (m_dwFlags & DBI_ARTWORK) != 0; }
    // The look, made when missing; null when its artwork or style is missing.
    TBackDrop* GetImage(int look);
    bool HasImage(int look) const { return m_images[static_cast<std::size_t>(look)] != nullptr; }
    // The text-drawing flags of the text manager for this item's format.
    unsigned TextFlags() const;
    // The palette index keyed out when `look` is copied into a bar image, when its style has one.
    bool KeyOf(int look, std::uint8_t& key) const;

    std::uint32_t m_dwFlags;
    int m_nSide;
    Rect m_rect;
    int m_nValue;
    std::string m_strTitle;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::array<std::uint16_t, 3> m_wStyles;
    TDataBarToolBar* m_pOwner;
    std::uint8_t m_nFormat;
    BOOL m_bSelected = 0;

private:
    bool BuildArtworkImage(int look);
    bool BuildTextImage(int look);

    std::array<std::unique_ptr<TBackDrop>, 3> m_images;
};
