#pragma once
// The index of a resource library, "ResourceNames.h": lines of the form
//     #define NAME id // folder
// mapping a symbolic name to a resource id and the name of the resource's folder.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

struct ResourceNameEntry {
    std::string name;
    std::int32_t id = 0;
    std::string folder;
};

// Longest token the index format holds; a line with a longer token is not an entry.
inline constexpr std::size_t kMaxIndexToken = 255;

// One entry as it lies in the index text.
struct ResourceNameView {
    std::string_view name;
    std::int32_t id = 0;
    std::string_view folder;
};

// Calls `entry` for every entry line, in file order, with views into `text`.
void scanResourceNames(std::string_view text, const std::function<void(const ResourceNameView&)>& entry);

// Calls `entry` for every entry line, in file order. Each entry is read within its own line: a line
// that lacks the "//" folder part (include guards, other directives) is skipped whole and never
// takes the next line's folder. The id is the value of the id token's leading decimal digits.
void parseResourceNames(std::string_view text, const std::function<void(const ResourceNameEntry&)>& entry);

// The index text for `entries`, one #define line each, between an include guard.
std::string writeResourceNames(const std::vector<ResourceNameEntry>& entries);

} // namespace resources
