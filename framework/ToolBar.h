#pragma once
// The framework's bar window: a full-width child strip of the main frame whose background is built
// from an artwork ("ANI_TOOLBARCRACK" by default) by tiling 8 x 8 border pieces around a flat fill
// colour, with a height for each layout mode. It joins the frame's list of bars when its window is
// made and leaves it when the window goes. It draws nothing on screen itself: painting ends in Draw,
// which subclasses fill in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/ArtworkFrame.h"
#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"

class TFrameWindow;
class TResourceAnimation;
namespace platform::ui {
class DeviceContext;
}

class TToolBar : public TWnd {
public:
    using BOOL = framework::BOOL;

    TToolBar();
    ~TToolBar() override;

    // The bar rectangle spans the application's screen width; the surfaces are made anew only when
    // the size changes.
    void SetHeight(int height) override;
    bool CreateSurface(int width, int height, std::uint8_t colour, bool force) override;
    // The hidden, zero-sized child window of `parent` and the artwork ("DEFAULT" for the default).
    virtual BOOL Create(TWnd* parent, const std::string& artwork);
    // The painting hook: nothing here.
    virtual void Draw(platform::ui::DeviceContext& dc, const Rect& rect) {}
    // A surface supplied from outside (not owned) becomes the bar's background.
    virtual void SetBackground(TBackDrop* surface);

    void SetHeights(int height640, int height800, int height1024);
    // False (logged) when the artwork cannot be used; the bar is then its fill colour only.
    BOOL LoadArtwork(const std::string& name);

    std::uint8_t GetFillColour() const { return m_nFill; }
    const Rect& GetBarRect() const { return m_rcBar; }
    TBackDrop* GetBackgroundSurface(std::size_t index) const {
        return index < m_backgrounds.size() ? m_backgrounds[index].get() : nullptr;
    }
    TBackDrop* GetCurrentBackground() const { return m_pBackground; }
    TResourceAnimation* GetArtwork() const { return m_pArtwork; }
    const BlitSettings& GetOpaqueSettings() const { return m_opaque; }
    const BlitSettings& GetKeyedSettings() const { return m_keyed; }
    const std::uint8_t* GetKey() const { return m_key; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RebuildBackgrounds(int count, int width, int height);
    void DrawBorder(int frame, int surface);

    BlitSettings m_opaque;
    BlitSettings m_keyed;
    TResourceAnimation* m_pArtwork = nullptr; // an exclusive copy, released by this bar
    Rect m_rcFrame;
    std::uint8_t m_nFill = 0;
    Rect m_rcBar;
    framework::BorderPieces m_pieces;
    int m_nHeights[3] = {};
    std::vector<std::unique_ptr<TBackDrop>> m_backgrounds;
    TBackDrop* m_pBackground = nullptr; // supplied from outside
    std::uint8_t m_key[8] = {};
    TFrameWindow* m_pBarFrame = nullptr; // the frame whose bar list holds this bar

private:
    void Paint();
};
