/*
 * Checks that a disc is located through a configured path, a scan of the mounted volumes or a
 * prompt to the user, and that volume changes are read and passed on. CdApp supplies the stored
 * path, the volume labels and scripted answers to the prompt, and lambdas take the place of the
 * volume scan, so the Locate cases run without a drive. The last two tests follow MountWatch,
 * which compares a look at the mount table with the one before.
 */
#include <gtest/gtest.h>

#include "framework/CDLocation.h"
#include "framework/MountWatch.h"
#include "framework/FrameworkApp.h"
#include "platform/core/RegistryStore.h"

namespace {

using framework::MountedVolume;

class CdApp : public TFrameworkApp {
public:
    CdApp() {
        SetAppName("Parlavo");
        SetProfileStore(&store);
    }
    NamedValueTable* GetAppVariables() override { return &table; }
    std::string GetVolumeLabelText(int cd) override { return "PARLAVO" + std::to_string(cd); }
    // Counts the prompt before running onAsk, so the hook sees the number of the current prompt.
    // Once the scripted answers are used up the reply is cancel, which ends the asking in Locate.
    int AskForCD(int cd) override {
        ++asked;
        if (onAsk) onAsk();
        return answers.empty() ? kIdCancel : [this] { int a = answers.front(); answers.erase(answers.begin()); return a; }();
    }
    void setCdPath(const std::string& value) { store.setString("Software\\Quillmark\\Parlavo\\PATH", "CD Path", value); }

    NamedValueTable table;
    platform::RegistryStore store;
    int asked = 0;
    std::vector<int> answers;
    std::function<void()> onAsk;
};

TEST(CDLocation, ConfiguredPathIsTakenAsItStands) {
    CdApp app;
    int scans = 0;
    app.GetCDLocation().SetVolumeScanner([&] { ++scans; return std::vector<MountedVolume>{}; });
    app.setCdPath("F:\\Course");
    EXPECT_EQ(app.GetCDLocation().Locate(1), "F:\\Course");
    app.setCdPath("auto"); // only the exact word asks for a scan
    EXPECT_EQ(app.GetCDLocation().Locate(1), "auto");
    EXPECT_EQ(scans, 0);
}

TEST(CDLocation, ScansCdVolumesForTheLabel) {
    CdApp app;
    // Only the third volume passes both tests: it is a CD, and its label contains PARLAVO2, the
    // text CdApp gives for disc 2. A match inside a longer label is enough.
    std::vector<MountedVolume> volumes = {
        {"/media/u/PARLAVO2", "PARLAVO2", false}, // right label but not a CD
        {"/media/cdrom0", "OTHER", true},
        {"/media/cdrom1", "xxPARLAVO2yy", true},
    };
    app.GetCDLocation().SetVolumeScanner([&] { return volumes; });
    EXPECT_EQ(app.GetCDLocation().Locate(2), "/media/cdrom1"); // default "AUTO"
    app.setCdPath("");
    EXPECT_EQ(app.GetCDLocation().Locate(2), "/media/cdrom1"); // empty counts as AUTO
    app.GetCDLocation().SetCurrentCD(2);
    EXPECT_EQ(app.GetCDPath(), "/media/cdrom1");
}

TEST(CDLocation, AsksUntilTheDiscIsThereOrTheUserCancels) {
    CdApp app;
    std::vector<MountedVolume> volumes;
    app.GetCDLocation().SetVolumeScanner([&] { return volumes; });
    app.answers = {kIdOk, kIdOk};
    // The disc turns up during the second prompt, so the scan after the first OK still finds
    // nothing and Locate has to ask again.
    app.onAsk = [&] {
        if (app.asked == 2) volumes.push_back({"/run/media/u/PARLAVO1", "PARLAVO1", true});
    };
    EXPECT_EQ(app.GetCDLocation().Locate(1), "/run/media/u/PARLAVO1");
    EXPECT_EQ(app.asked, 2);
    volumes.clear();
    app.asked = 0;
    app.answers = {kIdOk, kIdCancel};
    app.onAsk = nullptr;
    EXPECT_EQ(app.GetCDLocation().Locate(1), "");
    EXPECT_EQ(app.asked, 2);
}

TEST(CDLocation, NoApplicationNoAnswer) {
    CDLocation location;
    EXPECT_EQ(location.Locate(1), "");
    EXPECT_EQ(location.OnDeviceChange(0x8001, false), 1);
}

TEST(CDLocation, ReadsMountInfo) {
    // In the third line the escape is the backslash with the three octal digits 040, a space; the
    // 1 after it is plain text, which gives "PARLAVO 1". The last line lacks the fields and is
    // skipped, so four lines yield three volumes.
    const char* info =
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "40 25 11:0 / /media/cdrom0 ro,nosuid shared:1 - iso9660 /dev/sr0 ro\n"
        "41 25 11:1 / /run/media/u/PARLAVO\\0401 ro master:2 - udf /dev/sr1 ro\n"
        "broken line\n";
    const auto volumes = framework::ParseMountInfo(info, [](const std::string& device) {
        return device == "/dev/sr0" ? std::string("PARLAVO1") : std::string();
    });
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_FALSE(volumes[0].isCdRom);
    EXPECT_TRUE(volumes[1].isCdRom);
    EXPECT_EQ(volumes[1].label, "PARLAVO1");
    EXPECT_EQ(volumes[1].root, "/media/cdrom0");
    EXPECT_EQ(volumes[2].root, "/run/media/u/PARLAVO 1");
    EXPECT_EQ(volumes[2].label, "PARLAVO 1"); // known by its mount point's name
    EXPECT_EQ(framework::UnescapeMountText("A\\x20B\\"), "A B\\");
    // The system's own table reads without trouble.
    (void)framework::ScanMountedVolumes();
}

TEST(CDLocation, MediaEventsReachTheFrame) {
    struct Frame : IMediaEvents {
        int arrived = 0, removed = 0;
        bool allow = true;
        void OnMediaArrived() override { ++arrived; }
        void OnMediaRemoved() override { ++removed; }
        bool CanRemoveMedia() override { return allow; }
    } frame;
    struct App : CdApp {
        IMediaEvents* events = nullptr;
        IMediaEvents* GetMediaEvents() override { return events; }
    } app;
    app.events = &frame;
    CDLocation& cd = app.GetCDLocation();
    // Only calls whose second argument is true are counted by the frame: of the two 0x8000 calls,
    // one arrives.
    EXPECT_EQ(cd.OnDeviceChange(0x8000, true), 1);
    EXPECT_EQ(cd.OnDeviceChange(0x8000, false), 1);
    EXPECT_EQ(cd.OnDeviceChange(0x8004, true), 1);
    EXPECT_EQ(frame.arrived, 1);
    EXPECT_EQ(frame.removed, 1);
    frame.allow = false;
    // 0x8001 puts the question to CanRemoveMedia, and a refusal changes the returned value from 1.
    EXPECT_EQ(cd.OnDeviceChange(0x8001, false), 0x424D5144);
    EXPECT_EQ(cd.OnDeviceChange(0x7, false), 1);
}

TEST(MountWatch, VolumesThatCameAndWentSinceTheLastLook) {
    std::vector<framework::MountedVolume> mounted = {{"/", "", false}, {"/media/a", "A", true}};
    framework::MountWatch watch;
    watch.SetReader([&mounted] { return mounted; });
    EXPECT_TRUE(watch.Check().empty()); // the first look takes the table as it is
    mounted[1].label = "B";             // another disc in the same drive
    mounted.push_back({"/mnt/data", "DATA", false});
    using framework::DeviceChange;
    // Removals are listed before arrivals. The new label makes /media/a count as both, while the
    // untouched root volume gives no entry.
    EXPECT_EQ(watch.Check(), (std::vector<DeviceChange>{{framework::kDeviceRemoveComplete, true, "/media/a"},
                                                         {framework::kDeviceArrival, true, "/media/a"},
                                                         {framework::kDeviceArrival, false, "/mnt/data"}}));
    EXPECT_TRUE(watch.Check().empty());
}

TEST(MountWatch, TheSystemsMountTableIsReadOnlyWhenTheKernelMarksAChange) {
    int looks = 0;
    framework::MountWatch watch([&looks] {
        ++looks;
        return framework::ScanMountedVolumes();
    });
    EXPECT_TRUE(watch.Check().empty());
    EXPECT_TRUE(watch.Check().empty());
    // The second Check finds no change marked and answers without calling the reader, so the count
    // stays at one.
    EXPECT_EQ(looks, 1) << "nothing was mounted between the looks";
}

} // namespace
