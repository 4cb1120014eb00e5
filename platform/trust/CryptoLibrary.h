#pragma once
// libcrypto, loaded the first time a signature is checked instead of with the program: it is large,
// with many relocations, and a normal start checks no signature before its first frame.
// The signature check uses the headers' types and constants and calls through the table below.
// pem.h first: cms.h declares its PEM readers only when it is there.
#include <openssl/pem.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <string>

namespace platform::trust {

// Every libcrypto function the signature check calls; each is a member of the same name.
#define PARLAVO_LIBCRYPTO_FUNCTIONS(X)                                                                                 \
    X(ASN1_STRING_to_UTF8)                                                                                             \
    X(BIO_free_all)                                                                                                    \
    X(BIO_new_mem_buf)                                                                                                 \
    X(CMS_ContentInfo_free)                                                                                            \
    X(CMS_get0_signers)                                                                                                \
    X(CMS_get0_type)                                                                                                   \
    X(CMS_is_detached)                                                                                                 \
    X(CMS_verify)                                                                                                      \
    X(CRYPTO_free)                                                                                                     \
    X(ERR_clear_error)                                                                                                 \
    X(ERR_error_string_n)                                                                                              \
    X(ERR_get_error)                                                                                                   \
    X(ERR_peek_last_error)                                                                                             \
    X(OBJ_obj2nid)                                                                                                     \
    X(OPENSSL_sk_free)                                                                                                 \
    X(OPENSSL_sk_num)                                                                                                  \
    X(OPENSSL_sk_value)                                                                                                \
    X(PEM_read_bio_CMS)                                                                                                \
    X(PEM_read_bio_X509)                                                                                               \
    X(X509_NAME_ENTRY_get_data)                                                                                        \
    X(X509_NAME_get_entry)                                                                                             \
    X(X509_NAME_get_index_by_NID)                                                                                      \
    X(X509_STORE_add_cert)                                                                                             \
    X(X509_STORE_free)                                                                                                 \
    X(X509_STORE_new)                                                                                                  \
    X(X509_free)                                                                                                       \
    X(X509_get_subject_name)                                                                                           \
    X(d2i_CMS_bio)

struct CryptoLibrary {
#define PARLAVO_LIBCRYPTO_MEMBER(function) decltype(&::function) function = nullptr;
    PARLAVO_LIBCRYPTO_FUNCTIONS(PARLAVO_LIBCRYPTO_MEMBER)
#undef PARLAVO_LIBCRYPTO_MEMBER
};

// The library the build names, loaded once for the life of the process (from any thread); null
// when it cannot be loaded, with the reason in `error`.
const CryptoLibrary* cryptoLibrary(std::string* error = nullptr);

// Loads the library file `name` and fills `out` from it; false with `error` naming the library and
// what is wrong.
bool loadCryptoLibrary(const char* name, CryptoLibrary& out, std::string& error);

} // namespace platform::trust
