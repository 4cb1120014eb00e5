// Exercise feedback, speaker buttons, drag cards and the grammar list in the program on the sample
// course, walked as a learner goes at 640 x 480, 800 x 600 and 1024 x 768: chapter 01's vocabulary
// drill (its drag-and-listen cards), its practice screen (multiple choice's speakers, a
// how-do-you-say answer typed right and one typed wrong), basic lesson 50's drill (see it say it and
// multiple choice) and the grammar reference (a click on a heading right above the selected topic).
// On a private X server of the layout's size the screen is also grabbed from outside as each answer's
// sounds end: the answer's feedback reached the display before they had ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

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

// Moments of the walk at the end of an answer's sound, each the end of the sound `soundsBefore` + 1
// after the log line of the answer (written before its first sound starts): what the display shows
// then against what changed from the shot before the answer to the one after its sounds. `whole`:
// all of the change shows; else a part of it (the rest comes when the sound has ended).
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
    // The words that make the program stand at the end of each sound it waits for (its log's line of
    // the end, written before anything is shown after the sound) until the test has grabbed the display.
    std::string HoldAtSoundEnds() const {
        return " " + testsupport::preloading(PARLAVO_HOLD_AT_LOG_SHIM) + " PARLAVO_HOLD_AT_LOG=" + testsupport::shellQuote(kSoundEnded) +
               " PARLAVO_HOLD_FOLDER=" + testsupport::shellQuote(dir_.string()) + " ";
    }
    // The X server's screen at each hold that is a moment's: the program stands meanwhile, so the
    // picture is what it presented while the sound played, however slowly either side runs.
    void WatchMoments(const std::string& display, const std::atomic<bool>& ended) {
        Display* x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
        const auto endsAfter = [](const std::string& text, std::size_t from) {
            int n = 0;
            for (auto at = text.find(kSoundEnded, from); at != std::string::npos; at = text.find(kSoundEnded, at + 1)) ++n;
            return n;
        };
        for (int hold = 1;; ++hold) {
            const fs::path held = dir_ / ("held-" + std::to_string(hold));
            while (!ended && !fs::exists(held)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!fs::exists(held)) break;
            const std::string text = log();
            for (std::size_t i = 0; i < std::size(kMoments); ++i) {
                const auto given = text.find(kMoments[i].given);
                if (!grabs_[i] && given != std::string::npos && endsAfter(text, given) == kMoments[i].soundsBefore + 1)
                    grabs_[i] = Grab(x);
            }
            std::ofstream(dir_ / ("go-" + std::to_string(hold))).flush();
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

    std::optional<ui::Bitmap> grabs_[std::size(kMoments)];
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
        status = run("--script " + script.string(), underX ? display + HoldAtSoundEnds() : display);
        ended = true;
    });
    if (underX) WatchMoments(xvfb_->display(), ended);
    program.join();
    ASSERT_EQ(status, 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);

    // Each answer's feedback was on the display when its sound ended.
    if (underX) {
        for (std::size_t i = 0; i < std::size(kMoments); ++i) {
            const Moment& m = kMoments[i];
            const ui::Bitmap before = loadShot(m.before), after = loadShot(m.after);
            ASSERT_TRUE(grabs_[i]) << m.name << ": the run never stood at that sound's end\n" << log();
            EXPECT_TRUE(ShowsFeedback(*grabs_[i], before, after, m.whole)) << m.name;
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
