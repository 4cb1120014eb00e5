#pragma once
// A page's bytes as the text the parser reads (UTF-8). Pages are code page 1252, the course's own
// encoding, unless they declare UTF-8: a byte-order mark, a "charset" in the server's content type,
// or a <meta> charset among the page's first 1024 bytes.

#include <string>
#include <string_view>

namespace platform::web {

enum class PageEncoding { Cp1252, Utf8 };

PageEncoding detectEncoding(std::string_view bytes, std::string_view contentType = {});
std::string pageTextUtf8(std::string_view bytes, std::string_view contentType = {});

} // namespace platform::web
