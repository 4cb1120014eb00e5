#pragma once
// Whether a simulation screen still shows its run. The run reads the records of the chapter that was
// open when the screen was shown. A way back may open another chapter, which frees those records,
// before the screen is left; and the frame hides a screen before it tells it that it is left. From
// either moment nothing of the run may reach the sims manager: the screen drops its queue's events and
// no longer services the queue, and the queue's hooks and the recognizer's reports go unheard.
#include <string>

class SimsRunShown {
public:
    // `prefix` begins the screen's log lines ("CBSIMS : ").
    explicit SimsRunShown(const char* prefix) : m_prefix(prefix) {}

    // The screen shows a run on the open chapter's data.
    void Begin();
    // The screen begins to leave (it is hidden) or is left.
    void End() { m_bShown = false; }
    // Whether the run is still shown: false once ended, or once the open chapter is another than the
    // run's (which ends it, logged once).
    bool Holds();

private:
    const char* m_prefix;
    bool m_bShown = false;
    std::string m_strChapter;
};
