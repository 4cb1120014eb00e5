#pragma once
// The lesson server of a walk that downloads chapters, on 127.0.0.1: the sample course's packages
// of the chapters asked for, signed by a throwaway publisher, in the FTP folder the download dialog
// fetches from, and the web service's catalog page with one download link per chapter (a block of
// its own colour, stacked from the top of the page, each `linkHeight` pixels high).
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/online/LocalServers.h"
#include "tests/online/TestPublisher.h"
#include "tests/support/LocalHttpServer.h"

namespace apptest {

class LessonServer {
public:
    LessonServer(const fs::path& folder, const std::vector<std::string>& chapters, int linkHeight, const std::string& title)
        : publisher_(folder / "publisher"), served_(prepare(folder / "ftp", chapters)), ftp_(served_) {
        signed_ = publisher_.ok();
        std::string links;
        const char* colours[] = {"#203c78", "#783c20", "#207840"};
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            const std::string& id = chapters[i];
            const fs::path package = served_ / "Netpacks" / id / ("Chapter" + id + ".zip");
            signed_ = signed_ && publisher_.sign(package);
            links += "<a href=\"/Netpacks/get.asp?FTP=ftp://127.0.0.1/" + id + "/Chapter" + id +
                     ".zip\" style=\"display:block;height:" + std::to_string(linkHeight) + "px;background:" +
                     colours[i % 3] + ";color:#ffffff;font-size:40px\">" + (chapters.size() == 1 ? title : id) + "</a>";
        }
        testsupport::LocalHttpServer::Response catalog;
        catalog.body = "<html><body style=\"margin:0\">" + links + "</body></html>";
        web_.route("/Netpacks/Catalog.asp", catalog);
    }
    bool ready() const { return signed_ && ftp_.port() > 0 && web_.ready(); }
    // What the learner's settings name for the program to find this server and trust its packages
    // (ProgramRun::pointAtLessonServers).
    int httpPort() const { return web_.port(); }
    int ftpPort() const { return ftp_.port(); }
    fs::path certificate() const { return publisher_.rootCertificate(); }
    static const char* publisherName() { return testsupport::kPublisherName; }

private:
    static fs::path prepare(const fs::path& served, const std::vector<std::string>& chapters) {
        for (const std::string& id : chapters) {
            const std::string package = "Chapter" + id + ".zip";
            fs::create_directories(served / "Netpacks" / id);
            fs::copy_file(kCourse / "Netpacks" / id / package, served / "Netpacks" / id / package,
                          fs::copy_options::overwrite_existing);
        }
        return served;
    }

    testsupport::TestPublisher publisher_;
    fs::path served_;
    testsupport::PyFtpServer ftp_;
    testsupport::LocalHttpServer web_;
    bool signed_ = false;
};

} // namespace apptest
