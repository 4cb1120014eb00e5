// The resources built into the program: the string table reads without a problem and the icon is
// there under both frame ids.
#include <gtest/gtest.h>

#include "app/ProgramResources.h"
#include "framework/ProgramIcons.h"
#include "platform/ui/Bitmap.h"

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
