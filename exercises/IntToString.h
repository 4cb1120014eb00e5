#pragma once
#include <string>

// The decimal text of a number; the screens build text keys that end in a number with it
// ("Implementation" + type, "Category" + category).
std::string IntToString(int value);
