// The navigation bars: stepping and its delayed commit, clicks, hover activation, the layout of
// items, and timer expiries that arrive late. Timers run on a fake event source the test fires.
#include "ControlsFixture.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/MultimediaTimer.h"

namespace controls_test {
namespace {

// 24 x 24 bar artwork (fill 64) and an 18 x 12 artwork item whose three looks are 80, 81 and 82,
// keyed at its first stored pixel (rows from the bottom).
void dataBarArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_TOOLBARCRACK", 500, {Solid(24, 24, 64)});
    const auto look = [](std::uint8_t index) {
        return Frame(18, 12, [index](int x, int y) { return x == 0 && y == 11 ? kKey : index; });
    };
    AddArtwork(w, "ANI_ITEM", 501, {look(80), look(82), look(81)});
}

// Timer events kept by the test: `Advance` fires those due, in order of their due time.
class FakeTimers : public framework::TimerEventSource {
public:
    FakeTimers() : previous_(framework::SetTimerEventSource(this)) {}
    ~FakeTimers() override { framework::SetTimerEventSource(previous_); }
    std::uint32_t Set(std::uint32_t delayMs, bool, framework::TimerEventFunction function) override {
        if (refuse) return 0;
        events_[++last_] = {now + delayMs, std::move(function)};
        return last_;
    }
    bool Kill(std::uint32_t id) override { return events_.erase(id) != 0; }
    void Advance(std::uint64_t ms) {
        const std::uint64_t until = now + ms;
        for (;;) {
            auto next = events_.end();
            for (auto it = events_.begin(); it != events_.end(); ++it)
                if (it->second.due <= until && (next == events_.end() || it->second.due < next->second.due)) next = it;
            if (next == events_.end()) break;
            now = next->second.due;
            const std::uint32_t id = next->first;
            auto function = std::move(next->second.function);
            events_.erase(next);
            function(id);
        }
        now = until;
    }
    std::size_t Pending() const { return events_.size(); }
    // The function of the last event set, to run by hand after its owner is gone.
    framework::TimerEventFunction Last() const { return events_.empty() ? nullptr : events_.rbegin()->second.function; }
    std::uint32_t LastId() const { return last_; }
    std::uint64_t now = 0;
    bool refuse = false;

private:
    struct Event {
        std::uint64_t due;
        framework::TimerEventFunction function;
    };
    framework::TimerEventSource* previous_;
    std::map<std::uint32_t, Event> events_;
    std::uint32_t last_ = 0;
};

class NavFrame : public TFrameWindow {
public:
    struct Navigate {
        ui::WPARAM bar;
        ui::LPARAM value;
        std::uint64_t at;
    };
    std::vector<Navigate> navigations;
    int restores = 0;
    const FakeTimers* timers = nullptr;
    // What the navigation leads to (another screen, with its own bar), when set.
    std::function<void(ui::LPARAM)> onNavigate;
    void RestoreNavigation(const NavRecord*) override { ++restores; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == MSG_NAVIGATE) {
            navigations.push_back({wParam, lParam, timers ? timers->now : 0});
            if (onNavigate) onNavigate(lParam);
            return 0;
        }
        return TFrameWindow::WindowProc(message, wParam, lParam);
    }
};

// Titles "wNN" measure NN x 14; the hooks record what they are asked.
class Bar : public TDataBarToolBar {
public:
    int barValue = 0;
    std::vector<std::pair<int, int>> activated;
    platform::ui::Size MeasureItem(TDataBarItem* item) override {
        if (item->m_strTitle.size() > 1 && item->m_strTitle[0] == 'w') return {std::stoi(item->m_strTitle.substr(1)), 14};
        return TDataBarToolBar::MeasureItem(item);
    }
    int GetBarValue(int) override { return barValue; }
    int titleValue = 0;
    int GetTitleItemValue(int) override { return titleValue; }
    void OnItemActivated(int barId, int value) override {
        activated.emplace_back(barId, value);
        activatedOn = std::this_thread::get_id();
        if (opensBar != 0) HighlightBar(opensBar);
    }
    std::thread::id activatedOn;
    int opensBar = 0; // the bar an activation shows, as a collapsed bar's title opens its full bar
};

constexpr int kBar = 1;
constexpr std::uint32_t kSelectable = DBI_SELECTABLE;

class DataBars : public ControlsTest {
protected:
    DataBars() : ControlsTest(dataBarArtwork) {}
    void SetUp() override {
        ControlsTest::SetUp();
        app.ReadDisplayCaps();
        frame.timers = &timers;
        ASSERT_TRUE(frame.CreateFrame({0, 0, 320, 240}, "bars"));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        ASSERT_TRUE(bar.Create(&frame, "DEFAULT"));
        bar.SetHeight(30);
        bar.SetTitleStyle(kNormalStyle, 0);
        bar.SetItemStyle(kHoverStyle, 0);
        bar.SetHotStyle(kNormalStyle, 0);
        ui::showWindow(bar.GetSafeHwnd(), ui::SW_SHOW);
        frame.RecalcBars();
        // No screen is shown: the bar's surfaces draw through the colours of the test palette.
        std::array<PaletteEntry, 256> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {Palette()[i].red, Palette()[i].green, Palette()[i].blue, 0};
        TBackDrop(1, 1, 0).SetPalette(entries);
    }
    // Shows bar `id` and lets it paint, which lays its items out.
    void Show(int id = kBar) {
        bar.SelectBar(id);
        ui::updateWindow(bar.GetSafeHwnd());
        Pump();
    }
    void Add(int value, const std::string& title, std::uint32_t flags, int side = 1, int barId = kBar) {
        ASSERT_EQ(bar.AddItem(barId, value, title, side, flags, 0, 0, 0), 1);
    }
    TDataBarItem& Item(int value, int barId = kBar) { return *bar.FindBar(barId)->FindItem(value); }
    ui::Point Centre(int value) {
        const framework::Rect r = Item(value).m_rect;
        return Screen(bar, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void Click(int value) {
        desk.injectClick(Centre(value));
        Pump();
    }
    void Advance(std::uint64_t ms) {
        timers.Advance(ms);
        Pump();
    }
    std::vector<ui::LPARAM> Posted() const {
        std::vector<ui::LPARAM> values;
        for (const auto& n : frame.navigations) values.push_back(n.value);
        return values;
    }

    FakeTimers timers;
    NavFrame frame;
    Bar bar;
};

TEST_F(DataBars, StepsCommitOnlyTheLastAfterAPause) {
    Add(10, "w20", kSelectable | DBI_SELECTED);
    Add(11, "w20", kSelectable);
    Add(12, "w20", kSelectable);
    Show();
    ASSERT_EQ(bar.StepNext(kBar), &Item(11));
    Advance(1500);
    ASSERT_EQ(bar.StepNext(kBar), &Item(12));
    Advance(1999);
    EXPECT_TRUE(frame.navigations.empty());
    Advance(1);
    ASSERT_EQ(frame.navigations.size(), 1U);
    EXPECT_EQ(frame.navigations[0].value, 12);
    EXPECT_EQ(frame.navigations[0].bar, static_cast<ui::WPARAM>(kBar));
    EXPECT_EQ(frame.navigations[0].at, 3500U) << "2000 ms after the second step";
    // Wrapping: the next step after the last goes back to the first; the previous step walks back.
    EXPECT_EQ(bar.StepNext(kBar), &Item(10));
    EXPECT_EQ(bar.StepPrevious(kBar), &Item(12));
    EXPECT_EQ(bar.StepPrevious(kBar), &Item(11));
    Advance(2000);
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{12, 11}));
    EXPECT_TRUE(Item(11).m_bSelected);
    EXPECT_FALSE(Item(12).m_bSelected);
}

TEST_F(DataBars, StepsOverBarsWithOneOrNoSelectableItem) {
    Add(20, "w20", DBI_STATIC);
    Add(21, "w20", kSelectable | DBI_SELECTED);
    Add(30, "w20", DBI_STATIC, 1, 2);
    Add(31, "w20", 0, 1, 2);
    Show();
    EXPECT_EQ(bar.StepNext(kBar), &Item(21)) << "the only selectable item is chosen again";
    Advance(1000);
    EXPECT_EQ(bar.StepNext(kBar), &Item(21));
    Advance(1999);
    EXPECT_TRUE(frame.navigations.empty()) << "the second step restarted the commit";
    Advance(1);
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{21}));
    EXPECT_EQ(bar.StepNext(2), nullptr);
    EXPECT_EQ(bar.StepPrevious(2), nullptr);
    EXPECT_EQ(timers.Pending(), 0U);
    Advance(5000);
    EXPECT_EQ(frame.navigations.size(), 1U);
    // Without a timer a step commits at once.
    timers.refuse = true;
    EXPECT_EQ(bar.StepNext(kBar), &Item(21));
    Pump();
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{21, 21}));
}

TEST_F(DataBars, AClickPostsAtOnceAndCancelsAPendingStep) {
    Add(10, "w20", kSelectable | DBI_SELECTED);
    Add(11, "w20", kSelectable);
    Add(12, "w20", kSelectable);
    Show();
    bar.StepNext(kBar);
    Advance(500);
    Click(12);
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{12}));
    EXPECT_TRUE(Item(12).m_bSelected);
    EXPECT_FALSE(Item(11).m_bSelected) << "the stepped item lost its selection";
    Advance(5000);
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{12})) << "the pending commit posts nothing";
}

// Presses on the bars, each at a time of the window system's clock. The second press of a double
// click (within 500 ms and 2 pixels of the first) adds nothing, wherever it lands: also when the
// first one led to another screen whose bar has an item there, or opened a full bar over the
// collapsed one. Single clicks count wherever they fall in an item, and two clicks count as two when
// time passed between them or they fell apart.
struct PressCase {
    const char* name;
    int startBar;
    struct Press {
        int value;            // the item pressed, of the bar shown at the start
        int dx, dy;           // from the item's top-left corner; -1: its middle
        std::uint64_t afterMs; // since the press before
    };
    std::vector<Press> presses;
    std::vector<ui::LPARAM> posted;
    std::size_t activations;
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class DataBarPresses : public DataBars, public ::testing::WithParamInterface<PressCase> {};

TEST_P(DataBarPresses, TheSecondPressOfADoubleClickAddsNothing) {
    // Bar 1: items 40 and 41 side by side, 40 leading to a screen with bar 2; bar 2: item 50 where 40
    // lies; bar 3: a title that opens bar 2 when pressed, where 40 and 50 lie. A press names the item
    // of the bar shown at the start whose place it aims at.
    Add(40, "w40", 0);
    Add(41, "w40", 0);
    Add(50, "w40", 0, 1, 2);
    Add(60, "w40", DBI_STATIC | DBI_HOVER_ACTIVATES, 1, 3);
    bar.opensBar = 2;
    frame.onNavigate = [this](ui::LPARAM value) {
        if (value == 40) bar.SelectBar(2);
    };
    for (int shown : {3, 2, 1}) Show(shown); // each bar laid out once
    ASSERT_EQ(Item(40).m_rect, Item(50, 2).m_rect);
    ASSERT_EQ(Item(40).m_rect, Item(60, 3).m_rect);
    Show(GetParam().startBar);
    std::uint64_t now = 1000;
    desk.setClock([&now] { return now; });
    for (const PressCase::Press& press : GetParam().presses) {
        now += press.afterMs;
        const framework::Rect r = Item(press.value, GetParam().startBar).m_rect;
        const ui::Point at = press.dx < 0 ? ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}
                                          : ui::Point{r.left + press.dx, r.top + press.dy};
        desk.injectMouseMove(Screen(bar, at));
        desk.injectClick(Screen(bar, at));
        Pump();
    }
    desk.setClock({});
    EXPECT_EQ(Posted(), GetParam().posted);
    EXPECT_EQ(bar.activated.size(), GetParam().activations);
}

// The caption "w40" spans 50 x 14 pixels.
INSTANTIATE_TEST_SUITE_P(
    DataBars, DataBarPresses,
    ::testing::Values(
        PressCase{"ADoubleClickOnOneItem", 1, {{41, -1, -1, 0}, {41, -1, -1, 200}}, {41}, 0},
        PressCase{"ADoubleClickWhoseFirstPressLeadsToAnotherBar", 1, {{40, -1, -1, 0}, {40, -1, -1, 200}}, {40}, 0},
        PressCase{"ADoubleClickWhoseFirstPressOpensTheFullBar", 3, {{60, 10, 10, 0}, {60, 10, 10, 200}}, {}, 1},
        PressCase{"SingleClicksAtTheCornersAndTheMiddleOfACaption",
                  1,
                  {{41, 0, 0, 0}, {41, 49, 0, 600}, {41, 0, 13, 600}, {41, 49, 13, 600}, {41, -1, -1, 600}},
                  {41, 41, 41, 41, 41},
                  0},
        PressCase{"TwoClicksOnTwoItemsApartInTime", 1, {{41, -1, -1, 0}, {40, -1, -1, 600}}, {41, 40}, 0},
        PressCase{"TwoClicksOnOnePlaceApartInTimeTheSecondOnTheNextScreensBar", 1, {{40, -1, -1, 0}, {40, -1, -1, 501}}, {40, 50}, 0},
        PressCase{"TwoQuickClicksOnTwoItems", 1, {{41, -1, -1, 0}, {40, -1, -1, 100}}, {41, 40}, 0},
        PressCase{"TwoQuickClicksThreePixelsApart", 1, {{40, 10, 5, 0}, {40, 13, 5, 100}}, {40, 50}, 0}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST_F(DataBars, ClicksOnInertStaticAndTitleItems) {
    Add(0, "w20", kSelectable);       // value 0: inert
    Add(40, "w20", DBI_STATIC);       // static
    Add(41, "w30", DBI_TITLE);        // title
    Add(42, "w20", 0);                // plain, not selectable: posts without keeping a selection
    Show();
    Click(0);
    Click(40);
    EXPECT_TRUE(frame.navigations.empty());
    Click(41);
    EXPECT_TRUE(frame.navigations.empty()) << "bar value 0: the frame goes back instead";
    EXPECT_EQ(frame.restores, 1);
    bar.barValue = 9;
    Click(42);
    Click(41);
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{42, 9}));
    EXPECT_FALSE(Item(42).m_bSelected);
    EXPECT_EQ(bar.FindBar(kBar)->m_pTitleItem, &Item(41));
}

TEST_F(DataBars, BarsAndItemsByIdAndValue) {
    Add(50, "first", kSelectable);
    Add(50, "second", kSelectable);
    ASSERT_EQ(bar.FindBar(kBar)->GetItems().size(), 1U);
    EXPECT_EQ(Item(50).m_strTitle, "first") << "the same value twice keeps the first item";
    Add(60, "w20", kSelectable, 1, 2);
    Show(kBar);
    bar.HighlightBar(99);
    EXPECT_FALSE(bar.FindBar(kBar)->m_bHighlighted);
    EXPECT_FALSE(bar.FindBar(2)->m_bHighlighted);
    EXPECT_EQ(bar.GetCurrentBar(), bar.FindBar(kBar)) << "an unknown id keeps the current bar";
    ui::showWindow(bar.GetSafeHwnd(), ui::SW_HIDE);
    bar.SelectItemByValue(50);
    EXPECT_FALSE(Item(50).m_bSelected) << "hidden: nothing is selected";
    ui::showWindow(bar.GetSafeHwnd(), ui::SW_SHOW);
    bar.SelectItemByValue(50);
    EXPECT_TRUE(Item(50).m_bSelected);
    EXPECT_EQ(bar.AddItem(7, 1, "x", 1, 0, 0, 0, 0), 1);
    TDataBarToolBar windowless;
    EXPECT_EQ(windowless.AddItem(7, 1, "x", 1, 0, 0, 0, 0), 0);
    // Automatic values count on from 1001 across bars.
    bar.ClearText(3);
    bar.ClearText(4);
    const auto& a = bar.FindBar(3)->GetItems();
    const auto& b = bar.FindBar(4)->GetItems();
    ASSERT_EQ(a.size(), 1U);
    EXPECT_EQ(a[0]->m_strTitle, " ");
    EXPECT_EQ(a[0]->GetFlags(), 0x90U);
    EXPECT_GT(a[0]->m_nValue, 1000);
    EXPECT_EQ(b[0]->m_nValue, a[0]->m_nValue + 1);
}

TEST_F(DataBars, ItemsAreLaidOutFromBothSidesAndInTwoRowGroups) {
    Add(1, "w40", 0);
    Add(2, "w60", 0);
    Add(3, "w30", 0, 2);
    Add(4, "w20", 0, 2);
    Add(5, "w50", DBI_UPPER_ROW);
    Add(6, "w30", DBI_LOWER_ROW);
    Add(7, "w10", DBI_CENTRED);
    Add(8, "ANI_ITEM", DBI_ARTWORK, 2);
    Show();
    const int right = ui::getClientRect(frame.GetSafeHwnd()).right;
    struct Case {
        int value, left, top, right, bottom;
    } cases[] = {
        {1, 2, 2, 52, 16},
        {2, 52, 2, 122, 16},
        {3, right - 42, 2, right - 2, 16},
        {4, right - 72, 2, right - 42, 16},
        {5, 127, 1, 187, 15},  // the pair centred: (30 - 2 x 14) / 2
        {6, 127, 15, 167, 29},
        {7, 192, 8, 212, 22},  // after the wider row, 5 pixels clear; centred alone
        {8, right - 90, 2, right - 72, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Item(c.value).m_rect, (framework::Rect{c.left, c.top, c.right, c.bottom})) << "item " << c.value;
    }
}

// A screen names its section before the bar was ever drawn: the title is placed by its measure.
TEST_F(DataBars, ATitleChangedBeforeTheFirstLayoutIsPlacedByItsMeasure) {
    bar.titleValue = 7;
    Add(7, "w10", DBI_CENTRED);
    bar.SetItemTitle(kBar, "w40");
    Show();
    // 40 + 20 wide, 14 high centred in 30.
    EXPECT_EQ(Item(7).m_rect, (framework::Rect{2, 8, 62, 22}));
}

TEST_F(DataBars, TheHoverLookIsOnScreenOnlyAndActivationWaitsForTheMouseToRest) {
    Add(70, "ANI_ITEM", DBI_ARTWORK | DBI_HOVER_ACTIVATES);
    Add(71, "ANI_ITEM", DBI_ARTWORK);
    Show();
    const framework::Rect r = Item(70).m_rect;
    const ui::Point inside{r.left + 5, r.top + 5};
    EXPECT_EQ(At(bar, inside), Colour(80));
    for (int dx = 0; dx < 4; ++dx) {
        desk.injectMouseMove(Screen(bar, {inside.x + dx, inside.y}));
        Pump();
        timers.Advance(600);
    }
    EXPECT_TRUE(bar.activated.empty()) << "every move restarts the wait; earlier timers never fire";
    EXPECT_EQ(At(bar, inside), Colour(81)) << "the hover look";
    EXPECT_EQ(bar.FindBar(kBar)->m_pImage->Pixel(inside.x, inside.y), 80) << "never in the bar image";
    Advance(400);
    EXPECT_EQ(bar.activated, (std::vector<std::pair<int, int>>{{kBar, 70}}));
    // Leaving the bar: the repaint shows the normal look again, and a pending activation goes.
    desk.injectMouseMove(Centre(71));
    Pump();
    desk.injectMouseMove(Centre(70));
    Pump();
    desk.injectMouseMove(Screen(parent, {300, 200}));
    Pump();
    EXPECT_EQ(At(bar, inside), Colour(80));
    EXPECT_NE(ui::getCapture(), bar.GetSafeHwnd());
    Advance(2000);
    EXPECT_EQ(bar.activated.size(), 1U);
}

// The one test on the real timer thread (about a second): its expiry reaches the bar through the
// window's queue and runs on the user-interface thread.
TEST_F(DataBars, TimerThreadExpiriesRunOnTheInterfaceThread) {
    framework::TimerEventSource* fake = framework::SetTimerEventSource(nullptr);
    Add(70, "ANI_ITEM", DBI_ARTWORK | DBI_HOVER_ACTIVATES);
    Show();
    desk.injectMouseMove(Centre(70));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bar.activated.empty() && std::chrono::steady_clock::now() < until) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    framework::SetTimerEventSource(fake);
    EXPECT_EQ(bar.activated, (std::vector<std::pair<int, int>>{{kBar, 70}}));
    EXPECT_EQ(bar.activatedOn, std::this_thread::get_id());
}

TEST_F(DataBars, ExpiriesAfterAClickOrAfterTheBarIsGoneDoNothing) {
    Add(10, "w20", kSelectable | DBI_SELECTED);
    Add(11, "w20", kSelectable);
    Show();
    bar.StepNext(kBar);
    const auto commit = timers.Last();
    const std::uint32_t commitId = timers.LastId();
    Click(10);
    commit(commitId); // the timer thread had already taken it when the click killed it
    Pump();
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{10}));

    auto gone = std::make_unique<Bar>();
    ASSERT_TRUE(gone->Create(&frame, "DEFAULT"));
    gone->SetHeight(30);
    ASSERT_EQ(gone->AddItem(kBar, 1, "w20", 1, kSelectable | DBI_SELECTED, 0, 0, 0), 1);
    ASSERT_EQ(gone->AddItem(kBar, 2, "w20", 1, kSelectable, 0, 0, 0), 1);
    gone->SelectBar(kBar);
    gone->StepNext(kBar);
    const auto late = timers.Last();
    const std::uint32_t lateId = timers.LastId();
    gone.reset();
    EXPECT_EQ(timers.Pending(), 0U) << "the bar's timers went with it";
    late(lateId);
    Pump();
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{10}));
}

struct LogLines : platform::LogSink {
    std::string text;
    void write(std::string_view piece) override { text += piece; }
};

TEST_F(DataBars, ItemsWithoutArtworkOrStyleShowNothingAndStillNavigate) {
    LogLines log;
    platform::setLogSink(&log);
    Add(1, "ANI_NOWHERE", kSelectable | DBI_ARTWORK | DBI_SELECTED);
    ASSERT_EQ(bar.AddItem(kBar, 2, "w20", 1, kSelectable, 99, 99, 99), 1) << "styles the text manager lacks";
    Add(3, "ANI_ITEM", DBI_ARTWORK);
    Show();
    platform::setLogSink(nullptr);
    EXPECT_NE(log.text.find("No Animation Resource ANI_NOWHERE"), std::string::npos);
    const TBackDrop& image = *bar.FindBar(kBar)->m_pImage;
    for (int value : {1, 2}) {
        SCOPED_TRACE(value);
        const TDataBarItem& item = Item(value);
        EXPECT_FALSE(item.HasImage(TDataBarItem::LOOK_NORMAL));
        EXPECT_FALSE(item.m_rect.empty()) << "laid out all the same";
        EXPECT_EQ(image.Pixel(item.m_rect.left + 3, item.m_rect.top + 3), 64) << "the bar's background only";
        EXPECT_EQ(At(bar, {item.m_rect.left + 3, item.m_rect.top + 3}), Colour(64));
    }
    EXPECT_EQ(Item(3).m_rect.left, Item(2).m_rect.right) << "the next item in its place";
    EXPECT_EQ(At(bar, {Item(3).m_rect.left + 5, Item(3).m_rect.top + 5}), Colour(80));
    // Stepping, hovering and clicking them draw nothing and navigate as for any item.
    EXPECT_EQ(bar.StepNext(kBar), &Item(2));
    Advance(2000);
    desk.injectMouseMove(Centre(1));
    Pump();
    Click(1);
    EXPECT_EQ(Posted(), (std::vector<ui::LPARAM>{2, 1}));
    EXPECT_TRUE(Item(1).m_bSelected);
    EXPECT_EQ(At(bar, {Item(1).m_rect.left + 3, Item(1).m_rect.top + 3}), Colour(64));
}

} // namespace
} // namespace controls_test
