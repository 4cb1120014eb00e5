#pragma once
// A movie window that plays nothing and keeps what it was asked: the file, the segments, the plays
// and the play state it would be in; the test reports its times and the end of its segment.
#include <string>
#include <vector>

#include "framework/QuickTimeWin.h"
#include "platform/ui/WindowSystem.h"

namespace lessontest {

class RecordingMovie : public TQuickTimeWin {
public:
    struct Segment {
        long start, end;
        std::string mode;
    };
    bool opens = true; // whether OpenMovie succeeds
    bool open = false;
    int state = None;
    std::string path;
    std::vector<Segment> segments;
    int plays = 0;

    bool OpenMovie(const std::string& p) override {
        path = p;
        open = opens;
        state = open ? Stopped : None;
        return opens;
    }
    bool CreateMovieWindow(Rect& rect, TWnd* parent, UINT, bool, bool, bool) override {
        if (!HasWindow()) CreateChildWindow(0, platform::ui::WS_CHILD, rect, parent);
        return open;
    }
    void CloseMovie() override {
        open = false;
        state = None;
    }
    bool IsPlaying() override { return state == Playing; }
    bool IsPaused() override { return state == Paused; }
    bool Play() override {
        ++plays;
        if (open) state = Playing;
        return open;
    }
    bool Stop() override {
        if (open) state = Stopped;
        return open;
    }
    bool Pause() override {
        if (state == Playing) state = Paused;
        return open;
    }
    bool Resume() override {
        if (state == Paused) state = Playing;
        return open;
    }
    bool Idle() override { return state == Playing; }
    void PlaySegment(long start, long end, const std::string& mode) override {
        segments.push_back({start, end, mode});
        if (state == Playing) state = Stopped;
    }
    void Time(long t) { NotifyTime(t); }
    void End() { NotifyEnd(); }
};

} // namespace lessontest
