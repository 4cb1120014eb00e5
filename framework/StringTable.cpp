/*
 * Parses texts by id out of a line-based file and fills the placeholders in them. LoadFile reads
 * the whole file and hands it to Parse, which converts each text to cp1252 before resolving its
 * escapes and files it in the map. ProgramText takes its text from the shared table, so that table
 * must be loaded first; nothing here locks it.
 */
#include "framework/StringTable.h"


#include "platform/core/Cp1252.h"
#include "platform/core/WholeFile.h"

namespace framework {

namespace {

// "\r", "\n" and "\\" in a text stand for a carriage return, a line feed and a backslash; any other
// backslash is kept.
std::string Unescape(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no next character, so it drops through and is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'r' || next == 'n' || next == '\\') {
                out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::vector<StringTable::Problem> StringTable::Parse(std::string_view text) {
    std::vector<Problem> problems;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a line feed is still parsed; the empty remainder then ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);

        unsigned id = 0;
        std::size_t digits = 0;
        // Stopping once the id passes 65535 keeps it from overflowing: the largest value computed
        // is 65535 * 10 + 9, however many digits follow.
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && id <= 0xFFFF) {
            id = id * 10 + static_cast<unsigned>(line[digits] - '0');
            ++digits;
        }
        const auto textStart = line.find_first_not_of(" \t", digits);
        // The length test must come before line[digits] is read. "12abc" fails for lack of a
        // blank, "12" and "12 " for lack of a text.
        if (digits == 0 || id > 0xFFFF || digits == line.size() || (line[digits] != ' ' && line[digits] != '\t') ||
            textStart == std::string_view::npos) {
            problems.push_back({lineNumber, "expected an id from 0 to 65535, blanks and a text"});
            continue;
        }
        // Parse does not clear the map, so a text from an earlier file also wins over a later one
        // with the same id.
        if (!strings_.emplace(id, Unescape(platform::cp1252::fromUtf8(line.substr(textStart)))).second)
            problems.push_back({lineNumber, "id " + std::to_string(id) + " is given more than once"});
    }
    return problems;
}

bool StringTable::LoadFile(const std::filesystem::path& file, std::vector<Problem>* problems) {
    std::string bytes;
    // The result converts to true on failure; the table and `problems` are then left as they were.
    if (platform::readWholeFile(file, bytes)) return false;
    auto found = Parse(bytes);
    if (problems) *problems = std::move(found);
    return true;
}

std::optional<std::string> StringTable::Find(unsigned id) const {
    auto it = strings_.find(id);
    if (it == strings_.end()) return std::nullopt;
    return it->second;
}

StringTable& ProgramStringTable() {
    static StringTable table;
    return table;
}

std::string ProgramText(unsigned id, std::initializer_list<std::string> parts) {
    std::string text = ProgramStringTable().Find(id).value_or(std::string());
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, part);
        // Searching on behind the inserted part keeps a "%s" inside it from being filled: "%s of
        // %s" with "%s" and "b" gives "%s of b". Surplus parts are dropped, and surplus
        // placeholders stay.
        from = at + part.size();
    }
    return text;
}

} // namespace framework
