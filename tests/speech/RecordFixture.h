#pragma once
// What the record control tests share: the speech server on the scripted engine, an application
// with the record control's artwork in a folder library written for the test (known sizes and
// places), sounds on a clock the test moves, a course folder with its writable copy as the working
// directory, and a parent window that keeps what the control tells it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpeechTestSupport.h"
#include "framework/Wnd.h"
#include "platform/core/Clock.h"
#include "speech/SpeechRec.h"
#include "tests/framework/SoundTestSupport.h"

namespace recordtest {

namespace ui = platform::ui;

// The test artwork's sizes and places (see RecordFixture.cpp).
inline constexpr int kBackgroundW = 156, kBackgroundH = 128;
inline constexpr ui::Point kVocabulary640{100, 50}, kVocabulary800{150, 80};
inline constexpr ui::Point kGaugeAt{10, 88};
inline constexpr ui::Point kRecordAt{20, 20}, kRecordNoMeterAt{58, 40};
inline constexpr ui::Point kPlayAt{90, 20}, kPlayNoMeterAt{100, 40};
inline constexpr ui::Point kDecoration640{2, 2}, kDecoration800{4, 4};
inline constexpr int kButtonSize = 40;
inline constexpr int kCompactW = 122, kCompactH = 48;
inline constexpr ui::Point kHowDoYouSay{132, 137};
inline constexpr ui::UINT kPlaceholderId = 1311;

// What the parent heard, in order; a score carries its phrase.
struct Heard {
    unsigned message;
    ui::WPARAM wParam;
    std::string phrase;
};

class Parent : public TWnd {
public:
    std::vector<Heard> heard;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;

    std::vector<int> Commands() const;
    std::vector<std::pair<int, std::string>> Scores() const;
    int Count(unsigned message) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// An engine that decodes slowly, over the scripted one: while `holdBack` is set every buffer goes
// without its last sample, so a whole wave file never looks complete and its result comes only when
// push-to-talk stops; after that stop the engine says it is still processing until the test clears
// `decoding`, as the real engine does while its decoder thread works.
class HoldBackEngine : public platform::speech::Engine {
public:
    explicit HoldBackEngine(std::unique_ptr<platform::speech::Engine> inner) : inner_(std::move(inner)) {}
    bool holdBack = false;
    bool decoding = false;

    using AsrHandle = platform::speech::AsrHandle;
    using WindowHandle = platform::speech::WindowHandle;
    AsrHandle asrDbOpen(const char* path) override { return inner_->asrDbOpen(path); }
    std::int32_t asrDbClose(AsrHandle d) override { return inner_->asrDbClose(d); }
    std::int32_t asrDbGetInfo(AsrHandle d, std::int32_t item, void* b, std::uint32_t* s) override {
        return inner_->asrDbGetInfo(d, item, b, s);
    }
    AsrHandle asrRecOpen(AsrHandle d, const char* e, WindowHandle w, std::int32_t a, std::int32_t b) override {
        return inner_->asrRecOpen(d, e, w, a, b);
    }
    std::int32_t asrRecClose(AsrHandle r) override { return inner_->asrRecClose(r); }
    std::int32_t asrRecSetMode(AsrHandle r, std::int32_t m) override { return inner_->asrRecSetMode(r, m); }
    std::int32_t asrRecGetMode(AsrHandle r, std::int32_t* m) override { return inner_->asrRecGetMode(r, m); }
    std::int32_t asrRecSetParameter(AsrHandle r, std::int32_t id, const void* v, std::uint32_t s) override {
        return inner_->asrRecSetParameter(r, id, v, s);
    }
    AsrHandle asrCtxOpen(AsrHandle d, const char* dn, const char* cn, std::int32_t o) override {
        return inner_->asrCtxOpen(d, dn, cn, o);
    }
    std::int32_t asrCtxClose(AsrHandle c, std::int32_t o) override { return inner_->asrCtxClose(c, o); }
    std::int32_t asrRecCtxActivate(AsrHandle r, const platform::speech::ContextEntry* e, std::int32_t n,
                                   std::int32_t x) override {
        return inner_->asrRecCtxActivate(r, e, n, x);
    }
    std::int32_t asrCtxGetInfo(AsrHandle r, AsrHandle c, std::int32_t x, void* b, std::uint32_t* s) override {
        return inner_->asrCtxGetInfo(r, c, x, b, s);
    }
    std::int32_t asrRecAcqOpen(AsrHandle r, const platform::speech::WaveFormat* f, std::int32_t s) override {
        return inner_->asrRecAcqOpen(r, f, s);
    }
    std::int32_t asrRecStart(AsrHandle r, WindowHandle w, std::int32_t x) override { return inner_->asrRecStart(r, w, x); }
    std::int32_t asrRecAcqWaveBuffer(AsrHandle r, const void* bytes, std::uint32_t count) override {
        return inner_->asrRecAcqWaveBuffer(r, bytes, holdBack && count >= 2 ? count - 2 : count);
    }
    std::int32_t asrRecBreak(AsrHandle r) override { return inner_->asrRecBreak(r); }
    std::int32_t asrRecStop(AsrHandle r) override {
        decoding = holdBack;
        return inner_->asrRecStop(r);
    }
    std::int32_t asrRecAcqClose(AsrHandle r) override { return inner_->asrRecAcqClose(r); }
    std::int32_t asrRecGetState(AsrHandle r, std::int32_t* s) override {
        if (decoding && s) {
            *s = platform::speech::kStateProcessing;
            return platform::speech::kAsrOk;
        }
        return inner_->asrRecGetState(r, s);
    }
    std::int32_t asrGetErrorText(AsrHandle h, std::int32_t d, std::int32_t c, char* b, std::uint32_t* s) override {
        return inner_->asrGetErrorText(h, d, c, b, s);
    }

private:
    std::unique_ptr<platform::speech::Engine> inner_;
};

class RecordFixture : public speechtest::ServerFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server on the scripted engine behind a HoldBackEngine, started.
    void startServer(const std::string& ini = {});
    // The microphone hears `ms` of a tone, as fast as it is read (300 ms unless a test says).
    void speakTone(int ms);
    // Handles messages until the record file holds a whole buffer of the capture.
    bool heardABuffer();
    // A TSpeechRec on the parent with the full artwork (meter, play button), a 5000 ms limit and
    // the context "EN01VCBN"; `configure` may change it between Create and Initialize.
    std::unique_ptr<TSpeechRec> makeRec(const std::string& context = "EN01VCBN");
    // A completed click on a window's centre, then what it set off.
    void click(const TWnd& window);
    // A record-and-stop by clicks, with a scripted result for the scoring.
    void recordAndStop(TSpeechRec& rec, std::vector<speechtest::ScriptedEngine::Entry> result);
    // Sound fill steps on the test clock until the control has heard its play-back end.
    bool playToEnd(TSpeechRec& rec, int limitMs = 10000);
public:
    // The rectangle of a child in its parent's client area.
    static ui::Rect placeOf(const TWnd& window);

protected:
    // What the record file holds, in the learner's writable copy.
    std::filesystem::path recordFile() const { return copy / TSpeechRec::kRecordFile; }

    platform::FakeClock clock{100000};
    std::unique_ptr<soundtest::DeviceFactory> devices;
    std::unique_ptr<soundtest::TestApp> app;
    Parent parent;
    HoldBackEngine* holdBack = nullptr;
    std::filesystem::path course, copy;

private:
    platform::Clock* previousClock_ = nullptr;
    std::filesystem::path previousFolder_;
};

} // namespace recordtest
