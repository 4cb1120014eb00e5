#pragma once
// A picture that reports clicks: with its clickable flag it shows the hand cursor and posts
// MSG_BUTTON_UP (command id, 0) to its parent when the left button is released over it; a hover
// callback hears every mouse move over it. The button messages of its child controls go on to its
// parent as MSG_BUTTON_UP, so that controls inside a panel reach their screen.
#include <memory>

#include "framework/Callback.h"
#include "framework/Picture.h"

class CClickPicture;

// What the hover callback is given.
struct ClickPictureEvent {
    CClickPicture* picture;
    int commandId;
    unsigned code; // 0x200, a mouse move
};

class CClickPicture : public TPicture {
public:
    explicit CClickPicture(bool drawBackground = false) : TPicture(drawBackground) {}

    // The command id is also the window's control id, by which scripts find the picture.
    void SetCommandId(int id);
    int GetCommandId() const { return m_nCommandId; }
    void SetClickable(bool clickable) { m_bClickable = clickable; }
    bool IsClickable() const { return m_bClickable; }
    // A copy of `callback` is kept; null removes it.
    void SetHoverCallback(const TCallback* callback) { m_pHover = callback ? callback->Clone() : nullptr; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nCommandId = 0;
    bool m_bClickable = false;
    std::unique_ptr<TCallback> m_pHover;
};
