#pragma once
// Where recorded sound comes from: the default microphone (SDL capture) or a wave file spoken
// into it. A source pushes samples into its WaveIn while started.

#include "platform/audio/PcmFormat.h"
#include "platform/audio/SoundResult.h"
#include "platform/audio/WaveIn.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio {

namespace detail {
class SdlAudioUse;
} // namespace detail

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class MicrophoneSource final : public CaptureSource {
public:
    static MMRESULT open(const PcmFormat& format, WaveIn& sink, std::unique_ptr<CaptureSource>& source,
                         std::string& error);
    ~MicrophoneSource() override;
    void start() override;
    void stop() override;

private:
    explicit MicrophoneSource(WaveIn& sink);
    WaveIn& sink_;
    std::unique_ptr<detail::SdlAudioUse> sdl_;
};

class WaveFileSource final : public CaptureSource {
public:
    static MMRESULT open(const PcmFormat& format, const CaptureOptions& options, WaveIn& sink,
                         std::unique_ptr<CaptureSource>& source, std::string& error);
    ~WaveFileSource() override;
    void start() override;
    void stop() override;

private:
    WaveFileSource(WaveIn& sink, const PcmFormat& format, const CaptureOptions& options);
    void run();

    WaveIn& sink_;
    PcmFormat format_;
    CaptureOptions options_;
    platform::Clock* clock_;
    double speed_;
    std::vector<std::int16_t> samples_;
    std::size_t next_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace platform::audio
