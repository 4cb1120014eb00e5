/*
 * Records the microphone into a wave file while feeding the same samples to the recognizer.
 * OpenWaveIn opens the device, queues its buffers, writes the file's header and starts. Filled
 * buffers are posted from the delivery thread to the window, and SendWaveToAlgo passes each to the
 * recognizer, appends it to the file and queues it again. CloseWaveIn gathers what is still under
 * way before completing the header, whereas Release, used after a failed open and by the
 * destructor, does not. SetWindow must come before OpenWaveIn, which copies the window handle.
 */
#include "speech/WaveCapture.h"

#include "platform/audio/Microphone.h"
#include "platform/core/Log.h"
#include "platform/core/CourseFolders.h"
#include "platform/ui/WindowSystem.h"
#include "speech/KWSpeechServer.h"

#include <array>
#include <new>

namespace audio = platform::audio;
namespace speech = platform::speech;
namespace ui = platform::ui;

namespace {

constexpr std::size_t kRecordPathMax = 255;
// Twelve bytes of RIFF and WAVE marks with the file size, 24 of format chunk and 8 of data chunk
// head.
constexpr long kHeaderSize = 44;

// Low byte first, as a wave file requires, whatever the machine's own order: 0x1234 is stored as
// 34 12.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

const char* openErrorName(audio::MMRESULT r) {
    switch (r) {
    case audio::MMSYSERR_BADDEVICEID: return "MMSYSERR_BADDEVICEID";
    case audio::MMSYSERR_ALLOCATED: return "MMSYSERR_ALLOCATED";
    case audio::MMSYSERR_NODRIVER: return "MMSYSERR_NODRIVER";
    case audio::MMSYSERR_NOMEM: return "MMSYSERR_NOMEM";
    case audio::WAVERR_BADFORMAT: return "WAVERR_BADFORMAT";
    // Null makes the caller log the number instead of a name.
    default: return nullptr;
    }
}

} // namespace

WaveCapture::~WaveCapture() { Release(); }

void WaveCapture::SetRecordFile(std::string path) {
    // Longer paths are cut, not refused. The path is read when a capture opens, so a change does
    // not move a recording already running.
    if (path.size() > kRecordPathMax) path.resize(kRecordPathMax);
    m_strRecordFile = std::move(path);
}

int WaveCapture::OpenWaveIn(const speech::WaveFormat& format) {
    LogInfo("OpenWaveIn = Start");
    const auto bits = static_cast<std::uint16_t>(format.nBlockAlign * 8);
    const audio::PcmFormat pcm{format.nChannels, format.nSamplesPerSec, bits};
    // Counted up before the open, so a failed attempt uses a number too and the first is 1; 0 is
    // left to mean that no device is open.
    const ui::WPARAM number = ++m_nextDeviceNumber;
    // Copied so that the delivery thread never reads a member of this object.
    const ui::HWND window = m_hWnd;
    // Runs on the capture's delivery thread: the buffer travels to the hidden window with its message.
    auto delivered = [window, number](audio::WaveBuffer buffer) {
        auto payload = std::make_shared<audio::WaveBuffer>(std::move(buffer));
        // Taken before the call that moves the payload away, since the order in which arguments
        // are evaluated is not fixed.
        const auto lParam = reinterpret_cast<ui::LPARAM>(payload.get());
        ui::postMessage(window, MM_WIM_DATA, number, lParam, std::move(payload));
    };
    const audio::MMRESULT opened = audio::WaveIn::open(pcm, audio::microphoneOptions(), delivered, m_device);
    if (opened != audio::MMSYSERR_NOERROR) {
        if (const char* name = openErrorName(opened))
            LogError("waveInOpen Err :%s", name);
        else
            LogError("waveInOpen Err :%d", static_cast<int>(opened));
        m_device.reset();
        return -2;
    }
    m_deviceNumber = number;
    // Bytes for one channel's samples: 2 bytes a block on 1 channel gives 2 * 2200 = 4400. Zero
    // channels would divide by zero and give length 0 instead.
    const std::uint32_t length = format.nChannels == 0 ? 0 : (format.nBlockAlign / format.nChannels) * kSamplesPerBuffer;
    if (const int added = WaveAddBuffers(kBufferCount, length); added != 0) {
        Release();
        return added;
    }
    if (!CreateRecordFile(format)) {
        // Nothing records without its file: the device and its buffers go too.
        Release();
        return -2;
    }
    // Started last, with the buffers queued and the file open: Append silently skips samples when
    // there is no file.
    if (m_device->start() != audio::MMSYSERR_NOERROR) {
        Release();
        return 44;
    }
    LogInfo("OpenWaveIn = Done");
    return 0;
}

// Stops at the first failure and leaves the buffers already queued to the caller, which releases
// the device.
int WaveCapture::WaveAddBuffers(int count, std::uint32_t length) {
    LogInfo("WaveAddBuffers - Start");
    for (int i = 0; i < count; ++i) {
        audio::WaveBuffer buffer;
        try {
            buffer.data.resize(length);
        } catch (const std::bad_alloc&) {
            return 28;
        }
        buffer.user = static_cast<std::uintptr_t>(i);
        if (m_device->addBuffer(std::move(buffer)) != audio::MMSYSERR_NOERROR) return -1;
    }
    LogInfo("WaveAddBuffers - Done");
    return 0;
}

int WaveCapture::WaveFreeBuffers(int count) {
    // The device hands its buffers back at the reset; what is left goes with it.
    LogInfo("WaveFreeBuffers %d", count);
    return 0;
}

bool WaveCapture::CreateRecordFile(const speech::WaveFormat& format) {
    // The learner's voice goes to the learner's writable copy when the path lies in the course.
    std::filesystem::path path;
    std::error_code error;
    // The "e" asks the C library to close the file on exec, so a started program does not inherit
    // it. If the path cannot be resolved, m_file stays null and the check below reports it.
    if (platform::writePath(m_strRecordFile, path, error)) m_file = std::fopen(path.c_str(), "wbe");
    if (!m_file) {
        LogError("KWWave: cannot create the record file %s", m_strRecordFile.c_str());
        return false;
    }
    // Zero-filled, so the sizes at offsets 4 and 40 read as 0 until FinishRecordFile writes them.
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy_n("RIFF", 4, header.begin());
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    put32(&header[16], 16);
    put16(&header[20], format.wFormatTag);
    put16(&header[22], format.nChannels);
    put32(&header[24], format.nSamplesPerSec);
    put32(&header[28], format.nAvgBytesPerSec);
    put16(&header[32], format.nBlockAlign);
    put16(&header[34], static_cast<std::uint16_t>(format.nBlockAlign * 8));
    std::copy_n("data", 4, header.begin() + 36);
    // On disk at once: while it records, the file is already a (still empty) wave file.
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size() || std::fflush(m_file) != 0) {
        LogError("KWWave: cannot write the record file %s", m_strRecordFile.c_str());
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    return true;
}

void WaveCapture::Append(const audio::WaveBuffer& buffer) {
    // Only the recorded bytes count; the vector keeps its full length even when the buffer was
    // partly filled.
    if (m_file && buffer.bytesRecorded > 0)
        std::fwrite(buffer.data.data(), 1, buffer.bytesRecorded, m_file);
}

// Fills in both sizes from the file's length: with one 4400-byte buffer the file has 4444 bytes,
// so 4436 goes to offset 4 and 4400 to offset 40. Without an open file it does nothing, so a
// second call is harmless.
void WaveCapture::FinishRecordFile() {
    if (!m_file) return;
    std::fflush(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long length = std::ftell(m_file);
    if (length >= kHeaderSize) {
        std::uint8_t size[4];
        put32(size, static_cast<std::uint32_t>(length - 8));
        std::fseek(m_file, 4, SEEK_SET);
        std::fwrite(size, 1, 4, m_file);
        put32(size, static_cast<std::uint32_t>(length - kHeaderSize));
        std::fseek(m_file, 40, SEEK_SET);
        std::fwrite(size, 1, 4, m_file);
    }
    std::fclose(m_file);
    m_file = nullptr;
}

std::int32_t WaveCapture::SendWaveToAlgo(speech::Engine& engine, speech::AsrHandle recognizer, ui::WPARAM device,
                                         ui::LPARAM buffer) {
    auto* header = reinterpret_cast<audio::WaveBuffer*>(buffer);
    // A late buffer from an earlier device is dropped here, neither recognised nor written into
    // the present recording.
    if (!m_device || device != m_deviceNumber || !header) return 0;
    const std::int32_t code = engine.asrRecAcqWaveBuffer(recognizer, header->data.data(), header->bytesRecorded);
    // A buffer the recognizer refuses is still the learner's voice: it goes into the file, and back
    // to the device, or the capture would stall once every buffer had been refused.
    Append(*header);
    // The move empties the buffer, so the recognizer and the file must have had their samples
    // before this.
    const audio::MMRESULT queued = m_device->addBuffer(std::move(*header));
    if (queued != audio::MMSYSERR_NOERROR) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "KWWave: SendWaveToAlgo: ghWaveIn: %d lpWaveInHeader: %d sizeof(*lpWaveInHeader) %d Error: %d",
                      static_cast<int>(m_deviceNumber), static_cast<int>(buffer & 0x7FFFFFFF), 32,
                      static_cast<int>(queued));
        // No box is shown for a buffer reported as still playing or where there is no desktop; the
        // log lines are written in either case, and the recognizer's code is still what is
        // returned.
        if (queued != audio::WAVERR_STILLPLAYING && ui::Desktop::current()) ui::messageBox({}, text, "", ui::MB_OK);
        LogError("%s", text);
        LogInfo("%s", text);
    }
    return code;
}

int WaveCapture::CloseWaveIn() {
    LogInfo("CloseWaveIn = Start");
    if (m_device) {
        // The reset hands back what the device still held (the buffer being filled keeps its
        // samples); the buffers posted before it are on their way to the window. All of them, in
        // recording order, end the recording.
        std::vector<audio::WaveBuffer> pending = m_device->reset();
        if (ui::Desktop::current() && m_hWnd) {
            ui::MSG msg;
            // Taking the messages out here also keeps them from reaching the window later. Those
            // with another device's number are removed without being written, and none of these
            // last buffers goes to the recognizer.
            while (ui::peekMessage(msg, m_hWnd, MM_WIM_DATA, MM_WIM_DATA, ui::PM_REMOVE)) {
                if (msg.wParam == m_deviceNumber && msg.lParam != 0)
                    Append(*reinterpret_cast<const audio::WaveBuffer*>(msg.lParam));
            }
        }
        // Written after the posted buffers because these were filled later; the other way round
        // would put the end of the speech before its middle.
        for (const auto& b : pending) Append(b);
        WaveFreeBuffers(kBufferCount);
        m_device->close();
        m_device.reset();
        m_deviceNumber = 0;
    }
    // Outside the condition, so an open file is completed even when the device is already gone.
    FinishRecordFile();
    LogInfo("CloseWaveIn = Done");
    return 0;
}

void WaveCapture::Release() {
    if (m_device) {
        m_device->close();
        m_device.reset();
    }
    // With the number back at 0 and no device, buffers still in the message queue are ignored by
    // SendWaveToAlgo when they arrive.
    m_deviceNumber = 0;
    FinishRecordFile();
}
