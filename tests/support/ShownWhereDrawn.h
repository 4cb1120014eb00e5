#pragma once
// Whether a window says it shows a text (WM_GETSHOWNTEXTS) where its pixels say so: the text is
// reported, fits the room reported for it, and its rectangle on the screen holds pixels of its colour
// (smoothed glyphs' cores come within a few steps of it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace testsupport {

// Within a few steps of each other in each channel: the core of a smoothed glyph and its colour.
inline bool near(platform::ui::Pixel a, platform::ui::Pixel b) {
    for (const int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

// One reported text of `window` against the screen `frame`.
inline ::testing::AssertionResult drawnWhereReported(platform::ui::HWND window, const platform::ui::ShownText& t,
                                                     const platform::ui::Bitmap& frame) {
    namespace ui = platform::ui;
    if (t.needed.empty() || t.needed.intersect(t.room) != t.needed)
        return ::testing::AssertionFailure() << "\"" << t.text << "\" is not reported inside its room";
    const ui::Point o = ui::clientToScreen(window, {0, 0});
    const ui::Rect area = t.needed.offset(o.x, o.y);
    int inked = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, frame.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, frame.width()); ++x) inked += near(frame.at(x, y), t.ink);
    if (inked > 0) return ::testing::AssertionSuccess();
    char ink[16];
    std::snprintf(ink, sizeof ink, "#%06X", static_cast<unsigned>(t.ink & 0xFFFFFF));
    return ::testing::AssertionFailure() << "\"" << t.text << "\" is reported in " << ink << " where no pixel has it";
}

inline ::testing::AssertionResult ShowsTextWhereDrawn(platform::ui::HWND window, std::string_view text) {
    namespace ui = platform::ui;
    ui::desktop().updateWindow(window);
    std::string reported;
    for (const ui::ShownText& t : ui::shownTexts(window)) {
        if (t.text == text) return drawnWhereReported(window, t, ui::desktop().composedFrame());
        reported += " \"" + t.text + "\"";
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" is not reported; reported:" << reported;
}

// Every text `window` reports, of which there is one at least.
inline ::testing::AssertionResult ShowsItsTextsWhereDrawn(platform::ui::HWND window) {
    namespace ui = platform::ui;
    ui::desktop().updateWindow(window);
    const std::vector<ui::ShownText> texts = ui::shownTexts(window);
    if (texts.empty()) return ::testing::AssertionFailure() << "no text is reported";
    const ui::Bitmap frame = ui::desktop().composedFrame();
    for (const ui::ShownText& t : texts)
        if (::testing::AssertionResult r = drawnWhereReported(window, t, frame); !r) return r;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
