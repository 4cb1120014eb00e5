// The mount table and label names the course-disc search reads from the system, as any text.
#include "framework/CDLocation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    // Every device has a label made from its own escaped name, as /dev/disk/by-label gives them.
    const auto volumes =
        framework::ParseMountInfo(text, [](const std::string& device) { return framework::UnescapeMountText(device); });
    if (volumes.size() > lines) {
        std::abort(); // at most one volume a line
    }
    if (framework::UnescapeMountText(text).size() > text.size()) {
        std::abort(); // undoing escapes never lengthens a text
    }
    return 0;
}
