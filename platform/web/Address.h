#pragma once
// Page addresses as the browser takes them: "http://host[:port]/path?query#fragment", "file:" URLs,
// "about:blank", and plain paths as the program writes them (with backslashes or slashes, absolute
// or relative to the working directory). Texts are cp1252, like every text of the program.

#include <string>
#include <string_view>

namespace platform::web {

enum class Scheme {
    File,        // a "file:" URL or a plain path
    Http,        // "http:"
    About,       // "about:blank" and the like: an empty page
    Unsupported, // any other scheme ("https:", "ftp:", "mailto:", "javascript:")
};

struct Address {
    Scheme scheme = Scheme::Unsupported;
    std::string text;     // the whole address, fragment included
    std::string fragment; // after the first '#', without it; empty when there is none
    bool hasFragment = false;
    // File: the path on this machine as written ('\' and '/' alike), percent escapes of a "file:"
    // URL decoded, query and fragment removed.
    std::string path;
    // Http: host, port and the request target ("/path?query").
    std::string host;
    int port = 80;
    std::string target;

    // The text without its fragment: the same document.
    std::string document() const;
};

Address parseAddress(std::string_view text);

// The absolute address of `reference` (a link or picture address) on the page at `base`. A
// reference with a scheme stands as it is; the rest is resolved against the base's folder, with
// backslashes read as slashes on local pages. Local results are "file://" URLs.
std::string resolveReference(const Address& base, std::string_view reference);

// Both name the same document (they may differ in their fragments, or as a path and a URL).
bool sameDocument(const Address& a, const Address& b);

// The last part of an address's path ("grammar01.html" of ".../HTML/grammar01.html").
std::string lastComponent(const Address& address);

// The address of an http page as a URL the network takes: bytes outside the URL characters
// percent-encoded (cp1252 text as UTF-8), the fragment left out.
std::string requestUrl(const Address& address);

// A text from a page (UTF-8) as an address text of the program (cp1252); characters the code page
// lacks are percent-encoded as UTF-8.
std::string addressFromUtf8(std::string_view utf8);

} // namespace platform::web
