// Which local files pages may read, and the pictures they show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "WebTestSupport.h"
#include "platform/core/CourseFolders.h"
#include "platform/web/LocalFiles.h"
#include "platform/web/Picture.h"
#include "platform/web/WebSettings.h"
#include "tests/support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
namespace web = platform::web;

// Each test gets a course folder and a learner's copy of its own, both opened before the test body
// runs. Index.html exists in both with different text, so the text read tells which one was used.
// Outside both lies secret.txt, which link.html inside the course points to.
class LocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so the tests of this fixture do not work on
        // each other's files.
        dir = webtest::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        course = dir / "course";
        copy = dir / "copy";
        webtest::writeFile(course / "DATA" / "HTML" / "Index.html", "course index");
        webtest::writeFile(course / "DATA" / "HTML" / "only-in-course.html", "course page");
        webtest::writeFile(copy / "DATA" / "HTML" / "Index.html", "the learner's copy");
        webtest::writeFile(dir / "secret.txt", "outside");
        fs::create_symlink(dir / "secret.txt", course / "DATA" / "HTML" / "link.html");
        // A fatal failure in SetUp keeps the test body from running, so no test reads on without
        // its folders.
        ASSERT_FALSE(platform::openCourseFolders(course, copy));
    }
    // The open folders and the web settings outlive the fixture object. Without this reset the
    // localRoots set by one test would still let pages read files in the next.
    void TearDown() override {
        platform::closeCourseFolders();
        web::setWebSettings({});
    }

    // Folds both outcomes into one string, so a case can name either the expected bytes or the
    // expected message. The prefix keeps a message from passing for a file's contents.
    std::string read(const std::string& path) {
        const web::LocalFile f = web::readLocalFile(path);
        return f.error.empty() ? f.bytes : "error: " + f.error;
    }

    fs::path dir, course, copy;
};

TEST_F(LocalFiles, OnlyBelowTheCourseAndItsCopyWhateverThePathSays) {
    const std::string c = course.string();
    struct Case {
        std::string path;
        std::string want;
    };
    // The first path differs from the disk in slashes and in case, and must still give the copy's
    // text. Three ".." climb from HTML past DATA and the course to secret.txt, which exists, so
    // that refusal is about the place and not about a missing file. link.html lies in the course
    // by name but is refused for where it leads.
    const Case cases[] = {
        {c + "\\DATA\\html\\INDEX.HTML", "the learner's copy"},
        {c + "/data/HTML/only-in-course.html", "course page"},
        {c + "/DATA/HTML/../HTML/only-in-course.html", "course page"},
        {c + "/DATA/HTML/../../../secret.txt", "error: Pages may only open the course's own files."},
        {c + "/DATA/HTML/link.html", "error: Pages may only open the course's own files."},
        {"/etc/passwd", "error: Pages may only open the course's own files."},
        {c + "/DATA/HTML/missing.html", "error: The file was not found."},
        {c + "/DATA/HTML", "error: The address names a folder, not a page."},
        {"", "error: The address names no file."},
    };
    for (const Case& k : cases) EXPECT_EQ(read(k.path), k.want) << k.path;
}

TEST_F(LocalFiles, ARootThatIsALinkStillHoldsItsFiles) {
    // SetUp opened the course itself. Left open, it would allow both reads below whatever
    // localRoots says.
    platform::closeCourseFolders();
    fs::create_directory_symlink(course, dir / "linked-course");
    web::WebSettings s;
    s.localRoots = {dir / "linked-course"};
    web::setWebSettings(s);
    EXPECT_EQ(read((dir / "linked-course" / "DATA" / "HTML" / "only-in-course.html").string()), "course page");
    // The root was given by its link name, yet the real path of the same file is accepted too.
    EXPECT_EQ(read((course / "DATA" / "HTML" / "only-in-course.html").string()), "course page");
}

TEST_F(LocalFiles, EachReadSeesTheFolderAsItIsNow) {
    const std::string html = course.string() + "\\DATA\\HTML\\";
    webtest::writeFile(course / "DATA" / "inside.html", "inside");
    fs::create_directories(dir / "outside");
    webtest::writeFile(dir / "outside" / "page.html", "outside page");
    // A link that points inside, then is turned to point outside between two reads.
    fs::create_symlink(course / "DATA" / "inside.html", course / "DATA" / "HTML" / "turned.html");
    // "sub" leads back up to DATA, so sub\inside.html is DATA/inside.html, still below the course.
    fs::create_directory_symlink(course / "DATA", course / "DATA" / "HTML" / "sub");
    EXPECT_EQ(read(html + "TURNED.HTML"), "inside");
    EXPECT_EQ(read(html + "sub\\inside.html"), "inside");
    fs::remove(course / "DATA" / "HTML" / "turned.html");
    fs::create_symlink(dir / "secret.txt", course / "DATA" / "HTML" / "turned.html");
    fs::remove(course / "DATA" / "HTML" / "sub");
    fs::create_directory_symlink(dir / "outside", course / "DATA" / "HTML" / "sub");
    EXPECT_EQ(read(html + "TURNED.HTML"), "error: Pages may only open the course's own files.");
    EXPECT_EQ(read(html + "sub\\page.html"), "error: Pages may only open the course's own files.");
    // Following the link first would lead from "outside" up to the test folder, which has no
    // Index.html. Settled as written, the path is HTML\Index.html, which the copy holds.
    EXPECT_EQ(read(html + "sub\\..\\Index.html"), "the learner's copy") << "\"..\" is settled as written, not through the link";

    // A page made in the learner's copy, in its own spelling, and then renamed away.
    EXPECT_EQ(read(html + "new.html"), "error: The file was not found.");
    // The read just above found nothing. That miss must not be remembered, and the name must match
    // although its case differs.
    webtest::writeFile(copy / "DATA" / "HTML" / "NEW.HTML", "made later");
    EXPECT_EQ(read(html + "new.html"), "made later");
    fs::rename(copy / "DATA" / "HTML" / "NEW.HTML", copy / "DATA" / "HTML" / "old.html");
    EXPECT_EQ(read(html + "new.html"), "error: The file was not found.");

    // A root turned into a link elsewhere is followed as it is now.
    platform::closeCourseFolders();
    fs::create_directory_symlink(course, dir / "root");
    web::WebSettings s;
    s.localRoots = {dir / "root"};
    web::setWebSettings(s);
    // The root is now a link to the course, so the course's real path is allowed through it.
    EXPECT_EQ(read((course / "DATA" / "inside.html").string()), "inside");
    fs::remove(dir / "root");
    // Only the link changes here and the settings are not set again. The next two reads must swap:
    // the course is refused and the "outside" folder is allowed.
    fs::create_directory_symlink(dir / "outside", dir / "root");
    EXPECT_EQ(read((course / "DATA" / "inside.html").string()), "error: Pages may only open the course's own files.");
    EXPECT_EQ(read((dir / "outside" / "page.html").string()), "outside page");
}

std::shared_ptr<const web::Picture> decode(const std::string& bytes) {
    // The span points into `bytes` without copying. A temporary string passed by a caller lives
    // until the call is over, which is long enough.
    return web::decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(Picture, TheFourKindsByTheirFirstBytes) {
    const auto dir = webtest::freshFolder("pictures");
    const auto bmp = decode(webtest::bmpFile(3, 2, 0x123456));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixels.width(), 3);
    // (2, 1) is the last pixel of a picture 3 wide and 2 high, so a wrong row order or row padding
    // would be likely to show here.
    EXPECT_EQ(bmp->pixels.at(2, 1), 0x123456u);
    EXPECT_TRUE(bmp->alpha.empty());

    const auto gif = decode(webtest::gifWithTransparency(0xFF8000));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->pixels.at(0, 0), 0xFF8000u);
    // One alpha byte for each pixel: the first is opaque (255), the second fully transparent (0).
    // A picture without transparency, like the BMP above, leaves the list empty.
    ASSERT_EQ(gif->alpha.size(), 2u);
    EXPECT_EQ(gif->alpha[0], 255);
    EXPECT_EQ(gif->alpha[1], 0);

    platform::ui::Bitmap source(4, 4, 0x20C040);
    ASSERT_TRUE(platform::ui::savePng(source, dir / "p.png"));
    std::ifstream in(dir / "p.png", std::ios::binary);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of a string.
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto fromPng = decode(png);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->pixels, source);

    // The JPEG is made on the spot, so this part runs only where ffmpeg is installed.
    if (testsupport::haveProgram("ffmpeg")) {
        const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i color=c=0x3060C0:s=16x8 -frames:v 1 '" +
                                (dir / "p.jpg").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream jin(dir / "p.jpg", std::ios::binary);
        const auto jpg = decode(std::string((std::istreambuf_iterator<char>(jin)), std::istreambuf_iterator<char>()));
        ASSERT_TRUE(jpg);
        EXPECT_EQ(jpg->pixels.width(), 16);
        const auto px = jpg->pixels.at(8, 4);
        // JPEG is lossy, so a difference of 8 is allowed: red 0x30 (48) may come back as 40 to 56.
        EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 0x30, 8);
        EXPECT_NEAR(static_cast<int>(px & 0xFF), 0xC0, 8);
    }
}

TEST(Picture, WhatIsNotAPictureGivesNone) {
    std::string huge = webtest::bmpFile(1, 1, 0);
    // A BMP keeps its width little-endian in bytes 18 to 21 and its height in 22 to 25. Setting
    // the lowest and highest byte of a width of 1 gives 0x7F00007F, or 2130706559.
    huge[18] = huge[22] = '\x7F'; // 2 billion pixels each way, and nothing behind the header
    huge[21] = huge[25] = '\x7F';
    // Most of these begin like a real picture and then stop or turn to nonsense, so a right
    // signature alone must not be enough. The last one is a good BMP cut off after 40 bytes.
    const std::string cases[] = {"", "not a picture", "GIF89a", "\x89PNG\r\n\x1A\n broken", "BM", huge,
                                 webtest::bmpFile(2, 2, 0).substr(0, 40)};
    for (const std::string& c : cases) EXPECT_FALSE(decode(c)) << c.size();
}

} // namespace
