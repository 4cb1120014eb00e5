#include "platform/trust/SignatureCheck.h"

// pem.h first: cms.h declares its PEM readers only when it is there.
#include <openssl/pem.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <memory>

namespace platform::trust {
namespace {

template <class T, auto Free>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, &BIO_free_all>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, &X509_STORE_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, &CMS_ContentInfo_free>>;
// The stack only: its certificates belong to the signature.
void freeSigners(STACK_OF(X509) * signers) { sk_X509_free(signers); }
using Signers = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), &freeSigners>>;

Bio memory(std::span<const std::uint8_t> bytes) {
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string lastError() {
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = buffer; // the last one is the outermost
    }
    return text;
}

std::string commonName(X509* certificate) {
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0) return {};
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) return {};
    std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    CRYPTO_free(utf8, OPENSSL_FILE, OPENSSL_LINE);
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
    }
    return "?";
}

TrustResult verifyDetachedSignature(std::span<const std::uint8_t> content, std::span<const std::uint8_t> signature,
                                    const Publisher& publisher) {
    ERR_clear_error();
    Store store(X509_STORE_new());
    {
        Bio pem = memory({reinterpret_cast<const std::uint8_t*>(publisher.certificatePem.data()), publisher.certificatePem.size()});
        int count = 0;
        while (X509* certificate = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store.get(), certificate);
            X509_free(certificate);
            ++count;
        }
        ERR_clear_error(); // the end of the PEM text reads as an error
        if (count == 0) return fail(TrustStatus::NoTrustedCertificate, "no certificate in the publisher's text");
    }

    Cms cms;
    {
        Bio der = memory(signature);
        cms.reset(d2i_CMS_bio(der.get(), nullptr));
    }
    if (!cms) {
        Bio pem = memory(signature);
        cms.reset(PEM_read_bio_CMS(pem.get(), nullptr, nullptr, nullptr));
    }
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || !CMS_is_detached(cms.get())) {
        return fail(TrustStatus::MalformedSignature, lastError());
    }

    Bio data = memory(content);
    if (CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY) != 1) {
        const unsigned long code = ERR_peek_last_error();
        const std::string detail = lastError();
        if (ERR_GET_LIB(code) == ERR_LIB_CMS && ERR_GET_REASON(code) == CMS_R_CERTIFICATE_VERIFY_ERROR) {
            return fail(TrustStatus::UntrustedSigner, detail);
        }
        return fail(TrustStatus::ContentMismatch, detail);
    }
    const Signers signers(CMS_get0_signers(cms.get()));
    const int count = signers ? sk_X509_num(signers.get()) : 0;
    if (count <= 0) return fail(TrustStatus::MalformedSignature, "no signer");
    for (int i = 0; i < count; ++i) {
        const std::string name = commonName(sk_X509_value(signers.get(), i));
        if (name != publisher.signerName) return fail(TrustStatus::WrongSigner, "signed by \"" + name + "\"");
    }
    return {};
}

} // namespace platform::trust
