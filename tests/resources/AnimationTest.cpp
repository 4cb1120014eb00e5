/*
 * Checks what animation resources give when read from libraries on disk: pixels, row order,
 * palettes, sequences and error codes. A test first writes a library into a scratch folder, opens
 * it, and only then makes an animation over its descriptor stream; LoadFrames or LoadPalette does
 * the reading. The first argument of LoadFrames picks the row order (1 bottom-up, 0 top-down) and
 * the second whether the pixels are decoded. Failure tests change bytes of the written files and
 * make a new animation for each change. A result of 1 can come with an error code, so both are
 * checked.
 */
#include "resources/TLibraryFile.h"
#include "resources/TResourceAnimation.h"
#include "resources/TStreamFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds an animation resource straight from a library, as the manager's factory does.
std::unique_ptr<TResourceAnimation> animation(TLibrary& library, std::int32_t type, std::int32_t id) {
    // The animation gets a plain pointer to the library, so the library has to live longer; the
    // tests declare it first for that reason.
    return std::make_unique<TResourceAnimation>(
        library.OpenResourceStream(ResourceTypeFolder(type), id, 0, "Resource.trd"), &library, type, id);
}

std::filesystem::path library(const std::string& name) {
    const auto dir = testsupport::scratch(name);
    testsupport::writeSampleLibrary(dir / "lib");
    return dir / "lib";
}

} // namespace

TEST(Animation, LoadsTafFramesInEveryCompressionAndRowOrder) {
    const auto root = library("anim_taf");
    TLibraryFile lib(root.string(), 1);
    // The second frame of the sample resources; as the third argument, 7 sets its pattern apart
    // from the first frame's.
    const auto expected = testsupport::patternFrame(30, 5, 7).pixels;
    for (const auto& [type, id] : {std::pair{RES_ANIMATION, 12}, {RES_BACKDROP, 20}, {RES_CURSOR, 30}}) {
        auto bottomUp = animation(lib, type, id);
        ASSERT_EQ(bottomUp->LoadFrames(1, 1, 1), 1) << id;
        EXPECT_EQ(bottomUp->GetLastError(), 0) << id;
        const TFrame& frame = bottomUp->GetFrames().back();
        // Decoding also resets the frame's compression field to 0, so the header agrees with the
        // pixels now held.
        EXPECT_EQ(frame.m_info.compression, 0U) << id;
        EXPECT_EQ(frame.m_pixels.size(), frame.m_nRowLength * static_cast<std::size_t>(frame.m_nHeight)) << id;
        EXPECT_EQ(bottomUp->GetPaletteCount(), 256U);
        EXPECT_EQ(bottomUp->GetPaletteColours()[200].green, 55);
        EXPECT_EQ(bottomUp->GetDescriptor().m_values[11], 8);
    }
    auto walk = animation(lib, RES_ANIMATION, 12);
    walk->LoadFrames(1, 1, 1);
    const TFrame& last = walk->GetFrames()[1];
    EXPECT_EQ(last.m_nRowLength, 32U) << "30 pixels make rows of 32 bytes";
    // The descriptor is brought in line with the frames: value 9 is the padded row length, 32 and
    // not 30, and value 10 the height.
    EXPECT_EQ(walk->GetDescriptor().m_values[9], 32);
    EXPECT_EQ(walk->GetDescriptor().m_values[10], 5);
    // Bottom-up: the first stored row is the last row in memory.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 32, last.m_pixels.begin() + 4 * 32));
    // Top-down order gives the rows as the pattern has them, so the whole buffer can be compared
    // at once.
    auto topDown = animation(lib, RES_ANIMATION, 12);
    topDown->LoadFrames(0, 1, 1);
    EXPECT_EQ(topDown->GetFrames()[1].m_pixels, expected);
    // With 0 as the second argument nothing is decoded: the compression field keeps the file's
    // value and the requested row order has no effect.
    auto kept = animation(lib, RES_ANIMATION, 12);
    kept->LoadFrames(1, 0, 1);
    EXPECT_EQ(kept->GetFrames()[1].m_info.compression, 33U) << "undecoded frames keep their data and order";
}

// One shared animation serves users that want its rows in different orders, whichever asks first:
// each sees its own order, and the frames it holds stay where they are.
TEST(Animation, SharedFramesServeBothRowOrders) {
    const auto root = library("anim_orders");
    TLibraryFile lib(root.string(), 1);
    const auto topRows = testsupport::patternFrame(30, 5, 7).pixels;
    auto bottomRows = topRows;
    // Reverses the copy in place, as 5 rows of 32 bytes; the padding of a row moves with its
    // pixels.
    resources::reverseRows(bottomRows, 32, 5);
    for (const int first : {1, 0}) {
        SCOPED_TRACE(first ? "bottom-up first" : "top-down first");
        auto shared = animation(lib, RES_ANIMATION, 12);
        ASSERT_EQ(shared->LoadFrames(first, 1, 1), 1);
        // A raw pointer into the first order's pixels. It stays valid only if reading the other
        // order neither replaces nor moves that buffer, which the comparison of the pointers below
        // checks.
        const std::uint8_t* firstPixels = shared->GetFrames(first)[1].m_pixels.data();
        // Asks for the other order: 0 after 1, or 1 after 0.
        ASSERT_EQ(shared->LoadFrames(1 - first, 1, 1), 1);
        EXPECT_EQ(shared->GetFrames(1)[1].m_pixels, bottomRows);
        EXPECT_EQ(shared->GetFrames(0)[1].m_pixels, topRows);
        EXPECT_EQ(shared->GetFrames(first)[1].m_pixels.data(), firstPixels);
        // The addresses are compared, so this is the same list of frames and not an equal copy.
        EXPECT_EQ(&shared->GetFrames(first), &shared->GetFrames()) << "GetFrames() keeps the order read first";
        shared->BuildFrameBitmaps(0);
        const TFrame& up = shared->GetFrames(1)[1];
        const TFrame& down = shared->GetFrames(0)[1];
        // The device form has one element per pixel and no row padding: 150 elements, against 160
        // bytes of pixels.
        ASSERT_EQ(up.m_bitmap.size(), 30U * 5U);
        ASSERT_EQ(down.m_bitmap.size(), 30U * 5U);
        // The first element of the bottom-up form is the left pixel of the picture's lowest row.
        // Top-down, that row is the fifth and starts at 4 * 30 = 120.
        EXPECT_EQ(up.m_bitmap.front(), down.m_bitmap[4 * 30]) << "device forms follow their rows";
    }
}

TEST(Animation, SequencesAndDefaults) {
    const auto root = library("anim_seq");
    TLibraryFile lib(root.string(), 1);
    auto walk = animation(lib, RES_ANIMATION, 12);
    walk->LoadFrames(1, 1, 1);
    ASSERT_NE(walk->FindSequence("Walk"), nullptr);
    EXPECT_EQ(walk->FindSequence("Walk")->m_points[1].m_x, 30);
    EXPECT_EQ(walk->FindSequence("walk"), nullptr);
    // An empty name stands for the default sequence, here "Walk". Names are matched with their
    // case, so "walk" finds nothing.
    EXPECT_EQ(walk->FindSequence(""), walk->FindSequence("Walk"));
    EXPECT_EQ(walk->SetDefaultSequence("Nope"), 0);
    auto backdrop = animation(lib, RES_BACKDROP, 20);
    backdrop->LoadFrames(1, 1, 1);
    EXPECT_EQ(backdrop->GetDefaultSequenceName(), "BackDrop");
    EXPECT_EQ(backdrop->FindSequence("BackDrop")->m_points.size(), 1U);
    auto cursor = animation(lib, RES_CURSOR, 30);
    cursor->LoadFrames(1, 1, 1);
    EXPECT_EQ(cursor->GetDefaultSequenceName(), "HotSpot");
    // With nothing loaded there is no default to fall back on, so the empty name gives a null
    // pointer.
    TResourceAnimation empty;
    EXPECT_EQ(empty.FindSequence(""), nullptr);
    EXPECT_EQ(empty.GetDefaultSequenceName(), "");
}

TEST(Animation, BitmapFramesAndTheirErrors) {
    const auto dir = testsupport::scratch("anim_bmp");
    resources::LibraryWriter w(dir / "lib");
    const auto palette = testsupport::rampPalette();
    w.addBitmapAnimation(RES_ANIMATION, "ANI_BMP", 1, "Bmp", palette, {testsupport::patternFrame(30, 4), testsupport::patternFrame(30, 4, 1)});
    w.addBitmapAnimation(RES_ANIMATION, "ANI_SHORT", 2, "Short", palette, {testsupport::patternFrame(8, 2), testsupport::patternFrame(8, 2)});
    // The library has to be finished before its files are changed below and before TLibraryFile
    // opens it.
    w.finish();
    // The second one's descriptor promises three frames.
    {
        // This animation has no stream and no library; it serves only to write a descriptor. The
        // block ends the stream's life, and so closes the file, before the library is opened.
        TResourceAnimation a(nullptr, nullptr, RES_ANIMATION, 2);
        // Value 0 is the number of frames: 3 promised, while only two bitmap files exist.
        a.GetDescriptor().m_values[0] = 3;
        TStreamFile s;
        s.Open((dir / "lib" / "Animation" / "Short" / "Resource.trd").string(), 0x1012);
        a.SaveDescriptor(&s);
    }
    TLibraryFile lib((dir / "lib").string(), 1);
    auto bmp = animation(lib, RES_ANIMATION, 1);
    ASSERT_EQ(bmp->LoadFrames(0, 1, 1), 1);
    EXPECT_EQ(bmp->GetFrames()[0].m_pixels, testsupport::patternFrame(30, 4).pixels);
    // The file's own header stays with the frame; 0x4D42 is "BM" read as a little-endian number.
    EXPECT_EQ(bmp->GetFrames()[0].m_fileHeader.type, 0x4D42);
    EXPECT_EQ(bmp->GetDescriptor().m_values[9], 32);
    EXPECT_EQ(bmp->GetPaletteColours()[3].red, 3);

    auto missing = animation(lib, RES_ANIMATION, 2);
    // A missing frame file fails the whole load with 0, unlike the frame of the wrong depth below.
    EXPECT_EQ(missing->LoadFrames(1, 1, 1), 0);
    EXPECT_EQ(missing->GetLastError(), RESERR_TOOMANYFRAMES);

    // A 16-bit frame: error 13, the frame stays empty, later frames still load.
    auto bytes = testsupport::readFile(dir / "lib" / "Animation" / "Bmp" / "Bmp0000.bmp");
    // Offset 28 is the low byte of the bits per pixel: 14 bytes of file header, then 14 into the
    // info header.
    bytes[28] = 16;
    testsupport::writeFile(dir / "lib" / "Animation" / "Bmp" / "Bmp0000.bmp", bytes);
    auto deep = animation(lib, RES_ANIMATION, 1);
    // The result is still 1, so only GetLastError tells that a frame was left out. The bad frame
    // keeps its place as an empty one, and the second stays at index 1.
    EXPECT_EQ(deep->LoadFrames(1, 1, 1), 1);
    EXPECT_EQ(deep->GetLastError(), RESERR_INVALIDBITDEPTH);
    EXPECT_TRUE(deep->GetFrames()[0].m_pixels.empty());
    EXPECT_FALSE(deep->GetFrames()[1].m_pixels.empty());
}

TEST(Animation, TafAndDescriptorFailures) {
    const auto root = library("anim_fail");
    TLibraryFile lib(root.string(), 1);
    const auto taf = root / "Animation" / "Walk" / "Walk.taf";
    const auto good = testsupport::readFile(taf);
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        std::size_t truncate; // 0: keep the length
        int error;
        int loaded;
    };
    // Each row sets one byte and may then cut the file. In the last two rows the byte set is the
    // 4A that already stands there, so only the cut matters. All four still load with 1, and the
    // error code alone shows the damage.
    const Case cases[] = {
        {"magic 4A 43 01 00", 2, 1, 0, RESERR_INVALIDTAFHEADER, 1},
        {"frame count differs", 6, 3, 0, RESERR_FRAMESDONTMATCH, 1},
        {"file ends inside a frame", 0, 0x4A, 800, RESERR_INVALIDTAFHEADER, 1},
        {"file ends inside the header", 0, 0x4A, 20, RESERR_INVALIDTAFHEADER, 1},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes[c.at] = c.value;
        if (c.truncate != 0) {
            bytes.resize(c.truncate);
        }
        testsupport::writeFile(taf, bytes);
        // A new animation each time, made after the file is changed, so no frames or error of the
        // case before carry over.
        auto a = animation(lib, RES_ANIMATION, 12);
        EXPECT_EQ(a->LoadFrames(1, 1, 1), c.loaded) << c.name;
        EXPECT_EQ(a->GetLastError(), c.error) << c.name;
    }
    // The sound TAF goes back first, so that the errors below can only come from the descriptor.
    testsupport::writeFile(taf, good);

    // A descriptor of another type, and a truncated one, record error 16 and always show it.
    testsupport::MessageCatcher messages;
    const auto trd = root / "Animation" / "Walk" / "Resource.trd";
    const auto descriptor = testsupport::readFile(trd);
    // The full length marks the case with a changed type: byte 4 then says cursor while the
    // animation asks for RES_ANIMATION. 30 bytes cut the descriptor short, and 3 end before the
    // type byte is reached.
    for (std::size_t length : {descriptor.size(), std::size_t{30}, std::size_t{3}}) {
        auto bytes = descriptor;
        if (length == descriptor.size()) {
            bytes[4] = RES_CURSOR;
        }
        bytes.resize(length);
        testsupport::writeFile(trd, bytes);
        auto a = animation(lib, RES_ANIMATION, 12);
        EXPECT_EQ(a->LoadFrames(1, 1, 1), 0);
        EXPECT_EQ(a->GetLastError(), RESERR_WRONGTYPE);
    }
    ASSERT_FALSE(messages.texts.empty());
    // The text is compared whole, so rewording the message or changing its spelling breaks this
    // test.
    EXPECT_EQ(messages.texts[0], "Wrong Resource Type in TRD -- For ResID: [12] ResName: [Walk] from Libary: [" +
                                     root.string() + "]");

    // Without a library the names in the message become "**", and a code with no text of its own,
    // such as 99, leaves the part before the dashes empty.
    TResourceAnimation orphan(nullptr, nullptr, RES_ANIMATION, 3);
    EXPECT_EQ(orphan.LoadFrames(1, 1, 1), 0);
    EXPECT_EQ(orphan.GetLastError(), RESERR_NOLIBRARY);
    EXPECT_EQ(orphan.FormatError(RESERR_NOSTREAM), "No Stream -- For ResID: [3] ResName: [**] from Libary: [**]");
    EXPECT_EQ(orphan.FormatError(99), " -- For ResID: [3] ResName: [**] from Libary: [**]");
}

TEST(Animation, PaletteKeepsTheSystemColoursAndSeparatesTwins) {
    const auto dir = testsupport::scratch("anim_palette");
    auto palette = testsupport::rampPalette();
    // Entry 10 is the first with this colour, so it stays; 20 and 21 repeat it and must change.
    // 250 repeats it too but is among the last ten, as 0 and 1 are twins among the first ten, and
    // those ranges are left alone.
    palette[10] = {10, 20, 30};
    palette[20] = {10, 20, 30};
    palette[21] = {10, 20, 30};
    palette[30] = {0, 0, 0};
    palette[31] = {255, 255, 255};
    palette[0] = {7, 7, 7};
    palette[1] = {7, 7, 7};
    palette[250] = {10, 20, 30};
    resources::LibraryWriter w(dir / "lib");
    w.addAnimation(RES_ANIMATION, "ANI_P", 1, "P", palette, {testsupport::patternFrame(4, 4)}, resources::TafCompression::None);
    w.finish();
    TLibraryFile lib((dir / "lib").string(), 1);
    auto a = animation(lib, RES_ANIMATION, 1);
    a->LoadFrames(1, 1, 1);
    // These are the adjusted entries. GetPaletteColours, checked further down, still gives the
    // colours from the file.
    const auto& entries = a->GetPalette().m_entries;
    ASSERT_EQ(entries.size(), 256U);
    auto rgb = [&](std::size_t i) { return std::tuple{entries[i].red, entries[i].green, entries[i].blue}; };
    EXPECT_EQ(rgb(10), std::tuple(10, 20, 30));
    // Each repeated colour gets a substitute of its own, with blue counting down: 254 for entry
    // 20, 253 for 21. With one shared substitute they would be twins again.
    EXPECT_EQ(rgb(20), std::tuple(255, 0, 254));
    EXPECT_EQ(rgb(21), std::tuple(255, 0, 253));
    EXPECT_EQ(rgb(30), std::tuple(4, 0, 1));
    EXPECT_EQ(rgb(31), std::tuple(255, 251, 240));
    EXPECT_EQ(rgb(1), std::tuple(7, 7, 7)) << "the first ten entries never change";
    EXPECT_EQ(rgb(250), std::tuple(10, 20, 30)) << "nor do the last ten";
    EXPECT_EQ(a->GetPaletteColours()[20].red, 10) << "the frames' own colours stay";
    // With 1 the pixels are given up once the device form is built, here 4 * 4 = 16 elements, so
    // anything that needs the pixels has to run before this.
    a->BuildFrameBitmaps(1);
    EXPECT_EQ(a->GetFrames()[0].m_bitmap.size(), 16U);
    EXPECT_TRUE(a->GetFrames()[0].m_pixels.empty());
}

// The palette alone, read from the files' headers, is the one the frames would give, with the same
// answer, whatever state the files are in.
TEST(Animation, PaletteAloneMatchesTheFrames) {
    const auto dir = testsupport::scratch("anim_palette_alone");
    resources::LibraryWriter w(dir / "lib");
    // Id 1 keeps its frames in one TAF file and id 2 in a bitmap file per frame, so both ways of
    // finding the palette are covered.
    w.addAnimation(RES_BACKDROP, "BCK_T", 1, "Taf", testsupport::rampPalette(),
                   {testsupport::patternFrame(30, 5), testsupport::patternFrame(30, 5, 7)}, resources::TafCompression::Lzw);
    w.addBitmapAnimation(RES_BACKDROP, "BCK_B", 2, "Bmp", testsupport::rampPalette(),
                         {testsupport::patternFrame(30, 4), testsupport::patternFrame(30, 4, 1)});
    w.finish();
    const auto taf = dir / "lib" / "BackDrop" / "Taf" / "Taf.taf";
    const auto firstBmp = dir / "lib" / "BackDrop" / "Bmp" / "Bmp0000.bmp";
    const auto secondBmp = dir / "lib" / "BackDrop" / "Bmp" / "Bmp0001.bmp";
    ASSERT_TRUE(std::filesystem::exists(taf));
    ASSERT_TRUE(std::filesystem::exists(secondBmp));
    const auto goodTaf = testsupport::readFile(taf);
    const auto goodBmp = testsupport::readFile(firstBmp);
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::function<void(std::vector<std::uint8_t>&)> damage; // none: the file is removed
        std::int32_t id;
        bool laterFrame = false; // the damage is past the first frame's header: only the frames see it
    };
    // These return the damage as a function run later on a copy of the bytes. The offsets and
    // lengths are captured by value, so they are still good when the loop calls it.
    const auto at = [](std::size_t i, std::uint8_t v) { return [=](std::vector<std::uint8_t>& b) { b[i] = v; }; };
    const auto cut = [](std::size_t n) { return [=](std::vector<std::uint8_t>& b) { b.resize(n); }; };
    // The first frame's header starts at 778. A cut at 700 therefore ends before it, one at 790
    // ends 12 bytes into it, and one at 800 leaves it whole but not its data. Cutting only the
    // file's last byte hurts the last frame alone, which is why that row sets laterFrame.
    const Case cases[] = {
        {"sound TAF", taf, [](std::vector<std::uint8_t>&) {}, 1},
        {"TAF magic", taf, at(2, 1), 1},
        {"TAF frame count", taf, at(6, 3), 1},
        {"TAF ends inside the header", taf, cut(700), 1},
        {"TAF ends inside the first frame's header", taf, cut(790), 1},
        {"first frame's data past the end", taf, cut(800), 1},
        {"first frame wider than any picture", taf, at(778 + 5, 0x80), 1},
        {"last frame's data past the end", taf, cut(goodTaf.size() - 1), 1, true},
        {"sound BMP", firstBmp, [](std::vector<std::uint8_t>&) {}, 2},
        {"first BMP 16-bit", firstBmp, at(28, 16), 2},
        {"first BMP without its pixels", firstBmp, cut(goodBmp.size() - 40), 2},
        {"second BMP missing", secondBmp, nullptr, 2},
        {"first BMP missing", firstBmp, nullptr, 2},
    };
    for (const Case& c : cases) {
        // Read before the damage and written back at the end of the round, which also brings back
        // a removed file; otherwise each case would start from the damage of the one before.
        const auto good = testsupport::readFile(c.file);
        if (c.damage) {
            auto bytes = good;
            c.damage(bytes);
            testsupport::writeFile(c.file, bytes);
        } else {
            std::filesystem::remove(c.file);
        }
        TLibraryFile lib((dir / "lib").string(), 1);
        // Two separate animations over the same damaged file, so neither can answer from what the
        // other has read.
        auto frames = animation(lib, RES_BACKDROP, c.id);
        auto alone = animation(lib, RES_BACKDROP, c.id);
        // No fixed result is expected: the two calls have to agree, on failure as well as on
        // success.
        EXPECT_EQ(alone->LoadPalette(), frames->LoadFrames(0, 1, 1)) << c.name;
        EXPECT_EQ(alone->GetPaletteCount(), frames->GetPaletteCount()) << c.name;
        // Read for failed loads too, so the colours must be there to index even when nothing was
        // loaded.
        EXPECT_EQ(alone->GetPaletteColours()[200].green, frames->GetPaletteColours()[200].green) << c.name;
        EXPECT_TRUE(alone->GetFrames().empty()) << c.name;
        // Damage in a later frame is met only by LoadFrames, so only there may the error codes
        // differ.
        if (!c.laterFrame) {
            EXPECT_EQ(alone->GetLastError(), frames->GetLastError()) << c.name;
        }
        testsupport::writeFile(c.file, good);
    }
    // Frames read after the palette are read whole.
    TLibraryFile lib((dir / "lib").string(), 1);
    auto both = animation(lib, RES_BACKDROP, 1);
    ASSERT_EQ(both->LoadPalette(), 1);
    EXPECT_EQ(both->GetPaletteCount(), 256U);
    // Reading the palette first must not make this call think its work is done or leave it
    // starting in the middle of the file.
    ASSERT_EQ(both->LoadFrames(0, 1, 1), 1);
    EXPECT_EQ(both->GetFrames()[1].m_pixels, testsupport::patternFrame(30, 5, 7).pixels);
    EXPECT_EQ(both->LoadPalette(), 1);
    EXPECT_EQ(both->GetFrames().size(), 2U) << "the palette of loaded frames leaves them";
}
