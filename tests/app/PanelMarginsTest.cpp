// The menus' panels at each display size the program lays out for: none runs flush to the window's
// right or bottom edge, each keeps a margin from it as the pictures and titles beside it do; and
// captions keep clear of their buttons' borders.
#include <gtest/gtest.h>

#include <string>

#include "app/ProgramScreens.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "lessons/CCanvasCulturalTheater.h"
#include "lessons/CCanvasTour.h"
#include "lessons/PronCanvas.h"
#include "lessons/PronListBox.h"
#include "lessons/PronPage.h"
#include "platform/ui/ShownText.h"
#include "framework/MenuButtonList.h"
#include "online/screens/CanvasOnline.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "speech/SpeechRec.h"
#include "sims/CanvasBasicSimsMenu.h"
#include "tests/shell/ProgramFixture.h"

namespace ui = platform::ui;

namespace {

class PanelMargins : public shelltest::ShellTest, public ::testing::WithParamInterface<ui::Size> {
protected:
    PanelMargins() : ShellTest(shelltest::kCourse, GetParam()) {}

    // How near the window's right and bottom edges a child of the current screen comes, as a text
    // naming its place when it comes nearer than `margin` pixels (empty when it keeps off).
    std::string Flush(ui::HWND child, int margin) {
        const ui::HWND screen = frame().GetCurrentCanvas()->GetSafeHwnd();
        const ui::Rect client = ui::getClientRect(screen);
        const ui::Rect r = ui::mapWindowRect({}, screen, ui::getWindowRect(child));
        if (client.right - r.right >= margin && client.bottom - r.bottom >= margin) return {};
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + " in " + std::to_string(client.right) + "x" + std::to_string(client.bottom);
    }
};

constexpr int kMargin = 6;

TEST_P(PanelMargins, OnlineServicesAndConversationsMenusKeepOffTheEdges) {
    RegisterProgramScreens();
    Start<shelltest::NoSpeechWaitApp>();
    Go(kIdHome);
    Go(kIdOnline);
    auto* online = dynamic_cast<CCanvasOnline*>(frame().GetCurrentCanvas());
    ASSERT_NE(online, nullptr);
    for (TButtonText* entry : online->GetMenu()->GetEntries(0))
        EXPECT_EQ(Flush(entry->GetSafeHwnd(), kMargin), "") << "service entry " << entry->GetText();

    Go(kIdBasicSimsMenu);
    auto* sims = dynamic_cast<CCanvasBasicSimsMenu*>(frame().GetCurrentCanvas());
    ASSERT_NE(sims, nullptr);
    EXPECT_EQ(Flush(ui::getParent(sims->GetMaleRadio()->GetSafeHwnd()), kMargin), "") << "the learner's panel";
}

// Each button's caption keeps `kMargin` pixels from the button's left and right borders.
void ExpectCaptionsOffTheBorders(const std::vector<TButtonFlex*>& buttons) {
    for (TButtonFlex* button : buttons) {
        ASSERT_NE(button, nullptr);
        const std::vector<ui::ShownText> texts = ui::shownTexts(button->GetSafeHwnd());
        ASSERT_EQ(texts.size(), 1u);
        const ui::ShownText& t = texts.front();
        EXPECT_GE(t.needed.left - t.room.left, kMargin) << t.text;
        EXPECT_GE(t.room.right - t.needed.right, kMargin) << t.text;
    }
}

// The tour's PLAY and STOP captions, and the PLAY caption of the tour's movie, keep clear of their
// buttons' borders.
TEST_P(PanelMargins, TourStripCaptionsKeepOffTheirButtonsBorders) {
    RegisterProgramScreens();
    Start<shelltest::NoSpeechWaitApp>();
    Go(kIdHome);
    Go(kIdTour);
    auto* tour = dynamic_cast<CCanvasTour*>(frame().GetCurrentCanvas());
    ASSERT_NE(tour, nullptr);
    ExpectCaptionsOffTheBorders({tour->GetPlayButton(), tour->GetStopButton()});
    Go(kIdTourMedia);
    auto* media = dynamic_cast<CCanvasCulturalTheater*>(frame().GetCurrentCanvas());
    ASSERT_NE(media, nullptr);
    ExpectCaptionsOffTheBorders({media->GetPlayButton()});
}

// The pronunciation lessons' record panel keeps the menus' margin from the window's right edge, on
// every page, and stands clear of the last list beside it: the lists make room for it.
TEST_P(PanelMargins, ThePronunciationRecordPanelKeepsOffTheEdgeAndTheLists) {
    RegisterProgramScreens();
    Start<shelltest::NoSpeechWaitApp>();
    Go(kIdHome);
    for (const int lesson : {kIdPronunciationLesson1, kIdPronunciationLesson2, kIdPronunciationLesson4}) {
        SCOPED_TRACE(lesson);
        // As the lessons' menu leads there: with the alphabet's chapter open.
        Go(kIdPronunciationMenu);
        ASSERT_TRUE(frame().OpenChapterNumber(0));
        Go(lesson);
        auto* pron = dynamic_cast<CPronCanvas*>(frame().GetCurrentCanvas());
        ASSERT_NE(pron, nullptr);
        ASSERT_NE(pron->GetRecordControl(), nullptr);
        ASSERT_FALSE(pron->GetPages().empty());
        const ui::HWND screen = pron->GetSafeHwnd();
        const ui::HWND record = pron->GetRecordControl()->GetSafeHwnd();
        for (int page = 0; page < static_cast<int>(pron->GetPages().size()); ++page) {
            SCOPED_TRACE(page);
            pron->ShowPage(page);
            desk.pumpPending();
            EXPECT_EQ(Flush(record, shell::kMenuEdgeMargin), "");
            const ui::Rect r = ui::mapWindowRect({}, screen, ui::getWindowRect(record));
            const CPronPage& shown = *pron->GetPages()[static_cast<std::size_t>(page)];
            const ui::Rect last = ui::mapWindowRect({}, screen, ui::getWindowRect(shown.LastList()->GetSafeHwnd()));
            EXPECT_GE(r.left - last.right, shell::kMenuEdgeMargin);

            const ui::Rect first =
                ui::mapWindowRect({}, screen, ui::getWindowRect(shown.FirstList()->GetSafeHwnd()));
            EXPECT_GE(first.left, shell::kMenuEdgeMargin);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelMargins,
                         ::testing::Values(ui::Size{640, 480}, ui::Size{800, 600}, ui::Size{1024, 768}),
                         [](const ::testing::TestParamInfo<ui::Size>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

} // namespace
