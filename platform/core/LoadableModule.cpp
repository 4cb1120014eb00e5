#include "platform/core/LoadableModule.h"

#include <dlfcn.h>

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

void* openModule(const std::vector<std::filesystem::path>& candidates, const std::string& what, std::string& error) {
    std::string tried;
    std::string fileName;
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + path.string();
            if (fileName.empty()) fileName = path.filename().string();
            continue;
        }
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) error = what + " " + path.string() + " cannot be loaded: " + dlerror();
        return handle;
    }
    error = what + " " + fileName + " is missing (looked for " + tried + ")";
    return nullptr;
}

void* openLibrary(const char* name, std::string& error) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = std::string(name) + " cannot be loaded: " + (why ? why : "unknown error");
    }
    return handle;
}

void* findFunction(void* handle, const char* library, const char* function, std::string& error) {
    void* address = dlsym(handle, function);
    if (!address) error = std::string(library) + " has no " + function;
    return address;
}

} // namespace platform
