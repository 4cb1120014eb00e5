#pragma once
// A stretchable button of any size: its frame is built from the 10 x 10 pieces of an artwork (corners,
// edges and a flat fill), with a text placed by the text alignment and, for toggles, a lamp artwork.
// A state picture is drawn the first time its state shows after a rendering, and each text picture
// the first time a state picture carries it; a state change then copies one picture into the surface.
#include <string>

#include "framework/ArtworkFrame.h"
#include "framework/ButtonBase.h"

class TResourceAnimation;
class TTextManager;
class TTextStyle;

class TButtonFlex : public TButtonBase {
public:
    TButtonFlex();
    ~TButtonFlex() override;

    // Created hidden; kind 1 to 6. "DEFAULT" names "ANI_FLEX2" and the lamp "ANI_LIGHT"; kind 6
    // always has a lamp.
    void Create(const std::string& text, int left, int top, int right, int bottom, TWnd* owner, std::uint16_t styleId,
                std::uint16_t hoverStyleId, int kind, const std::string& artwork, const std::string& lamp, BOOL useLamp);
    using TButtonBase::Create;
    // Renders texts and pictures again when the text differs.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }
    // The default artworks again, with the pictures of the new kind.
    void SetKind(int kind) override;
    void SetTextAlignment(int code) override;
    void SetFrame(int frame, BOOL force) override;
    void CreateSurface(int width, int height, BOOL force) override;
    using TButtonBase::CreateSurface;

    virtual void DrawBorder(int artworkFrame, int picture);
    virtual void RenderStates();
    virtual void RenderTexts();
    virtual void DrawTexts();

    const TButtonArray& GetStatePictures() const { return m_statePictures; }
    // The picture of a state as it shows, drawn now when it is due; null past the kind's pictures.
    const TBackDrop* GetStatePicture(int state);
    const TButtonArray& GetLampPictures() const { return m_lampPictures; }
    TResourceAnimation* GetArtwork() const { return m_pArtwork; }
    TResourceAnimation* GetLamp() const { return m_pLamp; }
    std::uint8_t GetFillColour() const { return m_nFill; }
    BOOL UsesLamp() const { return m_bUseLamp; }
    const Rect& GetTextRect() const { return m_rcText; }
    // The text of the current look, against the button inside its bevel and beside its lamp.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

protected:
    // The text picture the current look shows, its ground colour, its shift (the pressed looks move
    // it up and left) and the colour it was drawn in.
    struct ShownLabel {
        const TBackDrop* picture = nullptr;
        std::uint8_t ground = 0;
        int shift = 0;
        framework::COLORREF colour = 0;
    };
    virtual ShownLabel CurrentLabel() const;
    enum TextLook : int { TEXT_NORMAL = 0, TEXT_HOVER = 1, TEXT_DISABLED = 2 };
    // The text in a look, rendered the first time it is asked for; null for the disabled look of a
    // kind that has none.
    const TBackDrop* TextPicture(TextLook look) const;
    // Picture `index` when the drawing under way is for it, made (in the fill colour) when missing.
    TBackDrop* PictureToDraw(int index);
    // Draws the border, lamp and text of one state picture, as a rendering of all of them would.
    void DrawState(int index);
    // Loads the artwork and, with a lamp, the lamp artwork; false without the artwork.
    bool LoadArtworks(const std::string& artwork, const std::string& lamp);
    void ReleaseArtworks();
    void RenderAll(int count, int width, int height, BOOL force);
    void DrawLamps();
    // Where the text goes by the text alignment, margins of 10.
    platform::ui::Point TextPosition() const;
    void CopyPicture(TBackDrop& target, const TBackDrop* picture, int x, int y);
    // The background behind the button from its owner into `picture` (tabs).
    void CopyOwnerBackground(TBackDrop& picture);

    TButtonArray m_statePictures;
    TButtonArray m_lampPictures;
    // Caches of the text pictures, filled by TextPicture.
    mutable std::unique_ptr<TBackDrop> m_pNormalText;
    mutable std::unique_ptr<TBackDrop> m_pHoverText;
    mutable std::unique_ptr<TBackDrop> m_pDisabledText;
    // One bit per state picture not drawn since the last rendering, and the picture being drawn (all
    // of them while a subclass draws every picture at once).
    unsigned m_nStaleStates = 0;
    int m_nDrawing = -1;
    // The lamp placement of the last rendering, which the states drawn later keep.
    int m_nRenderedPlacement = 1;
    TResourceAnimation* m_pArtwork = nullptr; // exclusive copies, released by this button
    TResourceAnimation* m_pLamp = nullptr;
    BlitSettings m_settings;
    BlitSettings m_lampSettings;
    std::uint8_t m_lampKey[8] = {};
    framework::BorderPieces m_pieces;
    Rect m_rcCentre;
    std::uint8_t m_nFill = 0;
    BOOL m_bUseLamp = 0;
    TTextStyle* m_pNormalStyle = nullptr;
    TTextStyle* m_pHoverStyle = nullptr;
    unsigned m_nTextFlags = 0x21;
    int m_nRenderedWidth = -1;
    int m_nRenderedHeight = -1;
    Rect m_rcLamp;
    Rect m_rcText;
    Rect m_rcOwn;
    TTextManager* m_pTextManager;
    std::string m_strText;
    bool m_bCreating = false; // inside Create, before the texts are drawn
};
