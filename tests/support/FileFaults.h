#pragma once
// Makes the calls that go through platform::fileOps() fail on purpose, for crash-safety tests.
// Calls are numbered from 0 in the order they are made (all kinds, or only the kind asked for);
// the call numbered `failAt` fails with `error`. In Crash mode every later call fails too and
// changes nothing, as if the program had stopped there; descriptors are still released, as the
// system releases them at exit. failAt -1 fails nothing and only counts.
//
//   for (int n = 0;; ++n) {                 // every call of the operation in turn
//       reset files...
//       testsupport::FileFaults faults(n, testsupport::FileFaults::Mode::Crash);
//       operation();
//       if (!faults.fired()) break;         // the operation made fewer calls than n
//       check each file is whole...
//   }
#include <cerrno>

#include <unistd.h>

#include "platform/core/FileOps.h"

namespace testsupport {

class FileFaults : public platform::FileOps {
public:
    enum class Mode { Once, Crash };
    enum class Op { Any, Open, Read, Write, Fsync, Fchmod, Close, Rename, Unlink, Mkdir };

    explicit FileFaults(int failAt, Mode mode = Mode::Once, int error = EIO, Op only = Op::Any)
        : failAt_(failAt), mode_(mode), error_(error), only_(only) {
        previous_ = platform::setFileOps(this);
    }
    ~FileFaults() override { platform::setFileOps(previous_); }
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    int calls() const { return calls_; }
    bool fired() const { return fired_; }

    int open(const char* path, int flags, mode_t mode) override {
        return fails(Op::Open) ? -1 : platform::FileOps::open(path, flags, mode);
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override {
        return fails(Op::Read) ? -1 : platform::FileOps::read(fd, buffer, count);
    }
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        return fails(Op::Write) ? -1 : platform::FileOps::write(fd, buffer, count);
    }
    int fsync(int fd) override { return fails(Op::Fsync) ? -1 : platform::FileOps::fsync(fd); }
    int fchmod(int fd, mode_t mode) override { return fails(Op::Fchmod) ? -1 : platform::FileOps::fchmod(fd, mode); }
    int close(int fd) override {
        if (fails(Op::Close)) {
            ::close(fd);
            errno = error_;
            return -1;
        }
        return platform::FileOps::close(fd);
    }
    int rename(const char* from, const char* to) override {
        return fails(Op::Rename) ? -1 : platform::FileOps::rename(from, to);
    }
    int unlink(const char* path) override { return fails(Op::Unlink) ? -1 : platform::FileOps::unlink(path); }
    int mkdir(const char* path, mode_t mode) override {
        return fails(Op::Mkdir) ? -1 : platform::FileOps::mkdir(path, mode);
    }

private:
    bool fails(Op op) {
        if (only_ != Op::Any && op != only_) {
            return false;
        }
        const int n = calls_++;
        if (failAt_ >= 0 && (n == failAt_ || (mode_ == Mode::Crash && n > failAt_))) {
            fired_ = true;
            errno = error_;
            return true;
        }
        return false;
    }

    int failAt_;
    Mode mode_;
    int error_;
    Op only_;
    int calls_ = 0;
    bool fired_ = false;
    platform::FileOps* previous_ = nullptr;
};

} // namespace testsupport
