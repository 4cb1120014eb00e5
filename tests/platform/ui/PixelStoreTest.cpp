// Pixel stores are ordinary allocations of their exact size, so the address sanitizer sees a write
// past a frame's last pixel (a store of its own, mapped apart from the heap, hid such writes).
#include "platform/ui/Bitmap.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define PARLAVO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLAVO_TEST_ASAN 1
#endif
#endif

namespace {

#ifdef PARLAVO_TEST_ASAN
void writeOnePastTheEnd(platform::ui::Bitmap& bitmap) {
    platform::ui::Pixel* volatile past = bitmap.pixels().data() + bitmap.pixels().size();
    *past = 0xFF00FF00u;
}
#endif

TEST(PixelStoreDeathTest, WriteOnePastAFramesEndIsReported) {
#ifndef PARLAVO_TEST_ASAN
    GTEST_SKIP() << "only the address sanitizer sees the write";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::ui::Bitmap frame(640, 480);
    ASSERT_EQ(frame.pixels().size(), 640u * 480u);
    EXPECT_DEATH(writeOnePastTheEnd(frame), "heap-buffer-overflow");
#endif
}

} // namespace
