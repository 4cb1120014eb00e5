#pragma once
// Whether bytes come from the course publisher: a detached CMS (PKCS #7) signature over exactly those
// bytes, made by a certificate that chains to the publisher certificate the program trusts, and
// whose subject's common name is the publisher's name. Any change of the bytes (a truncated or
// altered download) fails, and so does a signature by anyone else.

#include <cstdint>
#include <span>
#include <string>

namespace platform::trust {

enum class TrustStatus {
    Ok,
    NoTrustedCertificate, // the publisher certificate cannot be read
    MalformedSignature,   // not a CMS signature (DER or PEM)
    ContentMismatch,      // the bytes are not the ones signed
    UntrustedSigner,      // the signer does not chain to the publisher certificate
    WrongSigner,          // a trusted chain, but not the publisher's name
    NoChecker,            // the signature library cannot be loaded
};

struct TrustResult {
    TrustStatus status = TrustStatus::Ok;
    std::string detail;
    explicit operator bool() const { return status == TrustStatus::Ok; }
};

const char* describe(TrustStatus status);

// Whether the signature library can be loaded; `why` says why not.
bool checkerAvailable(std::string* why = nullptr);

struct Publisher {
    std::string certificatePem; // one or more PEM certificates trusted as anchors
    std::string signerName;     // the common name the signing certificate must carry
};

TrustResult verifyDetachedSignature(std::span<const std::uint8_t> content, std::span<const std::uint8_t> signature,
                                    const Publisher& publisher);

} // namespace platform::trust
