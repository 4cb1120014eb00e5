#pragma once
// The growable arrays the course records hand their sort keys in: 32-bit numbers and texts, named
// as the class library names them.

#include <cstdint>
#include <string>
#include <vector>

using CDWordArray = std::vector<std::uint32_t>;
using CStringArray = std::vector<std::string>;
