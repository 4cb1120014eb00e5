// Signed chapter packages: only a package signed by the publisher, whose entries are a chapter's
// plain files for a downloadable id not installed yet, installs, and then only into the learner's
// copy of the course.
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/LeftoverFiles.h"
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

    // A fresh learner's copy, after a start, and the package opened: ready to install.
    std::unique_ptr<ChapterPackage> openOnFreshCopy(const fs::path& file, std::unique_ptr<InfoManager>& info);

    fs::path make(const std::vector<std::string>& entries) {
        const fs::path file = root_ / "ChapterA1.zip";
        std::string command = "/usr/bin/python3 " + testsupport::shellQuote(MAKEZIP) + " '" + file.string() + "'";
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

// The sample course's chapter file, in a package of its own with a small library and grammars.
fs::path makeChapterA1Package(const fs::path& root) {
    const fs::path built = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    const fs::path file = root / "ChapterA1.zip";
    EXPECT_EQ(std::system(("/usr/bin/python3 -c \"import sys, zipfile\n"
                           "plv = zipfile.ZipFile(sys.argv[2]).read('ChapterA1.plv')\n"
                           "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                           "z.writestr('ChapterA1.plv', plv)\n"
                           "z.writestr('ChapA1.trl', 'library')\n"
                           "z.writestr('ENA1VCBNa.bnf', 'grammar a')\n"
                           "z.writestr('ENA1VCBNb.bnf', 'grammar b')\" '" +
                           file.string() + "' '" + (built / "Netpacks" / "A1" / "ChapterA1.zip").string() + "'")
                              .c_str()),
              0);
    fs::copy_file(built / "DATA" / "global.plv", root / "Course" / "DATA" / "global.plv");
    return file;
}

// What a start does with the learner's copy: what stopped runs left goes, then the chapters found
// are registered.
std::unique_ptr<InfoManager> startProgram() {
    RemoveLeftoverFiles();
    auto info = std::make_unique<InfoManager>("");
    info->m_strGlobalPath = ".\\DATA\\global.plv";
    EXPECT_TRUE(info->m_GlobalDataManager.LoadAll());
    info->InstallNetpacks();
    return info;
}

// The hidden files anywhere below a folder: what a stopped install or save leaves.
std::vector<std::string> hiddenFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".")) names.push_back(fs::relative(entry.path(), folder).string());
    }
    return names;
}

std::unique_ptr<ChapterPackage> ChapterPackages::openOnFreshCopy(const fs::path& file, std::unique_ptr<InfoManager>& info) {
    fs::remove_all(root_ / "copy");
    fs::create_directories(root_ / "copy");
    info = startProgram();
    std::unique_ptr<ChapterPackage> package;
    EXPECT_TRUE(ChapterPackage::Open(file.string(), publisher_, {}, package));
    return package;
}

// An install stopped at any file operation (the program killed there, or one call failing): at the
// next start the chapter is either installed whole, or not installed and downloaded again, and
// nothing the stopped install was writing is left in the learner's copy.
TEST_F(ChapterPackages, AnInstallStoppedAtAnyStepIsWholeOrNotThereAtTheNextStart) {
    const fs::path file = makeChapterA1Package(root_);
    ASSERT_TRUE(s_publisher->sign(file));
    const auto whole = [&] {
        return fs::is_regular_file(root_ / "copy" / "DATA" / "ChapterA1.plv") &&
               fs::is_regular_file(root_ / "copy" / "DATA" / "Chapter Libraries" / "ChapA1.trl") &&
               fs::is_regular_file(root_ / "copy" / "SpeechA1" / "ENA1VCBNa.bnf") &&
               fs::is_regular_file(root_ / "copy" / "SpeechA1" / "ENA1VCBNb.bnf");
    };
    for (const auto mode : {testsupport::FileFaults::Mode::Crash, testsupport::FileFaults::Mode::Once}) {
        for (int n = 0;; ++n) {
            SCOPED_TRACE(std::string(mode == testsupport::FileFaults::Mode::Crash ? "stopped" : "failing") + " at call " +
                         std::to_string(n));
            std::unique_ptr<InfoManager> info;
            const auto package = openOnFreshCopy(file, info);
            ASSERT_TRUE(package);
            bool fired = false;
            {
                testsupport::FileFaults faults(n, mode, EIO);
                installAndRegister(*package, *info);
                fired = faults.fired();
            }
            auto next = startProgram();
            EXPECT_EQ(hiddenFiles(root_ / "copy"), std::vector<std::string>{}) << "left by the stopped install";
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

// Calls the system's file operations; at one of them another copy of the program starts (on a
// machine sharing the learner's home) and cleans up after stopped runs.
class AnotherCopyStarts : public platform::FileOps {
public:
    explicit AnotherCopyStarts(int at) : at_(at) { previous_ = platform::setFileOps(this); }
    ~AnotherCopyStarts() override { platform::setFileOps(previous_); }
    bool started() const { return started_; }
    int open(const char* path, int flags, mode_t mode) override { return step(), FileOps::open(path, flags, mode); }
    ssize_t write(int fd, const void* buffer, std::size_t count) override { return step(), FileOps::write(fd, buffer, count); }
    int fsync(int fd) override { return step(), FileOps::fsync(fd); }
    int close(int fd) override { return step(), FileOps::close(fd); }
    int rename(const char* from, const char* to) override { return step(), FileOps::rename(from, to); }

private:
    void step() {
        if (calls_++ != at_ || started_) return;
        started_ = true;
        // Its own calls are its own: they do not count, nor start it again.
        platform::FileOps* self = platform::setFileOps(previous_);
        RemoveLeftoverFiles();
        platform::setFileOps(self);
    }
    int at_;
    int calls_ = 0;
    bool started_ = false;
    platform::FileOps* previous_ = nullptr;
};

// Another copy of the program starting at any moment of an install leaves the files it is writing
// alone: the install goes through whole.
TEST_F(ChapterPackages, AnotherCopyStartingDuringAnInstallLeavesItWhole) {
    const fs::path file = makeChapterA1Package(root_);
    ASSERT_TRUE(s_publisher->sign(file));
    for (int n = 0;; ++n) {
        SCOPED_TRACE("another copy starts at call " + std::to_string(n));
        std::unique_ptr<InfoManager> info;
        const auto package = openOnFreshCopy(file, info);
        ASSERT_TRUE(package);
        bool started = false;
        {
            AnotherCopyStarts other(n);
            ASSERT_TRUE(installAndRegister(*package, *info));
            started = other.started();
        }
        EXPECT_TRUE(registered(*startProgram(), "A1"));
        EXPECT_EQ(packageText(root_ / "copy" / "SpeechA1" / "ENA1VCBNb.bnf"), "grammar b");
        EXPECT_EQ(packageText(root_ / "copy" / "DATA" / "Chapter Libraries" / "ChapA1.trl"), "library");
        EXPECT_EQ(hiddenFiles(root_ / "copy"), std::vector<std::string>{});
        if (!started) break;
    }
}

TEST(ChapterIds, DownloadedOrCourse) {
    for (const char* id : {"A1", "51", "59", "5A", "Z0", "a1"}) EXPECT_TRUE(ChapterPackage::IsDownloadedChapterId(id)) << id;
    for (const char* id : {"05", "50", "01", "99", "", "A", "A12"}) EXPECT_FALSE(ChapterPackage::IsDownloadedChapterId(id)) << id;
}

} // namespace
