/*
 * Renders two complete pictures, 0 for the front look and 1 for the back, and shows one by copying
 * it into the surface. Each picture is built as background, border pieces, then text, because
 * every step paints over the one before. m_nTabState is the index of the picture to show, so it
 * has to be set before SetFrame runs; the frame number passed there is only remembered.
 */
#include "framework/ButtonTab.h"

#include "framework/ArtworkFrame.h"
#include "framework/TextManager.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

TButtonTab::TButtonTab() { m_settings.mode = 1; }

// The window goes while the tab's members and overrides still exist; from the base destructor
// virtual calls would no longer reach them.
TButtonTab::~TButtonTab() { DestroyWindow(); }

void TButtonTab::Create(const std::string& text, int left, int top, int right, int bottom, TWnd* owner,
                        std::uint16_t styleId, const std::string&) {
    TButtonFlex::Create(text, left, top, right, bottom, owner, styleId, styleId, 3, "ANI_TAB", "DEFAULT", 0);
    RenderStates();
}

void TButtonTab::RenderStates() {
    if (!m_bRendered) return;
    DrawBorder(0, 0);
    DrawBorder(1, 1);
    DrawTexts();
    SetFrame(m_nCurrentFrame, 1);
}

void TButtonTab::DrawBorder(int artworkFrame, int picture) {
    TBackDrop* drawn = PictureToDraw(picture);
    if (!drawn) return;
    TBackDrop& target = *drawn;
    CopyOwnerBackground(target);
    const TFrame* frame = framework::ArtworkFrame(m_pArtwork, artworkFrame);
    if (!frame) return;
    const int W = m_rcOwn.width(), H = m_rcOwn.height();
    const auto piece = [&](const Rect& p, int x, int y) { framework::BlitArtwork(target, x, y, *frame, false, p, m_settings); };
    // Centre tiles may run under the right edge, which is drawn later: at W = 87 the last column
    // spans 80 to 90 while the right pieces start at 77.
    for (int r = 0; r <= (H - 10) / 10; ++r)
        for (int c = 0; c <= (W - 17) / 10; ++c) piece(m_rcCentre, 10 + 10 * c, 10 + 10 * r);
    for (int r = 0; r <= H / 10; ++r) {
        piece(m_pieces.left, 0, 10 + 10 * r);
        piece(m_pieces.right, W - 10, 10 + 10 * r);
    }
    // At W = 85 six whole pieces cover x 10 to 70 and a rest of 5 reaches 75, where the right
    // corner starts. The test W > 20 keeps out a negative remainder.
    const int full = (W - 20) / 10;
    for (int c = 0; c < full; ++c) piece(m_pieces.top, 10 + 10 * c, 0);
    if (const int rest = (W - 20) % 10; W > 20 && rest != 0) {
        // The last top-edge piece is cut to the width that is left.
        const Rect& top = m_pieces.top;
        piece({top.left, top.top, top.left + rest, top.bottom}, 10 + 10 * full, 0);
    }
    piece(m_pieces.topLeft, 0, 0);
    piece(m_pieces.topRight, W - 10, 0);
}

void TButtonTab::RenderTexts() {
    const TFrame* back = framework::ArtworkFrame(m_pArtwork, 1);
    // The back text is drawn on the back artwork's own fill, read at (10, 10) of frame 1; without
    // that pixel it takes the front fill.
    m_nBackFill = back ? framework::StoredPixel(*back, 10, 10).value_or(m_nFill) : m_nFill;
    const ui::Size size = m_pTextManager ? m_pTextManager->MeasureText(m_pNormalStyle, m_strText, m_nTextFlags) : ui::Size{};
    m_pBackText = MakePicture(size.cx + 1, size.cy + 1, m_nBackFill);
    if (m_pTextManager)
        m_pTextManager->DrawText(m_pBackText.get(), m_pNormalStyle, m_strText, 0, 0, size.cx + 1, size.cy + 1, m_nTextFlags);
    TButtonFlex::RenderTexts();
}

void TButtonTab::DrawTexts() {
    const ui::Point at = TextPosition();
    if (TBackDrop* front = PictureToDraw(0)) CopyPicture(*front, TextPicture(TEXT_NORMAL), at.x, at.y);
    if (TBackDrop* back = PictureToDraw(1)) CopyPicture(*back, m_pBackText.get(), at.x, at.y);
}

TButtonFlex::ShownLabel TButtonTab::CurrentLabel() const {
    const framework::COLORREF colour = m_pNormalStyle ? m_pNormalStyle->GetTextColor() : 0;
    if (m_nTabState == 0) return {TextPicture(TEXT_NORMAL), m_nFill, 0, colour};
    return {m_pBackText.get(), m_nBackFill, 0, colour};
}

void TButtonTab::SetFrame(int frame, BOOL force) {
    // SetSelected and Deselect force the call because they change the picture to show but not the
    // frame number.
    if (!m_pArtwork || (frame == m_nCurrentFrame && !force)) return;
    TBackDrop* surface = GetSurface();
    const auto state = static_cast<std::size_t>(m_nTabState);
    if (!surface || state >= m_statePictures.size() || !m_statePictures[state]) return;
    const TBackDrop& picture = *m_statePictures[state];
    surface->Blit(0, 0, &picture, {0, 0, picture.GetWidth(), picture.GetHeight()}, TBackDrop::DefaultSettings());
    m_nCurrentFrame = frame;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TButtonTab::OnPress(int x, int y, UINT flags) {
    // A press counts only while the button is hovered. The state turns to 0 before SetFrame, which
    // picks the picture by it.
    if (!m_bHover) return;
    if (m_nTabState == 1) m_nTabState = 0;
    SetFrame(m_nFrameBase + 2, 0);
    // The click is delivered at the next paint; the release has nothing left to do.
    m_bClickPending = 1;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TButtonTab::SetSelected(BOOL selected) {
    m_nTabState = selected ? 0 : 1;
    SetFrame(m_nCurrentFrame, 1);
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TButtonTab::Deselect() {
    m_nTabState = 1;
    SetFrame(m_nCurrentFrame, 1);
}
