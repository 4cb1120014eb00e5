// The script's `speak`: the speech server's pass-through capture, opened after it, records the
// spoken file as if it came from the microphone; a file that is no wave file leaves the microphone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/ScriptSpeech.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/WaveFile.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "speech/KWSpeechServer.h"
#include "speech/WaveCapture.h"

namespace fs = std::filesystem;
namespace audio = platform::audio;
namespace ui = platform::ui;

namespace {

class ScriptSpeak : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(PARLAVO_TEST_TMP) / "app" / "ScriptSpeak";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // As fast as the capture takes the samples: no clock to wait on.
        audio::CaptureOptions microphone;
        microphone.realTime = false;
        audio::setMicrophoneOptions(microphone);
    }
    void TearDown() override { audio::setMicrophoneOptions({}); }

    fs::path writeWave(const std::string& name, const std::vector<std::int16_t>& samples) {
        const fs::path file = dir_ / name;
        const auto bytes = audio::makeWave({1, 11025, 16}, {reinterpret_cast<const std::uint8_t*>(samples.data()),
                                                            samples.size() * 2});
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    fs::path dir_;
};

TEST_F(ScriptSpeak, TheServersNextCaptureRecordsTheSpokenFile) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    // Less than one capture buffer: once the first buffer is full, the whole file is in it.
    std::vector<std::int16_t> spoken(2000);
    for (std::size_t i = 0; i < spoken.size(); ++i) spoken[i] = static_cast<std::int16_t>((i * 97) % 20000 - 10000);
    std::string error;
    ASSERT_TRUE(SpeakIntoMicrophone(writeWave("spoken.wav", spoken).string(), error)) << error;

    // The server's hidden window, where the capture posts its filled buffers.
    ui::WindowClass sink;
    sink.name = "SpeakTestSink";
    ui::registerClass(sink);
    const ui::HWND window = ui::createWindowEx(0, sink.name, "", ui::WS_POPUP, {0, 0, 1, 1}, {});
    WaveCapture capture;
    capture.SetWindow(window);
    const fs::path record = dir_ / "record.wav";
    capture.SetRecordFile(record.string());
    ASSERT_EQ(capture.OpenWaveIn(platform::speech::pcm16Format(11025)), 0);
    ui::MSG msg;
    for (int i = 0; i < 500 && !ui::peekMessage(msg, window, MM_WIM_DATA, MM_WIM_DATA, ui::PM_NOREMOVE); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(capture.CloseWaveIn(), 0);

    std::ifstream in(record, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(file.size(), 44 + 2 * spoken.size());
    EXPECT_EQ(std::memcmp(file.data() + 44, spoken.data(), 2 * spoken.size()), 0);
    // After the file the microphone hears silence, as a real one in a quiet room.
    for (std::size_t i = 44 + 2 * spoken.size(); i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;
}

TEST_F(ScriptSpeak, AFileThatIsNoWaveFileIsRefusedAndTheMicrophoneStays) {
    const fs::path text = dir_ / "notes.wav";
    std::ofstream(text) << "not a wave file";
    for (const fs::path& file : {dir_ / "missing.wav", text}) {
        std::string error;
        EXPECT_FALSE(SpeakIntoMicrophone(file.string(), error)) << file;
        EXPECT_NE(error.find(file.string() + ": "), std::string::npos) << error;
        EXPECT_TRUE(audio::microphoneOptions().waveFile.empty()) << file;
    }
}

} // namespace
