// The navigation bar's drawing: each bar keeps an image of the bar background with its items drawn
// over it; the items are laid out in a row from the left, from the right, centred or in two-row
// groups; each item has a normal, a hover and a selected look.
#include <algorithm>

#include "framework/ArtworkFrame.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/ShownTexts.h"
#include "framework/TextManager.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

constexpr int kEdge = 2;       // the bar's margin, left, right and top
constexpr int kGroupGap = 5;   // between a two-row group and its neighbours
constexpr int kItemPadding = 10;

// The width of a title cell's box. A course may give the wrapped cells of the 640 layout a narrower
// one of its own (TITLE_WIDTH_640), where the full lesson bar's sections would otherwise run out of
// the window; their text goes on over two lines instead.
int TitleWidth(const TDataBarItem& item) {
    if (GetLayoutMode() == 0 && (item.GetFlags() & DBI_WRAP))
        if (const int narrow = GetAppInt("TITLE_WIDTH_640"); narrow > 0) return narrow;
    return GetAppInt("TITLE_WIDTH");
}

// An 8-bit surface drawn to a device context through the palette the bar took for its drawing.
void drawSurface(ui::DeviceContext& dc, const TBackDrop& surface, const framework::Rect& dst,
                 const framework::Rect& src, const ui::Palette* palette) {
    if (palette && palette->size() >= 256) {
        const ui::IndexedImage image{surface.GetBits(), surface.GetWidth(), surface.GetHeight(), surface.GetPitch(), false};
        dc.stretchDIBits(dst, image, src, palette->colourTable());
        return;
    }
    surface.Draw(dc, dst.left, dst.top, dst.width(), dst.height(), src.left, src.top, src.width(), src.height());
}

} // namespace

std::optional<ui::DeviceContext> TDataBarToolBar::WindowDC() {
    if (!HasWindow()) return std::nullopt;
    std::optional<ui::DeviceContext> dc(ui::desktop().clientDC(m_hWnd));
    // The current screen's palette; without a screen the bar keeps the one it drew with last.
    if (ui::Palette* screen = GetCanvasPalette()) SetPalette(screen);
    if (ui::Palette* palette = GetPalette()) {
        dc->selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
        dc->realizePalette();
    }
    return dc;
}

bool TDataBarToolBar::CreateSurface(int width, int height, std::uint8_t colour, bool force) {
    if (!TToolBar::CreateSurface(width, height, colour, force)) return false;
    if (m_pCurrentBar)
        for (const auto& item : m_pCurrentBar->m_items) item->m_pOwner = this;
    return true;
}

framework::Rect TDataBarToolBar::LayoutRect(int top, int bottom) const {
    // The row spans the main window's client width; without a main window, the bar's own.
    Rect r = GetBarRect();
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow()) r = ui::getClientRect(frame->GetSafeHwnd());
    r.top = top;
    r.bottom = bottom;
    return r;
}

void TDataBarToolBar::BuildBarImage(TDataBar& bar) {
    TBackDrop* surface = GetSurface();
    if (!surface) return;
    if (!bar.m_pImage) bar.m_pImage = std::make_unique<TBackDrop>(surface->GetWidth(), surface->GetHeight(), GetFillColour());
    bar.m_pImage->Blit(0, 0, surface, {0, 0, surface->GetWidth(), surface->GetHeight()}, GetOpaqueSettings());
}

void TDataBarToolBar::Draw(ui::DeviceContext& dc, const Rect& rect) {
    if (!m_pCurrentBar) return;
    if (!m_pCurrentBar->m_pOwner) m_pCurrentBar->m_pOwner = this;
    if (m_bNeedsRedraw) {
        const Rect r = LayoutRect(rect.top, rect.bottom);
        if (m_bFirstPaint) {
            for (const auto& bar : m_bars) {
                BuildBarImage(*bar);
                LayoutItems(*bar, r);
            }
            m_bFirstPaint = false;
        }
        BuildBarImage(*m_pCurrentBar);
        LayoutItems(*m_pCurrentBar, r);
        m_bNeedsRedraw = false;
    }
    Repaint(dc, rect);
}

void TDataBarToolBar::SetBackground(TBackDrop* surface) {
    if (surface == GetCurrentBackground()) return;
    if (m_pCurrentBar && m_pCurrentBar->m_pImage) m_bNeedsRedraw = true;
    TToolBar::SetBackground(surface);
    if (!m_pCurrentBar) return;
    auto dc = WindowDC();
    BuildBarImage(*m_pCurrentBar);
    const Rect r = LayoutRect(0, GetBarRect().height());
    if (m_bFirstPaint) {
        for (const auto& bar : m_bars) {
            BuildBarImage(*bar);
            LayoutItems(*bar, r);
        }
        m_bFirstPaint = false;
    }
    LayoutItems(*m_pCurrentBar, r);
    m_bNeedsRedraw = false;
    if (dc) Repaint(*dc, {});
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TDataBarToolBar::Repaint(ui::DeviceContext& dc, const Rect& source) {
    if (!m_pCurrentBar || !m_pCurrentBar->m_pImage) return;
    TDataBar& current = *m_pCurrentBar;
    // The item to show selected: the current bar's selection, else the step awaiting its commit.
    TDataBarItem* shown = nullptr;
    TDataBar* shownBar = &current;
    if (current.m_pSelectedItem && current.m_pSelectedItem->m_bSelected) {
        shown = current.m_pSelectedItem;
    } else if (m_pSteppingBar && m_pSteppingBar->m_pSteppedItem) {
        shown = m_pSteppingBar->m_pSteppedItem;
        shownBar = m_pSteppingBar;
    }
    if (shown) DrawItemSelected(*shown, *shownBar, nullptr, false);
    m_pScreenItem = nullptr;
    const TBackDrop& image = *current.m_pImage;
    const ui::Point from = source.empty() ? ui::Point{0, 0} : source.topLeft();
    drawSurface(dc, image, {0, 0, image.GetWidth(), image.GetHeight()},
                Rect::fromSize(from.x, from.y, image.GetWidth(), image.GetHeight()), GetPalette());
    if (m_bPressPending && current.m_pHoverItem) {
        m_bPressPending = false;
        EnterItem(current, *current.m_pHoverItem, dc);
    }
}

void TDataBarToolBar::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    TTextManager* text = GetTextManager();
    if (!m_pCurrentBar || !text || !HasWindow()) return;
    const Rect client = ui::getClientRect(m_hWnd);
    for (const auto& owned : m_pCurrentBar->m_items) {
        const TDataBarItem& item = *owned;
        // The look drawn last on the screen over the bar's image, else the image's: a selected item's
        // selected look, a static one's normal look.
        const int look = &item == m_pScreenItem                   ? m_nScreenLook
                         : item.m_bSelected && !item.IsStatic() ? TDataBarItem::LOOK_SELECTED
                                                                : TDataBarItem::LOOK_NORMAL;
        const TTextStyle* style = text->GetStyle(item.m_wStyles[static_cast<std::size_t>(look)]);
        if (item.IsArtwork() || !style || item.m_nWidth <= 0) continue;
        // The look's image is the item's rectangle with the text drawn in it from its top-left corner.
        const Rect box = Rect::fromSize(item.m_rect.left, item.m_rect.top, item.m_nWidth, item.m_nHeight);
        ui::ShownText shown;
        shown.text = item.m_strTitle;
        shown.needed = text->TextBounds(style, item.m_strTitle, box.left, box.top, box.right, item.TextFlags());
        if (shown.needed.empty()) continue;
        shown.room = box.intersect(client);
        shown.ink = framework::SmoothTextInk(style->GetTextColor(), this);
        texts.push_back(std::move(shown));
    }
}

void TDataBarToolBar::LayoutItems(TDataBar& bar, const Rect& r) {
    Rect left{r.left + kEdge, kEdge, r.left + kEdge, r.bottom - kEdge};
    Rect right{r.right - kEdge, kEdge, r.right - kEdge, r.bottom - kEdge};
    // The two-row group being laid out: its left edge and top, and how far each row reaches.
    bool grouped = false, lowerStarted = false;
    int groupLeft = 0, groupTop = 0, groupRight = 0;
    for (const auto& owned : bar.m_items) {
        TDataBarItem& item = *owned;
        if (item.m_nWidth == 0) {
            const ui::Size size = MeasureItem(&item);
            item.m_nHeight = size.cy;
            item.m_nWidth = size.cx + kItemPadding;
        }
        const std::uint32_t flags = item.GetFlags();
        const int height = item.m_nHeight;
        left.top = right.top = kEdge;
        if (grouped && !(flags & (DBI_UPPER_ROW | DBI_LOWER_ROW))) {
            // The group ends: the next item starts clear of its wider row.
            const int edge = std::max(groupRight, left.left) + kGroupGap;
            if (edge > 0) left.left = left.right = edge;
            grouped = lowerStarted = false;
            groupRight = 0;
        }
        int top = kEdge;
        if (flags & DBI_UPPER_ROW) {
            if (!grouped) {
                grouped = true;
                groupLeft = left.left + kGroupGap;
                groupTop = (r.height() - 2 * height) / 2;
                left.left = groupLeft;
            }
            top = groupTop;
        }
        if (flags & DBI_LOWER_ROW) {
            if (!lowerStarted) {
                lowerStarted = true;
                left.left = groupLeft;
            }
            top = groupTop + height;
        }
        if (flags & DBI_CENTRED) top = (r.height() - height) / 2;
        const int bottom = top + (height == 0 ? r.height() : height);

        if (item.m_nSide == 1) {
            if (item.HasImage(TDataBarItem::LOOK_NORMAL)) {
                if (item.m_rect.empty()) item.m_rect = {left.left, top, left.left + item.m_nWidth, bottom};
            } else {
                item.m_rect = {left.left, top, left.left + item.m_nWidth, bottom};
                if (item.IsArtwork()) item.GetImage(TDataBarItem::LOOK_NORMAL); // sizes it to its frame
            }
            left.left = item.m_rect.right;
        } else if (item.m_nSide == 2) {
            if (item.HasImage(TDataBarItem::LOOK_NORMAL)) {
                if (item.m_rect.empty()) item.m_rect = {right.right - item.m_nWidth, top, right.right, bottom};
            } else {
                item.m_rect = {right.right - item.m_nWidth, top, right.right, bottom};
                if (item.IsArtwork()) {
                    item.GetImage(TDataBarItem::LOOK_NORMAL);
                    item.m_rect = item.m_rect.offset(right.right - item.m_rect.right, 0);
                }
            }
            right.right = item.m_rect.left;
        } else {
            continue; // never laid out or drawn
        }
        if (flags & (DBI_UPPER_ROW | DBI_LOWER_ROW)) groupRight = std::max(groupRight, item.m_rect.right);
        DrawItemNormal(item, bar, nullptr, false);
    }
}

void TDataBarToolBar::DrawLook(TDataBarItem& item, TDataBar& bar, int look, ui::DeviceContext* dc, bool onScreen) {
    if (item.m_nSide != 1 && item.m_nSide != 2) return;
    if (item.m_nWidth == 0) {
        const ui::Size size = MeasureItem(&item);
        item.m_nHeight = size.cy;
        item.m_nWidth = size.cx + kItemPadding;
    }
    TBackDrop* image = item.GetImage(look);
    if (!image) return;
    const Rect whole{0, 0, image->GetWidth(), image->GetHeight()};
    // Into the bar image with the look's background colour keyed out; on screen stretched whole.
    if (look != TDataBarItem::LOOK_HOVER && bar.m_pImage) {
        std::uint8_t key = 0;
        BlitSettings settings = GetKeyedSettings();
        std::uint8_t key8[8];
        if (item.KeyOf(look, key)) {
            std::fill(std::begin(key8), std::end(key8), key);
            settings.key = key8;
            settings.mode = 1;
        } else {
            settings.mode = 0;
        }
        bar.m_pImage->Blit(item.m_rect.left, item.m_rect.top, image, whole, settings);
    }
    if (onScreen && dc) {
        drawSurface(*dc, *image, item.m_rect, whole, GetPalette());
        m_pScreenItem = &item;
        m_nScreenLook = look;
    }
}

void TDataBarToolBar::DrawItemNormal(TDataBarItem& item, TDataBar& bar, ui::DeviceContext* dc, bool onScreen) {
    if (item.m_bSelected && !item.IsStatic()) {
        DrawItemSelected(item, bar, dc, onScreen);
        return;
    }
    DrawLook(item, bar, TDataBarItem::LOOK_NORMAL, dc, onScreen && &bar == m_pCurrentBar);
}

void TDataBarToolBar::DrawItemSelected(TDataBarItem& item, TDataBar& bar, ui::DeviceContext* dc, bool onScreen) {
    if (item.IsStatic()) {
        DrawLook(item, bar, TDataBarItem::LOOK_NORMAL, dc, onScreen && &bar == m_pCurrentBar);
        return;
    }
    item.m_bSelected = item.IsSelectable() ? 1 : 0;
    DrawLook(item, bar, TDataBarItem::LOOK_SELECTED, dc, onScreen);
}

ui::Size TDataBarToolBar::MeasureItem(TDataBarItem* item) {
    if (!item) return {};
    if (item->IsArtwork()) {
        // Its first frame, which the item takes as its size; a missing animation measures nothing.
        TResourceAnimation* artwork = framework::LoadArtworkCopy(
            item->m_strTitle, 1, {"No Animation Resource ", "Could not Load Frames", "TToolBar: No Resource Data"});
        const TFrame* first = framework::ArtworkFrame(artwork, 0);
        const ui::Size size = first ? ui::Size{first->m_nWidth, first->m_nHeight} : ui::Size{};
        framework::ReleaseArtworkCopy(artwork);
        item->m_nWidth = size.cx;
        item->m_nHeight = size.cy;
        return size;
    }
    TTextManager* text = GetTextManager();
    const TTextStyle* style = text ? text->GetStyle(item->m_wStyles[0]) : nullptr;
    if (!style) return {};
    if (item->GetFlags() & DBI_WRAP) {
        const int width = TitleWidth(*item), height = GetAppInt("TITLE_HEIGHT");
        if (item->m_strTitle.empty()) return {width, height};
        Rect box{0, 0, width, height};
        return text->MeasureTextInBox(style, item->m_strTitle, box, item->m_nFormat);
    }
    return text->MeasureText(style, item->m_strTitle, item->m_nFormat);
}

void TDataBarToolBar::SetItemTitle(int barId, const std::string& text) {
    const std::string& title = !m_strCurrentText.empty() && m_strCurrentText != text ? m_strCurrentText : text;
    const int value = GetTitleItemValue(barId);
    if (value == 0) return;
    TDataBarItem* item = FindOrCreateBar(barId).FindItem(value);
    if (!item || item->m_strTitle == title) return;
    m_bNeedsRedraw = true;
    item->m_strTitle = title;
    const ui::Size size = MeasureItem(item);
    item->m_rect.right = item->m_rect.left + size.cx + kItemPadding;
    item->m_nWidth = size.cx + 2 * kItemPadding;
    // A title set before the first layout is placed by this measure: its height too.
    item->m_nHeight = size.cy;
    item->Release();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TDataBarToolBar::SetItemText(int barId, const std::string& text) {
    const int value = GetTextItemValue(barId);
    if (value == 0) return;
    TDataBar& bar = FindOrCreateBar(barId);
    TDataBarItem* item = bar.FindItem(value);
    if (!item || item->m_strTitle == text) return;
    const bool hadImage = bar.m_pImage != nullptr;
    const bool wasEmpty = item->m_strTitle.empty();
    item->m_strTitle = text;
    item->m_nWidth = TitleWidth(*item);
    const ui::Size size = MeasureItem(item);
    item->m_nHeight = size.cy;
    if (item->GetFlags() & DBI_CENTRED) {
        item->m_rect.top = (GetBarRect().height() - size.cy) / 2;
        item->m_rect.bottom = item->m_rect.top + size.cy + kEdge;
    }
    // Placed inside a title-wide cell: at most 20 pixels in, moved right when the text is wider.
    item->m_rect.left = std::min(item->m_nWidth - size.cx, 20);
    if (item->m_rect.left < 0) {
        item->m_rect = item->m_rect.offset(20 - item->m_rect.left, 0);
        item->m_nWidth = hadImage ? item->m_rect.right - item->m_rect.left : size.cx;
    }
    item->m_rect.right = hadImage ? item->m_nWidth : item->m_rect.left + item->m_nWidth;
    if (hadImage || !wasEmpty) item->Release();
    m_bNeedsRedraw = true;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}
