#include "platform/trust/SignatureCheck.h"

#include "platform/trust/CryptoLibrary.h"

#include <memory>

namespace platform::trust {
namespace {

// Objects exist only once the library is loaded, so their deleters find it loaded.
template <class T, auto Free>
struct Deleter {
    void operator()(T* p) const { (cryptoLibrary()->*Free)(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, &CryptoLibrary::BIO_free_all>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, &CryptoLibrary::X509_STORE_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, &CryptoLibrary::CMS_ContentInfo_free>>;
using Signers = std::unique_ptr<OPENSSL_STACK, Deleter<OPENSSL_STACK, &CryptoLibrary::OPENSSL_sk_free>>;

Bio memory(const CryptoLibrary& lib, std::span<const std::uint8_t> bytes) {
    return Bio(lib.BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string lastError(const CryptoLibrary& lib) {
    std::string text;
    while (const unsigned long code = lib.ERR_get_error()) {
        char buffer[256];
        lib.ERR_error_string_n(code, buffer, sizeof buffer);
        text = buffer; // the last one is the outermost
    }
    return text;
}

std::string commonName(const CryptoLibrary& lib, X509* certificate) {
    const X509_NAME* subject = lib.X509_get_subject_name(certificate);
    const int at = lib.X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0) return {};
    const ASN1_STRING* value = lib.X509_NAME_ENTRY_get_data(lib.X509_NAME_get_entry(subject, at));
    unsigned char* utf8 = nullptr;
    const int length = lib.ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) return {};
    std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    lib.CRYPTO_free(utf8, OPENSSL_FILE, OPENSSL_LINE);
    return name;
}

TrustResult fail(TrustStatus status, std::string detail) { return TrustResult{status, std::move(detail)}; }

} // namespace

const char* describe(TrustStatus status) {
    switch (status) {
    case TrustStatus::Ok: return "signed by the publisher";
    case TrustStatus::NoTrustedCertificate: return "the publisher certificate cannot be read";
    case TrustStatus::MalformedSignature: return "the signature cannot be read";
    case TrustStatus::ContentMismatch: return "the file is not the one signed";
    case TrustStatus::UntrustedSigner: return "the signer is not trusted";
    case TrustStatus::WrongSigner: return "the signer is not the publisher";
    case TrustStatus::CannotCheck: return "the signature cannot be checked";
    }
    return "?";
}

TrustResult verifyDetachedSignature(std::span<const std::uint8_t> content, std::span<const std::uint8_t> signature,
                                    const Publisher& publisher) {
    std::string why;
    const CryptoLibrary* loaded = cryptoLibrary(&why);
    if (!loaded) return fail(TrustStatus::CannotCheck, why);
    const CryptoLibrary& lib = *loaded;
    lib.ERR_clear_error();
    Store store(lib.X509_STORE_new());
    {
        Bio pem = memory(lib, {reinterpret_cast<const std::uint8_t*>(publisher.certificatePem.data()), publisher.certificatePem.size()});
        int count = 0;
        while (X509* certificate = lib.PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
            lib.X509_STORE_add_cert(store.get(), certificate);
            lib.X509_free(certificate);
            ++count;
        }
        lib.ERR_clear_error(); // the end of the PEM text reads as an error
        if (count == 0) return fail(TrustStatus::NoTrustedCertificate, "no certificate in the publisher's text");
    }

    Cms cms;
    {
        Bio der = memory(lib, signature);
        cms.reset(lib.d2i_CMS_bio(der.get(), nullptr));
    }
    if (!cms) {
        Bio pem = memory(lib, signature);
        cms.reset(lib.PEM_read_bio_CMS(pem.get(), nullptr, nullptr, nullptr));
    }
    if (!cms || lib.OBJ_obj2nid(lib.CMS_get0_type(cms.get())) != NID_pkcs7_signed || !lib.CMS_is_detached(cms.get())) {
        return fail(TrustStatus::MalformedSignature, lastError(lib));
    }

    Bio data = memory(lib, content);
    if (lib.CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY) != 1) {
        const unsigned long code = lib.ERR_peek_last_error();
        const std::string detail = lastError(lib);
        if (ERR_GET_LIB(code) == ERR_LIB_CMS && ERR_GET_REASON(code) == CMS_R_CERTIFICATE_VERIFY_ERROR) {
            return fail(TrustStatus::UntrustedSigner, detail);
        }
        return fail(TrustStatus::ContentMismatch, detail);
    }
    // The stack as its untyped form: the typed accessors are inline calls straight into the library.
    const Signers signers(ossl_check_X509_sk_type(lib.CMS_get0_signers(cms.get())));
    const int count = signers ? lib.OPENSSL_sk_num(signers.get()) : 0;
    if (count <= 0) return fail(TrustStatus::MalformedSignature, "no signer");
    for (int i = 0; i < count; ++i) {
        const std::string name = commonName(lib, static_cast<X509*>(lib.OPENSSL_sk_value(signers.get(), i)));
        if (name != publisher.signerName) return fail(TrustStatus::WrongSigner, "signed by \"" + name + "\"");
    }
    return {};
}

} // namespace platform::trust
