// The resources built into the program: the string table reads without a problem, the icon is there
// under both frame ids, the controls' cursors and the texts load by id and their bitmaps by name or number.
#include <gtest/gtest.h>

#include "app/ProgramResources.h"
#include "framework/Dialog.h"
#include "framework/ProgramBitmaps.h"
#include "framework/ProgramCursors.h"
#include "framework/ProgramIcons.h"
#include "framework/StringTable.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Desktop.h"

namespace ui = platform::ui;

TEST(ProgramResources, StringTableReadsCleanlyAndTheIconServesBothFrames) {
    EXPECT_TRUE(LoadProgramResources());
    const auto frameIcon = framework::LoadProgramIcon(167);
    ASSERT_NE(frameIcon, nullptr);
    EXPECT_EQ(framework::LoadProgramIcon(128), frameIcon);
    EXPECT_EQ(frameIcon->width(), 48);
    EXPECT_EQ(frameIcon->height(), 48);
    // A white speech bubble on blue.
    EXPECT_EQ(frameIcon->at(10, 20), ui::pixelFromRgb(255, 255, 255));
    const ui::Pixel corner = frameIcon->at(1, 1);
    EXPECT_GT(corner & 0xFF, (corner >> 16) & 0xFF) << "blue above red in the corner";
    EXPECT_EQ(framework::LoadProgramIcon(1), nullptr);
}

TEST(ProgramResources, CursorsAndTextsLoadById) {
    ASSERT_TRUE(LoadProgramResources());
    EXPECT_EQ(framework::ProgramStringTable().Find(161), "DrawDibOpen Failed");
    // The speech start's boxes show their texts, not their ids.
    EXPECT_EQ(framework::ProgramStringTable().Find(61268), "Errors during initialization");
    EXPECT_EQ(framework::ProgramStringTable().Find(61269), "Couldn't complete initialization!");
    EXPECT_EQ(framework::ProgramStringTable().Find(61270), "Can not initialize Speech Server");
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    const ui::Cursor animation = framework::LoadProgramCursor(framework::kAnimationCursorId);
    const ui::Cursor hand = framework::LoadProgramCursor(framework::kHandCursorId);
    // Custom cursors, each the same at every load, and not the system's.
    EXPECT_NE(animation, hand);
    EXPECT_EQ(framework::LoadProgramCursor(framework::kHandCursorId), hand);
    EXPECT_NE(hand, ui::loadCursor(ui::SystemCursor::Hand));
    EXPECT_NE(animation, ui::loadCursor(ui::SystemCursor::Arrow));
    // The card game's three, each its own.
    const ui::Cursor fish = framework::LoadProgramCursor(297), rules = framework::LoadProgramCursor(301),
                     button = framework::LoadProgramCursor(303);
    for (const ui::Cursor c : {fish, rules, button}) EXPECT_NE(c, ui::loadCursor(ui::SystemCursor::Arrow));
    EXPECT_NE(fish, rules);
    EXPECT_NE(rules, button);
    // An id the program has no picture for stands for the arrow.
    EXPECT_EQ(framework::LoadProgramCursor(4711), ui::loadCursor(ui::SystemCursor::Arrow));
}

TEST(ProgramResources, TheNoteMarksAndTheFrameButtonLoadByNameAndNumber) {
    ASSERT_TRUE(LoadProgramResources());
    const auto note = framework::LoadProgramBitmap(framework::kNoteBitmap);
    const auto hover = framework::LoadProgramBitmap(framework::kNoteHoverBitmap);
    const auto button = framework::LoadProgramBitmap(framework::kEditFrameBitmapId);
    ASSERT_TRUE(note && hover && button);
    for (const auto& mark : {note, hover}) {
        EXPECT_EQ(mark->width(), 16);
        EXPECT_EQ(mark->height(), 16);
        EXPECT_EQ(mark->at(0, 0), ui::pixelFromRgb(255, 255, 255)) << "white round the mark, as the list's lines";
    }
    EXPECT_NE(note->at(5, 12), hover->at(5, 12)) << "the hover mark has its own colour";
    EXPECT_EQ(framework::LoadProgramBitmap("#162"), button);
    EXPECT_EQ(button->at(5, 5), ui::pixelFromRgb(0, 0, 0)) << "the button's black arrow";
    EXPECT_EQ(framework::LoadProgramBitmap(163), nullptr) << "a cursor is no bitmap";
}

TEST(ProgramResources, ThePopupTemplateIsSharedAndHasNoControls) {
    ASSERT_TRUE(LoadProgramResources());
    const ui::DialogTemplate* popup = framework::FindDialogTemplate(281);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->cx, 186);
    EXPECT_EQ(popup->cy, 115);
    EXPECT_EQ(popup->fontFace, "MS Sans Serif");
    EXPECT_EQ(popup->fontPoints, 8);
    EXPECT_EQ(popup->style, ui::WS_POPUP);
    EXPECT_TRUE(popup->items.empty());
}
