#pragma once
// A small child window that shows one frame of a picture, optionally with a centred caption and a
// highlight frame, and that the learner can drag with the mouse. It tells its parent of clicks, drag
// moves and drops (in the parent's client coordinates); the parent decides what a drop means and
// sends the window home or leaves it where it lies. Not draggable, it is a plain picture window.
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Font.h"

class CObject;
class TResourceAnimation;
class TResourceManager;
namespace platform::ui {
class DeviceContext;
}

// Sent to the parent: wParam the CDragAnimation, lParam a pointer to a POINT in the parent's client
// coordinates. MSG_BUTTON_UP (framework/Button.h) is sent for a release without a drag.
inline constexpr unsigned MSG_DRAG_DROP = 0x800E;
inline constexpr unsigned MSG_DRAG_MOVE = 0x800F;

// The cursor shown while a piece is held.
inline constexpr unsigned kDragCursorId = 168;
// The program string shown when drawing cannot start.
inline constexpr unsigned kDrawingFailedStringId = 161;

class CDragAnimation : public TWnd {
public:
    using Rect = framework::Rect;
    using Point = platform::ui::Point;

    enum DragState : int { NoPicture = 0, Idle = 1, Pressed = 2, Dragging = 3, Dropped = 4 };

    explicit CDragAnimation(bool draggable);
    ~CDragAnimation() override;

    // A child of `parent` at `rect` (which becomes the home rect), with control id `id`.
    bool Create(DWORD exStyle, DWORD style, const Rect& rect, TWnd* parent, int userValue, UINT id = 0);
    // Finds the picture in the libraries as they stand; unless keep size is set the window takes the
    // first frame's size at the home rect's corner. A missing picture shows the "MISSING_PICTURE"
    // message with the name and "global" or "chapter"; the window then keeps no picture.
    int SetPicture(const std::string& name, bool global);
    // A bracketed part becomes "___"; an opening bracket without a closing one leaves the text as it is.
    void SetText(const std::string& text);
    void SetHomeRect(const Rect& rect);
    void ReturnHome(bool restoreUses);
    Rect GetParentRect() const;
    // One use more (giveBack) or one less; at none left with nothing attached the window hides.
    // Unlimited uses (-1) never change. Answers the uses left.
    int CountUse(bool giveBack);
    void DrawFrame(platform::ui::DeviceContext& dc, int frame, const Rect& rect);
    void SetFrame(int frame);
    void SetHighlighted(bool on);

    bool m_bDraggable;
    bool m_bHighlighted = false;
    int m_nUserValue = 0;
    CObject* m_pRecord = nullptr;          // borrowed: the course record the window stands for
    std::vector<CDragAnimation*> m_attached; // borrowed: windows dropped onto this one
    platform::ui::FontPtr m_pFont;
    bool m_bKeepSize = false;
    Point m_ptPress;
    int m_nFrame = 0;
    std::string m_strSound;
    bool m_bHoverCursor = false;
    int m_nDragState = NoPicture;
    Rect m_rcHome;
    std::string m_strCaption;
    int m_nUsesLeft = -1;
    int m_nInitialUses = -1;

    bool HasPicture() const { return m_pPicture != nullptr; }
    bool CanDraw() const { return m_bDrawing; }
    const std::string& GetPictureName() const { return m_strPicture; }
    // The parent's text of "MISSING_PICTURE" filled with the name and the library kind; only two
    // "%s" are filled, anything else in the text is shown as it stands.
    static std::string MissingPictureText(const std::string& format, const std::string& name, bool global);

    // The caption, wrapped in the window's width and centred in its height.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Where the caption's lines go in the client area `client`, as `dc` measures them.
    Rect CaptionBox(platform::ui::DeviceContext& dc, const Rect& client) const;
    void paint();
    void cutToArtwork();
    void onButtonDown(Point client);
    void onMouseMove(Point client);
    void onButtonUp(Point client);
    void sendToParent(UINT message, Point client);
    void releasePicture();

    TResourceAnimation* m_pPicture = nullptr; // held in the resource cache until released
    TResourceManager* m_pResourceManager = nullptr;
    std::string m_strPicture;
    bool m_bDrawing = false;
};
