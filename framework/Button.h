#pragma once
// The artwork button: an animation whose frames are the button's states, whose window takes a shape
// (rectangle, ellipse, the pixels of a frame that differ from a key colour, or a polygon), and whose
// position and shape come from the layout string of its control id, so one screen serves the 640 and
// the 800 layouts. It sends MSG_BUTTON_DOWN on a press and MSG_BUTTON_UP on a completed click to its
// parent; the handler may destroy the button.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Animation.h"
#include "platform/ui/Font.h"

// Sent (not posted) to the parent: wParam the control id, lParam the TButton.
inline constexpr unsigned MSG_BUTTON_DOWN = 0x800A;
inline constexpr unsigned MSG_BUTTON_UP = 0x800B;

// Shapes ("hot-spot types") of TButton::Create.
enum ButtonShape : int {
    SHAPE_RECT = 0,
    SHAPE_ELLIPSE = 1,
    SHAPE_KEY = 2,          // the pixels of the region frame that differ from the key colour
    SHAPE_POLYGON = 3,      // the outline of the layout string
    SHAPE_RECT_KEY_HIT = 4, // a rectangular window, painted only where the region frame is not the key
    SHAPE_RECT_POLYGON_HIT = 5,
    SHAPE_RECT_ELLIPSE_HIT = 6,
};

class TButton : public CAnimation {
public:
    // DrawDib drawing, cursor 165; the creatable default has no timer.
    TButton();
    explicit TButton(BOOL useTimer);
    TButton(BOOL useTimer, unsigned periodMs);
    ~TButton() override;

    // Loads the artwork and takes position and shape from `rect`, else from the layout string of the
    // id, else from the parent's placeholder control of that id, else (0, 0, 0, 0). 1.
    int Setup(TWnd* parent, const std::string& artwork, UINT controlId, const Rect* rect);
    void SetArtwork(const std::string& artwork, UINT controlId);
    // The position will come from the artwork's sequence of that name: point 0 in the 640 layout,
    // point 1 above; (0, 0) without such a sequence.
    void SetPositionSequence(const std::string& sequence, int layoutMode);

    // Makes the visible window, its shape and its hit region and shows the state frame; 0 when no
    // window was made.
    virtual BOOL Create(int shape, TWnd* parent, const Rect* rect, UINT controlId, int regionFrame, COLORREF keyColour);
    using CAnimation::Create;
    // Enables or disables the window and shows frame 0 or 3; 0 when unchanged.
    virtual BOOL Enable(BOOL enabled);
    // The click animation after a click; answers the previous setting.
    BOOL SetAnimated(BOOL on);

    // The frame (clamped; -1 draws nothing) through its own colours at `dest`, whatever the draw mode.
    virtual void DrawFrame(platform::ui::DeviceContext& dc, const Rect& dest, int frame);
    using CAnimation::DrawFrame;
    virtual void Paint(platform::ui::DeviceContext& dc);
    // The caption in the rectangle, placed by the caption alignment (0-8).
    virtual void DrawLabel(platform::ui::DeviceContext& dc, const Rect& rect);
    // How the caption is aligned in the shape (the caption alignment code), on one line.
    platform::ui::UINT CaptionFormat() const;

    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    const std::string& GetCaption() const { return m_strCaption; }
    // The caption inside the button's shape.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;
    void SetCaptionColour(COLORREF colour) { m_crCaption = colour; }
    void SetCaptionAlignment(int alignment) { m_nCaptionAlignment = alignment; }
    void SetCaptionFont(platform::ui::FontPtr font) { m_pCaptionFont = std::move(font); }
    void SetOutline(BOOL outline) { m_bOutline = outline; }
    void SetHoverOutline(BOOL outline) { m_bHoverOutline = outline; }
    void SetOutlineColour(COLORREF colour) { m_crOutline = colour; }

    // A look a learner meets while the button is enabled: the frame that shows it, and its name.
    struct Look {
        int frame;
        const char* name;
    };
    // The looks the button switches between as the learner points at it and presses it; none for
    // a button that switches no frames itself.
    virtual std::vector<Look> Looks() const { return {}; }

    UINT GetControlId() const { return m_nControlId; }
    int GetStateFrame() const { return m_nStateFrame; }
    int GetShape() const { return m_nShape; }
    int GetLayoutMode() const { return m_nLayoutMode; }
    BOOL IsEnabled() const { return m_bEnabled; }
    BOOL IsHover() const { return m_bHover; }
    BOOL IsPressed() const { return m_bPressed; }
    BOOL IsCaptured() const { return m_bCaptured; }
    BOOL IsAnimated() const { return m_bAnimatedClick; }
    const Rect* GetPosition() const { return m_pPosition ? &*m_pPosition : nullptr; }
    const Rect& GetEllipseBox() const { return m_rcEllipse; }
    const std::vector<Point>& GetPolygon() const { return m_points; }
    const Region& GetShapeRegion() const { return m_shapeRegion; }
    const Rect& GetHitBounds() const { return m_rcHitBounds; }

    // The layout string's tail read for a layout mode: the position, and the outline or the ellipse
    // box. False (outline and box untouched, logged) when the string is too short for its tail.
    static bool ParseLayout(const std::string& text, int layoutMode, Rect& position, std::vector<Point>& outline,
                            Rect& ellipse);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    void PaintWindow(platform::ui::DeviceContext& dc) override;

    // The mouse, each handler of a subclass ending with these.
    virtual void OnLButtonDown(WPARAM flags, Point point);
    virtual void OnLButtonUp(WPARAM flags, Point point);
    virtual void OnMouseMove(WPARAM flags, Point point);
    virtual void OnCaptureChanged(HWND newCapture);
    // Whether the window under the point (client coordinates) is this button.
    bool IsPointerOver(Point client) const;
    // The state frame becomes `frame` and is shown.
    void ShowState(int frame);
    HWND ParentHwnd() const;
    // A rectangular button's artwork is drawn whole, so where its region frame shows the artwork key
    // (round corners) the window is cut away and what lies behind shows instead: the window's shape
    // for shapes 0, 5 and 6; none otherwise.
    std::optional<Region> KeyedRectangle(int shape, int regionFrame, const Rect& client);

    Rect m_rcEllipse;
    int m_nLayoutMode;
    int m_nStateFrame = 0;
    int m_nCaptionAlignment = 0;
    int m_nShape = 0;
    std::string m_strPositionSequence;
    std::string m_strCaption;
    COLORREF m_crOutline = 0xFF0000;
    COLORREF m_crSecond = 0xFF0000;
    COLORREF m_crCaption = 0;
    BOOL m_bPositionFromSequence = 0;
    BOOL m_bEnabled = 1;
    BOOL m_bHover = 0;
    BOOL m_bPressed = 0;
    BOOL m_bHoverOutline = 0;
    BOOL m_bOutline = 0;
    BOOL m_bCaptured = 0;
    BOOL m_bCreated = 0;
    BOOL m_bAnimatedClick = 0;
    UINT m_nControlId = 0;
    TWnd* m_pParent = nullptr; // borrowed
    std::optional<Rect> m_pPosition;
    platform::ui::FontPtr m_pCaptionFont;
    Region m_shapeRegion;
    Rect m_rcHitBounds;
};
