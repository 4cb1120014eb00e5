#pragma once
// A hint box that screens open beside an anchor: a top-most child of the desktop window, in screen
// coordinates, showing a wrapped text in its own colours and font. It slides open down (or up onto
// its anchor) in 0.2 s and closes when the mouse leaves it and the window that opened it, when it
// loses the capture or the focus, or at a click; then it calls its callback with itself.
#include <memory>
#include <string>
#include <vector>

#include "framework/Callback.h"
#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"

namespace platform::ui {
class DeviceContext;
}

class TPullDown : public TWnd {
public:
    using COLORREF = framework::COLORREF;
    using FontPtr = platform::ui::FontPtr;

    static constexpr double kSlideSeconds = 0.2;
    static constexpr int kDirectionUp = 0;
    static constexpr int kDirectionDown = 1;

    TPullDown();
    ~TPullDown() override;

    void SetFont(const FontPtr& font);
    // Line-break escapes become line breaks; with auto-size the box takes the text's height.
    void SetText(const std::string& text);
    void SetRect(int left, int top, int right, int bottom);
    // The anchor an upward box sits on.
    void SetMargins(const Rect& anchor) { m_rcAnchor = anchor; }
    void SetCallback(const TCallback* callback);
    // Makes the window on first use, takes the capture and slides the box open.
    void Open(HWND opener);

    // Set by the user directly.
    COLORREF m_crBack;
    COLORREF m_crText;
    framework::BOOL m_bAutoSize = 0;
    int m_nDirection = kDirectionDown;

    bool IsOpen() const { return m_bOpen; }
    const Rect& GetRect() const { return m_rect; }
    const std::string& GetText() const { return m_strText; }
    HWND GetOpener() const { return m_opener; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

private:
    bool CreateBox();
    void AutoSize(Rect& rect) const;
    void MoveToRect();
    platform::ui::Bitmap RenderBox() const;
    // Sets up `dc` for the text; answers its room in `client`.
    Rect PrepareText(platform::ui::DeviceContext& dc, const Rect& client) const;
    void Close();

    int m_nLeftMargin = 10;
    int m_nRightMargin = 10;
    std::string m_strText;
    Rect m_rect;
    bool m_bSizePending = false;
    bool m_bMovePending = false;
    bool m_bOpen = false;
    Rect m_rcAnchor;
    HWND m_opener;
    std::shared_ptr<const platform::ui::Palette> m_palette;
    FontPtr m_font;
    std::unique_ptr<TCallback> m_pCallback;
};
