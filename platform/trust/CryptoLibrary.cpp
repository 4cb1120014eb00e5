#include "platform/trust/CryptoLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::trust {

bool loadCryptoLibrary(const char* name, CryptoLibrary& out, std::string& error) {
    void* handle = openLibrary(name, error);
    if (!handle) return false;
#define PARLAVO_LIBCRYPTO_FIND(function) &&findFunction(handle, name, #function, out.function, error)
    return true PARLAVO_LIBCRYPTO_FUNCTIONS(PARLAVO_LIBCRYPTO_FIND);
#undef PARLAVO_LIBCRYPTO_FIND
}

const CryptoLibrary* cryptoLibrary(std::string* error) { return loadedLibrary<CryptoLibrary, loadCryptoLibrary>(PARLAVO_CRYPTO_LIBRARY, error); }

} // namespace platform::trust
