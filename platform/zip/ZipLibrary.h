#pragma once
// libzip, loaded the first time an archive is opened instead of with the program: it brings
// libcrypto and libbz2 with it, and a normal start opens no archive before its first frame.
// The archive code uses the header's types and constants and calls through the table below.
#include <zip.h>

#include <string>

namespace platform::zip {

// Every libzip function the archive code calls; each is a member of the same name.
#define PARLAVO_LIBZIP_FUNCTIONS(X)                                                                                    \
    X(zip_compression_method_supported)                                                                                \
    X(zip_discard)                                                                                                     \
    X(zip_error_fini)                                                                                                  \
    X(zip_error_init)                                                                                                  \
    X(zip_error_init_with_code)                                                                                        \
    X(zip_error_strerror)                                                                                              \
    X(zip_fclose)                                                                                                      \
    X(zip_fdopen)                                                                                                      \
    X(zip_file_get_external_attributes)                                                                                \
    X(zip_file_strerror)                                                                                               \
    X(zip_fopen_index)                                                                                                 \
    X(zip_fread)                                                                                                       \
    X(zip_get_num_entries)                                                                                             \
    X(zip_open_from_source)                                                                                            \
    X(zip_source_buffer_create)                                                                                        \
    X(zip_source_free)                                                                                                 \
    X(zip_stat_index)                                                                                                  \
    X(zip_stat_init)                                                                                                   \
    X(zip_strerror)

struct ZipLibrary {
#define PARLAVO_LIBZIP_MEMBER(function) decltype(&::function) function = nullptr;
    PARLAVO_LIBZIP_FUNCTIONS(PARLAVO_LIBZIP_MEMBER)
#undef PARLAVO_LIBZIP_MEMBER
};

// The library the build names, loaded once for the life of the process (from any thread); null
// when it cannot be loaded, with the reason in `error`.
const ZipLibrary* zipLibrary(std::string* error = nullptr);

// Loads the library file `name` and fills `out` from it; false with `error` naming the library and
// what is wrong.
bool loadZipLibrary(const char* name, ZipLibrary& out, std::string& error);

} // namespace platform::zip
