#pragma once
// What the program loads on first use instead of at start: the HTTP library (libcurl, through the
// loader's search path) and the program's own modules (the movie decoder over FFmpeg, the speech
// recognizer over PocketSphinx), looked for beside the program, else where the build made them (for
// the build's own tests and tools).
//
// Each is one table: a struct of pointers to the library's calls, filled once by its load function
// on the first call of its accessor (loadedOnFirstUse) and kept for the life of the process. A
// module fills the table itself: its one entry point answers the table, whose first member is the
// version of the interface the module was built with, and a module of another version is refused.
// Errors name the library or module and say what is wrong:
//   "<library> cannot be loaded: <the system's reason>"
//   "<module> <file> is missing (looked for <paths>)"
//   "<library> has no <function>"
//   "<module> <path> is version N, the program needs M"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// The module file beside the program, then `buildPath` when one is given.
std::vector<std::filesystem::path> moduleCandidates(const char* fileName, const char* buildPath);

// A library of the system, opened by its file name through the loader's search path; null with
// `error` naming the library and saying why.
void* openLibrary(const char* name, std::string& error);

// The function `function` of `library` opened above; null with `error` naming both.
void* findFunction(void* handle, const char* library, const char* function, std::string& error);

template <class Function>
bool findFunction(void* handle, const char* library, const char* function, Function& out, std::string& error) {
    out = reinterpret_cast<Function>(findFunction(handle, library, function, error));
    return out != nullptr;
}

// A module's one entry point: `extern "C" const void* entry()`, answering the module's table (as
// `const void*`, the type the loader calls it through).
using ModuleEntry = const void* (*)();

// Opens the first of `candidates` that exists, a module called `what` in errors, and answers the
// table its entry point `entry` gives, when the table's first member, a std::uint32_t, is `version`.
// Null with `error` saying why otherwise (the module is then closed again).
const void* openModuleTable(const std::vector<std::filesystem::path>& candidates, const std::string& what,
                            const char* entry, std::uint32_t version, std::string& error);

// The same, copied into `table`: `Table` is a module's table of calls, its first member `version`.
template <class Table>
bool openModuleTable(const std::vector<std::filesystem::path>& candidates, const std::string& what, const char* entry,
                     std::uint32_t version, Table& table, std::string& error) {
    static_assert(std::is_standard_layout_v<Table> && offsetof(Table, version) == 0 &&
                  std::is_same_v<decltype(Table::version), std::uint32_t>);
    const void* found = openModuleTable(candidates, what, entry, version, error);
    if (found) table = *static_cast<const Table*>(found);
    return found != nullptr;
}

// The table filled by `Load` the first time it is asked for (from any thread), kept for the life of
// the process; null when it cannot be loaded, with the reason in `error`.
template <class Table, bool (*Load)(Table&, std::string&)>
const Table* loadedOnFirstUse(std::string* error) {
    static Table table;
    static bool ok = false;
    static std::string why;
    static std::once_flag once;
    std::call_once(once, [] { ok = Load(table, why); });
    if (!ok && error) *error = why;
    return ok ? &table : nullptr;
}

} // namespace platform
