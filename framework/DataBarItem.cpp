/*
 * Makes and keeps the three images a bar item is drawn from. GetImage builds a look on first
 * request, either from a frame of the animation named by the title or by drawing the title in that
 * look's text style; both ways first copy the bar surface beneath the item as background. Release
 * drops the images and builds them anew. Text looks need the item's size set beforehand, while
 * artwork looks take it from their frame.
 */
#include "framework/DataBarItem.h"

#include <string>

#include "framework/ArtworkFrame.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "platform/ui/DeviceContext.h"
#include "resources/TResourceAnimation.h"

namespace {

// The artwork frame of each look: normal, hover, selected.
constexpr int kArtworkFrame[3] = {0, 2, 1};

// Right alignment wins over the title's left; with neither flag the text is centred. DBI_TITLE |
// DBI_WRAP, 0x2800, gives DT_LEFT | DT_WORDBREAK.
std::uint8_t formatOf(std::uint32_t flags) {
    namespace ui = platform::ui;
    const unsigned horizontal = (flags & DBI_RIGHT) ? ui::DT_RIGHT : (flags & DBI_TITLE) ? ui::DT_LEFT : ui::DT_CENTER;
    return static_cast<std::uint8_t>(horizontal | ((flags & DBI_WRAP) ? ui::DT_WORDBREAK : ui::DT_SINGLELINE));
}

// The tool bar's window surface under `rect`, copied to (0, 0) of `image`.
void copyUnder(TBackDrop& image, TDataBarToolBar* owner, const framework::Rect& rect) {
    TBackDrop* surface = owner ? owner->GetSurface() : nullptr;
    // Without a bar or a surface the image keeps the colour it was filled with.
    if (!surface) return;
    image.Blit(0, 0, surface, framework::Rect::fromSize(rect.left, rect.top, image.GetWidth(), image.GetHeight()),
               TBackDrop::DefaultSettings());
}

} // namespace

// The format is derived from the flags once, here; a later change of m_dwFlags does not alter it.
TDataBarItem::TDataBarItem(TDataBarToolBar* owner, int value, const std::string& title, int side, std::uint32_t flags,
                           std::uint16_t normalStyle, std::uint16_t hoverStyle, std::uint16_t selectedStyle)
    : m_dwFlags(flags), m_nSide(side), m_nValue(value), m_strTitle(title), m_wStyles{normalStyle, hoverStyle, selectedStyle},
      m_pOwner(owner), m_nFormat(formatOf(flags)) {}

TDataBarItem::BOOL TDataBarItem::Release() {
    // All three go first because GetImage keeps an image it finds. A look that cannot be built
    // stays null, and the result is 1 all the same.
    for (auto& image : m_images) image.reset();
    for (int look : {LOOK_NORMAL, LOOK_HOVER, LOOK_SELECTED}) GetImage(look);
    return 1;
}

unsigned TDataBarItem::TextFlags() const {
    // The text manager places text by the same bits: centre, right and word break.
    return m_nFormat & (TM_CENTER | TM_RIGHT | TM_WORDBREAK);
}

bool TDataBarItem::KeyOf(int look, std::uint8_t& key) const {
    TTextManager* text = GetTextManager();
    const TTextStyle* style = text ? text->GetStyle(m_wStyles[static_cast<std::size_t>(look)]) : nullptr;
    // On failure key is left as the caller set it. The look must already be 0 to 2.
    if (!style) return false;
    key = style->GetBackIndex();
    return true;
}

TBackDrop* TDataBarItem::GetImage(int look) {
    if (look < LOOK_NORMAL || look > LOOK_SELECTED) return nullptr;
    auto& image = m_images[static_cast<std::size_t>(look)];
    // A failed build leaves the slot empty, so the next request tries again.
    if (!image) {
        // The selected look is made over a normal look that must exist.
        if (look == LOOK_SELECTED && !GetImage(LOOK_NORMAL)) return nullptr;
        if (IsArtwork())
            BuildArtworkImage(look);
        else
            BuildTextImage(look);
    }
    return image.get();
}

bool TDataBarItem::BuildArtworkImage(int look) {
    const std::string missing = "No Animation Resource " + m_strTitle;
    TResourceAnimation* artwork =
        framework::LoadArtworkCopy(m_strTitle, 1, {missing.c_str(), "Could not Load Frames", "TToolBar: No Resource Data"});
    if (!artwork) return false;
    const TFrame* frame = framework::ArtworkFrame(artwork, kArtworkFrame[look]);
    if (!frame) {
        // Once loaded, the copy has to be released on each way out.
        framework::ReleaseArtworkCopy(artwork);
        return false;
    }
    // The item takes its size from the frame: with left at 40 and a frame 120 wide, right becomes
    // 160.
    m_nWidth = frame->m_nWidth;
    m_nHeight = frame->m_nHeight;
    m_rect.right = m_rect.left + m_nWidth;
    auto image = std::make_unique<TBackDrop>(m_nWidth, m_nHeight, m_pOwner ? m_pOwner->GetFillColour() : 0);
    copyUnder(*image, m_pOwner, m_rect);
    const auto& values = artwork->GetDescriptor().m_values;
    const auto key = framework::ArtworkKey(*artwork);
    std::uint8_t key8[8];
    std::fill(std::begin(key8), std::end(key8), key.value_or(0));
    // Without a key pixel the frame is copied whole.
    const BlitSettings settings{key8, 1, values[5], values[11], values[3], key ? 1 : 0, 0};
    framework::BlitArtwork(*image, 0, 0, *frame, true, settings);
    // Released only after the blit, since the frame was obtained from this artwork.
    framework::ReleaseArtworkCopy(artwork);
    m_images[static_cast<std::size_t>(look)] = std::move(image);
    return true;
}

bool TDataBarItem::BuildTextImage(int look) {
    TTextManager* text = GetTextManager();
    const std::uint16_t id = m_wStyles[static_cast<std::size_t>(look)];
    // Style id 0 means no style, and the look then gets no image.
    TTextStyle* style = text && id != 0 ? text->GetStyle(id) : nullptr;
    if (!style || m_nWidth <= 0 || m_nHeight <= 0) return false;
    text->SetScreenPalette(GetCanvasPalette());
    auto image = std::make_unique<TBackDrop>(m_nWidth, m_nHeight, style->GetBackIndex());
    copyUnder(*image, m_pOwner, m_rect);
    text->DrawText(image.get(), style, m_strTitle, 0, 0, m_nWidth, m_nHeight, TextFlags());
    m_images[static_cast<std::size_t>(look)] = std::move(image);
    return true;
}
