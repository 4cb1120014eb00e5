#pragma once
// OpenSSL's libcrypto, loaded the first time a signature is checked instead of with the program:
// it is one of the largest libraries the program uses, and most runs check no signature. Callers
// use the headers' types and constants and call through the table below.

// pem.h first: cms.h declares its PEM readers only when it is there.
#include <openssl/pem.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <string>

namespace platform::trust {

// Every libcrypto call made through the table, by its own name.
#define PARLAVO_LIBCRYPTO_FUNCTIONS(X)                                                                                   \
    X(BIO_new_mem_buf)                                                                                                   \
    X(BIO_free_all)                                                                                                      \
    X(X509_STORE_new)                                                                                                    \
    X(X509_STORE_free)                                                                                                   \
    X(X509_STORE_add_cert)                                                                                               \
    X(X509_free)                                                                                                         \
    X(X509_get_subject_name)                                                                                             \
    X(X509_NAME_get_index_by_NID)                                                                                        \
    X(X509_NAME_get_entry)                                                                                               \
    X(X509_NAME_ENTRY_get_data)                                                                                          \
    X(ASN1_STRING_to_UTF8)                                                                                               \
    X(CRYPTO_free)                                                                                                       \
    X(PEM_read_bio_X509)                                                                                                 \
    X(PEM_read_bio_CMS)                                                                                                  \
    X(d2i_CMS_bio)                                                                                                       \
    X(OBJ_obj2nid)                                                                                                       \
    X(CMS_get0_type)                                                                                                     \
    X(CMS_is_detached)                                                                                                   \
    X(CMS_verify)                                                                                                        \
    X(CMS_get0_signers)                                                                                                  \
    X(CMS_ContentInfo_free)                                                                                              \
    X(OPENSSL_sk_num)                                                                                                    \
    X(OPENSSL_sk_value)                                                                                                  \
    X(OPENSSL_sk_free)                                                                                                   \
    X(ERR_clear_error)                                                                                                   \
    X(ERR_get_error)                                                                                                     \
    X(ERR_peek_last_error)                                                                                               \
    X(ERR_error_string_n)

struct CryptoLibrary {
#define PARLAVO_LIBCRYPTO_MEMBER(call) decltype(&::call) call = nullptr;
    PARLAVO_LIBCRYPTO_FUNCTIONS(PARLAVO_LIBCRYPTO_MEMBER)
#undef PARLAVO_LIBCRYPTO_MEMBER
};

// The library, loaded once for the life of the process (from any thread,
// platform/core/LoadableModule.h); null when it cannot be loaded, with the reason in `error`.
const CryptoLibrary* cryptoLibrary(std::string* error = nullptr);

} // namespace platform::trust
