// Exercise feedback, speaker buttons, drag cards and the grammar list in the program on the sample
// course, walked as a learner goes at 640 x 480, 800 x 600 and 1024 x 768: chapter 01's vocabulary
// drill (its drag-and-listen cards), its practice screen (multiple choice's speakers, a
// how-do-you-say answer typed right and one typed wrong), basic lesson 50's drill (see it say it and
// multiple choice) and the grammar reference (a click on a heading right above the selected topic).
// On a private X server of the layout's size the screen is also grabbed from outside while each
// answer's sounds play: the answer's feedback reaches the display before they have ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace apptest;

namespace feedback_walk {

struct Layout {
    const char* name;
    int width, height;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

constexpr ui::Pixel kCardNavy = 0xFF183060; // the speakers' navy (the drag cards' frame's too)

// Moments of the walk while an answer's sound plays, each after the log line of the answer (written
// before its first sound starts) and the ends of `soundsBefore` sounds: what the display shows then
// against what changed from the shot before the answer to the one after its sounds. `whole`: all of
// the change shows; else a part of it (the rest comes when the sound has ended).
struct Moment {
    const char* name;
    const char* given;
    int soundsBefore;
    bool whole;
    const char* before;
    const char* after;
};
const Moment kMoments[] = {
    {"how do you say, right: the tick during the correct sound", "CExHowDoYouSay: item 0 typed right", 0, false,
     "313-howdoyousay-typed.png", "313-howdoyousay-right.png"},
    {"how do you say, wrong: the cross during the wrong sound", "CExHowDoYouSay: item 1 typed wrong", 0, false,
     "313-howdoyousay-typed-wrong.png", "313-howdoyousay-wrong.png"},
    {"how do you say, wrong: the answers during the model answer", "CExHowDoYouSay: item 1 typed wrong", 1, true,
     "313-howdoyousay-typed-wrong.png", "313-howdoyousay-wrong.png"},
};
constexpr const char* kSoundEnded = "TFrameWindow: prompt";

class ExerciseFeedbackWalk : public ProgramRun, public ::testing::WithParamInterface<Layout> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    std::string Go(int screen) const {
        return "navigate " + std::to_string(screen) + "\nwait-screen " + std::to_string(screen) + " 30\n";
    }
    std::string Script() const {
        return reachHome() + Go(321) +
               "click-control Viajes\nclick-control Continuar\nwait-log ILB: adding a list item\n"
               "click-control En el aeropuerto\nwait-screen 317 30\n" +
               Go(146) + Go(164) + "# the drag-and-listen cards\nclick-control 10\n" + Shot("164-row10.png") +
               "log walk: cards\ncheck-screen\nlog walk: cards checked\n" +
               Go(135) + Go(166) + Go(313) + "# multiple choice: its speakers\nclick-control 2\n" + Shot("313-multiplechoice.png") +
               "# how do you say, typed: right, then wrong\nclick-control 1\nclick-control Comenzar\n"
               "click-control Escribir\ntype Where is the taxi\n" +
               Shot("313-howdoyousay-typed.png") + "key Return\n" + Shot("313-howdoyousay-right.png") +
               "click-control Siguiente\ntype no\n" + Shot("313-howdoyousay-typed-wrong.png") + "key Return\n" +
               Shot("313-howdoyousay-wrong.png") + "# lesson 50's drill: see it say it, multiple choice\n" + Go(322) +
               "click-control 341\nwait-screen 341 30\nclick-control Saludos\nwait-screen 330 30\n" + Go(333) +
               "click-control 4\n" + Shot("333-row4.png") + "click-control 5\n" + Shot("333-row5.png") +
               "# the grammar reference: a heading clicked gives the topic right below it; clicked again\n"
               "click-control Gramática\nwait-screen 167 30\nclick-control Verbos\n" +
               Shot("167-below.png") + "click-control Verbos\n" + Shot("167-heading.png") + "log walked\nquit\n";
    }
    // Grabs of the X server's screen at each moment, again and again from its log line until its
    // sound has ended; a grab counts only when the log, read after it, says that sound still plays.
    // The different pictures seen are kept.
    void WatchMoments(const std::string& display, const std::atomic<bool>& ended) {
        Display* x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
        std::size_t next = 0;
        const auto endsAfter = [](const std::string& text, std::size_t from) {
            int n = 0;
            for (auto at = text.find(kSoundEnded, from); at != std::string::npos; at = text.find(kSoundEnded, at + 1)) ++n;
            return n;
        };
        while (next < std::size(kMoments) && !ended) {
            const Moment& m = kMoments[next];
            const std::string text = log();
            const auto given = text.find(m.given);
            if (given == std::string::npos || endsAfter(text, given) < m.soundsBefore) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ui::Bitmap picture = Grab(x);
            if (endsAfter(log(), given) > m.soundsBefore) {
                ++next;
                continue;
            }
            std::vector<ui::Bitmap>& seen = grabs_[next];
            if (seen.empty() || testsupport::countDiffering(seen.back(), picture, {0, 0, picture.width(), picture.height()}))
                seen.push_back(std::move(picture));
        }
        XCloseDisplay(x);
    }
    // The X server's whole screen as it stands.
    static ui::Bitmap Grab(Display* x) {
        const Window root = DefaultRootWindow(x);
        XWindowAttributes attributes;
        XGetWindowAttributes(x, root, &attributes);
        XImage* image = XGetImage(x, root, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image) return ui::Bitmap(1, 1);
        ui::Bitmap picture(attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y)
            for (int px = 0; px < attributes.width; ++px)
                picture.set(px, y, 0xFF000000u | static_cast<ui::Pixel>(XGetPixel(image, px, y) & 0xFFFFFF));
        XDestroyImage(image);
        return picture;
    }
    static bool ShowsFeedback(const ui::Bitmap& grab, const ui::Bitmap& before, const ui::Bitmap& after, bool whole) {
        if (grab.width() != after.width() || grab.height() != after.height()) return false;
        int changed = 0, shown = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (is(after.at(x, y), before.at(x, y))) continue;
                ++changed;
                shown += is(grab.at(x, y), after.at(x, y));
            }
        }
        return changed > 50 && (whole ? shown * 10 >= changed * 9 : shown * 5 >= changed);
    }

    std::vector<ui::Bitmap> grabs_[std::size(kMoments)];
};

// The lines of whole speaker buttons in a shot: runs of exactly the artwork's width (24) of its navy
// and white, starting and ending with navy, with neither on either side. A speaker cut to a part of
// its artwork gives none.
int speakerLines(const ui::Bitmap& b) {
    const auto art = [&](int x, int y) { return is(b.at(x, y), kCardNavy) || is(b.at(x, y), kWhite); };
    int lines = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 1; x + 25 < b.width(); ++x) {
            if (art(x - 1, y) || !is(b.at(x, y), kCardNavy)) continue;
            int end = x;
            while (end < b.width() && art(end, y)) ++end;
            lines += end - x == 24 && is(b.at(end - 1, y), kCardNavy);
            x = end;
        }
    }
    return lines;
}

TEST_P(ExerciseFeedbackWalk, FeedbackShowsAtOnceAndEveryButtonAndCardShowsWhole) {
    const Layout& layout = GetParam();
    const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height);
    const bool underX = testsupport::haveProgram("Xvfb");
    const std::string display = displayAt(size, underX);
    ASSERT_FALSE(display.empty());
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << Script();
    int status = -1;
    std::atomic<bool> ended = false;
    std::thread program([&] {
        status = run("--script " + script.string(), display);
        ended = true;
    });
    if (underX) WatchMoments(xvfb_->display(), ended);
    program.join();
    ASSERT_EQ(status, 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);

    // Each answer's feedback was on the display while its sound played.
    if (underX) {
        for (std::size_t i = 0; i < std::size(kMoments); ++i) {
            const Moment& m = kMoments[i];
            const ui::Bitmap before = loadShot(m.before), after = loadShot(m.after);
            EXPECT_TRUE(std::any_of(grabs_[i].begin(), grabs_[i].end(),
                                    [&](const ui::Bitmap& grab) { return ShowsFeedback(grab, before, after, m.whole); }))
                << m.name << " (" << grabs_[i].size() << " pictures seen while it played)";
        }
    }

    // The drag cards' captions stay inside their frames: the screen check finds none that needs more
    // room than its card gives it inside the frame.
    const std::string text = log();
    const auto cards = text.find("walk: cards"), checked = text.find("walk: cards checked");
    ASSERT_NE(checked, std::string::npos);
    EXPECT_EQ(text.substr(cards, checked - cards).find(": control "), std::string::npos) << text.substr(cards, checked - cards);

    // Every speaker shows its whole artwork in each layout: four on 313's and 333's rows 4, three on
    // 333's row 5 (each some twenty lines high).
    for (const auto& [name, speakers] : {std::pair{"313-multiplechoice.png", 4}, std::pair{"333-row4.png", 4}, std::pair{"333-row5.png", 3}})
        EXPECT_GE(speakerLines(loadShot(name)), speakers * 15) << name;

    // A click on the heading right above the selected topic leaves that topic selected.
    const ui::Bitmap below = loadShot("167-below.png"), heading = loadShot("167-heading.png");
    EXPECT_EQ(testsupport::countDiffering(below, heading, {0, 0, below.width(), below.height()}), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExerciseFeedbackWalk,
                         ::testing::Values(Layout{"640", 640, 480}, Layout{"800", 800, 600}, Layout{"1024", 1024, 768}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string("Layout") + info.param.name; });

} // namespace feedback_walk
