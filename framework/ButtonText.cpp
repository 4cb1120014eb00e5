/*
 * Draws a text, with an optional artwork beside it, over a copy of the background. Texts and
 * artwork frames are rendered once into pictures; Compose then layers background, artwork and text
 * into the surface for the current frame. Creation has to measure the text before placing it, and
 * place it before composing. Later changes of frame, text, position or size end in Compose again,
 * and mouse hits are tested against the rectangle left by the placement.
 */
#include "framework/ButtonText.h"

#include "framework/ArtworkFrame.h"
#include "framework/FrameworkApp.h"
#include "framework/ShownTexts.h"
#include "framework/Sound.h"
#include "framework/TextManager.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

// Text pictures are filled with this value and copied with it as the key, so the background shows
// around the letters.
constexpr std::uint8_t kTextKey = 33;

} // namespace

TButtonText::TButtonText(unsigned formatFlags) : m_pTextManager(GetTextManager()), m_nFormatFlags(formatFlags) {
    m_nSurfaceFill = kTextKey;
    std::fill(std::begin(m_textKey), std::end(m_textKey), kTextKey);
    m_textSettings = {m_textKey, 1, 0, 8, 0, 1, 0};
    m_artworkSettings = {m_artworkKey, 1, 0, 8, 0, 1, 0};
}

// The window is destroyed first, while the sound, the pictures and the artwork copy it may still
// use exist.
TButtonText::~TButtonText() {
    DestroyWindow();
    if (m_pSound) m_pSound->Kill();
    ReleaseArtwork();
}

void TButtonText::ReleaseArtwork() { framework::ReleaseArtworkCopy(m_pArtwork); }

int TButtonText::Create(std::uint16_t styleId, const std::string& text, int left, int top, int right, int bottom,
                        TWnd* owner, int kind, std::uint16_t hoverStyleId, BOOL useArtwork, const std::string& artwork) {
    const std::uint64_t start = ButtonTimings::Now();
    m_bUseArtwork = useArtwork;
    m_pNormalStyle = m_pTextManager ? m_pTextManager->GetStyle(styleId) : nullptr;
    m_pHoverStyle = m_pTextManager ? m_pTextManager->GetStyle(hoverStyleId) : nullptr;
    m_strText = text;
    SetKind(kind);
    m_nSurfaceWidth = right - left;
    m_nSurfaceHeight = bottom - top;
    TButtonBase::Create(left, top, right - left, bottom - top, owner);
    // The text is measured before the artwork is loaded, because LoadArtwork places the text by
    // its width and height.
    RenderTexts(kind);
    // Without its artwork the button still works as a plain text button.
    if (!m_bUseArtwork || !LoadArtwork(artwork)) {
        // After a failed load m_bUseArtwork can still be set, but m_artworkPictures is empty, so
        // Compose draws the text alone.
        PlaceText(m_nAlignmentCode, 0);
        m_rcHit = m_rcText.offset(m_nTextX, m_nTextY);
    } else if (m_nFormatFlags & TM_WORDBREAK) {
        // A wrapped text wraps in the room the artwork leaves, now that its width is known.
        RenderTexts(kind);
        // The second rendering can change the text's size, so the placement made by LoadArtwork is
        // worked out again.
        PlaceBesideArtwork();
    }
    Compose();
    // Set last: OnMoved and OnSized compose only once this is set, when the pictures and the
    // placement are ready.
    m_bRendered = 1;
    GetButtonTimings().textCreate += ButtonTimings::Now() - start;
    return 1;
}

int TButtonText::CreateLabel(std::uint16_t styleId, const std::string& text, int left, int top, int right, int bottom,
                             TWnd* owner) {
    const std::uint64_t start = ButtonTimings::Now();
    m_pNormalStyle = m_pTextManager ? m_pTextManager->GetStyle(styleId) : nullptr;
    m_strText = text;
    m_nSurfaceWidth = right - left;
    m_nSurfaceHeight = bottom - top;
    // A label is a kind 1 button: one text picture, no hover look and no mouse input. Its place
    // comes from the format flags instead of the alignment code.
    SetKind(1);
    TButtonBase::Create(left, top, right - left, bottom - top, owner);
    SetMouseInput(0);
    RenderTexts(1);
    PlaceByFlags();
    Compose();
    m_bRendered = 1;
    GetButtonTimings().textCreate += ButtonTimings::Now() - start;
    return 1;
}

void TButtonText::RenderTexts(int kind) {
    m_textPictures.clear();
    // The text has the button's room less its artwork's column.
    const int artwork = m_pArtwork ? m_rcArtwork.width() : 0;
    Rect box{0, 0, m_nSurfaceWidth - artwork, m_nSurfaceHeight};
    const ui::Size size = m_pTextManager ? m_pTextManager->MeasureTextInBox(m_pNormalStyle, m_strText, box, m_nFormatFlags)
                                         : ui::Size{};
    m_nTextWidth = size.cx;
    m_nTextHeight = size.cy;
    m_rcText = {0, 0, size.cx, size.cy};
    m_textPictures.push_back(MakePicture(size.cx, size.cy, kTextKey));
    // Both pictures take the size measured in the normal style, so the text keeps its place when
    // the look changes. Kind 1 has no second picture, and ShownTextPicture then stays with the
    // first.
    if (kind > 1) m_textPictures.push_back(MakePicture(size.cx, size.cy, kTextKey));
    if (!m_pTextManager) return;
    m_pTextManager->DrawText(m_textPictures[0].get(), m_pNormalStyle, m_strText, 0, 0, size.cx, size.cy, m_nFormatFlags);
    if (kind >= 2)
        m_pTextManager->DrawText(m_textPictures[1].get(), m_pHoverStyle ? m_pHoverStyle : m_pNormalStyle, m_strText, 0, 0,
                                 size.cx, size.cy, m_nFormatFlags);
}

// Codes 0 to 8 number a 3 x 3 grid row by row: code % 3 is the column, code / 3 the row. A 50 x 16
// text on a 120 x 40 surface without artwork has 70 x 24 free, so code 5 puts it at (70, 12),
// right and centred vertically. Other codes give the top left corner.
void TButtonText::PlaceText(int code, int artworkWidth) {
    const int a = m_bUseArtwork ? artworkWidth : 0;
    const int freeWidth = m_nSurfaceWidth - m_nTextWidth - a;
    const int freeHeight = m_nSurfaceHeight - m_nTextHeight;
    const int columns[] = {a, freeWidth / 2, freeWidth};
    const int rows[] = {0, freeHeight / 2, freeHeight};
    if (code < 0 || code > 8) {
        m_nTextX = m_nTextY = 0;
        return;
    }
    m_nTextX = columns[code % 3];
    m_nTextY = rows[code / 3];
}

// With both flags set the centre wins, as it is tested last; with neither the position stays as it
// was. A text 50 wide on a surface of 120 starts at 70 for right and 35 for centre. Either flag
// moves it to the top.
void TButtonText::PlaceByFlags() {
    if (m_nFormatFlags & TM_RIGHT) {
        m_nTextX = m_nSurfaceWidth - m_nTextWidth;
        m_nTextY = 0;
    }
    if (m_nFormatFlags & TM_CENTER) {
        m_nTextX = (m_nSurfaceWidth - m_nTextWidth) / 2;
        m_nTextY = 0;
    }
}

bool TButtonText::LoadArtwork(const std::string& name) {
    ReleaseArtwork();
    // Cleared before loading, so a failure leaves no pictures of the previous artwork for Compose
    // to draw.
    m_artworkPictures.clear();
    m_pArtwork = framework::LoadArtworkCopy(name == "DEFAULT" ? "ANI_TEXTART" : name, 1,
                                           {"TButtonText::Create Failed.  No Animation Resource",
                                            "TButtonText: Could not Load Frames", "TButtonText: No Resource Data"});
    if (!m_pArtwork) return false;
    const TFrame& first = m_pArtwork->GetFrames().front();
    m_rcArtwork = {0, 0, first.m_nWidth, first.m_nHeight};
    PlaceBesideArtwork();
    const auto key = framework::ArtworkKey(*m_pArtwork);
    std::fill(std::begin(m_artworkKey), std::end(m_artworkKey), key.value_or(0));
    // Without a key pixel the frames are copied whole.
    m_artworkSettings.mode = key ? 1 : 0;
    // Compose uses the current frame as the index into these pictures, so there is one for each
    // frame a kind may show, even where no artwork is copied into it.
    const std::size_t count = m_nKind == 6 ? 6 : 4;
    for (std::size_t i = 0; i < count; ++i) m_artworkPictures.push_back(MakePicture(first.m_nWidth, first.m_nHeight, kTextKey));
    const auto copy = [this](int picture, int frame) {
        if (const TFrame* f = framework::ArtworkFrame(m_pArtwork, frame))
            framework::BlitArtwork(*m_artworkPictures[static_cast<std::size_t>(picture)], 0, 0, *f, true, m_artworkSettings);
    };
    // Kind 1 fills only picture 0, kind 2 adds 1, and the higher kinds add 2. Kind 4 repeats frame
    // 2 as picture 3, while kind 6 has frames of its own for 3 to 5. A missing frame leaves its
    // picture in the fill colour.
    copy(0, 0);
    if (m_nKind != 1) copy(1, 1);
    if (m_nKind != 1 && m_nKind != 2) copy(2, 2);
    if (m_nKind == 4) copy(3, 2);
    if (m_nKind == 6)
        for (int i = 3; i <= 5; ++i) copy(i, i);
    return true;
}

// Frames 0 and 3 show the normal text, the others the hover text if there is one.
std::size_t TButtonText::ShownTextPicture() const {
    const int f = m_nCurrentFrame;
    return (f == 0 || f == 3 || m_textPictures.size() < 2) ? 0 : 1;
}

void TButtonText::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    const std::size_t which = ShownTextPicture();
    if (m_strText.empty() || which >= m_textPictures.size()) return;
    // Measured from the pixels drawn, not from the text's box, so a text that left no ink is not
    // reported.
    const Rect ink = framework::InkBounds(*m_textPictures[which], kTextKey);
    if (ink.empty()) return;
    const TTextStyle* style = which == 1 && m_pHoverStyle ? m_pHoverStyle : m_pNormalStyle;
    ui::ShownText shown;
    shown.text = m_strText;
    // The same one pixel drop that Compose gives frames 2 and 5; the two must stay in step or the
    // reported place is wrong.
    const int down = (m_nCurrentFrame == 2 || m_nCurrentFrame == 5) ? 1 : 0;
    shown.needed = ink.offset(m_nTextX, m_nTextY + down);
    shown.room = {m_bUseArtwork && m_pArtwork ? m_rcArtwork.width() : 0, 0, m_nSurfaceWidth, m_nSurfaceHeight};
    shown.ink = style ? framework::SmoothTextInk(style->GetTextColor(), m_pOwner) : 0;
    // The hover look draws the text in the hover style where it stands now.
    if (which == 0 && m_textPictures.size() > 1 && m_pHoverStyle && ui::isWindowEnabled(m_hWnd))
        shown.looks.push_back({"hover", framework::SmoothTextInk(m_pHoverStyle->GetTextColor(), m_pOwner)});
    texts.push_back(std::move(shown));
}

// Relies on the text size from RenderTexts and on m_rcArtwork. The hit area is the text's
// rectangle with its left side pulled to 0, so the artwork's column answers the mouse too: a text
// from x 30 to 80 gives 0 to 80.
void TButtonText::PlaceBesideArtwork() {
    PlaceText(m_nAlignmentCode, m_rcArtwork.width());
    m_rcHit = m_rcText.offset(m_nTextX, m_nTextY);
    m_nArtworkY = (m_rcHit.height() - m_rcArtwork.height()) / 2;
    m_nArtworkX = 0;
    m_rcHit.left = 0;
}

void TButtonText::Compose() {
    TBackDrop* surface = GetSurface();
    if (!surface) return;
    CopyBackground();
    const int f = m_nCurrentFrame;
    // A frame without a picture, or a negative one, simply leaves the artwork out.
    if (m_bUseArtwork && f >= 0 && static_cast<std::size_t>(f) < m_artworkPictures.size()) {
        const TBackDrop& picture = *m_artworkPictures[static_cast<std::size_t>(f)];
        surface->Blit(m_nArtworkX, m_nArtworkY, &picture, {0, 0, picture.GetWidth(), picture.GetHeight()},
                      m_artworkSettings);
    }
    const std::size_t which = ShownTextPicture();
    if (which < m_textPictures.size()) {
        const TBackDrop& text = *m_textPictures[which];
        const int down = (f == 2 || f == 5) ? 1 : 0;
        surface->Blit(m_nTextX, m_nTextY + down, &text, {0, 0, text.GetWidth(), text.GetHeight()}, m_textSettings);
    }
}

void TButtonText::SetText(const std::string& text) {
    if (text == m_strText) return;
    m_strText = text;
    // The new text has a new size, so position and hit area are derived again after the rendering,
    // in that order.
    RenderTexts(m_nKind);
    PlaceByFlags();
    // The button answers the mouse over its new text (a button made empty had no hit area).
    m_rcHit = m_rcText.offset(m_nTextX, m_nTextY);
    if (m_pArtwork) m_rcHit.left = 0;
    Compose();
}

TWnd* TButtonText::SetParentWindow(TWnd* parent) {
    // The old parent is read before the change, since afterwards the window would report the new
    // one.
    TWnd* previous = HasWindow() ? TWnd::FromHandle(ui::getParent(m_hWnd)) : nullptr;
    if (HasWindow()) ui::setParent(m_hWnd, parent ? parent->GetSafeHwnd() : HWND{});
    return previous;
}

void TButtonText::SetFrame(int frame, BOOL force) {
    // The frame number alone decides here; force is not consulted.
    if (frame == m_nCurrentFrame) return;
    m_nCurrentFrame = frame;
    Compose();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TButtonText::OnEnter(int x, int y) { TButtonBase::OnEnter(x, y); }

void TButtonText::OnMoved() {
    // The surface holds a copy of the background, which no longer matches once the button has
    // moved.
    if (m_bRendered) Compose();
}

void TButtonText::OnSized() {
    // Only the layers are drawn again; the text is neither measured nor placed anew for the new
    // size.
    if (m_bRendered) Compose();
}

void TButtonText::CopyBackground() { TButtonBase::CopyBackground(); }

// Only the text and the artwork's column count as the button; the rest of its window does not.
TButtonText::BOOL TButtonText::HitTest(int x, int y) { return m_rcHit.contains({x, y}) ? 1 : 0; }
