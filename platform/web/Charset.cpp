/*
 * Decides which of two encodings a page's bytes are in and hands the text on as UTF-8.
 * pageTextUtf8 asks detectEncoding, then either converts the bytes from code page 1252 or copies
 * them without the mark. The first declaration found wins, in the order mark, content type, meta
 * tag; charsetIn reads both of the latter.
 */
#include "platform/web/Charset.h"

#include <cctype>

#include "platform/core/Cp1252.h"

namespace platform::web {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The cast to unsigned char is needed: tolower is undefined for the negative values a plain char
// above 0x7F may have.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value after "charset" in `text` (lower case), or empty.
std::string charsetIn(std::string_view text) {
    const std::size_t at = text.find("charset");
    if (at == std::string_view::npos) return {};
    std::size_t i = at + 7;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != '=') return {};
    ++i;
    // Quotes are skipped like spaces, so charset="utf-8" and charset=utf-8 both give utf-8.
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '"' || text[i] == '\''))
        ++i;
    std::string value;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '_'))
        value += text[i++];
    return value;
}

bool namesUtf8(std::string_view charset) { return charset == "utf-8" || charset == "utf8"; }

} // namespace

PageEncoding detectEncoding(std::string_view bytes, std::string_view contentType) {
    if (bytes.starts_with(kBom)) return PageEncoding::Utf8;
    if (!contentType.empty()) {
        const std::string declared = charsetIn(lowered(contentType));
        // A named charset other than UTF-8 ends the search as code page 1252: iso-8859-1 here is
        // not overruled by a meta tag.
        if (!declared.empty()) return namesUtf8(declared) ? PageEncoding::Utf8 : PageEncoding::Cp1252;
    }
    const std::string head = lowered(bytes.substr(0, 1024));
    for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        const std::size_t end = head.find('>', at);
        // A tag cut off by the 1024-byte limit has no '>'; npos then takes the rest of the head.
        const std::string declared = charsetIn(std::string_view(head).substr(at, end == std::string::npos ? end : end - at));
        if (!declared.empty()) return namesUtf8(declared) ? PageEncoding::Utf8 : PageEncoding::Cp1252;
    }
    return PageEncoding::Cp1252;
}

std::string pageTextUtf8(std::string_view bytes, std::string_view contentType) {
    if (detectEncoding(bytes, contentType) == PageEncoding::Cp1252) return cp1252::toUtf8(bytes);
    if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
    return std::string(bytes);
}

} // namespace platform::web
