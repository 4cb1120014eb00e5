#pragma once
// The character bar: a small floating window with one artwork button per special character of the
// course language; a click types that character into the window that has the keyboard focus (an
// exercise's edit field). The characters come from the variable CHARBAR_BTNS, a list of 3-digit
// decimal codes each followed by one separator; the buttons' artwork is "ANI_CHAR_BAR_" + the
// button index in two digits, and button i has control id i.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/PLVDialog.h"

class TPushButton;

class CCharBar : public PLVDialog {
public:
    static constexpr unsigned kTemplateId = 281;
    // The layout string of the first button's rectangle.
    static constexpr unsigned kFirstButtonLayoutId = 61233;

    // Reads CHARBAR_BTNS; template 281 is registered with the first bar.
    CCharBar();
    ~CCharBar() override;

    bool OnInitDialog() override;

    // The character codes of a CHARBAR_BTNS text: (length + 1) / 4 cells of 4 characters, each read
    // as an unsigned decimal number from its first 3 characters.
    static std::vector<std::uint32_t> ParseCharacters(std::string_view text);

    const std::vector<std::uint32_t>& GetCharacters() const { return m_arrChars; }
    const std::vector<std::unique_ptr<TPushButton>>& GetButtons() const { return m_arrButtons; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnButtonUp(WPARAM id, LPARAM button);

    std::vector<std::uint32_t> m_arrChars;
    std::vector<std::unique_ptr<TPushButton>> m_arrButtons;
};

// Show requests minus hide requests, never below 0: the bar stays visible until every owner that
// asked for it has asked to hide it. User-interface thread only.
extern int g_nCharBarShowCount;

namespace shell {
// The main frame's show or hide request for the character bar (`bar` is the frame's member,
// `frame` its window): counted as showing only when the integer NEED_CHARBAR is non-zero; the bar
// is made on the first counted show; `position` (client coordinates of the frame) moves it. Answers
// the bar's top-left corner in the frame's client coordinates, or (0, 0) without a bar.
platform::ui::Point ShowCharBar(std::unique_ptr<CCharBar>& bar, platform::ui::HWND frame, bool show,
                                const platform::ui::Point* position);
} // namespace shell
