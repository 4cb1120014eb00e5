// mictest: the learner's microphone test, started by the settings screen. It records three seconds
// through the program's microphone (PARLAVO_MICROPHONE names a wave file that stands in for it)
// while a small window shows the level, then plays the recording back and ends. The level goes to
// standard output as well, so the test also runs without a display. Exit status 0 when the
// recording was played back; 1, with the reason on standard error, when there is no microphone or
// no sound output.
#include "platform/audio/Microphone.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/WaveIn.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "tools/ToolMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio = platform::audio;
namespace ui = platform::ui;

namespace {

constexpr audio::PcmFormat kFormat{1, 22050, 16};
constexpr std::size_t kSeconds = 3;
constexpr std::size_t kRecordSamples = kSeconds * 22050;
constexpr std::size_t kBufferSamples = 2205; // a tenth of a second: the level's pace
constexpr int kBuffers = 4;
constexpr ui::Size kScreen{360, 120};
constexpr const char* kClass = "MicTestLevel";

// The highest sample of a buffer, in per cent of full scale.
int levelOf(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return std::min(100, (peak * 100 + 32766) / 32767);
}

// What the window shows; written and read on the user-interface thread only.
struct View {
    const char* stage = "Recording: speak now";
    int level = 0;
};
View g_view;

ui::LRESULT levelProc(ui::HWND h, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (msg != ui::WM_PAINT) return ui::defWindowProc(h, msg, wParam, lParam);
    ui::PaintDC paint(h);
    ui::DeviceContext& dc = paint.dc();
    const ui::Rect client = ui::getClientRect(h);
    dc.fillSolidRect(client, ui::RGB(240, 240, 240));
    ui::Rect text{16, 12, client.right - 16, 44};
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(ui::RGB(0, 0, 0));
    dc.drawText(g_view.stage, text, ui::DT_LEFT | ui::DT_VCENTER | ui::DT_SINGLELINE);
    const ui::Rect meter{16, 56, client.right - 16, 96};
    dc.fillSolidRect(meter, ui::RGB(255, 255, 255));
    const int filled = (meter.right - meter.left) * g_view.level / 100;
    dc.fillSolidRect({meter.left, meter.top, meter.left + filled, meter.bottom},
                     g_view.level > 90 ? ui::RGB(220, 40, 40) : ui::RGB(40, 170, 60));
    return 0;
}

// The recording, filled on the capture's delivery thread.
struct Recording {
    std::mutex lock; // guards samples and levels
    std::vector<std::int16_t> samples;
    std::vector<int> levels; // one per buffer, in recording order
};

int fail(const std::string& what) {
    std::fprintf(stderr, "mictest: %s\n", what.c_str());
    return 1;
}

void show(ui::Desktop& desk, ui::HWND window, const char* stage, int level) {
    if (g_view.stage != stage || g_view.level != level) {
        g_view = {stage, level};
        ui::invalidateRect(window, nullptr, false);
    }
    desk.pumpPending();
}

int runTest(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: mictest\n");
        return 2;
    }
    // Both ends are opened before anything is recorded, so a missing one is told at once.
    Recording recording;
    recording.samples.reserve(kRecordSamples);
    std::unique_ptr<audio::WaveIn> input;
    std::string error;
    const audio::MMRESULT opened = audio::WaveIn::open(
        kFormat, audio::microphoneOptions(),
        [&](audio::WaveBuffer b) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(b.data.data());
            const std::size_t count = b.bytesRecorded / 2;
            {
                std::lock_guard guard(recording.lock);
                const std::size_t room = kRecordSamples - std::min(kRecordSamples, recording.samples.size());
                recording.samples.insert(recording.samples.end(), samples, samples + std::min(room, count));
                if (count > 0) recording.levels.push_back(levelOf(samples, count));
            }
            b.bytesRecorded = 0;
            input->addBuffer(std::move(b));
        },
        input, &error);
    if (opened != audio::MMSYSERR_NOERROR) return fail("no microphone to record from (" + error + ")");

    std::unique_ptr<audio::SoundDevice> output;
    audio::SoundDeviceOptions deviceOptions;
    deviceOptions.mode = audio::SoundDeviceOptions::Mode::Device;
    const audio::HRESULT created = audio::SoundDevice::create(deviceOptions, output);
    if (created == audio::DSERR_ALLOCATED) return fail("the sound output device is in use by another program");
    if (created != audio::DS_OK) return fail("no sound output device to play the recording back on");

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::FromEnvironment, kScreen, kScreen, false, "Microphone test"}};
    ui::registerClass({kClass, 0, levelProc, ui::loadCursor(ui::SystemCursor::Arrow), std::nullopt});
    const ui::HWND window = ui::createWindowEx(0, kClass, "Microphone test", ui::WS_POPUP | ui::WS_VISIBLE,
                                               {0, 0, kScreen.cx, kScreen.cy}, {});

    std::printf("recording %zu seconds\n", kSeconds);
    std::fflush(stdout);
    for (int i = 0; i < kBuffers; ++i) input->addBuffer({std::vector<std::uint8_t>(kBufferSamples * 2), 0, 0});
    input->start();
    int highest = 0;
    std::size_t printed = 0;
    bool complete = false;
    // A microphone that stops delivering is given twice the recording's time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kSeconds + 2);
    while (!complete && std::chrono::steady_clock::now() < giveUp) {
        std::vector<int> levels;
        {
            std::lock_guard guard(recording.lock);
            levels.assign(recording.levels.begin() + static_cast<std::ptrdiff_t>(printed), recording.levels.end());
            complete = recording.samples.size() >= kRecordSamples;
        }
        for (int level : levels) {
            std::printf("level: %d%%\n", level);
            highest = std::max(highest, level);
        }
        printed += levels.size();
        std::fflush(stdout);
        show(desk, window, "Recording: speak now", levels.empty() ? g_view.level : levels.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    input->close();
    input.reset(); // no delivery after this: the recording is ours alone
    if (!complete) return fail("the microphone stopped recording");
    std::printf("highest level: %d%%\n", highest);
    if (highest == 0) std::printf("nothing was heard: is the microphone on?\n");

    show(desk, window, "Playing back", 0);
    const std::uint32_t bytes = static_cast<std::uint32_t>(recording.samples.size() * 2);
    std::unique_ptr<audio::SoundBuffer> sound;
    audio::LockedRegions regions;
    if (output->createSoundBuffer(kFormat, bytes, sound) != audio::DS_OK || sound->lock(0, bytes, regions) != audio::DS_OK)
        return fail("the recording could not be played back");
    const auto* raw = reinterpret_cast<const std::uint8_t*>(recording.samples.data());
    std::memcpy(regions.first.data(), raw, regions.first.size());
    if (!regions.second.empty()) std::memcpy(regions.second.data(), raw + regions.first.size(), regions.second.size());
    sound->unlock(regions);
    std::atomic<bool> played{false};
    sound->setStopCallback([&played] { played = true; });
    std::printf("playing back\n");
    std::fflush(stdout);
    if (sound->play(0) != audio::DS_OK) return fail("the recording could not be played back");
    const auto playEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kSeconds + 2);
    while (!played && std::chrono::steady_clock::now() < playEnd) {
        show(desk, window, "Playing back", 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sound.reset();
    output.reset();
    if (!played) return fail("the sound device stopped playing");
    std::printf("played back\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::runTool("mictest", [&] { return runTest(argc, argv); });
}
