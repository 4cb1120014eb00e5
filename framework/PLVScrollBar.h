#pragma once
// A custom vertical scroll bar drawn in the application's colours that lies over the standard bar
// of an edit control, a list box or a rich edit control and scrolls it: two arrows that step a line,
// two page areas that step a page, both repeating while held, and a thumb to drag. The scrolled
// control is the bar's owner (SetOwner), else its parent. Its user creates it beside the control,
// calls Reposition after the control was sized or shown and SyncScrollInfo after its content or
// position changed.
#include "framework/ScrollBarPainter.h"
#include "framework/Wnd.h"

// What the bar needs of a rich edit control. This system has no such control; a control that wants
// the rich edit's line-led scrolling implements this next to its window.
class RichEditLines {
public:
    virtual int GetFirstVisibleLine() = 0;
    virtual int GetLineCount() = 0;
    // The index of the line's first character.
    virtual int LineIndex(int line) = 0;
    virtual int GetTextLength() = 0;
    // Measures, as EM_FORMATRANGE does without drawing: the index of the first character from
    // `firstChar` on that does not fit a page of width x height twips.
    virtual int FormatRange(int firstChar, int widthTwips, int heightTwips) = 0;
    virtual void LineScroll(int lines) = 0;

protected:
    ~RichEditLines() = default;
};

class PLVScrollBar : public TWnd {
public:
    using SCROLLINFO = platform::ui::SCROLLINFO;
    using BOOL = framework::BOOL;
    enum StepUnit : int { STEP_LINE = 0, STEP_PAGE = 1 };

    PLVScrollBar() = default;
    ~PLVScrollBar() override;

    // The bar's window in `parent` at the rectangle; on success the painter draws into it.
    BOOL Create(HWND parent, int left, int top, int right, int bottom);
    // The control the bar scrolls (none: the bar's parent).
    void SetOwner(HWND control) { m_owner = control; }
    HWND GetControl() const;

    // Over the control's standard bar, or hidden when the control has none.
    void Reposition();
    BOOL SyncScrollInfo(const SCROLLINFO* info, BOOL redraw);
    void Press(int x, int y);
    void Step(int unit, bool up);
    // 1 when the control is a rich edit control (the step was done there), else 0.
    int StepRichEditLine(bool up);
    void ScrollControl();
    bool TextFitsFromLine(HWND control, RichEditLines& rich, int line);

    ScrollBarPainter& GetPainter() { return m_painter; }
    int GetPressedPart() const { return m_nPressedPart; }
    bool IsDragging() const { return m_bDragging; }
    bool HasHoverCapture() const { return m_bHoverCapture; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class Kind { Edit, RichEdit, ListBox, Other };
    Kind ControlKind(HWND control, RichEditLines** rich) const;
    // Whether the control's vertical scroll information could be read into `info`.
    bool ReadControlInfo(SCROLLINFO& info) const;
    // One step of the held part, by unit and direction, as a press.
    int PressStep(int unit, bool up);
    // Sleeps 50 ms and looks at the queue: true when the hold ends.
    bool WaitAndPoll();
    bool PollEndsHold();
    // The rich edit's limit in the step's direction.
    bool RichEditAtLimit(HWND control, RichEditLines& rich, bool up);
    void SyncFromControl();

    void OnPaint();
    LRESULT OnMouseMove(WPARAM flags, platform::ui::Point p);
    LRESULT OnLButtonUp(platform::ui::Point p);

    int m_nPressedPart = 0;
    ScrollBarPainter m_painter;
    bool m_bHoverCapture = false;
    bool m_bDragging = false;
    HWND m_owner;
};
