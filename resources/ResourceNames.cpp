#include "resources/ResourceNames.h"

#include <cctype>

namespace resources {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Scans one line (without its line break) for an entry.
bool parseLine(std::string_view line, ResourceNameView& out) {
    std::size_t at = line.find('#');
    if (at == std::string_view::npos) {
        return false;
    }
    ++at;
    auto skipWhile = [&](auto&& predicate) {
        while (at < line.size() && predicate(line[at])) {
            ++at;
        }
    };
    auto token = [&](auto&& inToken) {
        const std::size_t start = at;
        skipWhile(inToken);
        return line.substr(start, at - start);
    };
    skipWhile([](char c) { return !isSpace(c); }); // the directive word
    skipWhile(isSpace);
    const std::string_view name = token([](char c) { return !isSpace(c); });
    skipWhile(isSpace);
    const std::string_view idToken = token(isAlnum);
    const std::size_t comment = line.find("//", at);
    if (name.empty() || comment == std::string_view::npos) {
        return false;
    }
    at = comment + 2;
    skipWhile(isSpace);
    const std::string_view folder = token([](char c) { return !isSpace(c); });
    if (name.size() > kMaxIndexToken || idToken.size() > kMaxIndexToken || folder.size() > kMaxIndexToken) {
        return false;
    }
    std::uint32_t id = 0;
    for (char c : idToken) {
        if (c < '0' || c > '9') {
            break;
        }
        id = id * 10U + static_cast<std::uint32_t>(c - '0');
    }
    out.name = name;
    out.id = static_cast<std::int32_t>(id);
    out.folder = folder;
    return true;
}

} // namespace

void scanResourceNames(std::string_view text, const std::function<void(const ResourceNameView&)>& entry) {
    std::size_t start = 0;
    ResourceNameView parsed;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (parseLine(text.substr(start, end - start), parsed)) {
            entry(parsed);
        }
        start = end + 1;
    }
}

void parseResourceNames(std::string_view text, const std::function<void(const ResourceNameEntry&)>& entry) {
    ResourceNameEntry parsed;
    scanResourceNames(text, [&](const ResourceNameView& view) {
        parsed.name.assign(view.name);
        parsed.id = view.id;
        parsed.folder.assign(view.folder);
        entry(parsed);
    });
}

std::string writeResourceNames(const std::vector<ResourceNameEntry>& entries) {
    std::string out = "#ifndef RESOURCENAMES_H\r\n#define RESOURCENAMES_H\r\n\r\n";
    for (const ResourceNameEntry& e : entries) {
        out += "#define " + e.name + " " + std::to_string(e.id) + " // " + e.folder + "\r\n";
    }
    out += "\r\n#endif\r\n";
    return out;
}

} // namespace resources
