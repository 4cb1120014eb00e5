// The record control end to end on the real recognizer and the course: the learner records "the
// passport" (a spoken wave file is the microphone), the meter runs, the stop scores the recording,
// the gauge shows the level and the play-back runs to its end. Headless here, and under a private X
// server clicked by xdotool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "RecordDemo.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Desktop.h"
#include "tests/framework/ShowRunner.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace recorddemo;

namespace {

// facts.txt as key and the rest of the line; repeated keys are kept in order.
std::multimap<std::string, std::string> readFacts(const std::string& text) {
    std::multimap<std::string, std::string> facts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        facts.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return facts;
}

ui::Rect rectOf(const std::string& text) {
    ui::Rect r;
    std::istringstream(text) >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}

int changed(const ui::Bitmap& a, const ui::Bitmap& b, const ui::Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

// What a run must show: frames 0 (idle) to 4 (played back) and the screen's facts.
void checkRun(const std::vector<ui::Bitmap>& frames, const std::string& factsText) {
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(Demo::kSteps + 1));
    const auto facts = readFacts(factsText);
    SCOPED_TRACE(factsText);
    const ui::Rect meter = rectOf(facts.find("meter")->second);
    const ui::Rect gauge = rectOf(facts.find("gaugeRect")->second);

    // The meter fills while the learner speaks: more of its bar between the two recording shots.
    const int early = RedPixels(frames[1], meter), late = RedPixels(frames[2], meter);
    EXPECT_GT(early, 0) << "the meter runs once recording has started";
    EXPECT_GT(late, early) << "the meter moved between the two screenshots";
    EXPECT_EQ(RedPixels(frames[0], meter), 0);

    // The stop scores the recording: 45 % or more for the phrase.
    const auto score = facts.find("score");
    ASSERT_NE(score, facts.end()) << "no score after the stop";
    std::istringstream scoreLine(score->second);
    int percent = 0;
    std::string phrase;
    scoreLine >> percent;
    std::getline(scoreLine >> std::ws, phrase);
    EXPECT_GE(percent, 45);
    EXPECT_EQ(phrase, kPhrase);
    EXPECT_EQ(facts.count("score"), 1u) << "one score for one stop";

    // The gauge shows the level.
    std::istringstream gaugeLine(facts.find("gauge")->second);
    int shown = -1, last = 0;
    gaugeLine >> shown >> last;
    EXPECT_EQ(shown, percent * last / 100);
    EXPECT_GT(changed(frames[1], frames[3], gauge), 0) << "the gauge lit";

    // Play-back ran to its end; the parent heard the raw button ids.
    EXPECT_EQ(facts.find("finished")->second, "1");
    EXPECT_EQ(facts.find("commands")->second, "50 50 52");
    EXPECT_EQ(facts.find("boxes")->second, "0") << "the model sound was found";
}

std::filesystem::path spokenPhrase(const fs::path& dir) {
    const fs::path spoken = speechtest::spoken(kPhrase);
    EXPECT_FALSE(spoken.empty()) << "espeak-ng made no wave file";
    fs::copy_file(spoken, dir / "spoken.wav", fs::copy_options::overwrite_existing);
    return dir / "spoken.wav";
}

} // namespace

TEST(RecordDemo, RecordsScoresAndPlaysBackThePhraseHeadless) {
    const fs::path dir = speechtest::scratch("record_demo_headless");
    const fs::path spoken = spokenPhrase(dir);
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    std::vector<ui::Bitmap> frames;
    std::string facts;
    {
        Demo demo(desk, dir, spoken);
        std::string error;
        ASSERT_TRUE(demo.Start(error)) << error;
        for (int step = 0; step <= Demo::kSteps; ++step) {
            if (const auto at = demo.ClickPoint(step)) {
                desk.injectMouseMove(*at);
                desk.injectMouseDown(*at);
                desk.injectMouseUp(*at);
            }
            ASSERT_TRUE(demo.Settle(step)) << "step " << step << "\n" << demo.Facts();
            frames.push_back(desk.frame());
            EXPECT_TRUE(desk.saveFrame(dir / ("frame-" + std::to_string(step) + ".png")));
        }
        facts = demo.Facts();
    }
    checkRun(frames, facts);
}

TEST(RecordDemo, RecordsScoresAndPlaysBackThePhraseUnderX) {
    const fs::path dir = speechtest::scratch("record_demo_x");
    spokenPhrase(dir);
    std::vector<std::string> steps;
    for (int step = 1; step <= Demo::kSteps; ++step) {
        const fs::path click = dir / ("click-" + std::to_string(step));
        // The program writes its click points before it says "ready"; a step without one waits.
        steps.push_back(step == 2 ? " sleep 0.2" : " mousemove $(cat '" + click.string() + "') click 1");
    }
    const showrunner::DisplayRun run = showrunner::runOnDisplay(RECORD_SHOW, dir, steps);
    ASSERT_TRUE(run.ready) << "the demo did not start; see " << (dir / "log.txt");
    EXPECT_TRUE(run.stepped) << "see " << (dir / "log.txt");
    EXPECT_TRUE(run.exited) << "see " << (dir / "log.txt");
    EXPECT_TRUE(run.shot);
    std::vector<ui::Bitmap> frames;
    for (int step = 0; step <= Demo::kSteps; ++step) {
        const auto frame = ui::loadPng(dir / ("frame-" + std::to_string(step) + ".png"));
        ASSERT_TRUE(frame) << step;
        frames.push_back(*frame);
    }
    std::ifstream in(dir / "facts.txt");
    std::stringstream facts;
    facts << in.rdbuf();
    checkRun(frames, facts.str());
    const auto screen = ui::loadPng(dir / "screen.png");
    ASSERT_TRUE(screen);
    EXPECT_TRUE(*screen == frames.back()) << "what the X server shows is the last frame";
}
