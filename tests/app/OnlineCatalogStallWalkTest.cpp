// The online catalog in the program on the sample course when its host stalls: a local web service
// on 127.0.0.1 takes the connection and never answers. The catalog's page shows nothing while it
// loads, and once the transfer has stalled for the settings' time it shows the browser's error page
// (in the learner's language, the reason below) instead of a blank page without end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/LocalHttpServer.h"

using namespace apptest;

namespace {

constexpr ui::Rect kCatalogPage{16, 118, 1012, 415};
constexpr ui::Pixel kErrorHeading = 0xFF800000;

class OnlineCatalogStallWalk : public ProgramRun {};

TEST_F(OnlineCatalogStallWalk, AStalledCatalogEndsInTheErrorPage) {
    testsupport::LocalHttpServer web;
    ASSERT_TRUE(web.ready());
    web.route("/Netpacks/Catalog.asp", {200, "text/html", "", "", true});
    std::ofstream(dir_ / "config" / "parlavo" / "registry.reg")
        << "[Software\\Quillmark\\Parlavo English\\Online]\n\"ServerHost\"=\"127.0.0.1\"\n\"HttpPort\"=\"" << web.port()
        << "\"\n\"StallSeconds\"=\"1\"\n";
    const std::string script = reachHome() +
                               "# no chapter downloaded: the menu moves on to the catalog, whose host says nothing\n"
                               "click-control 339\nwait-screen 326 30\nwait-log /Netpacks/Catalog.asp?ClientID=\nwait-log is loading\n"
                               "shot " + (dir_ / "loading.png").string() + "\n" +
                               "wait-log failed: The server did not answer in time. 20\n"
                               "shot " + (dir_ / "error.png").string() + "\nquit\n";
    const fs::path file = dir_ / "walk.txt";
    std::ofstream(file) << script;
    ASSERT_EQ(run("--script " + file.string(), "PARLAVO_UI=headless LC_ALL=es_ES.UTF-8"), 0) << log();
    EXPECT_EQ(countColour(loadShot("loading.png"), kErrorHeading, kCatalogPage), 0);
    EXPECT_GT(countColour(loadShot("error.png"), kErrorHeading, kCatalogPage), 300) << "the error page's heading";
}

} // namespace
