#include "platform/core/IniDocument.h"

#include "platform/core/Cp1252.h"
#include "platform/core/CrtParse.h"
#include "platform/core/TextCase.h"

namespace platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t size = cp1252::utf8SequenceLength(s.substr(i));
        if (size == 0) {
            return false;
        }
        i += size;
    }
    return true;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

} // namespace

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        doc.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    doc.utf8_ = isValidUtf8(bytes);
    if (bytes.empty()) {
        return doc;
    }
    const std::size_t firstBreak = bytes.find('\n');
    doc.crlf_ = firstBreak != std::string_view::npos && firstBreak > 0 && bytes[firstBreak - 1] == '\r';
    doc.finalLineEnd_ = bytes.back() == '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        doc.lines_.emplace_back(line);
        start = end + 1;
    }
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    if (byteOrderMark_) {
        out += kByteOrderMark;
    }
    const std::string_view lineEnd = crlf_ ? "\r\n" : "\n";
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        if (i + 1 < lines_.size() || finalLineEnd_) {
            out += lineEnd;
        }
    }
    return out;
}

std::string IniDocument::decode(std::string_view raw) const {
    return utf8_ ? cp1252::fromUtf8(raw) : std::string(raw);
}

std::string IniDocument::encode(std::string_view text) const {
    return utf8_ ? cp1252::toUtf8(text) : std::string(text);
}

std::optional<std::string> IniDocument::sectionName(std::size_t line) const {
    const std::string_view t = trim(lines_[line]);
    if (t.empty() || t.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = t.find(']');
    return decode(trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
}

std::optional<std::string> IniDocument::keyName(std::size_t line) const {
    const std::string_view t = trim(lines_[line]);
    const std::size_t eq = t.find('=');
    if (t.empty() || t.front() == ';' || t.front() == '[' || eq == std::string_view::npos) {
        return std::nullopt;
    }
    return decode(trim(t.substr(0, eq)));
}

std::optional<std::pair<std::size_t, std::size_t>> IniDocument::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(i);
        if (name && cp1252::equalNoCase(*name, section)) {
            std::size_t end = i + 1;
            while (end < lines_.size() && !sectionName(end)) {
                ++end;
            }
            return std::make_pair(i + 1, end);
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::findKey(std::string_view section, std::string_view key) const {
    const auto range = findSection(section);
    if (!range) {
        return std::nullopt;
    }
    for (std::size_t i = range->first; i < range->second; ++i) {
        const auto name = keyName(i);
        if (name && cp1252::equalNoCase(*name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    const auto line = findKey(section, key);
    if (!line) {
        return std::nullopt;
    }
    const std::string_view raw = lines_[*line];
    std::string_view value = trim(raw.substr(raw.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return decode(value);
}

int IniDocument::getInt(std::string_view section, std::string_view key, int fallback) const {
    const auto value = get(section, key);
    if (!value) {
        return fallback;
    }
    std::string_view text = trim(*value);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::uint32_t magnitude = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        magnitude = crtStrtoul(text.substr(2), nullptr, 16);
    } else if (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        magnitude = crtStrtoul(text, nullptr, 10);
    }
    // The profile functions return the 32-bit pattern; a negative number comes back negative.
    return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view trimmedSection = trim(section);
    const std::string_view trimmedKey = trim(key);
    if (trimmedSection.empty() || trimmedKey.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || trimmedKey.front() == '[' || trimmedKey.front() == ';') {
        return false;
    }
    const std::string line = encode(trimmedKey) + "=" + encode(value);
    if (const auto existing = findKey(section, key)) {
        lines_[*existing] = line;
        return true;
    }
    if (const auto range = findSection(section)) {
        // After the last value line, so blank lines and comments before the next section stay there.
        std::size_t at = range->first;
        for (std::size_t i = range->first; i < range->second; ++i) {
            if (keyName(i)) {
                at = i + 1;
            }
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
        return true;
    }
    if (!lines_.empty() && !trim(lines_.back()).empty()) {
        lines_.emplace_back();
    }
    lines_.push_back("[" + encode(trimmedSection) + "]");
    lines_.push_back(line);
    finalLineEnd_ = true;
    return true;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    const auto line = findKey(section, key);
    if (!line) {
        return false;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool IniDocument::removeSection(std::string_view section) {
    bool removed = false;
    while (const auto range = findSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
        removed = true;
    }
    return removed;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = sectionName(i);
        if (!name) {
            continue;
        }
        bool seen = false;
        for (const auto& n : names) {
            seen = seen || cp1252::equalNoCase(n, *name);
        }
        if (!seen) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> names;
    const auto range = findSection(section);
    if (!range) {
        return names;
    }
    for (std::size_t i = range->first; i < range->second; ++i) {
        auto name = keyName(i);
        if (!name) {
            continue;
        }
        bool seen = false;
        for (const auto& n : names) {
            seen = seen || cp1252::equalNoCase(n, *name);
        }
        if (!seen) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

} // namespace platform
