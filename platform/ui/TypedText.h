#pragma once
// Text typed on the keyboard arrives as UTF-8; the windows hold cp1252. A character the code page
// has no byte for is left out (never replaced by another that would change a name), and a log
// line names it. The keyboard and the scripts that stand in for it both type through here.
#include <string>
#include <string_view>

namespace platform::ui {

std::string typedText(std::string_view utf8);

} // namespace platform::ui
