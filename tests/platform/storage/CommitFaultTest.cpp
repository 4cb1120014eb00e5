// A commit that fails or is cut short at any file-system call leaves the previous file whole.
#include "StorageTestSupport.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"

#include "tests/support/FileFaults.h"

#include <optional>

using namespace platform::storage;
using namespace storage_test;
using testsupport::FileFaults;

namespace {

// The contents of stream "Data", or nothing when the file does not open whole.
std::optional<Bytes> dataStream(const fs::path& path) {
    CompoundFile file;
    Stream stream;
    // The stream is opened only if the file did, as || stops at the first failure.
    if (CompoundFile::open(path, OpenMode::Read, file) != Status::Ok || file.root().openStream("Data", stream) != Status::Ok) {
        return std::nullopt;
    }
    Bytes out = readAll(stream);
    // A read that stops early returns fewer bytes than the stream declares, and so counts as not
    // whole.
    return out.size() == stream.size() ? std::optional(out) : std::nullopt;
}

// Counts everything in the folder, so a temporary file left beside the real one shows as a second
// entry.
std::size_t entries(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

} // namespace

// Makes call n of the commit fail, for n = 0, 1, 2 and so on, until a commit finishes before its
// fault is reached. No count of the calls is written down, so steps added to the commit are
// covered too.
TEST(CommitFaults, EveryFailingCallLeavesTheOldFileOrTheNewOne) {
    const fs::path dir = scratch();
    const fs::path path = dir / "Ann.usr";
    const Bytes older = pattern(20000, 1);
    const Bytes newer = pattern(30000, 2);
    for (const auto mode : {FileFaults::Mode::Once, FileFaults::Mode::Crash}) {
        for (int n = 0;; ++n) {
            // Each round starts again from a file with the older contents, since the round before
            // may have left the newer ones.
            fs::remove(path);
            {
                CompoundFile file;
                ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
                Storage root = file.root();
                putStream(root, "Data", older);
                ASSERT_EQ(file.commit(), Status::Ok);
            }
            CompoundFile file;
            ASSERT_EQ(CompoundFile::open(path, OpenMode::Update, file), Status::Ok);
            Storage root = file.root();
            putStream(root, "Data", newer);
            std::optional<FileFaults> faults;
            // Installed only after the setup, so that the counting starts with the commit's own
            // calls.
            faults.emplace(n, mode, ENOSPC);
            std::string detail;
            const Status status = file.commit(&detail);
            const bool fired = faults->fired();
            // fired() has to be read before this, and the faults must be gone before the file is
            // read back, or they could hit the check itself.
            faults.reset();
            const auto now = dataStream(path);
            ASSERT_TRUE(now) << "call " << n << ": the file must stay whole";
            EXPECT_TRUE(*now == older || *now == newer) << "call " << n;
            if (mode == FileFaults::Mode::Once) {
                // The commit reports Ok exactly when nothing failed, so no failing call may be
                // swallowed.
                EXPECT_EQ(status == Status::Ok, !fired) << "call " << n << ": " << detail;
                // Asked only when a single call fails; after a simulated crash a leftover is
                // allowed until the next commit, below.
                EXPECT_EQ(entries(dir), 1u) << "call " << n << ": no temporary file is left";
            }
            if (!fired) {
                // The fault was never reached, so this was a full commit: the newer contents must
                // be there, and this mode is done.
                EXPECT_EQ(*now, newer);
                break;
            }
            // The next commit removes what a crash left beside the file.
            ASSERT_EQ(file.commit(), Status::Ok);
            EXPECT_EQ(entries(dir), 1u) << "call " << n;
        }
    }
}

TEST(CommitFaults, AFailingPermissionChangeOrFolderSyncIsReported) {
    const fs::path path = scratch() / "Ann.usr";
    CompoundFile file;
    ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
    ASSERT_EQ(file.commit(), Status::Ok);
    struct Case {
        FileFaults::Op op;
        int nth;
        const char* step;
    };
    // The index counts calls of the named operation only, from 0: the first fchmod and the second
    // fsync.
    for (const Case& c : {Case{FileFaults::Op::Fchmod, 0, "setting the permissions"},
                          Case{FileFaults::Op::Fsync, 1, "syncing the folder"}}) {
        // Lives for one pass, so each case has its own single fault and the next commit starts
        // without the last one.
        FileFaults faults(c.nth, FileFaults::Mode::Once, EIO, c.op);
        std::string detail;
        EXPECT_EQ(file.commit(&detail), Status::IoError) << c.step;
        EXPECT_NE(detail.find(c.step), std::string::npos) << detail;
    }
}

TEST(CommitFaults, ACopyIsCommittedElsewhereAndTheSourceIsNeverWritten) {
    const fs::path dir = scratch();
    const fs::path source = dir / "course.plv";
    const fs::path target = dir / "copy.plv";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(source, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Data", pattern(5000, 1));
        putStream(root, "Kept", pattern(7000, 2));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    // From here on, anything that needs to write to the source would be refused, and the bytes are
    // kept to compare after the commit.
    fs::permissions(source, fs::perms::owner_read);
    const Bytes before = readFile(source);
    CompoundFile file;
    ASSERT_EQ(CompoundFile::openCopy(source, target, file), Status::Ok) << "a read-only source is only read";
    Storage root = file.root();
    // Only "Data" is replaced. "Kept" is left alone, so the commit has to carry it over from the
    // source.
    putStream(root, "Data", pattern(100, 3));
    ASSERT_EQ(file.commit(), Status::Ok);
    EXPECT_EQ(readFile(source), before);
    EXPECT_EQ(*dataStream(target), pattern(100, 3));
    CompoundFile copy;
    Stream kept;
    ASSERT_EQ(CompoundFile::open(target, OpenMode::Read, copy), Status::Ok);
    ASSERT_EQ(copy.root().openStream("Kept", kept), Status::Ok);
    EXPECT_EQ(readAll(kept), pattern(7000, 2));

    // A copy that exists and is read-only is refused.
    fs::permissions(target, fs::perms::owner_read);
    CompoundFile refused;
    // The refusal comes from openCopy itself, before there is anything to commit.
    EXPECT_EQ(CompoundFile::openCopy(source, target, refused), Status::ReadOnly);
}
