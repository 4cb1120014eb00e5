#include "platform/zip/ZipLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::zip {

bool loadZipLibrary(const char* name, ZipLibrary& out, std::string& error) {
    void* handle = openLibrary(name, error);
    if (!handle) return false;
#define PARLAVO_LIBZIP_FIND(function) &&findFunction(handle, name, #function, out.function, error)
    return true PARLAVO_LIBZIP_FUNCTIONS(PARLAVO_LIBZIP_FIND);
#undef PARLAVO_LIBZIP_FIND
}

const ZipLibrary* zipLibrary(std::string* error) { return loadedLibrary<ZipLibrary, loadZipLibrary>(PARLAVO_ZIP_LIBRARY, error); }

} // namespace platform::zip
