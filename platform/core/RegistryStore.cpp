#include "platform/core/RegistryStore.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateProfile.h"
#include "platform/core/TextCase.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <cstdio>

namespace platform {

struct RegistryStore::Key {
    struct Value {
        std::string name;
        ValueType type = ValueType::String;
        std::string text;
        std::uint32_t number = 0;
    };
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys;

    Key* child(std::string_view n) const {
        for (const auto& k : subkeys) {
            if (cp1252::equalNoCase(k->name, n)) {
                return k.get();
            }
        }
        return nullptr;
    }
    Value* value(std::string_view n) {
        for (auto& v : values) {
            if (cp1252::equalNoCase(v.name, n)) {
                return &v;
            }
        }
        return nullptr;
    }
};

namespace {

using Key = RegistryStore::Key;

std::vector<std::string_view> splitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (i > start) {
                parts.push_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
}

// Key names become a "[...]" line, so they may hold no line break and no "]".
bool validKeyPath(std::string_view path) { return path.find_first_of("\r\n]") == std::string_view::npos; }

std::string quote(std::string_view cp1252Text) {
    std::string out = "\"";
    for (char c : cp1252::toUtf8(cp1252Text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

// Reads a quoted text at `pos` (on the opening quote); moves `pos` past the closing quote.
std::optional<std::string> unquote(std::string_view line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return cp1252::fromUtf8(out);
        }
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        out += c;
    }
    return std::nullopt;
}

void writeKey(std::string& out, const Key& key, const std::string& path) {
    if (!path.empty()) {
        out += "[" + cp1252::toUtf8(path) + "]\n";
        for (const auto& v : key.values) {
            out += v.name.empty() ? std::string("@") : quote(v.name);
            if (v.type == RegistryStore::ValueType::String) {
                out += "=" + quote(v.text) + "\n";
            } else {
                char number[32];
                std::snprintf(number, sizeof(number), "=dword:%08x\n", static_cast<unsigned>(v.number));
                out += number;
            }
        }
        out += "\n";
    }
    for (const auto& sub : key.subkeys) {
        writeKey(out, *sub, path.empty() ? sub->name : path + "\\" + sub->name);
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

RegistryStore::RegistryStore(std::filesystem::path file, bool readOnly)
    : file_(std::move(file)), readOnly_(readOnly), root_(std::make_unique<Key>()) {
    if (file_.empty()) {
        return;
    }
    std::string bytes;
    const std::error_code error = readWholeFile(file_, bytes);
    if (!error) {
        if (const int line = loadTextLocked(bytes)) {
            LogError("Settings: %s line %d is not a [key], a \"name\"=value or a ; comment: such lines are left out",
                     file_.c_str(), line);
        }
    } else if (error != std::errc::no_such_file_or_directory) {
        LogError("Settings: cannot read %s: %s", file_.c_str(), error.message().c_str());
        readOnly_ = true;
    }
}

RegistryStore::~RegistryStore() = default;

RegistryStore& RegistryStore::user() {
    static RegistryStore store(userSettingsFolder() / "registry.reg");
    return store;
}

RegistryStore::Key* RegistryStore::find(std::string_view keyPath) const {
    Key* key = root_.get();
    for (std::string_view part : splitKeyPath(keyPath)) {
        key = key->child(part);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

RegistryStore::Key* RegistryStore::findOrCreate(std::string_view keyPath) {
    Key* key = root_.get();
    for (std::string_view part : splitKeyPath(keyPath)) {
        Key* next = key->child(part);
        if (next == nullptr) {
            auto created = std::make_unique<Key>();
            created->name = std::string(part);
            next = created.get();
            key->subkeys.push_back(std::move(created));
        }
        key = next;
    }
    return key;
}

std::string RegistryStore::toTextLocked() const {
    std::string out;
    writeKey(out, *root_, "");
    return out;
}

int RegistryStore::loadTextLocked(std::string_view text) {
    root_ = std::make_unique<Key>();
    Key* current = nullptr;
    std::size_t start = 0;
    int number = 0;
    int firstBad = 0;
    const auto leftOut = [&] { firstBad = firstBad != 0 ? firstBad : number; };
    while (start <= text.size()) {
        ++number;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            const std::string path = cp1252::fromUtf8(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
            current = close == std::string_view::npos || splitKeyPath(path).empty() ? nullptr : findOrCreate(path);
            if (current == nullptr) {
                leftOut();
            }
            continue;
        }
        if (current == nullptr) {
            // The export header is the one line that may come before the first key.
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4") {
                leftOut();
            }
            continue;
        }
        std::size_t pos = 0;
        std::string name;
        if (line.front() == '@') {
            pos = 1;
        } else if (auto quoted = unquote(line, pos)) {
            name = std::move(*quoted);
        } else {
            leftOut();
            continue;
        }
        if (pos >= line.size() || line[pos] != '=') {
            leftOut();
            continue;
        }
        ++pos;
        Key::Value value;
        value.name = name;
        const std::string_view rest = line.substr(pos);
        if (rest.substr(0, 6) == "dword:") {
            const std::string_view digits = rest.substr(6);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
                leftOut();
                continue;
            }
            value.type = ValueType::Dword;
            value.number = static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
        } else if (auto quoted = unquote(line, pos); quoted && pos == line.size()) {
            value.text = std::move(*quoted);
        } else {
            leftOut();
            continue;
        }
        if (Key::Value* existing = current->value(name)) {
            *existing = std::move(value);
        } else {
            current->values.push_back(std::move(value));
        }
    }
    return firstBad;
}

bool RegistryStore::commit(const std::string& before) {
    if (file_.empty()) {
        return true;
    }
    std::error_code error;
    if (writeFileAtomically(file_, toTextLocked(), error)) {
        return true;
    }
    LogError("Settings: cannot write %s: %s", file_.c_str(), error.message().c_str());
    loadTextLocked(before);
    return false;
}

bool RegistryStore::keyExists(std::string_view keyPath) const {
    std::lock_guard lock(mutex_);
    return find(keyPath) != nullptr;
}

bool RegistryStore::createKey(std::string_view keyPath) {
    std::lock_guard lock(mutex_);
    if (find(keyPath) != nullptr) {
        return true;
    }
    if (readOnly_ || !validKeyPath(keyPath) || splitKeyPath(keyPath).empty()) {
        return false;
    }
    const std::string before = toTextLocked();
    findOrCreate(keyPath);
    return commit(before);
}

bool RegistryStore::deleteKey(std::string_view keyPath) {
    std::lock_guard lock(mutex_);
    const auto parts = splitKeyPath(keyPath);
    if (readOnly_ || parts.empty() || find(keyPath) == nullptr) {
        return false;
    }
    const std::string before = toTextLocked();
    Key* parent = root_.get();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->child(parts[i]);
    }
    std::erase_if(parent->subkeys, [&](const auto& k) { return cp1252::equalNoCase(k->name, parts.back()); });
    return commit(before);
}

std::optional<RegistryStore::ValueType> RegistryStore::valueType(std::string_view keyPath, std::string_view name) const {
    std::lock_guard lock(mutex_);
    Key* key = find(keyPath);
    const Key::Value* value = key != nullptr ? key->value(name) : nullptr;
    return value != nullptr ? std::optional<ValueType>(value->type) : std::nullopt;
}

std::optional<std::string> RegistryStore::getString(std::string_view keyPath, std::string_view name) const {
    std::lock_guard lock(mutex_);
    Key* key = find(keyPath);
    const Key::Value* value = key != nullptr ? key->value(name) : nullptr;
    if (value == nullptr || value->type != ValueType::String) {
        return std::nullopt;
    }
    return value->text;
}

std::optional<std::uint32_t> RegistryStore::getDword(std::string_view keyPath, std::string_view name) const {
    std::lock_guard lock(mutex_);
    Key* key = find(keyPath);
    const Key::Value* value = key != nullptr ? key->value(name) : nullptr;
    if (value == nullptr || value->type != ValueType::Dword) {
        return std::nullopt;
    }
    return value->number;
}

bool RegistryStore::setString(std::string_view keyPath, std::string_view name, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (readOnly_ || !validKeyPath(keyPath) || splitKeyPath(keyPath).empty()) {
        return false;
    }
    const std::string before = toTextLocked();
    Key* key = findOrCreate(keyPath);
    Key::Value* value = key->value(name);
    if (value == nullptr) {
        Key::Value added;
        added.name = std::string(name);
        key->values.push_back(std::move(added));
        value = &key->values.back();
    }
    value->type = ValueType::String;
    value->text = std::string(text);
    value->number = 0;
    return commit(before);
}

bool RegistryStore::setDword(std::string_view keyPath, std::string_view name, std::uint32_t number) {
    std::lock_guard lock(mutex_);
    if (readOnly_ || !validKeyPath(keyPath) || splitKeyPath(keyPath).empty()) {
        return false;
    }
    const std::string before = toTextLocked();
    Key* key = findOrCreate(keyPath);
    Key::Value* value = key->value(name);
    if (value == nullptr) {
        Key::Value added;
        added.name = std::string(name);
        key->values.push_back(std::move(added));
        value = &key->values.back();
    }
    value->type = ValueType::Dword;
    value->text.clear();
    value->number = number;
    return commit(before);
}

bool RegistryStore::deleteValue(std::string_view keyPath, std::string_view name) {
    std::lock_guard lock(mutex_);
    Key* key = find(keyPath);
    if (readOnly_ || key == nullptr || key->value(name) == nullptr) {
        return false;
    }
    const std::string before = toTextLocked();
    key = find(keyPath);
    std::erase_if(key->values, [&](const Key::Value& v) { return cp1252::equalNoCase(v.name, name); });
    return commit(before);
}

std::vector<std::string> RegistryStore::subkeys(std::string_view keyPath) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (const Key* key = find(keyPath)) {
        for (const auto& sub : key->subkeys) {
            names.push_back(sub->name);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return cp1252::compareNoCase(a, b) < 0; });
    return names;
}

std::vector<std::string> RegistryStore::valueNames(std::string_view keyPath) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (const Key* key = find(keyPath)) {
        for (const auto& v : key->values) {
            names.push_back(v.name);
        }
    }
    return names;
}

std::string RegistryStore::toText() const {
    std::lock_guard lock(mutex_);
    return toTextLocked();
}

void RegistryStore::loadText(std::string_view text) {
    std::lock_guard lock(mutex_);
    loadTextLocked(text);
}

} // namespace platform
