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
    auto key = variable.name;
    return variables_.emplace(std::move(key), std::move(variable)).second;
}

const AppVariable* NamedValueTable::Find(std::string_view name) const {
    auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : &it->second;
}

namespace framework {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "RGB(" then three decimal numbers separated by commas up to ")"; blanks around the numbers allowed.
bool parseRgb(std::string_view value, unsigned rgb[3]) {
    if (value.substr(0, 4) != "RGB(") return false;
    value.remove_prefix(4);
    const auto close = value.find(')');
    if (close == std::string_view::npos) return false;
    value = value.substr(0, close);
    for (int i = 0; i < 3; ++i) {
        const auto comma = value.find(',');
        if ((i < 2) != (comma != std::string_view::npos)) return false;
        const std::string_view part = trim(value.substr(0, comma));
        if (part.empty() || part.size() > 3) return false;
        unsigned n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n > 255) return false;
        rgb[i] = n;
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return true;
}

} // namespace

AppVariable ParseAppVariableValue(std::string_view name, std::string_view value) {
    AppVariable v;
    v.name = std::string(trim(name));
    value = trim(value);
    unsigned rgb[3];
    if (!value.empty() && value.front() == '"') {
        const auto end = value.find('"', 1);
        v.type = AppVariable::Text;
        v.text = std::string(value.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    } else if (parseRgb(value, rgb)) {
        v.type = AppVariable::Colour;
        v.colour = PALETTERGB(rgb[0], rgb[1], rgb[2]);
    } else {
        v.type = AppVariable::Integer;
        v.integer = platform::crtAtoi(value);
    }
    return v;
}

std::vector<std::string> ReadAppVariables(NamedValueTable& table, std::string_view text) {
    std::vector<std::string> duplicates;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, eq));
        if (name.empty() || name.front() == ';') continue;
        std::string_view value = trim(line.substr(eq + 1));
        if (value.empty() || value.front() != '"') {
            // An unquoted value ends at its comment; a quoted one at its closing quote.
            value = value.substr(0, value.find(';'));
        }
        AppVariable v = ParseAppVariableValue(name, value);
        std::string key = v.name;
        if (!table.Add(std::move(v))) duplicates.push_back(std::move(key));
    }
    return duplicates;
}

bool LoadAppVariablesFile(NamedValueTable& table, const std::filesystem::path& file,
                          std::vector<std::string>* duplicates) {
    std::string bytes;
    if (platform::readWholeFile(file, bytes)) return false;
    auto found = ReadAppVariables(table, bytes);
    // Each repetition is told, and the first definition stays.
    for (const std::string& name : found) {
        const std::string text = "The following variable is used more than once in the APP.PLV file:  " + name;
        LogError("%s", text.c_str());
        if (platform::ui::Desktop::current()) platform::ui::messageBox({}, text, "", platform::ui::MB_OK);
    }
    if (duplicates) *duplicates = std::move(found);
    return true;
}

} // namespace framework
