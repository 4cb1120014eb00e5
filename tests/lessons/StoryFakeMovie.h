#pragma once
// A movie window that plays nothing and remembers what it was asked; the test reports its times
// and the end of its segment.
#include <string>
#include <vector>

#include "framework/QuickTimeWin.h"

namespace storytest {

class StoryMovie : public TQuickTimeWin {
public:
    struct Segment {
        long start, end;
        std::string mode;
    };
    bool opens = true;
    bool open = false;
    bool playing = false;
    std::string path;
    std::vector<Segment> segments;
    int plays = 0;

    bool OpenMovie(const std::string& p) override {
        path = p;
        open = opens;
        return opens;
    }
    bool CreateMovieWindow(Rect&, TWnd*, UINT, bool, bool, bool) override { return open; }
    void CloseMovie() override { open = playing = false; }
    bool Play() override {
        ++plays;
        playing = open;
        return playing;
    }
    bool Stop() override {
        playing = false;
        return open;
    }
    bool Idle() override { return playing; }
    void PlaySegment(long start, long end, const std::string& mode) override { segments.push_back({start, end, mode}); }
    void Time(long t) { NotifyTime(t); }
    void End() { NotifyEnd(); }
};

} // namespace storytest
