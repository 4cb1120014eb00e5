#include "platform/trust/CryptoLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::trust {
namespace {

bool loadCryptoLibrary(CryptoLibrary& table, std::string& error) {
    const char* name = PARLAVO_CRYPTO_LIBRARY;
    void* handle = openLibrary(name, error);
    if (!handle) return false;
#define PARLAVO_LIBCRYPTO_FIND(call) &&findFunction(handle, name, #call, table.call, error)
    return true PARLAVO_LIBCRYPTO_FUNCTIONS(PARLAVO_LIBCRYPTO_FIND);
#undef PARLAVO_LIBCRYPTO_FIND
}

} // namespace

const CryptoLibrary* cryptoLibrary(std::string* error) { return loadedOnFirstUse<CryptoLibrary, loadCryptoLibrary>(error); }

} // namespace platform::trust
