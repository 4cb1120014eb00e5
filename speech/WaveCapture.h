#pragma once
// The pass-through capture: the program records the microphone itself in 50 buffers reported to the
// speech server's hidden window (MM_WIM_DATA), hands each filled buffer to the recognizer, writes it
// to the record file and queues it again. The record file is a RIFF WAVE file whose two sizes are
// filled in when the capture closes. One capture at a time.

#include "platform/audio/WaveIn.h"
#include "platform/speech/Engine.h"
#include "platform/ui/Messages.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class WaveCapture {
public:
    static constexpr int kBufferCount = 50;
    static constexpr std::uint32_t kSamplesPerBuffer = 2200;

    WaveCapture() = default;
    ~WaveCapture();
    WaveCapture(const WaveCapture&) = delete;
    WaveCapture& operator=(const WaveCapture&) = delete;

    // Where filled buffers are posted.
    void SetWindow(platform::ui::HWND window) { m_hWnd = window; }
    void SetRecordFile(std::string path);
    const std::string& GetRecordFile() const { return m_strRecordFile; }
    bool IsOpen() const { return m_device != nullptr; }

    // 0; -2 the device refused the format or the record file could not be made; 28 no memory for
    // the buffers; -1 a buffer could not be queued; 44 recording did not start. On failure nothing
    // stays open.
    int OpenWaveIn(const platform::speech::WaveFormat& format);
    // Stops recording, writes every recorded sample to the file (the buffers still on their way
    // too), closes the device and completes the file's header. 0.
    int CloseWaveIn();
    // A filled buffer (wParam and lParam of MM_WIM_DATA): to the recognizer, into the record file,
    // queued again. 0 or the recognizer's code; 0 for a buffer of a device that is closed.
    std::int32_t SendWaveToAlgo(platform::speech::Engine& engine, platform::speech::AsrHandle recognizer,
                                platform::ui::WPARAM device, platform::ui::LPARAM buffer);

private:
    int WaveAddBuffers(int count, std::uint32_t length);
    int WaveFreeBuffers(int count);
    bool CreateRecordFile(const platform::speech::WaveFormat& format);
    void Append(const platform::audio::WaveBuffer& buffer);
    void FinishRecordFile();
    void Release();

    platform::ui::HWND m_hWnd;
    std::unique_ptr<platform::audio::WaveIn> m_device;
    // Stamped on the device's buffers, so a buffer of an earlier device is known when it arrives.
    platform::ui::WPARAM m_deviceNumber = 0;
    platform::ui::WPARAM m_nextDeviceNumber = 0;
    std::FILE* m_file = nullptr;
    std::string m_strRecordFile = "record.wav";
};
