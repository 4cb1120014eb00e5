#pragma once
// Notices volumes being mounted and unmounted, which is how a disc put into a drive shows itself on
// this system: the kernel marks /proc/self/mountinfo when the mount table changes, and a look at the
// table then tells which volumes came and went. The application looks from its idle work and hands
// each change to the main window as the device-change message.
#include <functional>
#include <string>
#include <vector>

#include "framework/CDLocation.h"

namespace framework {

// The device-change events this watch produces (the query before a removal has no equivalent here).
inline constexpr unsigned kDeviceArrival = 0x8000;
inline constexpr unsigned kDeviceRemoveComplete = 0x8004;

struct DeviceChange {
    unsigned event = 0;
    bool isMediaVolume = false; // a CD-ROM file system: a volume with media in it
    std::string root;
    friend bool operator==(const DeviceChange&, const DeviceChange&) = default;
};

class MountWatch {
public:
    using Reader = std::function<std::vector<MountedVolume>()>;

    // `mountInfo`: the file whose change mark gates the look; empty: look at every Check.
    explicit MountWatch(Reader reader = &ScanMountedVolumes, std::string mountInfo = "/proc/self/mountinfo");
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    // The volumes that left (removal events first) and came since the last Check, in mount order.
    // The first Check only takes the volumes as they are.
    std::vector<DeviceChange> Check();

    // Tests replace the mount table and look at every Check.
    void SetReader(Reader reader);

private:
    bool changedSinceLastLook();

    Reader reader_;
    std::string mountInfo_;
    int fd_ = -1;
    bool primed_ = false;
    std::vector<MountedVolume> known_;
};

} // namespace framework
