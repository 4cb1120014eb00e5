// The hypertext demo moved over by the mouse: headless, with what each step must show, and under a
// private X server driven by xdotool, where every frame must equal the headless one and the X
// screen the last frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HyperTextDemo.h"
#include "ShowRunner.h"
#include "framework/HyperStatic.h"
#include "framework/ListCtrl.h"
#include "framework/TextManager.h"
#include "framework/ToolTip.h"
#include "platform/ui/Desktop.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace hypertextdemo;

namespace {

// A pixel at the bottom-left corner of the word `after` words past the first with this text.
ui::Point cornerOf(THyperStatic& s, const std::string& word, int after = 0) {
    const auto& words = s.GetLayout().GetWords();
    for (std::size_t i = 0; i + after < words.size(); ++i)
        if (words[i].text == word) {
            const ui::Rect r = words[i + after].rect;
            return ui::clientToScreen(s.GetSafeHwnd(), {r.left + 1, r.bottom - 2});
        }
    ADD_FAILURE() << "no word " << word;
    return {};
}

std::string tipText(const HyperTextScreen& s) { return ui::getWindowText(s.tip->GetSafeHwnd()); }

void checkStep(std::size_t i, HyperTextScreen& s, const ui::Bitmap& frame, const ui::Bitmap& first) {
    const auto at = [&](ui::Point p) { return frame.at(p.x, p.y); };
    const auto was = [&](ui::Point p) { return first.at(p.x, p.y); };
    const ui::Point next = cornerOf(*s.sentence, "next"), to = cornerOf(*s.sentence, "next", 1);
    const ui::Point al = cornerOf(*s.translation, "al");
    switch (i) {
    case 0: // at the start, and with the pointer parked
    case 1:
        EXPECT_FALSE(s.TipShown());
        EXPECT_GT(s.list->GetItemCount(), 20) << "the course dictionary";
        EXPECT_EQ(s.sentence->GetLayout().GetHotEntries().size(), 16u) << "the glosses on the story's words";
        break;
    case 2:
    case 3:
        EXPECT_EQ(s.sentence->GetTip(), "al lado de");
        EXPECT_TRUE(s.TipShown());
        EXPECT_EQ(tipText(s), "al lado de") << "the gloss in the tooltip";
        EXPECT_NE(at(next), was(next)) << "\"next\" inverted";
        EXPECT_EQ(at(next), at(to)) << "both words of the phrase";
        EXPECT_EQ(at(next), ui::pixelFromRgb(0, 0, 128));
        break;
    case 4:
        EXPECT_EQ(s.sentence->GetTip(), "taxi");
        EXPECT_EQ(tipText(s), "taxi");
        EXPECT_EQ(at(next), was(next)) << "\"next to\" back to normal";
        break;
    case 5:
        EXPECT_EQ(s.sentence->GetCurrentHot(), nullptr) << "the sentence was left";
        EXPECT_EQ(s.translation->GetTip(), "next to");
        EXPECT_EQ(tipText(s), "next to");
        EXPECT_EQ(at(al), ui::pixelFromRgb(0, 0, 128));
        break;
    case 6:
        EXPECT_EQ(s.translation->GetTip(), "");
        EXPECT_FALSE(s.TipShown()) << "no gloss, no tip";
        EXPECT_EQ(at(al), was(al));
        break;
    case 7:
        EXPECT_FALSE(s.TipShown());
        EXPECT_EQ(s.translation->GetCurrentHot(), nullptr);
        EXPECT_EQ(ui::getCapture(), ui::HWND{}) << "the statics let the mouse go";
        EXPECT_TRUE(frame == first) << "everything as it was";
        break;
    default: break;
    }
}

struct ScriptRun {
    std::vector<ui::Bitmap> frames;
    std::vector<Step> steps;
};

ScriptRun runHeadless(const fs::path& dir) {
    ScriptRun result;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    controlsdemo::DemoApp app;
    EXPECT_TRUE(app.InitFramework());
    app.InitTextStyles();
    TFrameWindow frame;
    app.SetMainWindow(&frame);
    controlsdemo::DemoBar bar;
    EXPECT_TRUE(hypertextdemo::ShowScreen(frame, bar));
    auto* screen = dynamic_cast<HyperTextScreen*>(frame.GetCurrentCanvas());
    if (!screen) {
        ADD_FAILURE() << "no screen";
        return result;
    }
    hypertextdemo::Settle(desk, *screen);
    result.steps = hypertextdemo::Script(*screen);
    for (std::size_t i = 0; i <= result.steps.size(); ++i) {
        SCOPED_TRACE(i == 0 ? std::string("at the start") : result.steps[i - 1].name);
        if (i > 0) {
            desk.injectMouseMove(result.steps[i - 1].at + ui::Point{-1, 0});
            desk.injectMouseMove(result.steps[i - 1].at);
        }
        hypertextdemo::Settle(desk, *screen);
        result.frames.push_back(desk.frame());
        EXPECT_TRUE(desk.saveFrame(dir / ("frame-" + std::to_string(i) + ".png")));
        checkStep(i, *screen, result.frames.back(), result.frames.front());
    }
    // The list shows the dictionary in the style's font.
    const auto* font = reinterpret_cast<const ui::Font*>(ui::sendMessage(screen->list->GetSafeHwnd(), ui::WM_GETFONT, 0, 0));
    EXPECT_TRUE(font && font->logFont() == GetTextManager()->GetStyle(10)->GetFont()->logFont());
    return result;
}

TEST(HyperTextDemo, PhrasesUnderTheMouseShowTheirGloss) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "hypertext-headless";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ScriptRun result = runHeadless(dir);
    EXPECT_EQ(result.frames.size(), result.steps.size() + 1);
}

TEST(HyperTextDemo, TheSameMovesOnARealDisplay) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!testsupport::haveProgram(tool)) GTEST_SKIP() << tool << " missing";
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "hypertext-display";
    fs::remove_all(dir);
    fs::create_directories(dir / "headless");
    const ScriptRun headless = runHeadless(dir / "headless");
    ASSERT_FALSE(headless.steps.empty());

    std::vector<std::string> moves;
    for (const Step& step : headless.steps)
        moves.push_back(" mousemove " + std::to_string(step.at.x - 1) + " " + std::to_string(step.at.y) + " mousemove " +
                        std::to_string(step.at.x) + " " + std::to_string(step.at.y));
    showrunner::expectSameFrames(showrunner::runOnDisplay(HYPERTEXT_SHOW, dir, moves), dir, headless.frames);
}

} // namespace
