// The chapter introduction on a fake movie and fake point sounds: points revealed one per tick,
// each waiting for its sound, every point shown by any command, the movie's PLAY/PAUSE/STOP, and
// the lesson bar's name of a downloaded chapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/DataBarToolBar.h"
#include "lessons/CBasicIntro.h"
#include "lessons/Register.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "shell/CanvasMenuBase.h"
#include "shell/LessonNavBar.h"
#include "shell/MainFrame.h"
#include "shell/NavBarRules.h"
#include "tests/lessons/TheaterFakes.h"
#include "tests/shell/ProgramFixture.h"

namespace {

using namespace shell_test;
using theatertest::TheaterMovie;

class TestIntro : public CBasicIntro {
public:
    using CBasicIntro::CBasicIntro;
    TheaterMovie* movie = nullptr;
    // Sounds that load; any other name cannot be loaded.
    std::vector<std::string> loadable;
    std::vector<std::string> played;
    int kills = 0;
    std::map<int, std::string> items;

protected:
    std::unique_ptr<TQuickTimeWin> MakeMovieWindow() override {
        auto m = std::make_unique<TheaterMovie>();
        movie = m.get();
        return m;
    }
    bool PlayItemSound(const std::string& name) override {
        played.push_back(name);
        return std::find(loadable.begin(), loadable.end(), name) != loadable.end();
    }
    void KillItemSound() override { ++kills; }
    void SetLessonItemText(int item, const std::string& text) override { items[item] = text; }
};

struct Item {
    std::uint32_t key;
    std::string text, sound;
};

class BasicIntroTest : public ShellWindowTest {
protected:
    BasicIntroTest() : ShellWindowTest(theatertest::kVariables, theatertest::Artwork) {}

    void SetUp() override {
        // The window timers wait for a clock that stands: the tests step the reading themselves, so
        // however long a step takes, the screen's own timer never reads a point in between.
        desk.setClock([] { return std::uint64_t{0}; });
        ShellWindowTest::SetUp();
        theatertest::AddStyles(app);
        frame.SetCurrentChapterId("50");
        app.SetCdPath(std::string(PARLAVO_TEST_TMP) + "/cd");
    }
    void TearDown() override {
        screen.reset();
        ShellWindowTest::TearDown();
    }

    void FillData(const std::vector<Item>& items) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlIntroduction;
        list.SetMode(DataList::Keyed);
        for (const Item& i : items) {
            auto r = std::make_unique<CDATACIntroduction>();
            r->m_nID = r->m_nKey = i.key;
            r->m_strCaption = i.text;
            r->m_strSound = i.sound;
            list.Add(std::move(r));
        }
    }

    TestIntro& Show(std::vector<std::string> loadable = {}) {
        screen = std::make_unique<TestIntro>(kIdBasicIntro);
        screen->loadable = std::move(loadable);
        EXPECT_TRUE(screen->Create("Intro", "BCK_BASIC"));
        ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
        screen->ActivateCanvas(true);
        Pump();
        return *screen;
    }
    bool Visible(const TWnd* w) const { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    // How many of the title and the points are shown, and how many bullets.
    int ShownItems() const {
        int n = 0;
        for (int i = 0; i < CBasicIntro::kMaxItems; ++i) n += Visible(screen->GetItemText(i)) ? 1 : 0;
        return n;
    }
    int ShownBullets() const {
        int n = 0;
        for (int i = 0; i < CBasicIntro::kPoints; ++i) n += Visible(screen->GetBullet(i)) ? 1 : 0;
        return n;
    }
    void Command(int command) { ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, command, 0); }
    std::string Caption() const { return screen->GetPlayButton()->GetText(); }

    std::unique_ptr<TestIntro> screen;
};

TEST_F(BasicIntroTest, PointsAppearOneByOneEachAfterItsSound) {
    FillData({{1, "Saludos", "SND_TITLE"}, {2, "Decir hola", ""}, {3, "Decir adios", "SND_POINT2"}});
    TestIntro& s = Show({"SND_TITLE", "SND_POINT2"});
    EXPECT_TRUE(s.GetMoviePath().ends_with("\\Movie\\Chap50Intro.MOV")) << s.GetMoviePath();
    EXPECT_EQ(s.GetPaletteName(), "ANI_INTRO50");
    EXPECT_EQ(s.GetItemCount(), 3);
    EXPECT_EQ(ShownItems(), 0);
    EXPECT_EQ(s.GetItemText(0)->GetText(), "Saludos");
    EXPECT_EQ(s.GetItemText(2)->GetText(), "Decir adios");
    EXPECT_EQ(s.GetBullet(1)->GetText(), "\x95");
    // The title, read.
    s.OnIntroTimer();
    EXPECT_EQ(ShownItems(), 1);
    EXPECT_EQ(ShownBullets(), 0);
    EXPECT_EQ(s.played, std::vector<std::string>{"SND_TITLE"});
    // Its end posts to the screen, which goes on after 1 ms; a point without sound goes on at once.
    // Sent rather than posted and pumped: a pump would also run that 1 ms timer on a slow machine.
    ui::sendMessage(s.GetSafeHwnd(), MSG_INTRO_SOUND_DONE, 0, 0);
    s.OnIntroTimer();
    EXPECT_EQ(ShownItems(), 2);
    EXPECT_EQ(ShownBullets(), 1);
    EXPECT_EQ(s.played.size(), 1u);
    s.OnIntroTimer();
    EXPECT_EQ(ShownItems(), 3);
    EXPECT_EQ(s.played.back(), "SND_POINT2");
    // The other two rows stay hidden.
    s.OnIntroTimer();
    EXPECT_EQ(ShownItems(), 3);
    EXPECT_EQ(ShownBullets(), 2);
    EXPECT_EQ(s.GetNextItem(), 0);
}

TEST_F(BasicIntroTest, AnUnloadableSoundEndsTheReadingAndACommandShowsAll) {
    FillData({{1, "Saludos", ""}, {2, "Uno", "SND_MISSING"}, {3, "Dos", ""}, {4, "Tres", ""}, {5, "Cuatro", ""}});
    TestIntro& s = Show();
    s.OnIntroTimer();
    s.OnIntroTimer();
    EXPECT_EQ(ShownItems(), 2);
    EXPECT_EQ(s.GetNextItem(), 1);
    // PLAY while reading: all points at once, then the movie from its start.
    Command(CBasicIntro::CMD_PLAY);
    EXPECT_EQ(ShownItems(), 5);
    EXPECT_EQ(ShownBullets(), 4);
    EXPECT_GT(s.kills, 0);
    ASSERT_TRUE(s.movie);
    EXPECT_TRUE(s.movie->IsPlaying());
    EXPECT_EQ(s.movie->segments.back().start, 0);
    EXPECT_EQ(Caption(), "PAUSA");
    Command(CBasicIntro::CMD_PLAY);
    EXPECT_TRUE(s.movie->IsPaused());
    EXPECT_EQ(Caption(), "REPRODUCIR");
    Command(CBasicIntro::CMD_PLAY);
    EXPECT_TRUE(s.movie->IsPlaying());
    EXPECT_EQ(Caption(), "PAUSA");
    Command(CBasicIntro::CMD_STOP);
    EXPECT_FALSE(s.movie->IsPlaying());
    EXPECT_EQ(Caption(), "REPRODUCIR");
    // The movie's end returns it to its start.
    Command(CBasicIntro::CMD_PLAY);
    s.movie->End();
    EXPECT_FALSE(s.movie->IsPlaying());
    EXPECT_EQ(s.movie->segments.back().start, 0);
    EXPECT_EQ(Caption(), "REPRODUCIR");
}

TEST_F(BasicIntroTest, MissingRecordsAndTheTitleFallback) {
    // No key 1: "TEMP DATA"; keys 2 and 4 without 3: the gap shows empty, nothing is dereferenced.
    FillData({{2, "Uno", ""}, {4, "Tres", ""}});
    TestIntro& s = Show();
    EXPECT_EQ(s.GetItemText(0)->GetText(), "TEMP DATA");
    EXPECT_EQ(s.GetItemCount(), 2);
    for (int i = 0; i < 4; ++i) s.OnIntroTimer();
    EXPECT_EQ(ShownItems(), 2);
}

TEST_F(BasicIntroTest, DownloadedChaptersNameThemselvesInTheLessonBar) {
    struct Case {
        const char* chapter;
        const char* title;
        const char* item; // null: item 6 is left alone
    };
    for (const Case& c : {Case{"A1", "", "Netpack A1"}, Case{"A1", "Viajes", "Viajes"}, Case{"50", "", nullptr},
                          Case{"00", "", nullptr}}) {
        SCOPED_TRACE(std::string(c.chapter) + "/" + c.title);
        frame.SetCurrentChapterId(c.chapter);
        DataList& packs = frame.info.m_GlobalDataManager.m_dlNetpacks;
        packs.SetMode(DataList::Ordered);
        auto pack = std::make_unique<CDATANetpacks>();
        pack->m_strChapter = c.chapter;
        pack->m_strName = c.title;
        packs.Add(std::move(pack));
        FillData({{1, "Titulo", ""}});
        TestIntro& s = Show();
        if (c.item)
            EXPECT_EQ(s.items[6], c.item);
        else
            EXPECT_TRUE(s.items.empty());
    }
}

TEST_F(BasicIntroTest, LeavingEndsTheReadingAndClosesTheMovie) {
    FillData({{1, "Saludos", ""}, {2, "Uno", ""}});
    TestIntro& s = Show();
    s.OnIntroTimer();
    s.ActivateCanvas(false);
    EXPECT_FALSE(s.HasMovie());
    EXPECT_EQ(s.GetNextItem(), 0);
    EXPECT_FALSE(s.movie->open);
    // Without a movie a command navigates, after showing every point.
    Command(CBasicIntro::CMD_PLAY);
    EXPECT_EQ(ShownItems(), 2);
    EXPECT_FALSE(s.movie->IsPlaying());
}

TEST_F(BasicIntroTest, TheRegistryMakesTheScreen) {
    RegisterLessonScreens();
    const shell::ScreenFactory factory = shell::FindScreenFactory("CBasicIntro");
    ASSERT_TRUE(factory);
    EXPECT_TRUE(dynamic_cast<CBasicIntro*>(factory(kIdBasicIntro).get()));
}

// In the program on the sample course: the lesson bar the screen sets up for its two ids, and lesson
// 50's movie from the data folder.
class BasicIntroProgram : public shelltest::ShellTest {};

TEST_F(BasicIntroProgram, LessonBarAndMovieOfLessonFifty) {
    RegisterLessonScreens();
    Start();
    ASSERT_TRUE(frame().OpenChapter("50"));
    Go(kIdBasicIntro);
    auto* intro = dynamic_cast<CBasicIntro*>(frame().GetCurrentCanvas());
    ASSERT_NE(intro, nullptr);
    CLessonNavBar& bar = frame().GetLessonBar();
    EXPECT_EQ(bar.GetCurrentBarId(), shell::LESSON_BAR_BASIC);
    EXPECT_TRUE(intro->GetMoviePath().ends_with("\\Movie\\Chap50Intro.MOV")) << intro->GetMoviePath();
    EXPECT_NE(intro->GetMoviePath().find("DATA"), std::string::npos) << intro->GetMoviePath();
    EXPECT_NE(intro->GetMovie()->GetState(), TQuickTimeWin::None);
    EXPECT_EQ(intro->GetItemCount(), 5);
    EXPECT_EQ(intro->GetItemText(0)->GetText(), "Saludos: introducci\xF3n");
    // The title's control lies inside the screen, as its text does.
    const ui::Rect title = ui::mapWindowRect({}, intro->GetSafeHwnd(), ui::getWindowRect(intro->GetItemText(0)->GetSafeHwnd()));
    const ui::Rect client = ui::getClientRect(intro->GetSafeHwnd());
    EXPECT_EQ(client.intersect(title), title) << title.left << "," << title.top << "-" << title.right << "," << title.bottom;
    intro->SetCanvasId(kIdGoals);
    EXPECT_EQ(bar.GetCurrentBarId(), shell::LESSON_BAR_EXTENDED);

    // Chapter 01, of the travel course, has neither introduction movie nor palette: PLAY and STOP
    // act on no movie and show every point.
    Go(kIdHome);
    ASSERT_TRUE(frame().OpenChapter("01"));
    Go(kIdBasicIntro);
    intro = dynamic_cast<CBasicIntro*>(frame().GetCurrentCanvas());
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->GetMovie()->GetState(), TQuickTimeWin::None);
    EXPECT_EQ(intro->GetItemCount(), 5);
    EXPECT_FALSE(ui::isWindowVisible(intro->GetItemText(4)->GetSafeHwnd()));
    ui::sendMessage(intro->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CBasicIntro::CMD_PLAY, 0);
    ui::sendMessage(intro->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CBasicIntro::CMD_STOP, 0);
    EXPECT_TRUE(ui::isWindowVisible(intro->GetItemText(4)->GetSafeHwnd()));
}

// At each size, in the program on the sample course, whose introduction movies are 320 pixels wide
// (their window takes the movie's size, past the place the layout gives it): the title, the bullets
// and the points stand clear of the movie and at least 10 pixels clear of the rule beside it, inside
// the screen, once PLAY has started the movie and every point is shown.
class BasicIntroSizes : public shelltest::ShellTest, public ::testing::WithParamInterface<ui::Size> {
protected:
    BasicIntroSizes() : ShellTest(shelltest::kCourse, GetParam()) {}
};

TEST_P(BasicIntroSizes, TheTextsStandClearOfTheMovieAndItsRule) {
    RegisterLessonScreens();
    Start();
    ASSERT_TRUE(frame().OpenChapter("60"));
    Go(kIdBasicIntro);
    auto* intro = dynamic_cast<CBasicIntro*>(frame().GetCurrentCanvas());
    ASSERT_NE(intro, nullptr);
    ui::sendMessage(intro->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CBasicIntro::CMD_PLAY, 0);
    desk.pumpPending();
    const ui::HWND screen = intro->GetSafeHwnd();
    const ui::Rect movie = shell::ChildRect(screen, intro->GetMovie()->GetSafeHwnd());
    const ui::Rect client = ui::getClientRect(screen);
    const int rule = movie.right + 20;
    std::vector<const TWnd*> texts{intro->GetItemText(0)};
    for (int i = 0; i < CBasicIntro::kPoints; ++i) {
        texts.push_back(intro->GetBullet(i));
        texts.push_back(intro->GetItemText(i + 1));
    }
    for (const TWnd* text : texts) {
        ASSERT_TRUE(text && text->HasWindow());
        EXPECT_TRUE(ui::isWindowVisible(text->GetSafeHwnd()));
        const ui::Rect r = shell::ChildRect(screen, text->GetSafeHwnd());
        EXPECT_GE(r.left, rule + 10) << "at " << r.left << ", the rule at " << rule;
        EXPECT_EQ(client.intersect(r), r) << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BasicIntroSizes, ::testing::Values(ui::Size{640, 480}, ui::Size{800, 600}, ui::Size{1024, 768}),
                         [](const ::testing::TestParamInfo<ui::Size>& info) { return std::to_string(info.param.cx); });

} // namespace
