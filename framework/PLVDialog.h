#pragma once
// The base of the program's own dialogs: painted with a backdrop artwork and the current screen's
// palette instead of the system's dialog frame, coloured background and text, an optional round
// close button, deaf to Enter and Escape (a dialog closes only through its buttons, unless none of
// them can be clicked), draggable by
// any point when it is a pop-up, and keeping its controls in place with layout anchors.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/AnchorList.h"
#include "framework/LayoutAnchor.h"

class CAnimation;
class TPushButton;
struct TFrame;

// The control id of a dialog's close button.
inline constexpr unsigned kCloseButtonId = 160;

class PLVDialog : public CDialog, public IAnchorParent {
public:
    // With a backdrop name the artwork (or its "_640" / "_800" form for the layout) is the dialog's
    // face and its size.
    PLVDialog(unsigned templateId, TWnd* parent, const std::string& backdropName = {},
              const std::string& secondArtworkName = {}, bool border = false, bool closeButton = false);
    ~PLVDialog() override;

    void SetBackColor(framework::COLORREF colour) { m_crBack = colour; }
    framework::COLORREF GetBackColor() const { return m_crBack; }
    // The child's anchor is set to its current rectangle and kept, unless the child has one already.
    void AddAnchor(HWND child, std::unique_ptr<LayoutAnchor> anchor);
    // The number of anchors left; 0 when the child is not a live window.
    std::size_t RemoveAnchor(HWND child);
    LayoutAnchor* FindAnchor(HWND child) const;
    void GetAnchorClientSize(int& width, int& height) const override;
    // Where the dialog goes when it is shown (an empty rectangle: where its template put it).
    void SetPlacement(const Rect& rect) { m_rcPlacement = rect; }

    // The dialog's own copy of the current screen's palette.
    platform::ui::Palette* GetPalette() override { return m_palette.get(); }
    int GetBackdropMode() const { return m_nBackdropMode; }
    const std::string& GetBackdropName() const { return m_strBackdrop; }
    const std::string& GetSecondArtworkName() const { return m_strSecondArtwork; }
    TPushButton* GetCloseButton() const { return m_pCloseButton.get(); }
    // The painter of the face artwork, or null.
    CAnimation* GetBackdropPainter() const { return m_pBackdrop.get(); }
    bool IsActive() const { return m_bActive; }

    bool OnInitDialog() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    // A button of the dialog is shown, enabled and drawn: the learner can click it.
    bool ShowsAButton() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // WM_CTLCOLORDLG: the palette realised, the background colour and "WHITE_TEXT"; the brush.
    virtual LRESULT OnCtlColorDialog(platform::ui::DeviceContext& dc);

private:
    void LoadBackdrop(const std::string& name);
    void DrawBackdrop(platform::ui::DeviceContext& dc);
    void OnShow(bool show);
    LRESULT OnNcActivate(bool active);

    std::string m_strBackdrop;
    std::string m_strSecondArtwork;
    bool m_bActive = false;
    framework::COLORREF m_crBack;
    int m_nBackdropMode = 0;
    std::unique_ptr<CAnimation> m_pBackdrop; // only paints the face
    const TFrame* m_pBackdropFrame = nullptr;
    std::shared_ptr<platform::ui::Palette> m_palette;
    bool m_bBorder;
    bool m_bCloseButton;
    std::unique_ptr<TPushButton> m_pCloseButton;
    AnchorList m_anchors;
    bool m_bAnchorsOn = true;
    Rect m_rcClient;
    Rect m_rcPlacement;
};
