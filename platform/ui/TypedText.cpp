/*
 * Decodes UTF-8 one character at a time into single cp1252 bytes, logging and dropping what does
 * not convert.
 */
#include "platform/ui/TypedText.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"

namespace platform::ui {

std::string typedText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t size = cp1252::utf8SequenceLength(utf8.substr(at));
        if (size == 0) {
            LogInfo("Keyboard: the byte 0x%02X is no UTF-8 character and was left out",
                    static_cast<unsigned>(static_cast<unsigned char>(utf8[at])));
            // Skips one byte only, so a valid character right after it is still read.
            ++at;
            continue;
        }
        const auto lead = static_cast<unsigned char>(utf8[at]);
        char32_t cp = size == 1 ? lead : size == 2 ? (lead & 0x1F) : size == 3 ? (lead & 0x0F) : (lead & 0x07);
        // Each further byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        for (std::size_t i = 1; i < size; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        at += size;
        const unsigned char byte = cp1252::fromCodePoint(cp, 0);
        // 0 is the fallback for no match, so a typed U+0000 is told apart by cp.
        if (byte == 0 && cp != 0) {
            LogInfo("Keyboard: U+%04X has no character in the code page and was left out", static_cast<unsigned>(cp));
            continue;
        }
        out += static_cast<char>(byte);
    }
    return out;
}

} // namespace platform::ui
