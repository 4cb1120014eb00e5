// Addresses the catalog's pages lead to: the host of each, the download link one carries after its
// "FTP=", split into the FTP host and the lesson path as the download dialog splits it, and the
// catalog's own address built with the values the page could bring back.
#include <algorithm>
#include <string>

#include "online/DownloadDialog.h"
#include "online/screens/CanvasLessonsDownload.h"
#include "tests/fuzz/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const fuzzfields::Record& r : fuzzfields::records(data, size, 16)) {
        const std::string address = r.text(0);
        const std::string host = CCanvasLessonsDownload::HostOf(address);
        if (host.size() > address.size()) __builtin_trap();
        if (const auto link = CCanvasLessonsDownload::DownloadLinkOf(address)) {
            std::string ftpHost, lessonPath = "fallback";
            DownloadDialog::SplitLink(*link, ftpHost, lessonPath);
            if (ftpHost.size() > link->size()) __builtin_trap();
        }
        // Every value is percent-encoded: nothing a value holds starts another parameter (the host
        // is the settings', taken as it stands).
        const std::string serverHost = r.text(1);
        const std::string catalog = CCanvasLessonsDownload::CatalogAddress(
            serverHost, static_cast<int>(r.number(2) % 65536), r.text(3), r.text(4), r.text(5));
        if (std::count(catalog.begin(), catalog.end(), '&') != 3 + std::count(serverHost.begin(), serverHost.end(), '&'))
            __builtin_trap();
    }
    return 0;
}
