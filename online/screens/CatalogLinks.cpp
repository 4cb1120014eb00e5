// The catalog screen's addresses, apart from its windows: the catalog's own address, the host of an
// address and the download link a page's address carries. Kept in a file of their own so that the
// fuzz target of the catalog's links builds them without the screen.
#include "online/screens/CanvasLessonsDownload.h"

#include "online/StatusReporter.h"
#include "platform/core/TextCase.h"

std::string CCanvasLessonsDownload::CatalogAddress(const std::string& host, int port, const std::string& clientId,
                                                   const std::string& signInName, const std::string& programId) {
    std::string address = "http://" + host;
    if (port != 80) address += ":" + std::to_string(port);
    return address + "/Netpacks/Catalog.asp?ClientID=" + PercentEncode(clientId) +
           "&SignInName=" + PercentEncode(signInName) + "&ProgramID=" + PercentEncode("PV" + programId) +
           "&Version=" + PercentEncode("8.0");
}

std::string CCanvasLessonsDownload::HostOf(const std::string& address) {
    const auto scheme = address.find("://");
    if (scheme == std::string::npos) return {};
    std::string rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        rest = close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    } else {
        rest = rest.substr(0, rest.find(':'));
    }
    return platform::cp1252::toLower(rest);
}

std::optional<std::string> CCanvasLessonsDownload::DownloadLinkOf(const std::string& address) {
    const auto ftp = address.find("FTP=");
    if (ftp == std::string::npos) return std::nullopt;
    return address.substr(ftp + 4);
}
