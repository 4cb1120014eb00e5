#pragma once
// A text button: a text in a text style (a second style for the hover look), optionally preceded by a
// small artwork whose frames give the state looks, composed over the owner's background. It serves
// as menu entry, link-like button and plain label. Its pictures are made once; a state change is one
// composition of them into the window's surface.
#include <string>

#include "framework/ButtonBase.h"

class TResourceAnimation;
class TTextManager;
class TTextStyle;
class TSound;

class TButtonText : public TButtonBase {
public:
    // `formatFlags`: the text manager's flags (TM_CENTER 0x1, TM_RIGHT 0x2, TM_WORDBREAK 0x10) used to
    // measure and draw the text; bits 0 and 1 also place the text picture.
    explicit TButtonText(unsigned formatFlags = 0);
    ~TButtonText() override;

    // Created hidden. "DEFAULT" artwork is "ANI_TEXTART". 1.
    int Create(std::uint16_t styleId, const std::string& text, int left, int top, int right, int bottom, TWnd* owner,
               int kind, std::uint16_t hoverStyleId, BOOL useArtwork, const std::string& artwork);
    using TButtonBase::Create;
    // A text that ignores the mouse (kind 1), created hidden. 1.
    int CreateLabel(std::uint16_t styleId, const std::string& text, int left, int top, int right, int bottom,
                    TWnd* owner);
    // Renders the text again when it differs; the new text shows at the next paint.
    void SetText(const std::string& text);
    std::string GetText() const { return m_strText; }
    // Moves the window under another parent (null: none); answers the previous parent.
    virtual TWnd* SetParentWindow(TWnd* parent);

    // A sound the owner attaches; killed when the button goes.
    void SetAttachedSound(TSound* sound) { m_pSound = sound; }
    void SetAlignmentCode(int code) { m_nAlignmentCode = code; }

    void SetFrame(int frame, BOOL force) override;
    void OnEnter(int x, int y) override;
    void OnMoved() override;
    void OnSized() override;
    void CopyBackground() override;
    BOOL HitTest(int x, int y) override;
    // The text's ink where the current look puts it, against the button less its artwork.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

    const Rect& GetTextRect() const { return m_rcText; }
    const Rect& GetHitRect() const { return m_rcHit; }
    const Rect& GetArtworkRect() const { return m_rcArtwork; }
    platform::ui::Point GetTextPosition() const { return {m_nTextX, m_nTextY}; }
    platform::ui::Point GetArtworkPosition() const { return {m_nArtworkX, m_nArtworkY}; }
    const TButtonArray& GetTextPictures() const { return m_textPictures; }
    const TButtonArray& GetArtworkPictures() const { return m_artworkPictures; }
    TResourceAnimation* GetArtwork() const { return m_pArtwork; }
    BOOL UsesArtwork() const { return m_bUseArtwork; }

private:
    void RenderTexts(int kind);
    void PlaceText(int code, int artworkWidth);
    // The text placed by the format flags, at the top.
    void PlaceByFlags();
    bool LoadArtwork(const std::string& name);
    // The text placed after the artwork, the artwork centred on the text's height, both in the hit area.
    void PlaceBesideArtwork();
    void ReleaseArtwork();
    void Compose();
    // The text picture the current look shows: [1] for the hover and pressed looks of kinds 2 and up.
    std::size_t ShownTextPicture() const;

    std::string m_strText;
    TButtonArray m_textPictures;
    TButtonArray m_artworkPictures;
    TResourceAnimation* m_pArtwork = nullptr; // an exclusive copy, released by this button
    TTextManager* m_pTextManager;
    TTextStyle* m_pNormalStyle = nullptr;
    TTextStyle* m_pHoverStyle = nullptr;
    Rect m_rcText;
    Rect m_rcArtwork;
    Rect m_rcHit;
    unsigned m_nFormatFlags;
    int m_nAlignmentCode = 0;
    BlitSettings m_textSettings;
    BlitSettings m_artworkSettings;
    std::uint8_t m_textKey[8];
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;
    int m_nTextX = 0;
    int m_nTextY = 0;
    int m_nArtworkX = 0;
    int m_nArtworkY = 0;
    TSound* m_pSound = nullptr;
    std::uint16_t m_nKeyColour = 33;
    BOOL m_bUseArtwork = 0;
};
