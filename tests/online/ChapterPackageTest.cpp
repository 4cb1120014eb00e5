// Signed chapter packages: only a package signed by the publisher, whose entries are a chapter's
// plain files for a downloadable id not installed yet, installs, and then only into the learner's
// copy of the course.
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "online/ChapterPackage.h"
#include "platform/core/CourseFolders.h"
#include "tests/online/TestPublisher.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <iterator>

namespace fs = std::filesystem;
using Status = ChapterPackage::Status;

namespace {

std::string packageText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ChapterPackages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One publisher per test process: CTest runs the cases of this suite side by side.
        s_publisher = std::make_unique<testsupport::TestPublisher>(fs::path(PARLAVO_TEST_TMP) /
                                                                    ("ChapterPackages.publisher." + std::to_string(::getpid())));
    }
    static void TearDownTestSuite() { s_publisher.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_publisher->ok());
        root_ = fs::path(PARLAVO_TEST_TMP) / ("ChapterPackages." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Course" / "DATA" / "Chapter Libraries");
        fs::create_directories(root_ / "Course" / "Speech");
        fs::create_directories(root_ / "copy");
        fs::current_path(root_ / "Course");
        ASSERT_FALSE(platform::openCourseFolders(root_ / "Course", root_ / "copy"));
        publisher_.certificatePem = packageText(s_publisher->rootCertificate());
        publisher_.signerName = testsupport::kPublisherName;
    }
    void TearDown() override {
        platform::closeCourseFolders();
        fs::current_path(fs::temp_directory_path());
    }

    fs::path make(const std::vector<std::string>& entries) {
        const fs::path file = root_ / "ChapterA1.zip";
        std::string command = std::string("/usr/bin/python3 '") + MAKEZIP + "' '" + file.string() + "'";
        for (const auto& e : entries) command += " '" + e + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return file;
    }

    static inline std::unique_ptr<testsupport::TestPublisher> s_publisher;
    fs::path root_;
    platform::trust::Publisher publisher_;
};

const std::vector<std::string> kGood = {"ChapterA1.plv=chapter data", "ChapA1.trl=library", "ENA1VCBN.bnf=grammar"};

TEST_F(ChapterPackages, TrustTable) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::string signer;                       // empty: no signature
        std::function<void(const fs::path&)> after; // changes made after signing
        Status status;
        bool installed = false;                   // the id is installed already
    };
    auto truncate = [](const fs::path& f) {
        const std::string bytes = packageText(f);
        std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 40);
    };
    auto tamper = [](const fs::path& f) {
        std::string bytes = packageText(f);
        bytes[40] ^= 1; // inside the chapter file's stored bytes
        std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::vector<Case> cases = {
        {"signed", kGood, "signer", {}, Status::Ok},
        {"unsigned", kGood, "", {}, Status::NotSigned},
        {"truncated", kGood, "signer", truncate, Status::NotSigned},
        {"tampered", kGood, "signer", tamper, Status::NotSigned},
        {"wrong signer", kGood, "other", {}, Status::NotSigned},
        {"publisher's name under another root", kGood, "rogue", {}, Status::NotSigned},
        {"parent folder", {"ChapterA1.plv=x", "../ChapterA1.plv=y"}, "signer", {}, Status::BadContent},
        {"absolute name", {"ChapterA1.plv=x", "/etc/ChapA1.trl=y"}, "signer", {}, Status::BadContent},
        {"backslashes up", {"ChapterA1.plv=x", "a\\..\\..\\ENA1.bnf=y"}, "signer", {}, Status::BadContent},
        {"link", {"ChapterA1.plv=x", "link:ChapA1.trl=/etc/passwd"}, "signer", {}, Status::BadContent},
        {"a program", {"ChapterA1.plv=x", "setup.exe=MZ"}, "signer", {}, Status::BadContent},
        {"grammar in a folder", {"ChapterA1.plv=x", "sub/ENA1.bnf=y"}, "signer", {}, Status::BadContent},
        {"another chapter's library", {"ChapterA1.plv=x", "ChapB2.trl=y"}, "signer", {}, Status::BadContent},
        {"two chapters", {"ChapterA1.plv=x", "ChapterB2.plv=y"}, "signer", {}, Status::BadContent},
        {"no chapter", {"ChapA1.trl=y"}, "signer", {}, Status::BadContent},
        {"a chapter of the course", {"Chapter05.plv=x"}, "signer", {}, Status::BadContent},
        {"installed already", kGood, "signer", {}, Status::AlreadyInstalled, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "copy");
        fs::create_directories(root_ / "copy");
        const fs::path file = make(c.entries);
        fs::remove(file.string() + ".p7s");
        if (!c.signer.empty()) {
            ASSERT_TRUE(s_publisher->sign(file, c.signer));
        }
        if (c.after) c.after(file);
        std::unique_ptr<ChapterPackage> package;
        const auto opened = ChapterPackage::Open(file.string(), publisher_, [&](const std::string&) { return c.installed; }, package);
        EXPECT_EQ(opened.status, c.status) << opened.detail;
        if (opened) {
            EXPECT_EQ(package->GetChapterId(), "A1");
            ASSERT_TRUE(package->Install("Speech"));
            const auto copy = testsupport::snapshotTree(root_ / "copy");
            EXPECT_EQ(copy.at("DATA/ChapterA1.plv").bytes, "chapter data");
            EXPECT_EQ(copy.at("DATA/Chapter Libraries/ChapA1.trl").bytes, "library");
            EXPECT_EQ(copy.at("SpeechA1/ENA1VCBN.bnf").bytes, "grammar");
        } else {
            EXPECT_TRUE(testsupport::snapshotTree(root_ / "copy").empty());
        }
        // The course folder is never written.
        EXPECT_FALSE(fs::exists(root_ / "Course" / "DATA" / "ChapterA1.plv"));
    }
}

// The install writes what was verified, even when the file on disk changes after the check.
TEST_F(ChapterPackages, InstallsTheBytesItVerified) {
    const fs::path file = make(kGood);
    ASSERT_TRUE(s_publisher->sign(file));
    std::unique_ptr<ChapterPackage> package;
    ASSERT_TRUE(ChapterPackage::Open(file.string(), publisher_, {}, package));
    make({"ChapterA1.plv=swapped after the check", "ChapA1.trl=evil", "ENA1VCBN.bnf=evil"});
    ASSERT_TRUE(package->Install("Speech"));
    EXPECT_EQ(packageText(root_ / "copy" / "DATA" / "ChapterA1.plv"), "chapter data");
}

// The download's install, as the dialog runs it: the chapter's files, then its registration in the
// global data.
bool installAndRegister(ChapterPackage& package, InfoManager& info) {
    const auto installed = package.Install("Speech");
    if (!installed) {
        std::printf("install: %s\n", installed.detail.c_str());
        return false;
    }
    return info.InstallNetpacks() > 0;
}

bool registered(InfoManager& info, const std::string& id) {
    bool found = false;
    info.m_GlobalDataManager.m_dlNetpacks.ForEach(
        [&](const CDATABase* r) { found = found || static_cast<const CDATANetpacks*>(r)->m_strChapter == id; });
    return found;
}

// An install stopped at any file operation (the program killed there, or one call failing): at the
// next start the chapter is either installed whole, or not installed and downloaded again.
TEST_F(ChapterPackages, AnInstallStoppedAtAnyStepIsWholeOrNotThereAtTheNextStart) {
    const fs::path built = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    // The sample course's chapter file, in a package of its own with a small library and grammars.
    const fs::path file = root_ / "ChapterA1.zip";
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys, zipfile\n"
                           "plv = zipfile.ZipFile(sys.argv[2]).read('ChapterA1.plv')\n"
                           "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                           "z.writestr('ChapterA1.plv', plv)\n"
                           "z.writestr('ChapA1.trl', 'library')\n"
                           "z.writestr('ENA1VCBNa.bnf', 'grammar a')\n"
                           "z.writestr('ENA1VCBNb.bnf', 'grammar b')\" '" +
                           file.string() + "' '" + (built / "Netpacks" / "A1" / "ChapterA1.zip").string() + "'")
                              .c_str()),
              0);
    ASSERT_TRUE(s_publisher->sign(file));
    fs::copy_file(built / "DATA" / "global.plv", root_ / "Course" / "DATA" / "global.plv");
    const auto whole = [&] {
        return fs::is_regular_file(root_ / "copy" / "DATA" / "ChapterA1.plv") &&
               fs::is_regular_file(root_ / "copy" / "DATA" / "Chapter Libraries" / "ChapA1.trl") &&
               fs::is_regular_file(root_ / "copy" / "SpeechA1" / "ENA1VCBNa.bnf") &&
               fs::is_regular_file(root_ / "copy" / "SpeechA1" / "ENA1VCBNb.bnf");
    };
    const auto start = [] {
        auto info = std::make_unique<InfoManager>("");
        info->m_strGlobalPath = ".\\DATA\\global.plv";
        EXPECT_TRUE(info->m_GlobalDataManager.LoadAll());
        info->InstallNetpacks(); // as every start does
        return info;
    };
    for (const auto mode : {testsupport::FileFaults::Mode::Crash, testsupport::FileFaults::Mode::Once}) {
        for (int n = 0;; ++n) {
            SCOPED_TRACE(std::string(mode == testsupport::FileFaults::Mode::Crash ? "stopped" : "failing") + " at call " +
                         std::to_string(n));
            fs::remove_all(root_ / "copy");
            fs::create_directories(root_ / "copy");
            auto info = start();
            std::unique_ptr<ChapterPackage> package;
            ASSERT_TRUE(ChapterPackage::Open(file.string(), publisher_, {}, package));
            bool fired = false;
            {
                testsupport::FileFaults faults(n, mode, EIO);
                installAndRegister(*package, *info);
                fired = faults.fired();
            }
            auto next = start();
            if (registered(*next, "A1")) {
                EXPECT_TRUE(whole()) << "a chapter the menu lists has all of its files";
            } else {
                EXPECT_FALSE(fs::exists(root_ / "copy" / "DATA" / "ChapterA1.plv")) << "a chapter file nothing lists";
                // Not installed: the download is offered and installs again.
                std::unique_ptr<ChapterPackage> again;
                const auto isInstalled = [&](const std::string& id) { return registered(*next, id); };
                ASSERT_TRUE(ChapterPackage::Open(file.string(), publisher_, isInstalled, again));
                ASSERT_TRUE(installAndRegister(*again, *next));
                EXPECT_TRUE(registered(*next, "A1"));
                EXPECT_TRUE(whole());
            }
            if (!fired) {
                EXPECT_TRUE(registered(*next, "A1"));
                break;
            }
        }
    }
}

TEST(ChapterIds, DownloadedOrCourse) {
    for (const char* id : {"A1", "51", "59", "5A", "Z0", "a1"}) EXPECT_TRUE(ChapterPackage::IsDownloadedChapterId(id)) << id;
    for (const char* id : {"05", "50", "01", "99", "", "A", "A12"}) EXPECT_FALSE(ChapterPackage::IsDownloadedChapterId(id)) << id;
}

} // namespace
