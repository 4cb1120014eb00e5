#pragma once
// A tab: a flex button of kind 3 drawn from the pieces of "ANI_TAB" over the owner's background, with a
// front (selected) and a back look and no bottom edge. Pressing a tab in the back brings it to the
// front at once; the click follows at the next paint.
#include <string>

#include "framework/ButtonFlex.h"

class TButtonTab : public TButtonFlex {
public:
    TButtonTab();
    ~TButtonTab() override;

    // The artwork is always "ANI_TAB".
    void Create(const std::string& text, int left, int top, int right, int bottom, TWnd* owner, std::uint16_t styleId,
                const std::string& artwork = "ANI_TAB");
    using TButtonFlex::Create;
    // The front look when selected, the back look when not.
    void SetSelected(BOOL selected);
    void Deselect();
    int GetTabState() const { return m_nTabState; }

    void OnPress(int x, int y, UINT flags) override;
    void SetFrame(int frame, BOOL force) override;
    void DrawBorder(int artworkFrame, int picture) override;
    void RenderStates() override;
    void RenderTexts() override;
    void DrawTexts() override;

protected:
    ShownLabel CurrentLabel() const override;

private:
    int m_nTabState = 1; // 0 front, 1 back
    std::unique_ptr<TBackDrop> m_pBackText;
    std::uint8_t m_nBackFill = 0;
};
