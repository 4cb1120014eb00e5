#include "platform/core/PrivateProfile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/WholeFile.h"
#include "platform/core/IniDocument.h"
#include "platform/core/Log.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Serialises every read-change-write of profile files in this process, so two threads changing one
// file cannot lose each other's change.
std::mutex gProfileMutex;

// A missing file reads as empty; a file that is there but cannot be read gives nothing, so that no
// change is written over contents that were never seen.
std::optional<IniDocument> load(const std::filesystem::path& file) {
    std::string bytes;
    const std::error_code error = readWholeFile(file, bytes);
    if (error && error != std::errc::no_such_file_or_directory) {
        LogError("Profile: cannot read %s: %s", file.c_str(), error.message().c_str());
        return std::nullopt;
    }
    return IniDocument::parse(bytes);
}

bool store(const std::filesystem::path& file, const IniDocument& doc) {
    std::error_code error;
    if (!writeFileAtomically(file, doc.serialize(), error)) {
        LogError("Profile: cannot write %s: %s", file.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace

std::filesystem::path userSettingsFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "parlavo";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".config" / "parlavo";
}

std::string getPrivateProfileString(const std::filesystem::path& file, std::string_view section,
                                    std::string_view key, std::string_view fallback) {
    std::lock_guard lock(gProfileMutex);
    const auto doc = load(file);
    auto value = doc ? doc->get(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(fallback);
}

int getPrivateProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         int fallback) {
    std::lock_guard lock(gProfileMutex);
    const auto doc = load(file);
    return doc ? doc->getInt(section, key, fallback) : fallback;
}

std::vector<std::string> getPrivateProfileSectionNames(const std::filesystem::path& file) {
    std::lock_guard lock(gProfileMutex);
    const auto doc = load(file);
    return doc ? doc->sections() : std::vector<std::string>();
}

std::vector<std::string> getPrivateProfileKeyNames(const std::filesystem::path& file, std::string_view section) {
    std::lock_guard lock(gProfileMutex);
    const auto doc = load(file);
    return doc ? doc->keys(section) : std::vector<std::string>();
}

bool writePrivateProfileString(const std::filesystem::path& file, std::string_view section,
                               std::string_view key, std::string_view value) {
    std::lock_guard lock(gProfileMutex);
    auto doc = load(file);
    if (!doc) {
        return false;
    }
    if (doc->get(section, key) == std::optional<std::string>(std::string(value))) {
        return true;
    }
    return doc->set(section, key, value) && store(file, *doc);
}

bool writePrivateProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                            int value) {
    return writePrivateProfileString(file, section, key, std::to_string(value));
}

bool deletePrivateProfileKey(const std::filesystem::path& file, std::string_view section, std::string_view key) {
    std::lock_guard lock(gProfileMutex);
    auto doc = load(file);
    return doc && (!doc->removeKey(section, key) || store(file, *doc));
}

bool deletePrivateProfileSection(const std::filesystem::path& file, std::string_view section) {
    std::lock_guard lock(gProfileMutex);
    auto doc = load(file);
    return doc && (!doc->removeSection(section) || store(file, *doc));
}

} // namespace platform
