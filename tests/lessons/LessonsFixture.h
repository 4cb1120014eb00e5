#pragma once
// What the lesson screen tests share: the program on the sample course, headless, with a frame that
// keeps the prompts it is asked to play; a chapter whose vocabulary, headings and movie segments the
// test writes; timers and the sound clock that move only when the test says; movie windows that
// keep what they are asked to do.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "data/StoryRecords.h"
#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "framework/MultimediaTimer.h"
#include "framework/QuickTimeWin.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "tests/shell/ProgramFixture.h"

namespace lessontest {

namespace ui = platform::ui;

// Timer events and the process clock, moved together by the test: `Advance` fires the events
// that fall due, in order of their due time. Like the timer thread, no event of 0 ms is taken; with
// `refuseAll` none is (a timer thread that cannot start).
class FakeTimers : public framework::TimerEventSource {
public:
    explicit FakeTimers(platform::FakeClock& clock) : clock_(clock), previous_(framework::SetTimerEventSource(this)) {}
    ~FakeTimers() override { framework::SetTimerEventSource(previous_); }
    std::uint32_t Set(std::uint32_t delayMs, bool periodic, framework::TimerEventFunction function) override {
        if (delayMs == 0 || !function || refuseAll) return 0;
        events_[++last_] = {clock_.monotonicMs() + delayMs, periodic ? delayMs : 0, std::move(function)};
        return last_;
    }
    bool Kill(std::uint32_t id) override { return events_.erase(id) != 0; }
    void Advance(std::uint64_t ms) {
        const std::uint64_t until = clock_.monotonicMs() + ms;
        for (;;) {
            auto next = events_.end();
            for (auto it = events_.begin(); it != events_.end(); ++it)
                if (it->second.due <= until && (next == events_.end() || it->second.due < next->second.due)) next = it;
            if (next == events_.end()) break;
            if (next->second.due > clock_.monotonicMs()) clock_.advance(next->second.due - clock_.monotonicMs());
            const std::uint32_t id = next->first;
            auto function = next->second.function;
            if (next->second.period)
                next->second.due += next->second.period;
            else
                events_.erase(next);
            function(id);
        }
        if (until > clock_.monotonicMs()) clock_.advance(until - clock_.monotonicMs());
    }
    // One-shot events still to come.
    std::size_t PendingOneShots() const {
        std::size_t n = 0;
        for (const auto& [id, e] : events_) n += e.period == 0;
        return n;
    }
    bool refuseAll = false;

private:
    struct Event {
        std::uint64_t due;
        std::uint32_t period;
        framework::TimerEventFunction function;
    };
    platform::FakeClock& clock_;
    framework::TimerEventSource* previous_;
    std::map<std::uint32_t, Event> events_;
    std::uint32_t last_ = 0;
};

// A movie window that opens any path it is given and keeps what it was asked.
class FakeMovie : public TQuickTimeWin {
public:
    bool OpenMovie(const std::string& path) override {
        opened.push_back(path);
        open = !refuse;
        return open;
    }
    bool CreateMovieWindow(Rect& rect, TWnd* parent, UINT id, bool showController, bool fit, bool border) override {
        return TQuickTimeWin::CreateMovieWindow(rect, parent, id, false, true, false);
    }
    void CloseMovie() override {
        open = false;
        playing = false;
    }
    bool IsPlaying() override { return playing; }
    bool Play() override { return playing = open; }
    bool Stop() override {
        playing = false;
        return true;
    }
    bool Pause() override {
        playing = false;
        return true;
    }
    void PlaySegment(long start, long end, const std::string& mode) override {
        if (open && start < end) segments.push_back({start, end});
    }
    std::vector<std::string> opened;
    std::vector<std::pair<long, long>> segments;
    bool open = false;
    bool playing = false;
    bool refuse = false;
};

// The frame, keeping the prompts it plays; a prompt that waits does not wait here.
class PromptFrame : public CMainFrame {
public:
    struct Prompt {
        std::string name;
        bool noWait;
    };
    TSound* PlayPrompt(const std::string& name, int tag, bool noWait, bool reportMissing) override {
        prompts.push_back({name, noWait});
        if (onPrompt) onPrompt(name);
        return CMainFrame::PlayPrompt(name, tag, true, reportMissing);
    }
    std::vector<Prompt> prompts;
    std::function<void(const std::string&)> onPrompt;
};

// The program without a speech engine: the speech screens' first showing does not wait for one.
class LessonApp : public CMainApp {
protected:
    static constexpr int kSpeechReadyEvent = 1;
    bool WaitInitEvent(int index, std::uint32_t timeoutMs) override {
        return CMainApp::WaitInitEvent(index, index == kSpeechReadyEvent ? 0 : timeoutMs);
    }
    std::unique_ptr<CMainFrame> MakeFrame() override { return std::make_unique<PromptFrame>(); }
};

// Records of a chapter, written by the tests.
inline std::unique_ptr<CDATACVocabulary> Word(std::uint32_t key, std::uint32_t kind, std::uint32_t heading,
                                              const std::string& word, const std::string& article = {},
                                              const std::string& sound = {}, const std::string& picture = {},
                                              std::int32_t column = 0) {
    auto v = std::make_unique<CDATACVocabulary>();
    v->m_nID = key;
    v->m_nKind = kind;
    v->m_nHeadingID = heading;
    v->m_nOrder = column;
    v->m_strText1 = article;
    v->m_strText2 = word;
    v->m_strText4 = "es-" + word;
    v->m_strSound = sound;
    v->m_strPicture = picture;
    v->m_strText6 = "note " + word;
    return v;
}

inline std::unique_ptr<CDATACHeadings> Heading(std::uint32_t key, const std::string& text) {
    auto h = std::make_unique<CDATACHeadings>();
    h->m_nID = key;
    h->m_nOrder = static_cast<std::int32_t>(key);
    h->m_strHeading = text;
    h->m_strText1 = text;
    return h;
}

inline std::unique_ptr<CDATACHearInContext> Context(std::uint32_t key, std::uint32_t word, std::uint32_t segment) {
    auto c = std::make_unique<CDATACHearInContext>();
    c->m_nID = key;
    c->m_nVocabularyID = word;
    c->m_nSegmentID = segment;
    return c;
}

inline std::unique_ptr<CDATACStoryAndAction> Segment(std::uint32_t key, std::uint32_t type, const std::string& text,
                                                     std::uint32_t start, std::uint32_t end) {
    auto s = std::make_unique<CDATACStoryAndAction>();
    s->m_nID = key;
    s->m_nActivityID = type;
    s->m_strText = text;
    s->m_strText2 = "es " + text;
    s->m_nStartFrame = start;
    s->m_nEndFrame = end;
    return s;
}

// The program started on the sample course with a chapter open; the test's records replace the
// chapter's vocabulary, headings and segments.
class LessonTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Sounds play without a device, on the test's clock.
        TDirectSound::SetDeviceFactory([this](std::unique_ptr<platform::audio::SoundDevice>& device) {
            platform::audio::SoundDeviceOptions options;
            options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
            options.clock = &clock;
            options.serviceThread = false;
            return platform::audio::SoundDevice::create(options, device);
        });
        Start<LessonApp>();
        ASSERT_TRUE(frame().OpenChapter("01"));
        for (const char* name : {"Vocabulary", "Headings", "HearInContext", "StoryAndAction"}) {
            List(name).RemoveAll();
            // A sort adds to the order map: the chapter's own order goes with its records.
            if (SortedDataMap* map = List(name).GetMap()) map->OrderMap().RemoveAll();
        }
        // From here on timers and sounds move with the test's clock.
        previousClock_ = platform::setClock(&clock);
        timers = std::make_unique<FakeTimers>(clock);
        desk.setClock([this] { return clock.monotonicMs(); });
        if (SoundManager* sounds = GetSoundManager()) sounds->ShutDown();
    }
    void TearDown() override {
        // The program ends on the real clock and timers: its ending waits with time limits.
        timers.reset();
        platform::setClock(previousClock_);
        desk.setClock({});
        ShellTest::TearDown();
        TDirectSound::SetDeviceFactory({});
    }
    DataList& List(const char* name) {
        return *frame().GetInfoManager()->m_ChapterDataManager.FindList(name);
    }
    // The records in place, in their display order.
    void Sort() { frame().GetInfoManager()->m_ChapterDataManager.SortLists(); }
    PromptFrame& prompts() { return static_cast<PromptFrame&>(frame()); }
    // Time passes: due timers fire, sounds move on, and the posted messages are handled.
    void Advance(std::uint64_t ms) {
        for (std::uint64_t done = 0; done < ms; done += 10) {
            timers->Advance(10);
            desk.pumpPending();
        }
    }

    platform::FakeClock clock{1000000};
    std::unique_ptr<FakeTimers> timers;

private:
    platform::Clock* previousClock_ = nullptr;
};

} // namespace lessontest
