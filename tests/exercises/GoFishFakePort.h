/*
 * Stands in for the game's port so that tests can drive the game without a window, film or sound
 * device. Calls from the game either append to a log or overwrite a last-known state, and the
 * public switches decide which calls fail. Posted events are only queued, so the game moves on
 * when a test takes them from the queue and passes them back.
 */
#pragma once
// The card game's screen as a test sees it: what the game asked for is recorded (segments, sounds,
// texts, boxes, the card slots, the speech indicator), posted steps wait in a queue the test runs,
// and the texts are the course's in a few words, the string table's as the program has it.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exercises/games/GoFishGame.h"
#include "framework/StringTable.h"

namespace gofish_test {

// Everything is public: a test sets the switches before the game calls in, and reads the logs and
// states afterwards.
struct FakePort : GoFishPort {
    // The three Post methods queue the first three values; kSoundDone has no Post method, so it
    // enters the queue only when a test puts it there.
    enum Event { kStep, kIdle, kSegmentFailed, kSoundDone };
    bool active = true;
    bool movieOpens = true;
    // Stays false until SetupMovie, so a segment started earlier gets kNoWindow.
    bool window = false;
    int playing = -1;          // the segment playing
    bool soundPlaying = false; // a notified sound playing
    bool listening = false;
    // Names listed here make StartSound or SetSlot fail for that item alone.
    std::set<std::string> missingSounds;
    std::set<std::string> missingPictures;
    std::deque<Event> queue;
    std::vector<int> segments;
    std::vector<std::string> sounds;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::string answer;
    // The start value -2 differs from 0 and -1, which Win32 edit selections use, so an untouched
    // selection can be told from a real one.
    std::pair<int, int> selection{-2, -2};
    std::string scoreLine;
    // Indexed by SetPairs: 1 when its dorvo argument is true, otherwise 0.
    int pairs[2] = {0, 0};
    bool arrows = false;
    bool shown[5] = {};
    bool highlighted[5] = {};
    std::vector<int> flashes;
    int micState = 0;
    int speechStarts = 0, speechStops = 0, eyes = 0, idleTimers = 0;
    std::string grammar;

    bool IsActive() override { return active; }
    void PostStep() override { queue.push_back(kStep); }
    void PostIdle() override { queue.push_back(kIdle); }
    void PostSegmentFailed() override { queue.push_back(kSegmentFailed); }
    void SetupMovie() override { window = true; }
    Segment StartSegment(int id, long start, long end) override {
        // An empty or reversed range fails the test, but the call still goes on.
        EXPECT_LT(start, end);
        // Logged before the checks below, so refused segments are listed too, while playing keeps
        // its earlier value.
        segments.push_back(id);
        if (!window) return Segment::kNoWindow;
        if (!movieOpens) return Segment::kNoMovie;
        playing = id;
        return Segment::kPlaying;
    }
    void StopMovie() override { playing = -1; }
    bool StartSound(const std::string& name, bool notify) override {
        // A missing sound returns before the log, so sounds holds only those that started.
        if (missingSounds.count(name)) return false;
        sounds.push_back(name);
        // A sound without notify leaves the flag as it was; no method here clears it, so the test
        // does that when it ends the sound.
        if (notify) soundPlaying = true;
        return true;
    }
    void OpenSpeech(const std::string& name) override { grammar = name; }
    void SpeechStart() override {
        ++speechStarts;
        listening = true;
        micState = 3;
    }
    void SpeechStop() override {
        ++speechStops;
        listening = false;
        micState = 0;
    }
    bool IsListening() override { return listening; }
    // Changes the indicator alone; listening follows only SpeechStart and SpeechStop.
    void SetMicState(int state) override { micState = state; }
    void SpeechModeChanged(bool) override {}
    void SetMessage(const std::string& text) override { messages.push_back(text); }
    void SetAnswerText(const std::string& text) override { answer = text; }
    std::string GetAnswerText() override { return answer; }
    void SelectAnswer(int from, int to) override { selection = {from, to}; }
    void FocusAnswer() override {}
    void SetPairs(bool dorvo, int n) override { pairs[dorvo ? 1 : 0] = n; }
    void SetScoreLine(const std::string& text) override { scoreLine = text; }
    void ShowArrows(bool show) override { arrows = show; }
    void ClearSlots() override {
        // Flashes are a log and survive the clearing.
        for (int i = 0; i < 5; ++i) shown[i] = highlighted[i] = false;
    }
    bool SetSlot(int slot, const GoFishWord& word, const std::string&) override {
        if (missingPictures.count(word.picture)) {
            // The failure shows up as a box with an empty caption, and the slot keeps its earlier
            // shown state.
            boxes.emplace_back("Failed to load resource: " + word.picture, "");
            return false;
        }
        // The slot must be 0 to 4, as the arrays hold five and the index is not checked.
        shown[slot] = true;
        return true;
    }
    bool IsSlotShown(int slot) override { return shown[slot]; }
    void HighlightSlot(int slot, bool on) override { highlighted[slot] = on; }
    void FlashSlot(int slot) override { flashes.push_back(slot); }
    void MessageBox(const std::string& text, const std::string& caption) override { boxes.emplace_back(text, caption); }
    void LockUpdates(bool) override {}
    void ShowCharBar(bool) override {}
    void StartIdleTimer() override { ++idleTimers; }
    void StartEyes() override { ++eyes; }
    void PumpMessages() override {}
    std::string AppText(const char* key) override {
        static const std::map<std::string, std::string> texts = {
            {"FISH_SEL_SPEAK", "Click a card and say it"}, {"FISH_SEL_TYPE", "Click a card and type it"},
            {"FISH_YOUR_TURN", "Your turn"},              {"FISH_DO_YOU_HAVE", "Do you have"},
            {"FISH_SEL_OR_CLICK", "Click the card or Go fish"}, {"FISH_DO_NOT_HAVE", "Go fish!"},
            {"FISH_MATCH_IS", "You had it:"},            {"FISH_WRONG_ANSWER_HINT", "Put %c at position %d."}};
        auto it = texts.find(key);
        // An unknown key gives an empty text, not a failure.
        return it == texts.end() ? std::string() : it->second;
    }
    // Reads the program's real string table; an id it lacks gives an empty text.
    std::string Entry(unsigned id) override { return framework::ProgramStringTable().Find(id).value_or(""); }
    std::string GrammarName() override { return "EN01VCBN"; }
};

} // namespace gofish_test
