#include "platform/web/Address.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/core/Cp1252.h"

namespace platform::web {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string trimmed(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && isSpace(text[a])) ++a;
    while (b > a && isSpace(text[b - 1])) --b;
    std::string out;
    out.reserve(b - a);
    // Line breaks and tabs inside an address are dropped, as browsers do.
    for (char c : text.substr(a, b - a))
        if (c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The scheme's length (without the ':'), or 0. One letter before ':' is a drive, not a scheme.
std::size_t schemeLength(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    std::size_t i = 1;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ':' && i >= 2 ? i : 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void appendEscaped(std::string& out, unsigned char byte) {
    static const char* digits = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// Removes "." and ".." segments from a path that starts with '/'.
std::string withoutDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 1;
    bool trailingSlash = false;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view seg = path.substr(start, end - start);
        const bool last = end == path.size();
        if (seg == ".") {
            trailingSlash = last;
        } else if (seg == "..") {
            if (!segments.empty()) segments.pop_back();
            trailingSlash = last;
        } else {
            segments.push_back(seg);
            trailingSlash = false;
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view s : segments) {
        out += '/';
        out += s;
    }
    if (out.empty() || trailingSlash) out += '/';
    return out;
}

// Splits "path?query#fragment" at the first '?' or '#'.
std::pair<std::string_view, std::string_view> splitPath(std::string_view text) {
    const std::size_t cut = text.find_first_of("?#");
    if (cut == std::string_view::npos) return {text, {}};
    return {text.substr(0, cut), text.substr(cut)};
}

std::string folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string("/") : std::string(path.substr(0, slash + 1));
}

bool isDrivePath(std::string_view p) {
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/';
}

std::string slashed(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The absolute, slashed path of a local base address.
std::string absoluteBasePath(const Address& base) {
    std::string p = slashed(base.path);
    if (p.empty() || (p[0] != '/' && !isDrivePath(p))) {
        std::error_code ec;
        std::string cwd = cp1252::fromUtf8(std::filesystem::current_path(ec).generic_string());
        if (cwd.empty() || cwd.back() != '/') cwd += '/';
        p = cwd + p;
    }
    return p;
}

// The "file:" URL of an absolute, slashed path, with its query or fragment.
std::string localUrl(const std::string& path, std::string_view rest) {
    if (isDrivePath(path)) return "file:///" + path.substr(0, 2) + withoutDotSegments(path.substr(2)) + std::string(rest);
    return "file://" + withoutDotSegments(path) + std::string(rest);
}

std::string httpPrefix(const Address& a) {
    std::string out = "http://" + a.host;
    if (a.port != 80) out += ":" + std::to_string(a.port);
    return out;
}

} // namespace

std::string Address::document() const {
    const std::size_t hash = text.find('#');
    return hash == std::string::npos ? text : text.substr(0, hash);
}

Address parseAddress(std::string_view input) {
    Address a;
    a.text = trimmed(input);
    const std::size_t hash = a.text.find('#');
    if (hash != std::string::npos) {
        a.hasFragment = true;
        a.fragment = a.text.substr(hash + 1);
    }
    const std::string_view body = std::string_view(a.text).substr(0, hash);
    const std::size_t scheme = schemeLength(body);
    if (scheme == 0) {
        a.scheme = Scheme::File;
        a.path = std::string(body.substr(0, body.find('?')));
        return a;
    }
    const std::string_view name = body.substr(0, scheme);
    std::string_view rest = body.substr(scheme + 1);
    if (equalsNoCase(name, "file")) {
        a.scheme = Scheme::File;
        rest = rest.substr(0, rest.find('?'));
        if (rest.starts_with("//")) {
            // "file://host/path": only this machine's files ("" or "localhost").
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            const std::string_view host = rest.substr(0, slash);
            if (!host.empty() && !equalsNoCase(host, "localhost")) {
                a.scheme = Scheme::Unsupported;
                return a;
            }
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        }
        std::string path = percentDecoded(rest);
        if (path.size() >= 4 && path[0] == '/' && isDrivePath(std::string_view(path).substr(1))) path.erase(0, 1);
        a.path = path;
        return a;
    }
    if (equalsNoCase(name, "about")) {
        a.scheme = Scheme::About;
        return a;
    }
    if (!equalsNoCase(name, "http") || !rest.starts_with("//")) return a;
    rest.remove_prefix(2);
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        const std::string_view port = authority.substr(colon + 1);
        int value = 0;
        if (!port.empty()) {
            for (char c : port) {
                if (!std::isdigit(static_cast<unsigned char>(c)) || value > 65535) return a;
                value = value * 10 + (c - '0');
            }
            if (value < 1 || value > 65535) return a;
            a.port = value;
        }
    }
    if (host.empty()) return a;
    a.scheme = Scheme::Http;
    a.host = std::string(host);
    a.target = authorityEnd == std::string_view::npos ? "/" : std::string(rest.substr(authorityEnd));
    if (a.target.starts_with('?')) a.target.insert(0, "/");
    return a;
}

std::string resolveReference(const Address& base, std::string_view reference) {
    const std::string ref = trimmed(reference);
    if (schemeLength(ref) != 0) return ref;
    if (base.scheme == Scheme::File && (ref.empty() || ref[0] == '#')) return localUrl(absoluteBasePath(base), ref);
    if (ref.empty()) return base.document();
    if (ref[0] == '#') return base.document() + ref;
    if (base.scheme == Scheme::Http) {
        if (ref.starts_with("//")) return "http:" + ref;
        const auto [targetPath, targetRest] = splitPath(base.target);
        if (ref[0] == '?') return httpPrefix(base) + std::string(targetPath) + ref;
        const auto [refPath, refRest] = splitPath(ref);
        const std::string merged = ref[0] == '/' ? std::string(refPath) : folderOf(targetPath) + std::string(refPath);
        return httpPrefix(base) + withoutDotSegments(merged) + std::string(refRest);
    }
    if (base.scheme != Scheme::File) return ref;
    const std::string local = slashed(ref);
    if (local.starts_with("//")) return "file:" + local;
    const auto [refPath, refRest] = splitPath(local);
    const bool absolute = local[0] == '/' || isDrivePath(local);
    return localUrl(absolute ? std::string(refPath) : folderOf(absoluteBasePath(base)) + std::string(refPath), refRest);
}

bool sameDocument(const Address& a, const Address& b) {
    if (a.scheme != b.scheme) return false;
    if (a.scheme == Scheme::File) return localUrl(absoluteBasePath(a), {}) == localUrl(absoluteBasePath(b), {});
    if (a.scheme == Scheme::Http) return requestUrl(a) == requestUrl(b);
    return a.document() == b.document();
}

std::string lastComponent(const Address& address) {
    std::string_view path = address.scheme == Scheme::Http ? splitPath(address.target).first : address.path;
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string requestUrl(const Address& address) {
    std::string out = httpPrefix(address);
    for (unsigned char c : address.target) {
        if (c >= 0x80) {
            for (unsigned char u : cp1252::toUtf8(std::string(1, static_cast<char>(c)))) appendEscaped(out, u);
        } else if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
                   c == '{' || c == '|' || c == '}') {
            appendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string addressFromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::string_view seq = utf8.substr(i, len);
        const std::string one = cp1252::fromUtf8(seq, 0);
        if (len > 1 && seq.size() == len && one.size() == 1 && one[0] != 0) {
            out += one;
        } else {
            for (unsigned char b : seq) appendEscaped(out, b);
        }
        i += seq.size();
    }
    return out;
}

} // namespace platform::web
