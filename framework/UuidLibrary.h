#pragma once
// libuuid, loaded the first time a client id is made instead of with the program: it makes nothing
// else, and most runs make none. Callers use the header's types and call through the table below.
#include <uuid/uuid.h>

#include <string>

// Every libuuid call made through the table, by its own name.
#define PARLAVO_LIBUUID_FUNCTIONS(X)                                                                                     \
    X(uuid_generate_random)                                                                                              \
    X(uuid_unparse_lower)

struct UuidLibrary {
#define PARLAVO_LIBUUID_MEMBER(call) decltype(&::call) call = nullptr;
    PARLAVO_LIBUUID_FUNCTIONS(PARLAVO_LIBUUID_MEMBER)
#undef PARLAVO_LIBUUID_MEMBER
};

// The library, loaded once for the life of the process (from any thread,
// platform/core/LoadableModule.h); null when it cannot be loaded, with the reason in `error`.
const UuidLibrary* uuidLibrary(std::string* error = nullptr);
