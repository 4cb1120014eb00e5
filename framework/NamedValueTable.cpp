/*
 * Turns the text of "App.plv" into named records and answers lookups on them. LoadAppVariablesFile
 * reads the bytes, ReadAppVariables splits them into lines and names, and ParseAppVariableValue
 * decides from the spelling of a value whether it is a text, an integer or a colour. The records
 * end in the table's map, where the first definition of a name wins. The typed getters go through
 * Find, so an unknown name reads as an empty text or 0.
 */
#include "framework/NamedValueTable.h"

#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

std::string NamedValueTable::GetString(std::string_view name) const {
    const AppVariable* v = Find(name);
    return v ? v->text : std::string();
}

std::int32_t NamedValueTable::GetInt(std::string_view name) const {
    const AppVariable* v = Find(name);
    return v ? v->integer : 0;
}

framework::COLORREF NamedValueTable::GetColor(std::string_view name) const {
    const AppVariable* v = Find(name);
    return v ? v->colour : 0;
}

bool NamedValueTable::Add(AppVariable variable) {
    // The key is copied out before the record is moved into the map, so the stored record keeps
    // its own name.
    auto key = variable.name;
    return variables_.emplace(std::move(key), std::move(variable)).second;
}

// The map's std::less<> compares a string_view directly, without building a string. Later
// additions do not move an entry, so the pointer stays good while the entry exists.
const AppVariable* NamedValueTable::Find(std::string_view name) const {
    auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : &it->second;
}

namespace framework {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

AppVariable ParseAppVariableValue(std::string_view name, std::string_view value) {
    AppVariable v;
    v.name = std::string(trim(name));
    value = trim(value);
    // A ';' past the first character starts a comment, quotes or not; what is left is not trimmed again.
    if (const auto semi = value.find(';'); semi != std::string_view::npos && semi > 0) value = value.substr(0, semi);
    // The comment cut comes first: "Hi; you" in quotes is down to "Hi with one quote here, and
    // still gives the text Hi.
    if (value.find('"') != std::string_view::npos) {
        if (value.front() == '"') value.remove_prefix(1);
        // Two quotes with nothing between leave a lone quote at position 0, which is not cut here
        // and is refused below: the record stays an Integer of 0.
        if (const auto quote = value.find('"'); quote != std::string_view::npos && quote > 0)
            value = value.substr(0, quote);
        // An empty quoted value leaves the variable without a value; a lone quote is that too.
        if (!value.empty() && value != "\"") {
            v.type = AppVariable::Text;
            v.text = std::string(value);
        }
    } else if (const auto rgb = value.find("RGB("); rgb == std::string_view::npos) {
        v.type = AppVariable::Integer;
        v.integer = platform::crtAtoi(value);
    } else {
        // Each component modulo 256; a part missing (no ')' or too few commas) reads as 0.
        std::string_view inside = value.substr(rgb + 4);
        const auto close = inside.find(')');
        inside = close == std::string_view::npos ? std::string_view() : inside.substr(0, close);
        unsigned parts[3] = {0, 0, 0};
        for (unsigned& part : parts) {
            const auto comma = inside.find(',');
            // RGB(300, 16) gives 300 & 255 = 44, then 16, then 0 from the emptied rest. Without a
            // comma, substr takes all that is left.
            part = static_cast<unsigned>(platform::crtAtoi(inside.substr(0, comma))) & 0xFFu;
            inside = comma == std::string_view::npos ? std::string_view() : inside.substr(comma + 1);
        }
        v.type = AppVariable::Colour;
        v.colour = PALETTERGB(parts[0], parts[1], parts[2]);
    }
    return v;
}

std::vector<std::string> ReadAppVariables(NamedValueTable& table, std::string_view text) {
    std::vector<std::string> duplicates;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        const std::string_view name = trim(line.substr(0, eq));
        // Looked up by the trimmed name, the same form the record is stored under. Names that were
        // in the table before this call count as repeated too.
        if (table.Find(name)) {
            duplicates.emplace_back(name);
            continue;
        }
        table.Add(ParseAppVariableValue(name, line.substr(eq + 1)));
    }
    return duplicates;
}

bool LoadAppVariablesFile(NamedValueTable& table, const std::filesystem::path& file,
                          std::vector<std::string>* duplicates) {
    std::string bytes;
    // A true result from readWholeFile means failure; `duplicates` is then left as it was.
    if (platform::readWholeFile(file, bytes)) return false;
    auto found = ReadAppVariables(table, bytes);
    // Each repetition is told, and the first definition stays.
    for (const std::string& name : found) {
        const std::string text = "The following variable is used more than once in the APP.PLV file:  " + name;
        LogError("%s", text.c_str());
        if (platform::ui::Desktop::current()) platform::ui::messageBox({}, text, "", platform::ui::MB_OK);
    }
    // Moved out last, since the loop above still reads the names.
    if (duplicates) *duplicates = std::move(found);
    return true;
}

} // namespace framework
