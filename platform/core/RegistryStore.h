#pragma once
// A registry-shaped settings store: a tree of keys, each with subkeys and named values that hold a
// text or a 32-bit number, kept in one file and rewritten atomically after every change (see
// AtomicFile.h). Key paths are written with "\" ("Software\Quillmark\Parlavo\Path"); key and value
// names are matched without regard to case and keep the spelling they were created with. The empty
// value name is the key's default value. Names and texts are cp1252. All calls may come from any
// thread.
//
// The file is UTF-8 text in the layout of registry export files:
//   [Software\Quillmark\Parlavo\Path]
//   "TRL"="D:\\Course\\Libraries"
//   "Count"=dword:0000002a
//   @="default value"
// with \\ \" \n \r as escapes inside quotes. Lines it does not understand are ignored.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RegistryStore {
public:
    enum class ValueType { String, Dword };

    // Reads `file` when it exists. An empty path keeps the store in memory only. A read-only store
    // refuses every change (the machine's settings that a course folder provides); so does a store
    // whose file exists but cannot be read, so that its contents are never written over.
    explicit RegistryStore(std::filesystem::path file = {}, bool readOnly = false);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The user's store: registry.reg in userSettingsFolder(), opened at the first call.
    static RegistryStore& user();

    bool keyExists(std::string_view keyPath) const;
    bool createKey(std::string_view keyPath);
    // Removes the key with all its subkeys and values. False when there was no such key.
    bool deleteKey(std::string_view keyPath);

    std::optional<ValueType> valueType(std::string_view keyPath, std::string_view name) const;
    // Nothing when the key or value is missing or holds the other type.
    std::optional<std::string> getString(std::string_view keyPath, std::string_view name) const;
    std::optional<std::uint32_t> getDword(std::string_view keyPath, std::string_view name) const;
    // Create the key when needed. False when the store is read-only or the file cannot be written;
    // the change is then not made.
    bool setString(std::string_view keyPath, std::string_view name, std::string_view value);
    bool setDword(std::string_view keyPath, std::string_view name, std::uint32_t value);
    bool deleteValue(std::string_view keyPath, std::string_view name);

    // Names of the direct subkeys, sorted without regard to case; names of the values in the order
    // they were created. Empty for a missing key.
    std::vector<std::string> subkeys(std::string_view keyPath) const;
    std::vector<std::string> valueNames(std::string_view keyPath) const;

    // The stored text of the whole tree, and its replacement by a text in that layout (for tools and
    // tests; loadText does not write the file).
    std::string toText() const;
    void loadText(std::string_view text);

private:
public:
    struct Key; // a node of the tree (defined in the source file)

private:
    Key* find(std::string_view keyPath) const;
    Key* findOrCreate(std::string_view keyPath);
    std::string toTextLocked() const;
    // Answers the number of the first line it had to leave out, 0 when it read every line.
    int loadTextLocked(std::string_view text);
    // Writes the file after a change; on failure restores the tree of `before` and answers false.
    bool commit(const std::string& before);

    const std::filesystem::path file_;
    bool readOnly_; // also set when the file is there but cannot be read, so it is never overwritten
    mutable std::mutex mutex_; // guards root_ and the file
    std::unique_ptr<Key> root_;
};

} // namespace platform
