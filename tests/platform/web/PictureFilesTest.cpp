// GIF and PNG pictures read without the media module against the media module's FFmpeg decoders,
// which read them before: pictures of sizes 1 and around 16, large and busy ones, interlaced, with
// local colour tables, transparency, and damaged data.
#include "platform/media/PictureDecoder.h"
#include "platform/web/Picture.h"
#include "platform/web/PictureFiles.h"

#include "WebTestSupport.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace web = platform::web;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    Bytes bgra;
};

Decoded ours(const Bytes& b) {
    Decoded d;
    d.ok = web::isGif(b) ? web::decodeGif(b, web::kMaxPicturePixels, d.width, d.height, d.bgra)
                         : web::decodePng(b, web::kMaxPicturePixels, d.width, d.height, d.bgra);
    return d;
}

Decoded former(const Bytes& b) {
    Decoded d;
    d.ok = platform::media::decodePicture(b, web::kMaxPicturePixels, d.width, d.height, d.bgra);
    return d;
}

// The same size, and the same colour wherever either is opaque, and the same opacity.
void expectSamePicture(const Bytes& file, const std::string& name) {
    const Decoded a = ours(file);
    const Decoded b = former(file);
    ASSERT_EQ(a.ok, b.ok) << name;
    if (!a.ok) return;
    ASSERT_EQ(a.width, b.width) << name;
    ASSERT_EQ(a.height, b.height) << name;
    ASSERT_EQ(a.bgra.size(), b.bgra.size()) << name;
    for (std::size_t i = 0; i < a.bgra.size(); i += 4) {
        ASSERT_EQ(a.bgra[i + 3], b.bgra[i + 3]) << name << " pixel " << i / 4;
        if (a.bgra[i + 3] != 0) {
            ASSERT_TRUE(std::equal(a.bgra.begin() + static_cast<std::ptrdiff_t>(i), a.bgra.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                   b.bgra.begin() + static_cast<std::ptrdiff_t>(i)))
                << name << " pixel " << i / 4;
        }
    }
}

TEST(PictureFiles, GifAndPngReadAsTheMediaModuleReadThem) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the pictures";
    const auto dir = webtest::freshFolder("picture-files");
    struct Shape {
        int w, h;
        const char* source;
        const char* filter;
    };
    // Sizes of 1 and either side of 16; pictures busy enough to fill the 12-bit code table and
    // clear it; PNGs with and without transparency.
    const Shape shapes[] = {{1, 1, "testsrc", ""},       {15, 1, "rgbtestsrc", ""}, {16, 16, "testsrc2", ""},
                            {17, 3, "testsrc", ""},       {64, 48, "mandelbrot", ""},
                            {640, 480, "testsrc2", "-vf noise=alls=60:allf=t"}};
    for (const Shape& s : shapes) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        for (const char* kind : {"gif", "png"}) {
            const auto file = dir / (std::string(s.source) + size + "." + kind);
            const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i " + std::string(s.source) + "=s=" + size +
                                    " -frames:v 1 " + s.filter + " '" + file.string() + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            expectSamePicture(readFile(file), file.filename().string());
        }
    }
    // An interlaced GIF (ImageMagick writes them; FFmpeg does not).
    if (testsupport::haveProgram("convert")) {
        const std::string cmd = "convert '" + (dir / "testsrc216x16.png").string() + "' -interlace GIF '" +
                                (dir / "interlaced.gif").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const Bytes interlaced = readFile(dir / "interlaced.gif");
        expectSamePicture(interlaced, "interlaced.gif");
        const Decoded plain = ours(readFile(dir / "testsrc216x16.png"));
        const Decoded fromGif = ours(interlaced);
        ASSERT_TRUE(plain.ok && fromGif.ok);
        // The rows come back in their places: each row's colours as in the PNG it was made from, to
        // within the GIF palette's rounding.
        for (std::size_t i = 0; i < plain.bgra.size(); ++i) EXPECT_NEAR(plain.bgra[i], fromGif.bgra[i], 40) << i;
    }
    // A PNG with an alpha channel.
    const auto alpha = dir / "alpha.png";
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=20x10 -vf format=rgba,geq=r=X*10:g=Y*20:b=90:a=X*12 "
                            "-frames:v 1 '" + alpha.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    expectSamePicture(readFile(alpha), "alpha.png");
}

TEST(PictureFiles, HandMadeAndDamagedGifs) {
    const Bytes clear = bytesOf(webtest::gifWithTransparency(0x00FF00));
    expectSamePicture(clear, "transparent colour");
    // A local colour table in place of the global one: 2 x 1, colours blue then red.
    Bytes local = bytesOf(std::string("GIF89a\x02\x00\x01\x00\x00\x00\x00", 13));
    const std::string image("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x80\x00\x00\xFF\xFF\x00\x00\x02\x02\x44\x0A\x00\x3B", 22);
    local.insert(local.end(), image.begin(), image.end());
    expectSamePicture(local, "local table");
    Decoded d = ours(local);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.bgra, (Bytes{0xFF, 0, 0, 255, 0, 0, 0xFF, 255}));
    // Damage: every cut of the good files, and every byte flipped in turn.
    int n = 0;
    for (const Bytes& good : {clear, local}) {
        for (std::size_t cut = 0; cut < good.size(); ++cut) {
            const Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
            const Decoded r = ours(b);
            if (r.ok) {
                EXPECT_EQ(r.bgra.size(), static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4) << n;
            }
            ++n;
        }
        for (std::size_t at = 6; at < good.size(); ++at) {
            Bytes b = good;
            b[at] ^= 0x5A;
            const Decoded r = ours(b);
            if (r.ok) {
                EXPECT_EQ(r.bgra.size(), static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4) << n;
            }
            ++n;
        }
    }
    // A logical screen past the picture limit.
    Bytes huge = local;
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_FALSE(ours(huge).ok);
}

} // namespace
