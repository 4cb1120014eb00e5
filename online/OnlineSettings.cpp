/*
 * Fills an OnlineSettings from the application's profile and picks the certificate text that
 * package signers are checked against. The initial values of the struct double as the fallbacks,
 * so a default is changed in the header and not here. Nothing is cached: each ReadOnlineSettings
 * call goes back to the profile. The built-in certificate is the one piece of shared state, and it
 * must be set before a load that relies on it.
 */
#include "online/OnlineSettings.h"

#include "framework/FrameworkApp.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/core/WholeFile.h"

namespace {

std::string g_builtInCertificate;

// An empty value counts as absent, so a setting cannot be blanked through the profile.
std::string profileText(std::string_view name, const std::string& fallback) {
    TFrameworkApp* app = GetFrameworkApp();
    const std::string value = app ? app->GetProfileValueIn("Online", name) : std::string();
    return value.empty() ? fallback : value;
}

// A number outside low..high gives the fallback, not the nearest bound: FtpPort 70000 yields 21.
int profileNumber(std::string_view name, int fallback, int low, int high) {
    const std::string text = profileText(name, "");
    if (text.empty()) return fallback;
    const int value = platform::crtAtoi(text);
    return value >= low && value <= high ? value : fallback;
}

} // namespace

OnlineSettings ReadOnlineSettings() {
    OnlineSettings s;
    s.serverHost = profileText("ServerHost", s.serverHost);
    s.ftp.controlPort = profileNumber("FtpPort", s.ftp.controlPort, 1, 65535);
    s.ftp.retrieveWaitSeconds = profileNumber("FtpDataWait", s.ftp.retrieveWaitSeconds, 1, 600);
    s.ftp.listWaitSeconds = profileNumber("FtpListWait", s.ftp.listWaitSeconds, 1, 600);
    s.ftp.socketTimeoutMs = profileNumber("SocketTimeout", s.ftp.socketTimeoutMs, 100, 600000);
    // The profile counts in KiB: the default is 524288 (512 MiB) and the top 16777216 (16 GiB).
    // The 64-bit factor keeps the product from overflowing an int.
    s.ftp.maxDownloadBytes =
        std::int64_t{1024} * profileNumber("MaxDownloadKB", static_cast<int>(s.ftp.maxDownloadBytes / 1024), 1, 16 << 20);
    s.httpPort = profileNumber("HttpPort", s.httpPort, 1, 65535);
    s.httpTimeoutMs = profileNumber("HttpTimeout", s.httpTimeoutMs, 100, 600000);
    s.exportPort = profileNumber("ExportPort", s.exportPort, 1, 65535);
    s.transferLimits.connectTimeoutMs =
        profileNumber("ConnectTimeout", static_cast<int>(s.transferLimits.connectTimeoutMs), 100, 600000);
    s.transferLimits.stallSeconds = profileNumber("StallSeconds", static_cast<int>(s.transferLimits.stallSeconds), 1, 600);
    s.opener = profileText("Opener", s.opener);
    s.anonymousPassword = profileText("AnonymousPassword", s.anonymousPassword);
    s.publisherCertificateFile = profileText("PublisherCertificate", "");
    s.publisherName = profileText("PublisherName", s.publisherName);
    return s;
}

void SetBuiltInPublisherCertificate(std::string pem) { g_builtInCertificate = std::move(pem); }
const std::string& GetBuiltInPublisherCertificate() { return g_builtInCertificate; }

std::string LoadPublisherCertificate(const OnlineSettings& settings) {
    if (settings.publisherCertificateFile.empty()) return g_builtInCertificate;
    std::string pem;
    if (const std::error_code error = platform::readWholeFile(platform::readPath(settings.publisherCertificateFile), pem)) {
        LogError("The publisher certificate %s %s", settings.publisherCertificateFile.c_str(),
                 platform::readErrorText(error).c_str());
        // A named file that cannot be read gives an empty text; it does not fall back to the
        // built-in certificate.
        return {};
    }
    return pem;
}
