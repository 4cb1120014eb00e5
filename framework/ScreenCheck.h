#pragma once
// A check the program makes of what it shows, for tests and walks: every shown control whose text
// needs more room than the control gives it (at the font and wrap it is drawn with, as the control
// itself reports it), every control that lies partly outside the main window's client area or
// reaches into one of its shown bars (the strips the frame stacks above its screen), and
// every text whose colour and the colour around it on the screen are too close to be read (a
// contrast ratio below 4.5:1; a selected part is read in the selection's colours), and every text
// whose glyphs, blended into their ground at their edges, reach neither that colour nor that
// contrast anywhere (drawn too small or too thin to be read), every text that a control stacked
// above it (or above one of its parents) in the same window covers, and every control showing no
// text (a picture) that reaches past its parent's client area, and every button whose label (its
// caption, one drawn into its artwork, or a text button's hover style) does not read in one of the
// looks the learner meets by pointing at it or pressing it. Each finding is one log line naming
// the screen, the control's id and the text.
#include <string>
#include <vector>

#include "platform/ui/Messages.h"

namespace framework {

// The least contrast between a text's colour and its ground that a learner must be able to read.
inline constexpr double kLeastContrast = 4.5;

// The contrast ratio of two colours: the lighter's relative luminance plus 0.05 over the darker's
// plus 0.05 (1 for equal colours, 21 for black and white).
double ContrastRatio(platform::ui::Pixel a, platform::ui::Pixel b);

// Checks the main window `frame`, its shown controls and the other shown top-level windows (boxes,
// dialogs); answers the findings, each "Screen check: LABEL: control ID "TEXT": what", and logs
// each. Paints what is owed first, so the ground of each text is read from the screen as shown.
std::vector<std::string> CheckShownControls(platform::ui::HWND frame, const std::string& label);

// Whether the frame checks each screen once it is activated, and each dialog once it is shown:
// set by the environment variable PARLAVO_SCREEN_CHECK=1, or by a test.
bool ScreenCheckEnabled();
void SetScreenCheckEnabled(bool on);

} // namespace framework
