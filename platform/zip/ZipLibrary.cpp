/*
 * Loads libzip and fills its function table by name, handing out the table on request.
 */
#include "platform/zip/ZipLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::zip {
namespace {

bool loadZipLibrary(ZipLibrary& table, std::string& error) {
    const char* name = PARLAVO_ZIP_LIBRARY;
    void* handle = openLibrary(name, error);
    if (!handle) return false;
// Each call adds one && term, so the first function not found ends the lookup with false.
#define PARLAVO_LIBZIP_FIND(call) &&findFunction(handle, name, "zip_" #call, table.call, error)
    return true PARLAVO_LIBZIP_FUNCTIONS(PARLAVO_LIBZIP_FIND);
#undef PARLAVO_LIBZIP_FIND
}

} // namespace

const ZipLibrary* zipLibrary(std::string* error) { return loadedOnFirstUse<ZipLibrary, loadZipLibrary>(error); }

} // namespace platform::zip
