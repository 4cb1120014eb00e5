#pragma once
// How deep a page may nest before it is not laid out: litehtml lays a page out recursively (a page
// nested many thousands deep overflows the stack) and lays nested tables out again at each level
// (time doubles with every table inside a table). A page beyond these limits is refused with our
// error page instead. The nesting is estimated from the text in one pass, closing elements where
// HTML closes them without an end tag, so no ordinary page comes near the limits.

#include <string>
#include <string_view>

namespace platform::web {

inline constexpr int kMaxPageDepth = 512;
inline constexpr int kMaxNestedTables = 12;

// Empty when the page (UTF-8) is within the limits, else why it is not.
std::string pageBeyondLimits(std::string_view html);

} // namespace platform::web
