#pragma once
// The simplest framework window: a child window that shows one frame of an animation resource found
// by name, optionally over a copy of the screen backdrop behind it, and that can switch its artwork
// or its frame. A missing artwork shows "ANI_ERROR" instead, so that it is visible on screen.
#include <array>
#include <cstdint>
#include <string>

#include "framework/Wnd.h"

class LayoutAnchor;
class TResourceAnimation;
struct TFrame;

class TPicture : public TWnd {
public:
    explicit TPicture(bool drawBackground = false);
    ~TPicture() override;

    // At (x, y) with the artwork's own size.
    bool CreateAt(const std::string& name, int x, int y, TWnd* parent, bool border = false, bool fitAspect = false);
    // In `rect`; the artwork is stretched to it when drawn. An empty name loads nothing and answers
    // false, though the window is made.
    bool Create(const std::string& name, const Rect& rect, TWnd* parent, TWnd* paletteOwner = nullptr,
                bool border = false, bool fitAspect = false);
    // An empty surface of the rectangle's size filled with `fillIndex` (the backdrop under it copied
    // in with the draw-background flag).
    bool CreateBlank(std::uint8_t fillIndex, const Rect& rect, TWnd* parent, TWnd* paletteOwner = nullptr,
                     bool border = false, bool fitAspect = false);

    // Switches the artwork; the same name without `force` changes nothing and answers true.
    bool SetResource(const std::string& name, bool force = false);
    // Shows another frame of the current animation; an index past the last frame is ignored.
    virtual void SetFrame(int index);

    // The palette owner's palette, else the parent's, else null.
    platform::ui::Palette* GetPalette() override;

    const std::string& GetResourceName() const { return m_strName; }
    int GetFrameIndex() const { return m_nFrame; }
    const BlitSettings& GetBlitSettings() const { return m_settings; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool createWindow(const Rect& rect, TWnd* parent, TWnd* paletteOwner, bool border, bool fitAspect);
    bool loadArtwork(const std::string& name, bool force);
    void takeFrame(int index);
    void render();
    void copyBackground();
    void keepGroundColours(std::array<PaletteEntry, 256>& entries) const;
    // The window's shape: all of it, or without the frame's transparent pixels.
    void cutToArtwork();
    void fitToAspect(int width, int height);
    LayoutAnchor* parentAnchor();
    void paint();
    void releaseAnimation(TResourceAnimation* animation);

    bool m_bDrawBackground;
    bool m_bFitAspect = false;
    bool m_bShapeFollows = false; // being created, with render() to come
    TWnd* m_pPaletteOwner = nullptr; // borrowed
    TWnd* m_pParent = nullptr;       // borrowed
    std::string m_strName;
    TResourceAnimation* m_pAnimation = nullptr; // held in the resource cache until released
    const TFrame* m_pFrame = nullptr;
    int m_nFrame = 0;
    Rect m_rcFrame;
    std::uint8_t m_nFill = 0;
    bool m_bHasKey = false;
    std::array<std::uint8_t, 8> m_key{};
    BlitSettings m_settings;
    bool m_bHasColours = false;
};
