#include <gtest/gtest.h>

#include "framework/FrameworkApp.h"
#include "framework/LayoutAnchor.h"
#include "framework/LayoutString.h"
#include "framework/StringTable.h"

namespace {

using framework::Rect;

constexpr const char* kExample = "009,376,137,394;089,438,216,461;000,000,000;255,255,255;;ANI_CONVERSATION_BEGIN";

framework::StringTable exampleTable() {
    framework::StringTable t;
    const std::string s55 = std::string(kExample).substr(0, 55);
    t.Parse(std::string("# layout strings\n100 ") + kExample + "\n101 " + s55 + "\n102 " + s55.substr(0, 54) +
            "\n103 137,376,009,394;089,438,216,461;000,000,000;255,255,255;;A;;B\n");
    return t;
}

TEST(StringTable, ParsesIdsAndReportsBadLines) {
    framework::StringTable t;
    const auto problems = t.Parse("# c\n\n7 seven words\n7 again\nx bad\n70000 big\n8\tTabbed text \n");
    EXPECT_EQ(t.Find(7).value_or(""), "seven words");
    EXPECT_EQ(t.Find(8).value_or(""), "Tabbed text ");
    EXPECT_FALSE(t.Find(9));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 4);
}

TEST(StringTable, ReadsLineBreaksAndBackslashes) {
    framework::StringTable t;
    t.Parse("1 You won!\\r\\nHere\\\\s\n2 C:\\Movie \\x\n");
    EXPECT_EQ(t.Find(1).value_or(""), "You won!\r\nHere\\s");
    EXPECT_EQ(t.Find(2).value_or(""), "C:\\Movie \\x");
}

TEST(LayoutString, ReadsTheExample) {
    const auto t = exampleTable();
    Rect r;
    framework::COLORREF c1 = 1, c2 = 1;
    ASSERT_TRUE(framework::ParseLayoutString(t, 100, 0, r, c1, c2, true));
    EXPECT_EQ(r, (Rect{9, 376, 137, 394}));
    EXPECT_EQ(c1, 0x02000000u);
    EXPECT_EQ(c2, 0x02FFFFFFu);
    for (int mode : {1, 2}) {
        ASSERT_TRUE(framework::ParseLayoutString(t, 100, mode, r, c1, c2, true));
        EXPECT_EQ(r, (Rect{89, 438, 216, 461}));
    }
    LayoutItem item;
    item.wanted = LayoutItem::kWantRect | LayoutItem::kWantText;
    item.stringId = 100;
    ASSERT_TRUE(framework::ParseLayoutItem(t, item));
    EXPECT_EQ(item.rect, (Rect{9, 376, 137, 394}));
    EXPECT_EQ(item.text, "ANI_CONVERSATION_BEGIN");
}

TEST(LayoutString, LengthCheckAndMissingStrings) {
    const auto t = exampleTable();
    Rect r{1, 2, 3, 4};
    framework::COLORREF c1 = 5, c2 = 6;
    EXPECT_TRUE(framework::ParseLayoutString(t, 101, 0, r, c1, c2, true));
    Rect untouched{1, 2, 3, 4};
    c1 = 5;
    EXPECT_FALSE(framework::ParseLayoutString(t, 102, 0, untouched, c1, c2, true));
    EXPECT_EQ(untouched, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(c1, 5u);
    EXPECT_FALSE(framework::ParseLayoutString(t, 999, 0, untouched, c1, c2, true));
    // A reversed rectangle fails the check but is read all the same.
    EXPECT_FALSE(framework::ParseLayoutString(t, 103, 0, r, c1, c2, true));
    EXPECT_EQ(r, (Rect{137, 376, 9, 394}));
    EXPECT_TRUE(framework::ParseLayoutString(t, 103, 0, r, c1, c2, false));

    LayoutItem item;
    item.wanted = LayoutItem::kWantText;
    item.stringId = 103;
    EXPECT_TRUE(framework::ParseLayoutItem(t, item));
    EXPECT_EQ(item.text, "A");     // cut before ";;"
    item.stringId = 101;
    EXPECT_TRUE(framework::ParseLayoutItem(t, item));
    EXPECT_EQ(item.text, "");
    item.stringId = 0;
    EXPECT_FALSE(framework::ParseLayoutItem(t, item));
    item.stringId = 999;
    EXPECT_FALSE(framework::ParseLayoutItem(t, item));
}

TEST(LayoutString, ProgramTableAndApplicationMode) {
    struct App : TFrameworkApp {
        NamedValueTable* GetAppVariables() override { return nullptr; }
    } app;
    auto& table = framework::ProgramStringTable();
    table.Clear();
    table.Set(100, kExample);
    Rect r;
    framework::COLORREF c1, c2;
    app.SetLayoutModeValue(1);
    ASSERT_TRUE(LoadLayoutString(100, r, c1, c2, true));
    EXPECT_EQ(r.left, 89);
    ASSERT_TRUE(LoadLayoutString640(100, r, c1, c2, true));
    EXPECT_EQ(r.left, 9);
    table.Clear();
}

TEST(LayoutString, TheProgramsOwnTableLoads) {
    framework::StringTable t;
    std::vector<framework::StringTable::Problem> problems;
    ASSERT_TRUE(t.LoadFile(std::string(PARLAVO_SOURCE_DIR) + "/app/res/strings.txt", &problems));
    EXPECT_TRUE(problems.empty());
}

struct FixedParent : IAnchorParent {
    FixedParent(int width = 0, int height = 0) : w(width), h(height) {}
    int w, h;
    void GetAnchorClientSize(int& width, int& height) const override {
        width = w;
        height = h;
    }
};

TEST(LayoutAnchor, ScalesInProportion) {
    FixedParent parent(1280, 960);
    LayoutAnchor a(&parent);
    a.SetReference({0, 0, 640, 480}, {64, 48, 192, 96});
    Rect r{64, 48, 192, 96};
    EXPECT_EQ(a.Apply(r), (Rect{128, 96, 384, 192}));
    EXPECT_EQ(a.GetLastRect(), (Rect{128, 96, 384, 192}));
}

TEST(LayoutAnchor, ClampsToLimits) {
    LayoutAnchor a(nullptr);
    a.SetReference({0, 0, 1000, 1000}, {0, 0, 5, 500});
    a.m_nPositionMode = 0;
    // Width ratio 0.005 of 1000 gives 5, raised to 20; height ratio 0.5 of 40000 gives 20000, cut to 10000.
    EXPECT_EQ(a.Compute({0, 0, 5, 500}, 1000, 40000), (Rect{0, 0, 20, 10000}));
}

TEST(LayoutAnchor, PlacesAgainstASibling) {
    LayoutAnchor sibling(nullptr), child(nullptr);
    sibling.m_nSizeMode = sibling.m_nPositionMode = 0;
    sibling.Compute({10, 10, 110, 40}, 640, 480);
    child.SetSibling(&sibling);
    EXPECT_EQ(child.GetChainDepth(), 1);
    child.m_nSizeMode = 0;
    child.m_nPositionMode = 4;
    child.m_nRelation = 1;
    child.SetOffsets(5, 5);
    const Rect r = child.Compute({0, 0, 50, 30}, 640, 480);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 45);
    child.m_nRelation = 3; // below, centred
    EXPECT_EQ(child.Compute({0, 0, 50, 30}, 640, 480), (Rect{35, 50, 85, 80}));
    child.m_nRelation = 7; // left of, centred vertically (the halving drops the fraction toward zero)
    EXPECT_EQ(child.Compute({0, 0, 50, 31}, 640, 480), (Rect{-45, 10, 5, 41}));
}

TEST(LayoutAnchor, ZeroSizedReferencesDoNotDivideByZero) {
    LayoutAnchor a(nullptr);
    a.SetReference({0, 0, 0, 0}, {10, 10, 30, 10});
    const Rect r = a.Compute({10, 10, 30, 10}, 640, 480);
    EXPECT_EQ(r.width(), 20);
    EXPECT_EQ(r.height(), 20);
    a.m_nSizeMode = 5; // width over an aspect of a zero-high child keeps the height
    EXPECT_EQ(a.Compute({10, 10, 30, 10}, 640, 480).height(), 20);
    FixedParent empty;
    LayoutAnchor b(&empty);
    b.ResizeReference(0, 100);
    EXPECT_EQ(b.GetReference().width(), 100);
}

TEST(LayoutAnchor, EdgeDistancesAndRightPartner) {
    LayoutAnchor partner(nullptr), a(nullptr);
    a.SetReference({0, 0, 640, 480}, {100, 100, 600, 400}); // 40 from the right, 80 from the bottom
    a.m_nSizeMode = 10;
    a.m_nPositionMode = 0;
    EXPECT_EQ(a.Compute({100, 100, 600, 400}, 800, 600), (Rect{100, 100, 760, 520}));
    partner.m_nSizeMode = partner.m_nPositionMode = 0;
    partner.Compute({300, 0, 350, 50}, 800, 600);
    a.SetRightPartner(&partner);
    EXPECT_EQ(a.Compute({100, 100, 600, 400}, 800, 600).right, 350);
}

// Every relation against a sibling at (100, 100, 200, 150) with gaps 5 and 7, for a child 40 x 20.
TEST(LayoutAnchor, RelationsToTheSibling) {
    LayoutAnchor sibling(nullptr);
    sibling.m_nSizeMode = sibling.m_nPositionMode = 0;
    sibling.Compute({100, 100, 200, 150}, 640, 480);
    struct Case {
        int relation;
        Rect want;
    };
    for (const Case c : {Case{0, {205, 107, 245, 127}},  // right of, tops aligned (plus the vertical gap)
                         Case{2, {205, 115, 245, 135}},  // right of, centred vertically
                         Case{4, {105, 73, 145, 93}},    // above, left edges aligned
                         Case{5, {55, 100, 95, 120}},    // left of, tops aligned (no gap)
                         Case{6, {130, 73, 170, 93}},    // above, centred
                         Case{8, {105, 157, 205, 177}},  // below, the sibling's width
                         Case{9, {155, 157, 195, 177}},  // below, right edges aligned
                         Case{10, {105, 157, 145, 177}}, // as relation 1
                         Case{12, {100, 73, 200, 93}},   // above, same left edge and width
                         Case{11, {0, 0, 40, 20}}}) {    // unknown: stays where it was
        LayoutAnchor child(nullptr);
        child.SetSibling(&sibling);
        child.m_nSizeMode = 0;
        child.m_nPositionMode = 4;
        child.m_nRelation = c.relation;
        child.SetOffsets(5, 7);
        EXPECT_EQ(child.Compute({0, 0, 40, 20}, 640, 480), c.want) << "relation " << c.relation;
    }
}

// Each size mode for a child (64, 32, 192, 96) anchored in 512 x 256 and placed in 1024 x 512, where it
// keeps its position: ratios 1/4, aspect 2, 320 from the right and 160 from the bottom.
TEST(LayoutAnchor, SizeModes) {
    struct Case {
        int mode;
        Rect want;
    };
    for (const Case c : {Case{0, {64, 32, 192, 96}},   // unchanged
                         Case{1, {64, 32, 320, 96}},   // width by ratio
                         Case{2, {64, 32, 192, 160}},  // height by ratio
                         Case{4, {64, 32, 320, 160}},  // height by ratio, width by aspect
                         Case{6, {64, 32, 192, 96}},   // unchanged
                         Case{7, {64, 32, 704, 96}},   // right edge at its distance
                         Case{8, {64, 32, 192, 352}},  // bottom edge at its distance
                         Case{9, {64, 32, 384, 352}}}) { // left edge plus the ratio's width; bottom distance
        LayoutAnchor a(nullptr);
        a.SetReference({0, 0, 512, 256}, {64, 32, 192, 96});
        a.m_nSizeMode = c.mode;
        a.m_nPositionMode = 0;
        EXPECT_EQ(a.Compute({64, 32, 192, 96}, 1024, 512), c.want) << "size mode " << c.mode;
    }
}

} // namespace
