#pragma once
// libzip, loaded the first time an archive is opened instead of with the program: it brings
// libcrypto and libbz2 with it, and most runs open no archive. Callers use the header's types and
// constants and call through the table below.
#include <zip.h>

#include <string>

namespace platform::zip {

// Every libzip call made through the table: member `discard` is zip_discard, and so on.
#define PARLAVO_LIBZIP_FUNCTIONS(X)                                                                                      \
    X(discard)                                                                                                           \
    X(error_init)                                                                                                        \
    X(error_init_with_code)                                                                                              \
    X(error_strerror)                                                                                                    \
    X(error_fini)                                                                                                        \
    X(file_get_external_attributes)                                                                                      \
    X(fdopen)                                                                                                            \
    X(source_buffer_create)                                                                                              \
    X(open_from_source)                                                                                                  \
    X(source_free)                                                                                                       \
    X(get_num_entries)                                                                                                   \
    X(stat_init)                                                                                                         \
    X(stat_index)                                                                                                        \
    X(compression_method_supported)                                                                                      \
    X(fopen_index)                                                                                                       \
    X(strerror)                                                                                                          \
    X(fread)                                                                                                             \
    X(file_strerror)                                                                                                     \
    X(fclose)

struct ZipLibrary {
#define PARLAVO_LIBZIP_MEMBER(call) decltype(&::zip_##call) call = nullptr;
    PARLAVO_LIBZIP_FUNCTIONS(PARLAVO_LIBZIP_MEMBER)
#undef PARLAVO_LIBZIP_MEMBER
};

// The library, loaded once for the life of the process (from any thread,
// platform/core/LoadableModule.h); null when it cannot be loaded, with the reason in `error`.
const ZipLibrary* zipLibrary(std::string* error = nullptr);

} // namespace platform::zip
