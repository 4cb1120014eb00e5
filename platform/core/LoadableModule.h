#pragma once
// Modules the program loads on first use (the movie decoder, the speech recognizer): looked for
// beside the program, else where the build made them (for the build's own tests and tools).

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The module file beside the program, then `buildPath` when one is given.
std::vector<std::filesystem::path> moduleCandidates(const char* fileName, const char* buildPath);

// Opens the first of `candidates` that exists and returns its handle (kept open for the life of the
// process), or null with `error` saying why, naming the module as `what`.
void* openModule(const std::vector<std::filesystem::path>& candidates, const std::string& what, std::string& error);

// A library of the system, opened by its file name through the loader's search path and kept open
// for the life of the process; null with `error` naming the library and saying why.
void* openLibrary(const char* name, std::string& error);

// The function `function` of `library` opened above; null with `error` naming both.
void* findFunction(void* handle, const char* library, const char* function, std::string& error);

template <class Function>
bool findFunction(void* handle, const char* library, const char* function, Function& out, std::string& error) {
    out = reinterpret_cast<Function>(findFunction(handle, library, function, error));
    return out != nullptr;
}

// A table of a library's functions, filled by `load` from the library file `name` the first time it
// is asked for (from any thread) and kept for the life of the process; null when the library cannot
// be loaded, with the reason in `error`.
template <class Table, bool (*Load)(const char*, Table&, std::string&)>
const Table* loadedLibrary(const char* name, std::string* error) {
    static Table table;
    static bool ok = false;
    static std::string why;
    static std::once_flag once;
    std::call_once(once, [name] { ok = Load(name, table, why); });
    if (!ok && error) *error = why;
    return ok ? &table : nullptr;
}

} // namespace platform
