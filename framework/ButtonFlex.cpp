/*
 * Builds a button of any size from a small artwork: fixed corners and edge pieces, a fill colour,
 * an optional lamp and a text. Each state has its own picture, drawn only when that state first
 * shows. Changes of text, kind, alignment or size go through RenderAll, which marks the pictures
 * stale; SetFrame then fetches one through GetStatePicture, which has DrawState draw it if needed,
 * and copies it to the window's surface. The drawing helpers name several states at once, and
 * PictureToDraw lets through only the one being drawn. RenderTexts must come before RenderAll when
 * the text changes, because the text's measured size decides its place.
 */
#include "framework/ButtonFlex.h"

#include <algorithm>
#include <utility>

#include "framework/ArtworkFrame.h"
#include "framework/FrameworkApp.h"
#include "framework/ShownTexts.h"
#include "framework/TextManager.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

// Side in pixels of the square pieces cut from the artwork, and so the thickness of the border.
constexpr int kPiece = 10;

} // namespace

TButtonFlex::TButtonFlex() : m_pTextManager(GetTextManager()) {
    m_settings = {m_artworkKey, 1, 0, 8, 0, 0, 0};
    m_lampSettings = {m_lampKey, 1, 0, 8, 0, 1, 0};
    // Code 4 is the middle column of the middle row, see TextPosition; the base class starts at
    // the top left.
    m_nTextAlignment = 4;
    m_nLampPlacement = 1;
}

TButtonFlex::~TButtonFlex() {
    // The window goes first, so that no message can ask for drawing from artworks already given
    // back.
    DestroyWindow();
    ReleaseArtworks();
}

void TButtonFlex::ReleaseArtworks() {
    framework::ReleaseArtworkCopy(m_pArtwork);
    framework::ReleaseArtworkCopy(m_pLamp);
}

// The order matters: LoadArtworks reads the kind, CreateSurface makes nothing without an artwork,
// and RenderTexts takes the palette from the owner that the base Create stores.
void TButtonFlex::Create(const std::string& text, int left, int top, int right, int bottom, TWnd* owner,
                         std::uint16_t styleId, std::uint16_t hoverStyleId, int kind, const std::string& artwork,
                         const std::string& lamp, BOOL useLamp) {
    const std::uint64_t start = ButtonTimings::Now();
    m_pNormalStyle = m_pTextManager ? m_pTextManager->GetStyle(styleId) : nullptr;
    m_pHoverStyle = m_pTextManager ? m_pTextManager->GetStyle(hoverStyleId) : nullptr;
    m_strText = text;
    // SetFrame accepts frames 0 to kind - 1, so kind 4 has frames 0 to 3 and a toggle of kind 6
    // has 0 to 5.
    m_nFrameCount = kind;
    m_bUseLamp = useLamp;
    m_rcOwn = {0, 0, right - left, bottom - top};
    TButtonBase::SetKind(kind);
    LoadArtworks(artwork, lamp);
    m_nSurfaceWidth = right - left;
    m_nSurfaceHeight = bottom - top;
    // The window's first WM_SIZE makes the surface (CreateSurface below); the state pictures are
    // drawn once, below, when the texts they carry are ready.
    m_bCreating = true;
    TButtonBase::Create(left, top, right - left, bottom - top, owner);
    m_bCreating = false;
    RenderTexts();
    RenderAll(m_nKind + 1, m_rcOwn.width(), m_rcOwn.height(), 0);
    // From here on a WM_SIZE also calls OnSized.
    m_bRendered = 1;
    GetButtonTimings().flexCreate += ButtonTimings::Now() - start;
}

// False means there is no usable border artwork. A missing lamp still gives true: the lamp
// pictures stay empty and DrawLamps then draws nothing.
bool TButtonFlex::LoadArtworks(const std::string& artwork, const std::string& lamp) {
    ReleaseArtworks();
    m_lampPictures.clear();
    m_pArtwork = framework::LoadArtworkCopy(artwork == "DEFAULT" ? "ANI_FLEX2" : artwork, 0,
                                           {"TButtonFlex::Create Failed.  No Animation Resource",
                                            "TButtonFlex: Could not Load Frames", "TButtonFlex: No Resource Data"});
    if (!m_pArtwork) return false;
    const TFrame& first = m_pArtwork->GetFrames().front();
    const int w = first.m_nWidth, h = first.m_nHeight;
    // Every piece lies inside a frame of at least 20 x 20; a smaller one would be read outside.
    if (w < 2 * kPiece || h < 2 * kPiece) {
        LogError("TButtonFlex: Artwork is smaller than its pieces");
        framework::ReleaseArtworkCopy(m_pArtwork);
        return false;
    }
    // The pixel at (10, 10), just inside the top left corner piece, gives the ground colour of the
    // state, lamp and text pictures; ReportShownTexts also tells ink from ground by it.
    m_nFill = framework::StoredPixel(first, kPiece, kPiece).value_or(0);
    const auto key = framework::ArtworkKey(*m_pArtwork);
    std::fill(std::begin(m_artworkKey), std::end(m_artworkKey), key.value_or(0));
    // Four corners (top left, top right, bottom left, bottom right), then the left, top, right and
    // bottom edges. In a 30 x 24 frame the bottom right corner is {20, 14, 30, 24}.
    m_pieces = {{0, 0, 10, 10},     {w - 10, 0, w, 10},  {0, h - 10, 10, h}, {w - 10, h - 10, w, h},
                {0, 10, 10, 20},    {10, 0, 20, 10},     {w - 10, 10, w, 20}, {10, h - 10, 20, h}};
    m_rcCentre = {10, 10, 20, 20};
    // A toggle gets a lamp whatever the caller asked for, since the lamp is what tells selected
    // from unselected.
    if (m_nKind == 6) m_bUseLamp = 1;
    if (!m_bUseLamp) return true;
    m_pLamp = framework::LoadArtworkCopy(lamp == "DEFAULT" ? "ANI_LIGHT" : lamp, 0,
                                        {"TButtonFlex::Create Failed.  No Toggle Resource",
                                         "TButtonFlex: Could not Load Frames", "TButtonFlex: No Toggle Data"});
    if (!m_pLamp) return true;
    const TFrame& lampFrame = m_pLamp->GetFrames().front();
    m_rcLamp = {0, 0, lampFrame.m_nWidth, lampFrame.m_nHeight};
    const auto lampKey = framework::ArtworkKey(*m_pLamp);
    std::fill(std::begin(m_lampKey), std::end(m_lampKey), lampKey.value_or(0));
    m_lampSettings.mode = lampKey ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        m_lampPictures.push_back(MakePicture(m_rcLamp.width(), m_rcLamp.height(), m_nFill));
        // Ordinary buttons use lamp i for state i. A toggle draws only lamps 0 and 1, and its
        // fourth picture repeats frame 2. A frame the artwork lacks leaves a plain filled picture.
        const int frame = m_nKind == 6 && i == 3 ? 2 : i;
        if (const TFrame* f = framework::ArtworkFrame(m_pLamp, frame))
            framework::BlitArtwork(*m_lampPictures.back(), 0, 0, *f, false, m_lampSettings);
    }
    return true;
}

// The count takes effect only when the pictures are made anew, that is on a new size or when
// forced; a change of kind at the same size therefore has to force it.
void TButtonFlex::RenderAll(int count, int width, int height, BOOL force) {
    if (force || width != m_nRenderedWidth || height != m_nRenderedHeight) {
        // New pictures are made, in the fill colour, when they are first drawn.
        m_statePictures.clear();
        m_statePictures.resize(static_cast<std::size_t>(std::max(count, 0)));
        m_nRenderedWidth = width;
        m_nRenderedHeight = height;
    }
    RenderStates();
}

void TButtonFlex::RenderStates() {
    // Every picture is drawn again, over what it holds, when its state first shows; the current
    // one at once.
    m_nStaleStates = ~0u;
    // The placement is kept with this set of pictures, so a state drawn later puts its lamp where
    // the states drawn earlier have it.
    m_nRenderedPlacement = m_nLampPlacement;
    SetFrame(m_nCurrentFrame, 1);
}

// Null for a state outside the set. Each state has one bit in the stale mask, so a picture is
// drawn once and then reused until RenderStates marks it again.
const TBackDrop* TButtonFlex::GetStatePicture(int state) {
    if (state < 0 || static_cast<std::size_t>(state) >= m_statePictures.size()) return nullptr;
    if (m_nStaleStates & (1u << state)) DrawState(state);
    return m_statePictures[static_cast<std::size_t>(state)].get();
}

// Draws one state by running the steps for the whole set with m_nDrawing fixed: for index 2 of
// kind 4, DrawBorder(0, 0) finds no target and only DrawBorder(1, 2) draws. The drawing index and
// the lamp placement are swapped in for this time and put back at the end.
void TButtonFlex::DrawState(int index) {
    m_nStaleStates &= ~(1u << index);
    const int drawing = std::exchange(m_nDrawing, index);
    const int placement = std::exchange(m_nLampPlacement, m_nRenderedPlacement);
    // Called for its effect: the picture exists from here on even if no later step draws into it.
    PictureToDraw(index);
    const int k = m_nKind;
    // Artwork frame 1 is the border of the pressed states 2 and 5; the other states use frame 0.
    DrawBorder(0, 0);
    if (k != 1) DrawBorder(0, 1);
    if (k != 1 && k != 2) DrawBorder(1, 2);
    if (k != 1 && k != 2 && k != 3) DrawBorder(0, 3);
    if (k == 6) {
        DrawBorder(0, 4);
        DrawBorder(1, 5);
    }
    if (m_bUseLamp) DrawLamps();
    DrawTexts();
    m_nLampPlacement = placement;
    m_nDrawing = drawing;
}

// A negative m_nDrawing sets no limit; otherwise a picture other than the one being drawn gives
// null, which the helpers take as nothing to do. A missing picture is made here in the fill
// colour.
TBackDrop* TButtonFlex::PictureToDraw(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_statePictures.size()) return nullptr;
    if (m_nDrawing >= 0 && index != m_nDrawing) return nullptr;
    auto& picture = m_statePictures[static_cast<std::size_t>(index)];
    if (!picture) picture = MakePicture(m_nRenderedWidth, m_nRenderedHeight, m_nFill);
    return picture.get();
}

void TButtonFlex::DrawBorder(int artworkFrame, int picture) {
    const TFrame* frame = framework::ArtworkFrame(m_pArtwork, artworkFrame);
    TBackDrop* target = frame ? PictureToDraw(picture) : nullptr;
    if (target) framework::DrawArtworkBorder(*target, *frame, m_pieces, kPiece, m_rcOwn.width(), m_rcOwn.height(), m_settings);
}

void TButtonFlex::CopyPicture(TBackDrop& target, const TBackDrop* picture, int x, int y) {
    // Null is allowed: TextPicture gives it for a disabled text without a normal style.
    if (picture) target.Blit(x, y, picture, {0, 0, picture->GetWidth(), picture->GetHeight()}, m_settings);
}

// The lamp is centred vertically and stands 10 pixels from the left for placement 1, else in the
// middle. A lamp 12 high in a button 30 high starts at y = 9.
void TButtonFlex::DrawLamps() {
    if (m_lampPictures.size() < 4) return;
    const int W = m_rcOwn.width(), H = m_rcOwn.height();
    const int y = (H - m_rcLamp.height()) / 2;
    const int x = m_nLampPlacement == 1 ? 10 : (W - m_rcLamp.width()) / 2;
    const auto put = [&](int picture, std::size_t lamp, int dx) {
        // The one offset serves both directions, so -1 moves the lamp a pixel up and left, in step
        // with the text of a pressed toggle.
        if (TBackDrop* target = PictureToDraw(picture)) CopyPicture(*target, m_lampPictures[lamp].get(), x + dx, y + dx);
    };
    if (m_nKind == 6) {
        put(0, 0, 0);
        put(1, 0, 0);
        put(2, 0, -1);
        put(3, 1, 0);
        put(4, 1, 0);
        put(5, 1, -1);
        return;
    }
    // Here the lamp picture itself changes with the state, so it is not shifted. States beyond the
    // button's kind find no target.
    put(0, 0, 0);
    for (int i = 1; i < 4; ++i) put(i, static_cast<std::size_t>(i), 0);
}

// Discards the cached text pictures and measures the text again. The palette is set first because
// the pictures are later drawn for the owner's colours.
void TButtonFlex::RenderTexts() {
    m_pNormalText.reset();
    m_pHoverText.reset();
    m_pDisabledText.reset();
    if (m_pTextManager && m_pOwner) m_pTextManager->SetScreenPalette(m_pOwner->GetPalette());
    const ui::Size size = m_pTextManager ? m_pTextManager->MeasureText(m_pNormalStyle, m_strText, m_nTextFlags) : ui::Size{};
    // One pixel more than measured in each direction; without a text manager the size is 1 x 1.
    m_rcText = {0, 0, size.cx + 1, size.cy + 1};
    // The pictures themselves are rendered when first needed (TextPicture).
}

// Renders a look on first use and keeps it until RenderTexts drops it. The hover look falls back
// to the normal style when it has none of its own.
const TBackDrop* TButtonFlex::TextPicture(TextLook look) const {
    std::unique_ptr<TBackDrop>& cached = look == TEXT_NORMAL ? m_pNormalText : look == TEXT_HOVER ? m_pHoverText : m_pDisabledText;
    if (cached) return cached.get();
    // Only kind 4 has a disabled text, and it borrows the normal style, which is used without a
    // test further down.
    if (look == TEXT_DISABLED && (m_nKind != 4 || !m_pNormalStyle)) return nullptr;
    const auto render = [&](TTextStyle* style) {
        auto picture = MakePicture(m_rcText.width(), m_rcText.height(), m_nFill);
        if (m_pTextManager)
            m_pTextManager->DrawText(picture.get(), style, m_strText, 0, 0, m_rcText.width(), m_rcText.height(), m_nTextFlags);
        return picture;
    };
    if (look == TEXT_NORMAL) {
        cached = render(m_pNormalStyle);
    } else if (look == TEXT_HOVER) {
        cached = render(m_pHoverStyle ? m_pHoverStyle : m_pNormalStyle);
    } else {
        // Drawn in the normal style with the disabled colour, for this drawing only.
        const framework::COLORREF colour = m_pNormalStyle->GetTextColor();
        m_pNormalStyle->SetTextColor(GetAppColor("DISABLED_TEXT"));
        cached = render(m_pNormalStyle);
        m_pNormalStyle->SetTextColor(colour);
    }
    return cached.get();
}

// The code counts through a 3 x 3 grid by rows: 5 gives column 2 and row 1, the right end at mid
// height. Codes outside 0 to 8 fall back to the top left place.
ui::Point TButtonFlex::TextPosition() const {
    const int W = m_rcOwn.width(), H = m_rcOwn.height();
    const int tw = m_rcText.width(), th = m_rcText.height();
    const int code = m_nTextAlignment;
    if (code < 0 || code > 8) return {10, 10};
    int centre = (W - tw) / 2;
    // A centred text that would run over a lamp at the left end is centred in the room beside it.
    if (m_bUseLamp && m_pLamp && m_nLampPlacement == 1) {
        const int lampRight = 10 + m_rcLamp.width();
        // With a button 100 wide, a text of 50 and a lamp of 20, plain centring gives 25, which is
        // left of the lamp's end at 30; the text then starts at 30 + (100 - 30 - 50) / 2 = 40.
        if (centre < lampRight) centre = lampRight + (W - lampRight - tw) / 2;
    }
    const int columns[] = {10, centre, W - tw - 10};
    const int rows[] = {10, (H - th) / 2, H - th - 10};
    return {columns[code % 3], rows[code / 3]};
}

// Pressed states use the hover text moved a pixel up and left. Picture 3 depends on the kind: the
// disabled text for kind 4, the normal text of a selected toggle for kind 6.
void TButtonFlex::DrawTexts() {
    const ui::Point at = TextPosition();
    // A text picture is rendered only for a state picture drawn now.
    const auto put = [&](int picture, TextLook look, int dx) {
        if (TBackDrop* target = PictureToDraw(picture)) CopyPicture(*target, TextPicture(look), at.x + dx, at.y + dx);
    };
    const int k = m_nKind;
    put(0, TEXT_NORMAL, 0);
    if (k >= 2) put(1, TEXT_HOVER, 0);
    if (k >= 3) put(2, TEXT_HOVER, -1);
    if (k == 4) put(3, TEXT_DISABLED, 0);
    if (k == 6) {
        put(3, TEXT_NORMAL, 0);
        put(4, TEXT_HOVER, 0);
        put(5, TEXT_HOVER, -1);
    }
}

// Repeats the choice of look and shift made in DrawTexts for the frame now shown; the two must
// change together, or the reported text would differ from the drawn one.
TButtonFlex::ShownLabel TButtonFlex::CurrentLabel() const {
    const int f = m_nCurrentFrame;
    const framework::COLORREF normal = m_pNormalStyle ? m_pNormalStyle->GetTextColor() : 0;
    const TTextStyle* hoverStyle = m_pHoverStyle ? m_pHoverStyle : m_pNormalStyle;
    const framework::COLORREF hover = hoverStyle ? hoverStyle->GetTextColor() : 0;
    if (f == 1 || f == 4) return {TextPicture(TEXT_HOVER), m_nFill, 0, hover};
    if (f == 2 || f == 5) return {TextPicture(TEXT_HOVER), m_nFill, -1, hover};
    if (f == 3 && m_nKind == 4) return {TextPicture(TEXT_DISABLED), m_nFill, 0, GetAppColor("DISABLED_TEXT")};
    return {TextPicture(TEXT_NORMAL), m_nFill, 0, normal};
}

// Reports the text in the button's own coordinates: where its ink lies, and the room it may take.
// Nothing is reported without a text, a text picture or an artwork.
void TButtonFlex::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    const ShownLabel label = CurrentLabel();
    if (m_strText.empty() || !label.picture || !m_pArtwork) return;
    // A text drawn in its ground's own colour leaves no ink: it is reported where it lies all the same.
    Rect ink = framework::InkBounds(*label.picture, label.ground);
    // The - 1 takes off the extra pixel that RenderTexts added to the measured size.
    if (ink.empty()) ink = {0, 0, label.picture->GetWidth() - 1, label.picture->GetHeight() - 1};
    const ui::Point at = TextPosition();
    ui::ShownText shown;
    shown.text = m_strText;
    shown.needed = ink.offset(at.x + label.shift, at.y + label.shift);
    constexpr int kBevel = 2;
    // A button of 100 x 30 leaves {2, 2, 98, 28}; with a lamp 20 wide at the left end the room
    // starts at 30, the same edge TextPosition uses.
    shown.room = m_rcOwn.inflate(-kBevel, -kBevel);
    // A lamp at the left end takes that part of the button.
    if (m_bUseLamp && m_pLamp && m_nLampPlacement == 1) shown.room.left = 10 + m_rcLamp.width();
    shown.ink = framework::SmoothTextInk(label.colour, m_pOwner);
    texts.push_back(std::move(shown));
}

// Frames outside the kind's range are ignored, so callers may ask for a look the button does not
// have. Force is for a picture whose content changed while its number did not.
void TButtonFlex::SetFrame(int frame, BOOL force) {
    if (!m_pArtwork || (frame == m_nCurrentFrame && !force) || frame >= m_nFrameCount || frame < 0) return;
    TBackDrop* surface = GetSurface();
    const TBackDrop* picture = surface ? GetStatePicture(frame) : nullptr;
    if (!picture) return;
    surface->Blit(0, 0, picture, {0, 0, picture->GetWidth(), picture->GetHeight()}, TBackDrop::DefaultSettings());
    // Recorded only after the copy; if no picture was available the old number stays, and a later
    // request for this frame is not taken as already done.
    m_nCurrentFrame = frame;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Without an artwork no surface is made, and WM_PAINT then goes to the default handling.
void TButtonFlex::CreateSurface(int width, int height, BOOL force) {
    if (!m_pArtwork) return;
    const TBackDrop* surface = GetSurface();
    if (!force && surface && surface->GetWidth() == width && surface->GetHeight() == height) return;
    // Set before RenderAll, because border, lamp and text are placed by this rectangle.
    m_rcOwn = {0, 0, width, height};
    TButtonBase::CreateSurface(width, height, 0);
    if (m_bCreating) return;
    // The new surface is still blank; this draws the current state at the new size and copies it
    // in.
    RenderAll(m_nKind + 1, width, height, 0);
}

void TButtonFlex::SetText(const std::string& text) {
    if (text == m_strText) return;
    m_strText = text;
    RenderTexts();
    // The size is unchanged, so the pictures must be forced anew; otherwise the new text would be
    // drawn over the old one.
    RenderAll(m_nKind + 1, m_rcOwn.width(), m_rcOwn.height(), 1);
}

// Replaces the artworks given to Create with the default ones. The kind is stored first, because
// LoadArtworks decides by it whether a lamp is needed.
void TButtonFlex::SetKind(int kind) {
    TButtonBase::SetKind(kind);
    m_nFrameCount = kind;
    // The earlier copies go back to the cache as the default artworks replace them.
    LoadArtworks("DEFAULT", "DEFAULT");
    RenderTexts();
    RenderAll(kind + 1, m_rcOwn.width(), m_rcOwn.height(), 1);
}

void TButtonFlex::SetTextAlignment(int code) {
    if (code == m_nTextAlignment) return;
    m_nTextAlignment = code;
    // The text pictures stay valid, since only their place changes; the state pictures are forced
    // anew so that the text does not also remain at its old place.
    RenderAll(m_nKind + 1, m_rcOwn.width(), m_rcOwn.height(), 1);
}

// The button's rectangle is in the owner's coordinates; a positive bar offset moves the source
// down, so a button at top 40 with an offset of 24 copies from row 64. Without an owner surface
// the picture stays as it is.
void TButtonFlex::CopyOwnerBackground(TBackDrop& picture) {
    TBackDrop* background = m_pOwner ? m_pOwner->GetSurface() : nullptr;
    if (!background) return;
    Rect source = m_rcButton;
    const int offset = m_pOwner->GetBarOffset();
    if (offset > 0) source = source.offset(0, offset);
    picture.Blit(0, 0, background, source, TBackDrop::DefaultSettings());
}
