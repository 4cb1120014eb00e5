#include "platform/trust/SignatureCheck.h"

#include "platform/trust/CryptoLibrary.h"

#include <memory>

namespace platform::trust {
namespace {

// Frees through the library the object was made by.
template <class T, auto Free>
struct Deleter {
    const CryptoLibrary* crypto = nullptr;
    void operator()(T* p) const { (crypto->*Free)(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, &CryptoLibrary::BIO_free_all>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, &CryptoLibrary::X509_STORE_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, &CryptoLibrary::CMS_ContentInfo_free>>;
// The stack only: its certificates belong to the signature.
using Signers = std::unique_ptr<OPENSSL_STACK, Deleter<OPENSSL_STACK, &CryptoLibrary::OPENSSL_sk_free>>;

Bio memory(const CryptoLibrary& crypto, std::span<const std::uint8_t> bytes) {
    return Bio(crypto.BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), {&crypto});
}

std::string lastError(const CryptoLibrary& crypto) {
    std::string text;
    while (const unsigned long code = crypto.ERR_get_error()) {
        char buffer[256];
        crypto.ERR_error_string_n(code, buffer, sizeof buffer);
        text = buffer; // the last one is the outermost
    }
    return text;
}

std::string commonName(const CryptoLibrary& crypto, X509* certificate) {
    const X509_NAME* subject = crypto.X509_get_subject_name(certificate);
    const int at = crypto.X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0) return {};
    const ASN1_STRING* value = crypto.X509_NAME_ENTRY_get_data(crypto.X509_NAME_get_entry(subject, at));
    unsigned char* utf8 = nullptr;
    const int length = crypto.ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) return {};
    std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    crypto.CRYPTO_free(utf8, OPENSSL_FILE, OPENSSL_LINE);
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
    case TrustStatus::NoChecker: return "the signature cannot be checked";
    }
    return "?";
}

bool checkerAvailable(std::string* why) { return cryptoLibrary(why) != nullptr; }

TrustResult verifyDetachedSignature(std::span<const std::uint8_t> content, std::span<const std::uint8_t> signature,
                                    const Publisher& publisher) {
    std::string why;
    const CryptoLibrary* library = cryptoLibrary(&why);
    if (!library) return fail(TrustStatus::NoChecker, why);
    const CryptoLibrary& crypto = *library;
    crypto.ERR_clear_error();
    Store store(crypto.X509_STORE_new(), {&crypto});
    {
        Bio pem = memory(crypto, {reinterpret_cast<const std::uint8_t*>(publisher.certificatePem.data()),
                                  publisher.certificatePem.size()});
        int count = 0;
        while (X509* certificate = crypto.PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
            crypto.X509_STORE_add_cert(store.get(), certificate);
            crypto.X509_free(certificate);
            ++count;
        }
        crypto.ERR_clear_error(); // the end of the PEM text reads as an error
        if (count == 0) return fail(TrustStatus::NoTrustedCertificate, "no certificate in the publisher's text");
    }

    Cms cms(nullptr, {&crypto});
    {
        Bio der = memory(crypto, signature);
        cms.reset(crypto.d2i_CMS_bio(der.get(), nullptr));
    }
    if (!cms) {
        Bio pem = memory(crypto, signature);
        cms.reset(crypto.PEM_read_bio_CMS(pem.get(), nullptr, nullptr, nullptr));
    }
    if (!cms || crypto.OBJ_obj2nid(crypto.CMS_get0_type(cms.get())) != NID_pkcs7_signed || !crypto.CMS_is_detached(cms.get())) {
        return fail(TrustStatus::MalformedSignature, lastError(crypto));
    }

    Bio data = memory(crypto, content);
    if (crypto.CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY) != 1) {
        const unsigned long code = crypto.ERR_peek_last_error();
        const std::string detail = lastError(crypto);
        if (ERR_GET_LIB(code) == ERR_LIB_CMS && ERR_GET_REASON(code) == CMS_R_CERTIFICATE_VERIFY_ERROR) {
            return fail(TrustStatus::UntrustedSigner, detail);
        }
        return fail(TrustStatus::ContentMismatch, detail);
    }
    const Signers signers(reinterpret_cast<OPENSSL_STACK*>(crypto.CMS_get0_signers(cms.get())), {&crypto});
    const int count = signers ? crypto.OPENSSL_sk_num(signers.get()) : 0;
    if (count <= 0) return fail(TrustStatus::MalformedSignature, "no signer");
    for (int i = 0; i < count; ++i) {
        const std::string name = commonName(crypto, static_cast<X509*>(crypto.OPENSSL_sk_value(signers.get(), i)));
        if (name != publisher.signerName) return fail(TrustStatus::WrongSigner, "signed by \"" + name + "\"");
    }
    return {};
}

} // namespace platform::trust
