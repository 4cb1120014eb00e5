// The sorted list that owns its objects, and the anchor lists of screens and dialogs kept in it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/AnchorList.h"
#include "framework/ToyList.h"
#include "framework/Wnd.h"
#include "platform/ui/Desktop.h"

namespace ui = platform::ui;

namespace {

// An object that writes its tag to a shared vector when it is destroyed, which makes the list's
// deletions and their order visible. The vector must outlive the item. GetSortKey gives the list
// its order and GetWindow is what Find compares.
struct Item {
    int key = 0;
    int tag = 0;
    ui::HWND window;
    std::vector<int>* deleted = nullptr;
    ~Item() {
        if (deleted) deleted->push_back(tag);
    }
    std::int32_t GetSortKey() const { return key; }
    ui::HWND GetWindow() const { return window; }
};

// Hands the item over as a unique_ptr, so ownership passes to the list with the insertion.
std::unique_ptr<Item> item(int key, int tag, std::vector<int>* deleted = nullptr, std::uint64_t window = 0) {
    auto made = std::make_unique<Item>();
    made->key = key;
    made->tag = tag;
    made->window = ui::HWND{window};
    made->deleted = deleted;
    return made;
}

std::vector<int> tags(const ToyList<Item>& list) {
    std::vector<int> out;
    for (auto* node = list.First(); node; node = list.Next(node)) out.push_back(node->object->tag);
    return out;
}

TEST(ToyList, AscendingKeysWithTheNewestOfEqualKeysFirst) {
    ToyList<Item> list;
    list.Insert(item(5, 1));
    list.Insert(item(3, 2));
    list.Insert(item(5, 3));
    EXPECT_EQ(tags(list), (std::vector<int>{2, 3, 1})) << "3, then the second 5, then the first 5";
    list.Insert(item(9, 4));
    // Keys are signed, so -1 goes to the front. The keys now read -1, 3, 5, 5, 9, which gives the
    // tags 5, 2, 3, 1, 4.
    list.Insert(item(-1, 5));
    EXPECT_EQ(tags(list), (std::vector<int>{5, 2, 3, 1, 4}));
    EXPECT_EQ(list.GetCount(), 5);
    // A null object adds no node and leaves the count alone.
    EXPECT_EQ(list.Insert(nullptr), nullptr);
    EXPECT_EQ(list.GetCount(), 5);
}

TEST(ToyList, RemovingDeletesTheObjectAndTheLastLeavesAnEmptyList) {
    std::vector<int> deleted;
    ToyList<Item> list;
    auto* only = list.Insert(item(7, 1, &deleted));
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(list.Remove(only), 0);
    // The tag is recorded as soon as the node is removed, not when the list itself goes.
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Remove(nullptr), 0) << "no node";
    {
        // This list ends with its block, and its two items are deleted in key order: tag 2, then
        // tag 3.
        ToyList<Item> owner;
        owner.Insert(item(1, 2, &deleted));
        owner.Insert(item(2, 3, &deleted));
    }
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3})) << "the list deletes what it still holds";
}

TEST(ToyList, FindsTheFirstObjectOfAWindow) {
    ToyList<Item> list;
    list.Insert(item(4, 1, nullptr, 10));
    list.Insert(item(2, 2, nullptr, 20));
    list.Insert(item(8, 3, nullptr, 20));
    ASSERT_NE(list.Find(ui::HWND{20}), nullptr);
    // Window 20 belongs to the keys 2 and 8. The search follows the list's order, so the item with
    // key 2 is found.
    EXPECT_EQ(list.Find(ui::HWND{20})->object->tag, 2);
    EXPECT_EQ(list.Find(ui::HWND{10})->object->tag, 1);
    EXPECT_EQ(list.Find(ui::HWND{30}), nullptr);
}

// A parent whose client area the anchors follow.
class Parent : public TWnd, public IAnchorParent {
public:
    void GetAnchorClientSize(int& width, int& height) const override {
        // Reads the client area afresh at each call, so a moved parent needs no further notice
        // before the anchors are applied.
        const ui::Rect r = ui::getClientRect(m_hWnd);
        width = r.width();
        height = r.height();
    }
};

// An anchor placed against its sibling comes after it in the list, whichever was added first, so
// the sibling's new place is known when the child is placed.
TEST(AnchorList, ASiblingIsPlacedBeforeTheAnchorsThatFollowIt) {
    // Declared first and therefore destroyed last, after the windows that live on it.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    Parent parent;
    ASSERT_TRUE(parent.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 400, 300}, nullptr));
    TWnd first, below;
    ASSERT_TRUE(first.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {40, 30, 120, 60}, &parent));
    ASSERT_TRUE(below.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {40, 70, 120, 90}, &parent));
    auto sibling = std::make_unique<LayoutAnchor>(&parent);
    auto child = std::make_unique<LayoutAnchor>(&parent);
    // The child keeps a plain pointer to its sibling. Moving the unique_ptr into the list later
    // does not move the anchor itself, so the pointer stays good.
    child->SetSibling(sibling.get());
    child->m_nPositionMode = 4;
    child->m_nRelation = 1; // just below, left edges aligned
    child->m_nSizeMode = 0;
    child->SetOffsets(0, 10);

    AnchorList list;
    // The child goes in before its sibling, the order in which simple appending would place it too
    // early.
    list.Add(parent.GetSafeHwnd(), below.GetSafeHwnd(), std::move(child));
    LayoutAnchor* siblingAnchor = list.Add(parent.GetSafeHwnd(), first.GetSafeHwnd(), std::move(sibling));
    // A second anchor for the same window is turned away and the existing one returned, which
    // leaves the size at two.
    EXPECT_EQ(list.Add(parent.GetSafeHwnd(), first.GetSafeHwnd(), std::make_unique<LayoutAnchor>(&parent)), siblingAnchor)
        << "a child keeps its first anchor";
    EXPECT_EQ(list.size(), 2u);

    ui::moveWindow(parent.GetSafeHwnd(), {0, 0, 800, 600});
    list.Apply();
    // Window rectangles are in screen coordinates and are brought into the parent's client area
    // for comparison.
    const ui::Rect top = ui::mapWindowRect({}, parent.GetSafeHwnd(), ui::getWindowRect(first.GetSafeHwnd()));
    const ui::Rect next = ui::mapWindowRect({}, parent.GetSafeHwnd(), ui::getWindowRect(below.GetSafeHwnd()));
    // The parent doubled from 400 x 300 to 800 x 600, so {40, 30, 120, 60} doubles as well. The
    // child then starts at 120 + 10 = 130.
    EXPECT_EQ(top, (ui::Rect{80, 60, 240, 120}));
    EXPECT_EQ(next.left, top.left);
    EXPECT_EQ(next.top, top.bottom + 10);

    EXPECT_EQ(list.Remove(below.GetSafeHwnd()), 1u);
    EXPECT_EQ(list.Find(below.GetSafeHwnd()), nullptr);
    below.DestroyWindow();
    EXPECT_EQ(list.Remove(below.GetSafeHwnd()), 0u) << "not a live window";
}

} // namespace
