#include "platform/audio/CaptureSource.h"

#include "platform/audio/SdlAudio.h"
#include "platform/audio/WaveFile.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace platform::audio {

namespace {

void SDLCALL captureCallback(void* userdata, Uint8* stream, int len) {
    auto* sink = static_cast<WaveIn*>(userdata);
    sink->feed(reinterpret_cast<const std::int16_t*>(stream), static_cast<std::size_t>(len) / 2);
}

} // namespace

MMRESULT MicrophoneSource::open(const PcmFormat& format, WaveIn& sink, std::unique_ptr<CaptureSource>& source,
                                std::string& error) {
    std::unique_ptr<MicrophoneSource> mic(new MicrophoneSource(sink));
    mic->sdl_ = std::make_unique<detail::SdlAudioUse>();
    if (!mic->sdl_->started()) {
        error = mic->sdl_->error();
        return MMSYSERR_NODRIVER;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = captureCallback;
    want.userdata = &sink;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request: a device that cannot give it refuses the format.
    if (mic->sdl_->open(true, want, have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) == 0) {
        error = mic->sdl_->error();
        return mic->sdl_->devicesPresent() > 0 ? MMSYSERR_ALLOCATED : MMSYSERR_BADDEVICEID;
    }
    if (have.freq != want.freq) {
        error = "the input device does not record at " + std::to_string(format.samplesPerSec) + " Hz";
        return WAVERR_BADFORMAT;
    }
    source = std::move(mic);
    return MMSYSERR_NOERROR;
}

MicrophoneSource::MicrophoneSource(WaveIn& sink) : sink_(sink) {}

MicrophoneSource::~MicrophoneSource() = default;

void MicrophoneSource::start() {
    SDL_PauseAudioDevice(sdl_->device(), 0);
}

void MicrophoneSource::stop() {
    SDL_PauseAudioDevice(sdl_->device(), 1);
}

WaveFileSource::WaveFileSource(WaveIn& sink, const PcmFormat& format, const CaptureOptions& options)
    : sink_(sink), format_(format), options_(options),
      clock_(options.clock ? options.clock : &platform::processClock()),
      speed_(options.speed > 0 ? options.speed : 1.0) {}

MMRESULT WaveFileSource::open(const PcmFormat& format, const CaptureOptions& options, WaveIn& sink,
                              std::unique_ptr<CaptureSource>& source, std::string& error) {
    // The rates a sound card's input offers.
    if (format.samplesPerSec < 8000 || format.samplesPerSec > 48000) {
        error = "the wave file source does not record at " + std::to_string(format.samplesPerSec) + " Hz";
        return WAVERR_BADFORMAT;
    }
    const auto wave = readWaveFile(options.waveFile, &error);
    if (!wave) {
        error = options.waveFile.string() + ": " + error;
        return MMSYSERR_BADDEVICEID;
    }
    std::unique_ptr<WaveFileSource> s(new WaveFileSource(sink, format, options));
    s->samples_ = toMono16(*wave, format.samplesPerSec);
    auto* raw = s.get();
    s->thread_ = std::thread([raw] { raw->run(); });
    source = std::move(s);
    return MMSYSERR_NOERROR;
}

WaveFileSource::~WaveFileSource() {
    quit_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WaveFileSource::start() {
    running_ = true;
}

void WaveFileSource::stop() {
    running_ = false;
}

void WaveFileSource::run() {
    const std::size_t chunk = std::max<std::size_t>(1, format_.samplesPerSec / 100);
    std::vector<std::int16_t> buffer;
    bool wasRunning = false;
    std::uint64_t startMs = 0;
    std::uint64_t produced = 0;
    std::uint64_t producedAtStart = 0;
    while (!quit_) {
        if (!running_) {
            wasRunning = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (!wasRunning) {
            wasRunning = true;
            startMs = clock_->monotonicMs();
            producedAtStart = produced;
        }
        std::size_t due = chunk;
        if (options_.realTime) {
            const double elapsedMs = static_cast<double>(clock_->monotonicMs() - startMs) * speed_;
            const std::uint64_t target =
                producedAtStart + static_cast<std::uint64_t>(elapsedMs * format_.samplesPerSec / 1000);
            due = static_cast<std::size_t>(target > produced ? target - produced : 0);
            if (due == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
        } else if (!sink_.waitForBuffer(std::chrono::milliseconds(20))) {
            continue;
        }
        const std::size_t fromFile = std::min(due, samples_.size() - next_);
        buffer.assign(samples_.begin() + static_cast<std::ptrdiff_t>(next_),
                      samples_.begin() + static_cast<std::ptrdiff_t>(next_ + fromFile));
        if (fromFile < due && options_.silenceAfterEnd) {
            buffer.resize(due, 0);
        }
        if (buffer.empty()) {
            // The file has been spoken and nothing follows: wait for the owner to reset.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const std::size_t taken = sink_.feed(buffer.data(), buffer.size());
        if (options_.realTime && taken >= fromFile) {
            // A live microphone drops what no buffer took and time moves on regardless: here only
            // the silence after the file is dropped.
            next_ += fromFile;
            produced += due;
        } else if (options_.realTime) {
            // The file's own samples are offered again as buffers come back, so a capture that
            // fell behind hears the words late rather than not at all.
            next_ += taken;
            produced += taken;
            sink_.waitForBuffer(std::chrono::milliseconds(20));
        } else {
            next_ += std::min(taken, fromFile);
            produced += taken;
        }
    }
}

} // namespace platform::audio
