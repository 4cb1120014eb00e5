// The home screen, the pronunciation and cultural movies menus, the course goals and the credits in
// the program on the sample course: what each shows for the learner's course and the course data,
// where its clicks lead, and the credits' strips stepped tick by tick.
#include "tests/shell/ProgramFixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "data/ChapterRecords.h"
#include "framework/ControlCommand.h"
#include "framework/ScreenCheck.h"
#include "framework/StringTable.h"
#include "framework/BackDrop.h"
#include "framework/ButtonText.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "shell/CanvasCredits.h"
#include "shell/CanvasCultMenu.h"
#include "shell/CanvasHome.h"
#include "shell/CanvasIntro.h"
#include "shell/CanvasPronunc.h"
#include "shell/ShellScreens.h"
#include "shell/UserPreferences.h"
#include "platform/ui/Palette.h"
#include "tests/support/ShownWhereDrawn.h"

using namespace shelltest;
namespace ui = platform::ui;

namespace {

class HomeScreens : public ShellTest {
protected:
    // Starts the program, in the 640 layout when asked. The quit a program before it left is gone.
    void StartProgram(bool small = false) {
        ui::MSG quit;
        while (ui::peekMessage(quit, {}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE)) {
        }
        auto app = std::make_unique<CMainApp>();
        if (small) app->SetCommandLine("/640Debug");
        app_ = std::move(app);
        ASSERT_TRUE(app_->InitInstance());
        desk.pumpPending();
    }
    template <class T>
    T* Show(int id) {
        Go(id);
        return dynamic_cast<T*>(frame().GetCurrentCanvas());
    }
    // An App.plv text as a test wants it.
    static void SetText(const char* name, const std::string& text) {
        auto* variable = const_cast<AppVariable*>(GetAppVariables()->Find(name));
        ASSERT_NE(variable, nullptr) << name;
        variable->type = AppVariable::Text;
        variable->text = text;
    }
    // The navigations waiting for the frame, taken from the queue.
    std::vector<int> TakeNavigations() {
        std::vector<int> ids;
        ui::MSG msg;
        while (ui::peekMessage(msg, frame().GetSafeHwnd(), MSG_NAVIGATE, MSG_NAVIGATE, ui::PM_REMOVE))
            ids.push_back(static_cast<int>(msg.lParam));
        return ids;
    }
    // The screen as shown, also left in the test's folder for a look.
    ui::Bitmap Shot(const char* name) {
        desk.pumpPending();
        desk.present();
        const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "home-screens";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!ec) desk.saveFrame(dir / name);
        return desk.frame();
    }
    static int CountDark(const ui::Bitmap& b, const ui::Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += (b.at(x, y) & 0xFFFFFF) < 0x303030;
        return n;
    }
    static void Hover(TButtonText* entry) {
        ASSERT_NE(entry, nullptr);
        // The list's entries report a hover from the second move inside.
        const ui::Rect hit = entry->GetHitRect();
        const ui::Point middle{(hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2};
        ui::sendMessage(entry->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(middle.x, middle.y));
        ui::sendMessage(entry->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(middle.x + 1, middle.y));
    }
};

// ---- home ----

TEST_F(HomeScreens, TheExtendedEntryNamesTheLearnersCourse) {
    StartProgram();
    struct Case {
        int course;
        const char* language;
        const char* caption;     // upper case, as shown
        const char* courseName;  // kept for the description
        const char* picture;     // hovering the entry
        const char* description; // its App.plv key
    };
    const Case cases[] = {
        {0, "English", "CURSOS TEMÁTICOS", "", "ANI_HOMEMENU_EXTEND", "HOME_EXT_DESC"},
        {1, "French", "CURSOS TEMÁTICOS", "", "ANI_HOMEMENU_EXTEND", "HOME_EXT_DESCFRENCH"},
        {2, "English", "VIAJES - CURSO TEMÁTICO", "Viajes", "ANI_HOMEMENU_TRAVEL", "HOME_TRAVEL_DESC"},
        {3, "English", "NEGOCIOS - CURSO TEMÁTICO", "Negocios", "ANI_HOMEMENU_BUSINESS", "HOME_BUS_DESC"},
        {3, "French", "COMPRAS - CURSO TEMÁTICO", "Compras", "ANI_HOMEMENU_SHOPPING", "HOME_SHOP_DESC"},
        {4, "English", "COTIDIANO - CURSO TEMÁTICO", "Cotidiano", "ANI_HOMEMENU_EVERYDAY", "HOME_EVERYDAY_DESC"},
        // A number past the courses keeps the name found last.
        {7, "English", "COTIDIANO - CURSO TEMÁTICO", "Cotidiano", "ANI_HOMEMENU_EVERYDAY", "HOME_EVERYDAY_DESC"},
    };
    auto* home = Show<CCanvasHome>(kIdHome);
    ASSERT_NE(home, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.course) + " " + c.language);
        SetText("Language", c.language);
        ASSERT_EQ(SetUserCourse(c.course), 1);
        Go(kIdProgress);
        Go(kIdHome);
        ASSERT_EQ(frame().GetCurrentCanvas(), home);
        const auto entries = home->GetMenu()->GetEntries(0);
        ASSERT_EQ(entries.size(), 5u);
        // cp1252 texts: the accented capital is one byte.
        std::string caption = c.caption;
        for (std::size_t at; (at = caption.find("\xC3\x81")) != std::string::npos;) caption.replace(at, 2, "\xC1");
        EXPECT_EQ(entries[2]->GetText(), caption);
        std::string name = c.courseName;
        EXPECT_EQ(home->GetCourseName(), name);
        // Activation shows the pronunciation's description; the entry's hover its own.
        EXPECT_EQ(home->GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_PRONUNC");
        Hover(entries[2]);
        EXPECT_EQ(home->GetItemPicture()->GetResourceName(), c.picture);
        EXPECT_EQ(home->GetDescription()->GetText(), GetAppString(c.description));
        // Leaving the entry for the empty screen shows the pronunciation's description again.
        ui::sendMessage(home->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(5, 400));
        EXPECT_EQ(home->GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_PRONUNC");
        EXPECT_EQ(home->GetDescription()->GetText(),
                  GetAppString("HOME_PRON_DESC1") + c.language + GetAppString("HOME_PRON_DESC2"));
    }
    // The cultural movies' picture and text are named after the course language.
    SetText("Language", "English");
    home->ShowItemDescription(201);
    EXPECT_EQ(home->GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_CULTMOV_ENGLISH");
    EXPECT_EQ(home->GetDescription()->GetText(), GetAppString("HOME_CULTMOV_DESC_ENGLISH"));
    // The three rule lines: under and left of the entries, under the small buttons across the picture.
    CCanvasHome::Line lines[3];
    ASSERT_TRUE(home->GetRuleLines(lines));
    EXPECT_EQ(lines[0].y0, lines[0].y1);
    EXPECT_EQ(lines[1].x0, lines[0].x0);
    EXPECT_LT(lines[1].y0, lines[0].y0);
    EXPECT_EQ(lines[2].y0, ui::mapWindowRect({}, home->GetSafeHwnd(), ui::getWindowRect(home->GetSignInButton()->GetSafeHwnd())).bottom);
}

TEST_F(HomeScreens, HomeClicksPostOneNavigationAndSetTheCourseMode) {
    StartProgram();
    auto* home = Show<CCanvasHome>(kIdHome);
    ASSERT_NE(home, nullptr);
    CMainApp& app = *GetMainApp();
    struct Case {
        int id;
        int modeBefore, modeAfter;
        bool navigates;
    };
    const Case cases[] = {
        {320, 1, 0, true}, {322, 1, 0, true}, {321, 0, 1, true}, {141, 1, 1, true}, {201, 2, 2, true},
        {307, 1, 1, true}, {308, 0, 0, true}, {339, 2, 2, true}, {323, 1, 1, true}, {999, 1, 1, false},
        {0, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        app.m_nCourseMode = c.modeBefore;
        EXPECT_EQ(ui::sendMessage(home->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(c.id), 0), 0);
        EXPECT_EQ(app.m_nCourseMode, c.modeAfter);
        EXPECT_EQ(TakeNavigations(), c.navigates ? std::vector<int>{c.id} : std::vector<int>{});
    }
    // The small buttons carry their screens' ids; the entries theirs.
    EXPECT_EQ(home->GetSignInButton()->GetCommandId(), 141);
    EXPECT_EQ(home->GetTourButton()->GetCommandId(), 308);
    EXPECT_EQ(home->GetExitButton()->GetCommandId(), 323);
    std::vector<int> ids;
    for (TButtonText* entry : home->GetMenu()->GetEntries(0)) ids.push_back(entry->GetCommandId());
    EXPECT_EQ(ids, (std::vector<int>{320, 322, 321, 339, 201}));
}

TEST_F(HomeScreens, AMissingArtworkIsLoggedAndTheScreenStillShows) {
    StartProgram();
    auto* home = Show<CCanvasHome>(kIdHome);
    ASSERT_NE(home, nullptr);
    SetText("Language", "Klingon");
    home->ShowItemDescription(201);
    // The picture shows the error artwork in its place; the text is the (missing) variable's: empty.
    EXPECT_EQ(home->GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_CULTMOV_KLINGON");
    EXPECT_EQ(home->GetDescription()->GetText(), "");
    EXPECT_TRUE(home->IsShown());
    EXPECT_TRUE(boxes.empty());
}

// ---- pronunciation ----

TEST_F(HomeScreens, PronunciationShowsTheDrillUnderTheMouseAndOpensTheBasicChapter) {
    StartProgram();
    auto* menu = Show<CCanvasPronunc>(320);
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->GetMenu()->GetEntries(0);
    ASSERT_EQ(entries.size(), 5u);
    struct Case {
        int entry;
        const char* picture;
        const char* text;
    };
    for (const Case& c : {Case{0, "ANI_PRONMENU_ABC", "ABCTEXT"}, Case{1, "ANI_PRONMENU_VOW", "VOWTEXT"},
                          Case{2, "ANI_PRONMENU_VOWCOMB", "VOWCOMBTEXT"}, Case{3, "ANI_PRONMENU_CONS", "CONSTEXT"},
                          Case{4, "ANI_PRONMENU_CONCOMB", "CONSCOMBTEXT"}}) {
        SCOPED_TRACE(c.entry);
        Hover(entries[static_cast<std::size_t>(c.entry)]);
        EXPECT_EQ(menu->GetItemPicture()->GetResourceName(), c.picture);
        EXPECT_EQ(menu->GetDescription()->GetText(), GetAppString(c.text));
    }
    // Hover, then the empty screen: back to the alphabet; an unknown id gives the alphabet too.
    ui::sendMessage(menu->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(5, 400));
    EXPECT_EQ(menu->GetItemPicture()->GetResourceName(), "ANI_PRONMENU_ABC");
    EXPECT_EQ(menu->GetDescription()->GetText(), GetAppString("ABCTEXT"));
    menu->ShowItem(224);
    menu->ShowItem(5);
    EXPECT_EQ(menu->GetDescription()->GetText(), GetAppString("ABCTEXT"));
    CCanvasPronunc::Line lines[2];
    ASSERT_TRUE(menu->GetRuleLines(lines));
    EXPECT_EQ(lines[0].x1, lines[1].x0);

    // A drill opens chapter "00", then goes to its screen.
    ui::sendMessage(menu->GetSafeHwnd(), MSG_FLEXBUTTON_UP, 223, 0);
    EXPECT_EQ(frame().GetChapter(), "00");
    EXPECT_EQ(TakeNavigations(), std::vector<int>{223});
}

TEST(HomeScreensCourse, APronunciationDrillWhoseChapterFailsLeavesTheMenu) {
    const fs::path copy = fs::path(PARLAVO_TEST_TMP) / "pronunc_no_chapter00";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(kCourse, copy, fs::copy_options::recursive);
    fs::remove(copy / "DATA" / "Chapter Libraries" / "Chap00.trl");
    CourseFolder folder(copy);
    LoadProgramResources();
    ResetFirstSignIn();
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    std::vector<std::string> boxes;
    desk.setMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return ui::IDOK;
    });
    {
        CMainApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.GetMainFrame();
        ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, 320);
        desk.pumpPending();
        auto* menu = dynamic_cast<CCanvasPronunc*>(frame.GetCurrentCanvas());
        ASSERT_NE(menu, nullptr);
        ui::sendMessage(menu->GetSafeHwnd(), MSG_FLEXBUTTON_UP, 221, 0);
        ui::MSG msg;
        EXPECT_FALSE(ui::peekMessage(msg, frame.GetSafeHwnd(), MSG_NAVIGATE, MSG_NAVIGATE, ui::PM_REMOVE));
        desk.pumpPending();
        EXPECT_EQ(frame.GetCurrentCanvas(), menu);
        EXPECT_EQ(frame.GetChapter(), "");
        EXPECT_EQ(boxes, std::vector<std::string>{"The Chapter Resources could not be found"});
        ui::destroyWindow(frame.GetSafeHwnd());
        desk.pumpPending();
        app.ExitInstance();
    }
}

// ---- cultural movies ----

TEST_F(HomeScreens, TheCulturalMenuListsTheMoviesAndPlaysTheChosenOne) {
    StartProgram();
    auto* menu = Show<CCanvasCultMenu>(201);
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->GetMenu()->GetEntries(0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->GetText(), "Un d\xED" "a en Nueva York");
    EXPECT_EQ(menu->GetPreloadedCount(), 2u) << "the course has two movie pictures";
    EXPECT_EQ(menu->GetPictureReference(), (ui::Rect{60, 0, 380, 240})) << "not up under the bar";
    EXPECT_EQ(menu->GetPaletteName(), "ANI_CULTMENU_1");
    Hover(entries[1]);
    EXPECT_EQ(menu->GetItemPicture()->GetResourceName(), "ANI_CULTMENU_2");
    ui::sendMessage(menu->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(900, 600));
    EXPECT_EQ(menu->GetItemPicture()->GetResourceName(), "ANI_CULTMENU_1");
    // The movie's number goes to the frame; 0 counts as the first.
    ui::sendMessage(menu->GetSafeHwnd(), MSG_FLEXBUTTON_UP, 2, 0);
    EXPECT_EQ(frame().GetCulturalMovie(), "ENCM02");
    ui::sendMessage(menu->GetSafeHwnd(), MSG_FLEXBUTTON_UP, 0, 0);
    EXPECT_EQ(frame().GetCulturalMovie(), "ENCM01");
    EXPECT_EQ(TakeNavigations(), (std::vector<int>{335, 335}));
}

TEST_F(HomeScreens, TheMovieCountDecidesTheEntries) {
    struct Case {
        const char* total;
        int entries, pages;
        int pictureTop;
        const char* lastCaption;
    };
    const Case cases[] = {
        // The picture is centred on the column (top = 15 per entry - 60) as far as the client area
        // (426 high) leaves room for its 240 rows.
        {"0", 0, 1, 0, nullptr},
        {"many", 0, 1, 0, nullptr},
        {" 12 movies", 12, 2, 120, "Cultural Menu 12"},
        {"3", 3, 1, 0, "Cultural Menu 3"},
        {"25", 25, 3, 186, "Cultural Menu 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        TearDown();
        StartProgram();
        SetText("CultMovTotal", c.total);
        auto* menu = Show<CCanvasCultMenu>(201);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetMenu()->GetAddedCount(), c.entries);
        EXPECT_EQ(menu->GetMenu()->GetPageCount(), c.pages);
        EXPECT_EQ(menu->GetPictureReference().top, c.pictureTop);
        if (c.lastCaption) {
            const int last = c.entries - 1;
            const auto page = menu->GetMenu()->GetEntries(last / 10);
            EXPECT_EQ(page.back()->GetText(), c.lastCaption);
            EXPECT_EQ(page.back()->GetCommandId(), c.entries);
        }
        EXPECT_EQ(menu->GetPreloadedCount(), 2u) << "pictures past the tenth are never preloaded";
    }
}

TEST_F(HomeScreens, AQuitDuringThePreloadingLeavesTheMenuUnbuilt) {
    StartProgram();
    ui::desktop().postQuitMessage(0);
    auto* menu = Show<CCanvasCultMenu>(201);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenu(), nullptr);
    EXPECT_EQ(menu->GetItemPicture(), nullptr);
    CCanvasCultMenu::Line line;
    EXPECT_FALSE(menu->GetRuleLine(line));
    // The quit stays for the main loop.
    ui::MSG msg;
    EXPECT_TRUE(ui::peekMessage(msg, {}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE));
}

// ---- course goals ----

TEST_F(HomeScreens, TheGoalsComeFromTheChaptersIntroductionRecords) {
    StartProgram();
    ASSERT_TRUE(frame().OpenChapter("01"));
    CLessonNavBar& bar = frame().GetLessonBar();
    bar.SelectBar(7);
    auto* goals = Show<CCanvasIntro>(317);
    ASSERT_NE(goals, nullptr);
    desk.pumpPending();
    EXPECT_EQ(bar.GetCurrentBarId(), 3);
    ASSERT_NE(goals->GetGoalLabel(0), nullptr);
    EXPECT_EQ(goals->GetGoalLabel(0)->GetText(), "En el aeropuerto: objetivos");
    EXPECT_EQ(goals->GetGoalLabel(4)->GetText(), "Pedir ayuda y entender los avisos del aeropuerto.");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(goals->GetBullet(k)->GetText(), "\x95") << k;
    EXPECT_EQ(goals->GetGoalCount(), 5);
    ASSERT_NE(goals->GetItemPicture(), nullptr);
    EXPECT_EQ(goals->GetItemPicture()->GetResourceName(), "ANI_GOALS_PIC");
    const ui::Rect picture = goals->GetPictureRect();
    // On screen: the heading and the goal lines in dark text right of the picture, the rule between.
    {
        const ui::Bitmap shot = Shot("317.png");
        const ui::Point origin = ui::clientToScreen(goals->GetSafeHwnd(), {0, 0});
        const ui::Rect text{origin.x + picture.right + 50, origin.y + picture.top - 20, origin.x + 1000,
                            origin.y + picture.top + 8 * g_nFlexButtonHeight};
        EXPECT_GT(CountDark(shot, text), 1500);
        const ui::Rect rule{origin.x + picture.right + 28, origin.y + picture.top, origin.x + picture.right + 33,
                            origin.y + picture.bottom};
        EXPECT_GT(CountDark(shot, rule), picture.height() - 2);
    }
    // Rows: heading one row high, goals two, right of the picture.
    const ui::Rect heading = ui::mapWindowRect({}, goals->GetSafeHwnd(), ui::getWindowRect(goals->GetGoalLabel(0)->GetSafeHwnd()));
    EXPECT_EQ(heading, (ui::Rect{picture.right + 50, picture.top - 20, 1024 - 20, picture.top - 20 + g_nFlexButtonHeight}));

    // Without new data the rows stay; with it they are made again from the records.
    EXPECT_EQ(ui::sendMessage(goals->GetSafeHwnd(), MSG_CONTROL_COMMAND, 0, 0), 0);
    DataList& records = frame().GetInfoManager()->m_ChapterDataManager.m_dlIntroduction;
    struct Case {
        std::vector<std::uint32_t> keys;
        const char* heading;
        int filled; // goal rows with text
    };
    const Case cases[] = {
        {{}, "TEMP DATA", 0},
        {{1}, "Goal 1", 0},
        {{1, 2, 3, 4, 5, 6, 7}, "Goal 1", 4},
        {{1, 3, 9}, "Goal 1", 1}, // key 2 is missing: row 1 empty, row 2 from key 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading + std::to_string(c.keys.size()));
        records.RemoveAll();
        for (std::uint32_t key : c.keys) {
            auto record = std::make_unique<CDATACIntroduction>();
            record->m_nKey = key;
            record->m_strCaption = "Goal " + std::to_string(key);
            records.Add(std::move(record));
        }
        goals->LoadData();
        EXPECT_EQ(ui::sendMessage(goals->GetSafeHwnd(), MSG_CONTROL_COMMAND, 0, 0), 1);
        EXPECT_EQ(goals->GetGoalLabel(0)->GetText(), c.heading);
        int filled = 0;
        for (int k = 1; k <= 4; ++k) {
            const std::string text = goals->GetGoalLabel(k)->GetText();
            filled += !text.empty();
            EXPECT_EQ(goals->GetBullet(k - 1)->GetText(), text.empty() ? "" : "\x95");
            if (!text.empty()) {
                EXPECT_EQ(text, "Goal " + std::to_string(k + 1));
            }
        }
        EXPECT_EQ(filled, c.filled);
    }
    // Leaving frees the picture; coming back makes it anew. On bar 3 already, the bar is left as is.
    Go(kIdHome);
    EXPECT_EQ(goals->GetItemPicture(), nullptr);
    bar.SelectBar(3);
    bar.SetItemTitle(4, "kept");
    goals->SetCanvasId(317);
    EXPECT_EQ(bar.GetCurrentBarId(), 3);
}

// ---- credits ----

// The credits with the ticks given by the test, on the backdrop the screen registry gives them.
class SteppedCredits : public CCanvasCredits {
public:
    static const char* Backdrop() {
        const auto& screens = ShellScreens();
        const auto it = std::find_if(screens.begin(), screens.end(), [](const ShellScreen& s) { return s.id == kIdCredits; });
        return it == screens.end() ? "" : it->backdrop;
    }
    bool Make() { return Create("CCanvasCredits", Backdrop()); }
    // Made and shown as the frame shows the credits: the activation starts them. Painted first: a
    // repaint shows the backdrop alone, as the ticks' drawing is not kept.
    bool ShowIn(CMainFrame& frame, ui::Desktop& desk) {
        SetFlags(0x4060);
        SetCanvasIdValue(kIdCredits);
        if (!Make()) return false;
        frame.ShowCanvas(this);
        desk.pumpPending();
        return true;
    }

protected:
    bool StartTimer() override { return false; }
};

TEST_F(HomeScreens, CreditStripsStartApartRiseAndRecycle) {
    struct Case {
        bool small;
        int strips, spacing, startY;
    };
    for (const Case c : {Case{true, 4, 27, 360}, Case{false, 5, 30, 500}}) {
        SCOPED_TRACE(c.strips);
        TearDown();
        StartProgram(c.small);
        Go(kIdHome);
        SteppedCredits credits;
        ASSERT_TRUE(credits.Make());
        credits.Start();
        EXPECT_FALSE(credits.IsRunning());
        ASSERT_EQ(credits.GetStripCount(), c.strips);
        for (int i = 0; i < c.strips; ++i) {
            EXPECT_EQ(credits.GetStrip(i)->nDelay, i * c.spacing);
            EXPECT_EQ(credits.GetStrip(i)->y, c.startY);
            EXPECT_EQ(credits.GetStrip(i)->nBlur, 25);
        }
        EXPECT_EQ(credits.GetStrip(0)->strFirst, "Dise\xF1o del curso"); // in code page 1252
        EXPECT_EQ(credits.GetStrip(0)->strSecond, "") << "a section heading";
        EXPECT_EQ(credits.GetTextsLeft(), static_cast<std::size_t>(196 - 2 * c.strips));
        // Sharp after 12 ticks, blurring again once the hold has run out.
        for (int t = 0; t < 12; ++t) credits.Tick();
        EXPECT_EQ(credits.GetStrip(0)->nBlur, 1);
        EXPECT_EQ(credits.GetStrip(1)->y, c.startY) << "still waiting";
        // Three pixels a tick up to y 35: 109 ticks from 360.
        const int rise = (c.startY - 35 + 2) / 3;
        if (c.startY == 360) {
            EXPECT_EQ(rise, 109);
        }
        for (int t = 12; t < rise - 1; ++t) credits.Tick();
        EXPECT_GT(credits.GetStrip(0)->y, 35);
        EXPECT_GT(credits.GetStrip(0)->nBlur, 1);
        credits.Tick();
        // At the top: the strip starts again below with the next texts.
        EXPECT_EQ(credits.GetStrip(0)->y, c.startY);
        EXPECT_EQ(credits.GetStrip(0)->nBlur, 25);
        EXPECT_EQ(credits.GetStrip(0)->strFirst,
                  framework::ProgramStringTable().Find(CCanvasCredits::kFirstTextId + 2 * static_cast<unsigned>(c.strips)).value_or("?"));
        // Leaving and coming back starts from the top of the table.
        credits.Stop();
        EXPECT_EQ(credits.GetStrip(0), nullptr);
        credits.Start();
        EXPECT_EQ(credits.GetStrip(0)->strFirst, "Dise\xF1o del curso"); // in code page 1252
    }
}

TEST_F(HomeScreens, TheCreditsEndWithTheNoticeAndNoTimer) {
    StartProgram(true);
    Go(kIdHome);
    SteppedCredits credits;
    ASSERT_TRUE(credits.ShowIn(frame(), desk));
    for (int t = 0; t < 40; ++t) credits.Tick();
    const ui::Bitmap rolling = Shot("347-rolling.png");
    int ticks = 0;
    while (!credits.IsFinished() && ticks < 20000) {
        credits.Tick();
        ++ticks;
    }
    ASSERT_TRUE(credits.IsFinished());
    EXPECT_TRUE(credits.AreTextsDone());
    EXPECT_EQ(credits.GetTextsLeft(), 0u);
    EXPECT_FALSE(credits.IsNoticeShown());
    const ui::Bitmap ended = Shot("347-ended.png");
    credits.Tick();
    EXPECT_TRUE(credits.IsNoticeShown());
    EXPECT_EQ(credits.GetStrip(0), nullptr);
    EXPECT_FALSE(credits.IsRunning());
    credits.Tick();
    EXPECT_EQ(credits.GetTicks(), ticks + 41);
    // The notice in the middle of the screen, where the strips had been erased; a strip while rolling.
    const ui::Bitmap notice = Shot("347-notice.png");
    const ui::Point origin = ui::clientToScreen(credits.GetSafeHwnd(), {0, 0});
    const int c = (ui::getClientRect(credits.GetSafeHwnd()).width() - 500) / 2;
    int changed = 0;
    for (int y = origin.y + 100; y < origin.y + 300; ++y)
        for (int x = origin.x + c; x < origin.x + c + 500; ++x) changed += notice.at(x, y) != ended.at(x, y);
    EXPECT_GT(changed, 1000);
    int strip = 0;
    for (int y = origin.y + 200; y < origin.y + 420; ++y)
        for (int x = origin.x + c; x < origin.x + c + 500; ++x) strip += rolling.at(x, y) != ended.at(x, y);
    EXPECT_GT(strip, 300);
    // Another screen before the credits go.
    Go(kIdProgress);
}

// The credits tell the screen check which texts they show: a strip once it is sharp, where the last
// tick drew it, and the notice at the end; the frame's title strip tells its title. Each of them
// reads on the backdrop under it.
TEST_F(HomeScreens, TheCreditsAndTheTitleStripReportTheTextsTheyShow) {
    StartProgram(true);
    Go(kIdHome);
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(frame().GetSafeHwnd(), GetAppString("TITLE")));
    SteppedCredits credits;
    ASSERT_TRUE(credits.ShowIn(frame(), desk));
    const auto unread = [&] {
        const std::string mine = "control " + std::to_string(ui::getDlgCtrlID(credits.GetSafeHwnd())) + " ";
        std::string found;
        for (const std::string& finding : framework::CheckShownControls(frame().GetSafeHwnd(), "credits"))
            if (finding.find(mine) != std::string::npos) found += "\n" + finding;
        return found;
    };
    for (int t = 0; t < 11; ++t) credits.Tick();
    EXPECT_TRUE(ui::shownTexts(credits.GetSafeHwnd()).empty()) << "still sharpening";
    credits.Tick();
    Shot("347-sharp.png");
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(credits.GetSafeHwnd(), "Dise\xF1o del curso"));
    EXPECT_EQ(unread(), "");
    while (!credits.IsNoticeShown() && credits.GetTicks() < 20000) credits.Tick();
    const std::string notice = framework::ProgramStringTable().Find(CCanvasCredits::kNoticeId).value_or("");
    ASSERT_FALSE(notice.empty());
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(credits.GetSafeHwnd(), notice));
    Shot("347-notice.png");
    EXPECT_EQ(unread(), "");
    Go(kIdProgress);
}

// As the strips rise, the column shows the backdrop wherever no strip is: a strip's last rows of ink
// leave nothing behind.
TEST_F(HomeScreens, RisingCreditStripsLeaveNothingBehind) {
    StartProgram(false);
    Go(kIdHome);
    SteppedCredits credits;
    ASSERT_TRUE(credits.ShowIn(frame(), desk));
    const ui::Bitmap ground = Shot("347-ground.png");
    const ui::Point origin = ui::clientToScreen(credits.GetSafeHwnd(), {0, 0});
    const int left = credits.GetStrip(0)->x;
    for (const int ticks : {40, 60, 80}) {
        while (credits.GetTicks() < ticks) credits.Tick();
        const ui::Bitmap shot = Shot("347-risen.png");
        std::string left_behind;
        for (int y = 0; y < ui::getClientRect(credits.GetSafeHwnd()).height(); ++y) {
            bool covered = false;
            for (int s = 0; s < credits.GetStripCount(); ++s) {
                // Drawn at its y before the tick took it up.
                const int top = credits.GetStrip(s)->y + CCanvasCredits::kRisePerTick;
                covered = covered || (y >= top && y < top + CCanvasCredits::kStripHeight);
            }
            if (covered) continue;
            int differing = 0;
            for (int x = left; x < left + CCanvasCredits::kStripWidth; ++x)
                differing += shot.at(origin.x + x, origin.y + y) != ground.at(origin.x + x, origin.y + y);
            if (differing) left_behind += " " + std::to_string(y);
        }
        EXPECT_EQ(left_behind, "") << "after " << ticks << " ticks, rows";
    }
    Go(kIdProgress);
}

// What the blur averages are palette indices: every index between the strips' ground (33) and their
// text colour must lie between the two colours, or the blurred edges show unrelated colours.
TEST_F(HomeScreens, CreditStripsHoldOnlyTheirRampFromGroundToText) {
    StartProgram();
    Go(kIdHome);
    SteppedCredits credits;
    ASSERT_TRUE(credits.Make());
    credits.Start();
    const int text = GetTextManager()->GetStyle(56)->GetTextIndex();
    ASSERT_EQ(GetTextManager()->GetStyle(57)->GetTextIndex(), text);
    const int low = std::min(text, 33), high = std::max(text, 33);
    ASSERT_GT(high - low, 4) << "a ramp, not a jump";
    const ui::Palette* palette = credits.GetPalette();
    ASSERT_NE(palette, nullptr);
    const auto channels = [&](int i) {
        const ui::PALETTEENTRY& e = palette->entry(static_cast<std::size_t>(i));
        return std::array<int, 3>{e.peRed, e.peGreen, e.peBlue};
    };
    for (int c = 0; c < 3; ++c)
        for (int i = low; i < high; ++i) {
            const int step = channels(i + 1)[c] - channels(i)[c];
            const int way = channels(high)[c] - channels(low)[c];
            EXPECT_TRUE(step == 0 || (step > 0) == (way > 0)) << "index " << i << " channel " << c;
        }
    for (int s = 0; s < credits.GetStripCount(); ++s) {
        const TBackDrop& strip = *credits.GetStrip(s)->pSurface;
        int inked = 0;
        for (int y = 0; y < strip.GetHeight(); ++y)
            for (int x = 0; x < strip.GetWidth(); ++x) {
                const int index = strip.GetBits()[y * strip.GetPitch() + x];
                EXPECT_TRUE(index >= low && index <= high) << "strip " << s << " at " << x << "," << y << ": " << index;
                inked += index != 33;
                if (index < low || index > high) return;
            }
        EXPECT_GT(inked, 50) << s;
    }
}

// Every entry's two lines, each drawn alone as the strip draws it, at 640 and at 1024 with the
// styles' sizes of each: blank rows part them, and both end inside the strip.
TEST_F(HomeScreens, CreditLinesStandApartInsideTheStrip) {
    for (const bool small : {true, false}) {
        SCOPED_TRACE(small);
        TearDown();
        StartProgram(small);
        Go(kIdHome);
        SteppedCredits credits;
        ASSERT_TRUE(credits.Make());
        credits.Start();
        TTextManager& text = *GetTextManager();
        const framework::StringTable& table = framework::ProgramStringTable();
        int pairs = 0;
        for (int i = 0; i + 1 < CCanvasCredits::kTextCount; i += 2) {
            CreditStrip strip;
            strip.strFirst = table.Find(CCanvasCredits::kFirstTextId + static_cast<unsigned>(i)).value_or("");
            strip.strSecond = table.Find(CCanvasCredits::kFirstTextId + static_cast<unsigned>(i) + 1).value_or("");
            if (strip.strSecond.empty()) continue;
            ++pairs;
            TBackDrop first(350, 50, 33), second(350, 50, 33);
            const auto [top, under] = credits.LineTops(strip);
            text.DrawText(&first, text.GetStyle(56), strip.strFirst, 0, top, 350, 50, TM_CENTER);
            text.DrawText(&second, text.GetStyle(57), strip.strSecond, 0, under, 350, 50, TM_CENTER);
            int firstEnd = -1, secondStart = -1, inked = 0;
            std::string rows; // which line inks each row, for the message
            for (int y = 0; y < 50; ++y) {
                bool a = false, b = false;
                for (int x = 0; x < 350; ++x) {
                    a = a || first.GetBits()[y * first.GetPitch() + x] != 33;
                    const bool bx = second.GetBits()[y * second.GetPitch() + x] != 33;
                    b = b || bx;
                    inked += bx;
                }
                if (a) firstEnd = y;
                if (b && secondStart < 0) secondStart = y;
                rows += a ? (b ? 'X' : '1') : (b ? '2' : '.');
            }
            SCOPED_TRACE(strip.strFirst + " / " + strip.strSecond + ": " + rows);
            EXPECT_GT(inked, 20);
            // One blank row reads as touching once the edges are smoothed.
            EXPECT_LT(firstEnd + 2, secondStart) << "the lines touch";
            TBackDrop whole(350, 100, 33); // the second line uncut
            text.DrawText(&whole, text.GetStyle(57), strip.strSecond, 0, 0, 350, 100, TM_CENTER);
            EXPECT_EQ(inked, std::count_if(whole.GetBits(), whole.GetBits() + whole.GetPitch() * 100,
                                           [](std::uint8_t i) { return i != 33; }))
                << "cut at the strip's foot";
        }
        EXPECT_GT(pairs, 80);
    }
}

TEST(CreditsBlur, TheBoxFilterAveragesIndicesWithTheKeyOutside) {
    struct Case {
        std::vector<std::uint8_t> in;
        int blur;
        std::vector<std::uint8_t> out;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, 0, {10, 20, 30, 40}},
        // blur 2: from x + 1 - 2 to x + 1.
        {{33, 99, 33, 33}, 2, {55, 55, 55, 33}},
        // blur 1: the pixel and the one before it (x + 0 - 1 to x + 0); before the row: 33.
        {{1, 3, 5, 7}, 1, {17, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.in.size());
        CCanvasCredits::BlurRow(c.in.data(), out.data(), static_cast<int>(c.in.size()), c.blur);
        EXPECT_EQ(out, c.out) << c.blur;
    }
}

} // namespace
