/*
 * Fills the function table when the library is first asked for. The macro list expands to one &&
 * chain, so the first function not found ends the lookup and fails the load.
 */
#include "framework/UuidLibrary.h"

#include "platform/core/LoadableModule.h"

namespace {

bool loadUuidLibrary(UuidLibrary& table, std::string& error) {
    const char* name = PARLAVO_UUID_LIBRARY;
    void* handle = platform::openLibrary(name, error);
    if (!handle) return false;
#define PARLAVO_LIBUUID_FIND(call) &&platform::findFunction(handle, name, #call, table.call, error)
    return true PARLAVO_LIBUUID_FUNCTIONS(PARLAVO_LIBUUID_FIND);
#undef PARLAVO_LIBUUID_FIND
}

} // namespace

const UuidLibrary* uuidLibrary(std::string* error) { return platform::loadedOnFirstUse<UuidLibrary, loadUuidLibrary>(error); }
