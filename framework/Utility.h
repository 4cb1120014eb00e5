#pragma once
// Small helpers of the framework: time codes (30 frames a second), line-break escapes in texts,
// and the rule that picks the layout mode.
#include <string>
#include <string_view>

// "MM-SS-FF" in units of `scale` per frame; an empty text gives 0. Missing characters of a short
// text count as no digits.
int ParseTimecode(std::string_view text, int scale);
// The inverse: "%02d-%02d-%02d"; "00-00-00" when units or scale is 0.
std::string FormatTimecode(int units, int scale);
// The decimal value of a text: leading white space skipped, an optional sign, the digits up to the
// first other character; 0 when there are none.
int StringToInt(std::string text);
// "\n" and "/n" written in a text become line breaks; an escape at the start of what is searched
// counts as none, and a text whose only escape is followed by blanks keeps "/n" at its end.
std::string ConvertLineBreaks(std::string_view text);

namespace framework {

enum LayoutMode : int { kLayout640 = 0, kLayout800 = 1, kLayoutLarge = 2 };

// 640 for "/640Debug" anywhere in the command line (exact case) or Shift held, else by the screen
// width: up to 640 gives 640, up to 800 gives 800, wider the large layout.
int ChooseLayoutMode(std::string_view commandLine, bool shiftHeld, int screenWidth);

} // namespace framework
