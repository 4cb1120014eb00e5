/*
 * Turns the difference between two looks at the mounted volumes into removal and arrival events.
 * The first Check stores a starting list; later ones ask poll whether the mount table changed,
 * read the volumes again and compare. SetReader goes back to the state before the first Check.
 */
#include "framework/MountWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace framework {
namespace {

// All three must match, so a disc swapped for one with another label at the same root gives a
// removal and an arrival.
bool sameVolume(const MountedVolume& a, const MountedVolume& b) {
    return a.root == b.root && a.label == b.label && a.isCdRom == b.isCdRom;
}

bool contains(const std::vector<MountedVolume>& list, const MountedVolume& v) {
    return std::any_of(list.begin(), list.end(), [&v](const MountedVolume& w) { return sameVolume(v, w); });
}

} // namespace

MountWatch::MountWatch(Reader reader, std::string mountInfo)
    : reader_(std::move(reader)), mountInfo_(std::move(mountInfo)) {}

MountWatch::~MountWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void MountWatch::SetReader(Reader reader) {
    reader_ = std::move(reader);
    mountInfo_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    primed_ = false;
    known_.clear();
}

bool MountWatch::changedSinceLastLook() {
    // With no file given, or one that could not be opened, each Check reads and compares.
    if (fd_ < 0) return true;
    // The kernel raises POLLPRI once per change of the mount table since the last poll.
    pollfd p{fd_, POLLPRI, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
}

std::vector<DeviceChange> MountWatch::Check() {
    if (!reader_) return {};
    if (!primed_) {
        // Opened before the first read, so a mount happening between the two is still signalled at
        // the next poll.
        if (!mountInfo_.empty()) fd_ = ::open(mountInfo_.c_str(), O_RDONLY | O_CLOEXEC);
        known_ = reader_();
        primed_ = true;
        return {};
    }
    if (!changedSinceLastLook()) return {};
    std::vector<MountedVolume> now = reader_();
    std::vector<DeviceChange> changes;
    for (const MountedVolume& v : known_)
        if (!contains(now, v)) changes.push_back({kDeviceRemoveComplete, v.isCdRom, v.root});
    for (const MountedVolume& v : now)
        if (!contains(known_, v)) changes.push_back({kDeviceArrival, v.isCdRom, v.root});
    known_ = std::move(now);
    return changes;
}

} // namespace framework
