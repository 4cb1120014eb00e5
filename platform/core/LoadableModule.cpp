#include "platform/core/LoadableModule.h"

#include <dlfcn.h>

#include <cstring>
#include <system_error>

namespace platform {

std::vector<std::filesystem::path> moduleCandidates(const char* fileName, const char* buildPath) {
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    if (const auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) {
        candidates.push_back(self.parent_path() / fileName);
    }
    if (buildPath) candidates.emplace_back(buildPath);
    return candidates;
}

namespace {

void* open(const std::string& name, const char* file, std::string& error) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = name + " cannot be loaded: " + (why ? why : "unknown error");
    }
    return handle;
}

} // namespace

void* openLibrary(const char* name, std::string& error) { return open(name, name, error); }

void* findFunction(void* handle, const char* library, const char* function, std::string& error) {
    void* address = dlsym(handle, function);
    if (!address) error = std::string(library) + " has no " + function;
    return address;
}

const void* openModuleTable(const std::vector<std::filesystem::path>& candidates, const std::string& what,
                            const char* entry, std::uint32_t version, std::string& error) {
    std::string tried;
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + path.string();
            continue;
        }
        const std::string name = what + " " + path.string();
        void* handle = open(name, path.c_str(), error);
        if (!handle) return nullptr;
        ModuleEntry answer = nullptr;
        const void* table = findFunction(handle, name.c_str(), entry, answer, error) ? answer() : nullptr;
        if (table) {
            std::uint32_t built = 0;
            std::memcpy(&built, table, sizeof built);
            if (built == version) return table;
            error = name + " is version " + std::to_string(built) + ", the program needs " + std::to_string(version);
        } else if (answer) {
            error = name + " has no table of calls";
        }
        dlclose(handle);
        return nullptr;
    }
    const std::string fileName = candidates.empty() ? std::string("module") : candidates.front().filename().string();
    error = what + " " + fileName + " is missing (looked for " + tried + ")";
    return nullptr;
}

} // namespace platform
