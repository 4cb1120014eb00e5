#pragma once
// A learner's file is used by one copy of the program at a time, also by copies on several
// computers that share the learners' folder (a school's home folders): otherwise the copy that
// ends last writes its whole file over the other's results. Beside "Ann.usr" the copy that signed
// the learner in keeps "Ann.usr.lock", a few lines naming its computer and process, from the
// sign-in until the learner leaves or the program ends.
//
// A lock left by a copy that is gone is not honoured: on the same computer, one whose process is
// no longer running (or has been running since another time: its number was given again), or
// that was made before the computer last started; from another computer, whose processes cannot
// be seen from here, one that its copy has not renewed for longer than kLease (a running copy
// renews it every kRenewEvery). The computer is told by its machine id where both this copy and the
// lock have one (a computer renamed since is still this one; a clone given the same name is not),
// by its name where not (locks of older copies have no machine id).
//
// A lock file that is a link is no lock: it is neither followed nor written, and the learner's file
// is used without a lock, as when none can be made.

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

// The copy of the program that holds a lock.
struct LockOwner {
    std::string host;    // the computer's name
    std::string machine; // the computer's machine id, when it has one
    std::string boot;    // the id of the computer's current start
    long pid = 0;
    unsigned long long started = 0; // when the process started, in clock ticks after the boot
    bool operator==(const LockOwner&) const = default;
};

class LearnerLock {
public:
    enum class Outcome {
        Taken,    // this copy holds the learner's file now
        InUse,    // another copy does (Holder() names it)
        NotTaken, // the lock could not be made (Problem() says why); the learner's file is not in use
    };
    // The lock's name is the learner file's with this added: nothing else in the data folder ends so.
    static constexpr const char* kSuffix = ".lock";
    static constexpr std::chrono::seconds kLease{600};
    static constexpr std::chrono::seconds kRenewEvery{60};
    // A lock without its lines yet is being made by its copy for this long.
    static constexpr std::chrono::seconds kWriting{10};

    LearnerLock() = default;
    LearnerLock(const LearnerLock&) = delete;
    LearnerLock& operator=(const LearnerLock&) = delete;
    ~LearnerLock() { Release(); }

    // Takes the lock of the learner's file at `learnerPath` (the data folder's path, as the
    // learner's file is named), letting go of one held for another file first.
    Outcome Take(const std::string& learnerPath);
    // Removes the lock file when it still names this copy.
    void Release();
    // Whether the lock held is that of the learner's file at `learnerPath` (however its name is cased).
    bool Holds(const std::string& learnerPath) const;
    // Whether the held lock file still names this copy: another computer takes over a lock that
    // was not renewed in time (this computer asleep), and then this copy must not write the file.
    bool StillOurs() const;
    // Tells the other computers that this copy is still there.
    void Renew();
    const LockOwner& Holder() const { return m_holder; }
    const std::string& Problem() const { return m_strProblem; }

    static LockOwner ThisProcess();
    static std::string Text(const LockOwner& owner);
    // The lock file of the learner's file at `learnerPath`: beside it in the learner's writable
    // copy, named after the file as the disk has it, so that every spelling of the learner's name
    // ("Ann.USR", "ann.usr") comes to one lock. Empty (with `error`) when the copy cannot be written.
    static std::string LockFileOf(const std::string& learnerPath, std::error_code& error);
    static std::optional<LockOwner> Parse(const std::string& text);
    // Whether a lock naming `owner` (nothing when its lines could not be read), last written `age`
    // ago, was left by a copy that is gone, as seen by `self`.
    static bool LeftBehind(const std::optional<LockOwner>& owner, std::chrono::seconds age, const LockOwner& self);

private:
    std::string m_strLockFile; // the lock file held, on the disk
    LockOwner m_self;
    LockOwner m_holder;
    std::string m_strProblem;
};
