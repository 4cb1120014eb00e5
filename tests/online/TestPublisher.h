#pragma once
// A throwaway course publisher for the tests, made with the openssl tool: a root certificate and a
// signing certificate it issued with the publisher's name, a second signer of the same root with
// another name, and a look-alike with the publisher's name under a root nobody trusts. Keys live in
// the test's scratch folder only.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ShellQuote.h"

namespace testsupport {

inline const char* kPublisherName = "Parlavo Test Publisher";

class TestPublisher {
public:
    explicit TestPublisher(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder);
        ok_ = makeRoot("root", "Test Root") && makeSigner("signer", "root", kPublisherName) &&
              makeSigner("other", "root", "Somebody Else") && makeRoot("rogue-root", "Rogue Root") &&
              makeSigner("rogue", "rogue-root", kPublisherName);
    }
    ~TestPublisher() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    bool ok() const { return ok_; }
    std::filesystem::path rootCertificate() const { return folder_ / "root.pem"; }

    // Writes `file`.p7s, a detached DER signature over `file` by the named signer ("signer",
    // "other" or "rogue").
    bool sign(const std::filesystem::path& file, const std::string& who = "signer") const {
        return run("openssl cms -sign -binary -md sha256 -in " + q(file) + " -signer " + q(folder_ / (who + ".pem")) +
                   " -inkey " + q(folder_ / (who + ".key")) + " -outform DER -out " + q(file.string() + ".p7s"));
    }

private:
    static std::string q(const std::filesystem::path& p) { return shellQuote(p.string()); }
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    bool makeRoot(const std::string& name, const std::string& cn) const {
        return run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -keyout " +
                   q(folder_ / (name + ".key")) + " -out " + q(folder_ / (name + ".pem")) + " -subj '/CN=" + cn +
                   "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    }
    bool makeSigner(const std::string& name, const std::string& root, const std::string& cn) const {
        const auto ext = folder_ / (name + ".ext");
        if (!run("printf 'keyUsage=critical,digitalSignature\\nbasicConstraints=CA:FALSE\\n' > " + q(ext))) return false;
        return run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                   q(folder_ / (name + ".key")) + " -out " + q(folder_ / (name + ".csr")) + " -subj '/CN=" + cn + "'") &&
               run("openssl x509 -req -days 30 -in " + q(folder_ / (name + ".csr")) + " -CA " + q(folder_ / (root + ".pem")) +
                   " -CAkey " + q(folder_ / (root + ".key")) + " -CAcreateserial -extfile " + q(ext) + " -out " +
                   q(folder_ / (name + ".pem")));
    }

    std::filesystem::path folder_;
    bool ok_ = false;
};

} // namespace testsupport
