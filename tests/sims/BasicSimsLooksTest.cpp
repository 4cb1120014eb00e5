// What the basic simulation screen shows, read from the composed frame: the responses panel keeps its
// texts and speakers inside its border and off its pointer, on either side of the movie.
#include "tests/sims/BasicSimsFixture.h"

#include <string>
#include <vector>

#include "framework/ButtonText.h"
#include "framework/PushButton.h"
#include "platform/ui/ShownText.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "sims/ClickPicture.h"

using namespace simstest;

namespace {

using Rect = ui::Rect;

Rect OnScreen(ui::HWND window, const Rect& client) { return ui::mapWindowRect(window, {}, client); }

Rect Grown(Rect r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

class BasicSimsLooks : public BasicSims {
protected:
    // Where, in screen coordinates, pixels of `r` differ from `ground` in the frame as it stands: a
    // text naming the first one, empty when there is none.
    std::string Differing(const Rect& r, ui::Pixel ground) const {
        const ui::Bitmap& f = desk.frame();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (f.at(x, y) != ground) return std::to_string(x) + "," + std::to_string(y);
        return {};
    }
};

// Each text and speaker of the responses panel, with the ground around it, lies on the panel's plain
// face: not on its border, and not under the pointer the panel draws on the side of the movie. The
// panel's own picture is read with its children hidden. The speakers' windows show their artwork
// whole.
TEST_F(BasicSimsLooks, TheResponsesPanelKeepsItsTextsAndSpeakersOffItsBorderAndPointer) {
    constexpr int kAround = 2;
    Start<NoSpeechWaitApp>();
    auto& sims = StartCafe();
    ASSERT_TRUE(UntilListening(sims));
    Advance(5100);
    ASSERT_EQ(sims.GetFeedback()->GetText(), GetAppString("NORESPONSE"));
    TResourceManager* manager = GetResourceManager();
    TResource* art = manager->FindResourceByName(RES_ANIMATION, "ANI_BUTTONS_SPEAKER", 0, 1, 0);
    auto* speakerArt = dynamic_cast<TResourceAnimation*>(art);
    ASSERT_TRUE(speakerArt && speakerArt->LoadFrames(1, 1, 1) && !speakerArt->GetFrames().empty());
    const ui::Size artSize{speakerArt->GetFrames()[0].m_nWidth, speakerArt->GetFrames()[0].m_nHeight};
    manager->ReleaseResource(art);
    for (const int side : {501, 500}) {
        SCOPED_TRACE(side);
        sims.SetupPanels(side, true);
        sims.SetStateButtons();
        desk.pumpPending();
        struct Content {
            std::string name;
            Rect area;
            ui::HWND window;
        };
        std::vector<Content> content;
        for (TButtonText* text : {sims.GetResponse(0), sims.GetResponse(1), sims.GetResponse(2), sims.GetFeedback()})
            for (const ui::ShownText& t : ui::shownTexts(text->GetSafeHwnd()))
                content.push_back({t.text, OnScreen(text->GetSafeHwnd(), t.needed), text->GetSafeHwnd()});
        for (int i = 0; i < 3; ++i) {
            const ui::HWND speaker = sims.GetSpeaker(i)->GetSafeHwnd();
            content.push_back({"speaker " + std::to_string(i + 1), ui::getWindowRect(speaker), speaker});
            EXPECT_GE(content.back().area.width(), artSize.cx) << content.back().name;
            EXPECT_GE(content.back().area.height(), artSize.cy) << content.back().name;
        }
        ASSERT_EQ(content.size(), 7u);
        for (const Content& c : content) ui::showWindow(c.window, ui::SW_HIDE);
        desk.pumpPending();
        const ui::HWND panel = sims.GetResponsesPanel()->GetSafeHwnd();
        const Rect face = ui::getWindowRect(panel);
        const ui::Pixel ground = desk.frame().at((face.left + face.right) / 2, (face.top + face.bottom) / 2);
        for (const Content& c : content) EXPECT_EQ(Differing(Grown(c.area, kAround), ground), "") << c.name;
        for (const Content& c : content) ui::showWindow(c.window, ui::SW_SHOW);
    }
}

} // namespace
