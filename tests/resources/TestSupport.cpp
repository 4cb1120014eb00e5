#include "TestSupport.h"

namespace testsupport {

std::array<resources::Rgb, 256> rampPalette() {
    std::array<resources::Rgb, 256> palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)};
    }
    return palette;
}

resources::FrameSource patternFrame(std::int32_t width, std::int32_t height, int seed) {
    resources::FrameSource frame;
    frame.width = width;
    frame.height = height;
    const std::size_t row = resources::rowLength(width);
    frame.pixels.assign(row * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            frame.pixels[static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((x / 4 + 3 * y + seed) % 251);
        }
    }
    return frame;
}

void writeSampleLibrary(const std::filesystem::path& root) {
    resources::LibraryWriter w(root);
    const auto palette = rampPalette();
    TSequence walk;
    walk.m_strName = "Walk";
    walk.m_points = {{0, 10, 20, 0, 0}, {1, 30, 40, 0, 0}};
    walk.m_events = {{-1, 3, "step", 0}};
    w.addAnimation(RES_ANIMATION, "ANI_WALK", 12, "Walk", palette, {patternFrame(30, 5), patternFrame(30, 5, 7)},
                   resources::TafCompression::Lzw, {walk});
    w.addAnimation(RES_BACKDROP, "BKG_HOME", 20, "Home", palette, {patternFrame(64, 16)}, resources::TafCompression::Rle8);
    w.addAnimation(RES_CURSOR, "CUR_ARROW", 30, "Arrow", palette, {patternFrame(8, 8)}, resources::TafCompression::None);
    std::vector<std::int16_t> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i * 37);
    }
    w.addSound("SND_HELLO", 40, "Hello", resources::makeWavePcm(samples, 1, 11025), -500);
    w.addText("TXT_TITLE", 50, "Title", "Hello, world");
    TCtrlInfo ok;
    ok.m_strName = "OK";
    ok.m_left = 1;
    ok.m_top = 2;
    ok.m_right = 3;
    ok.m_bottom = 4;
    TCtrlInfo cancel = ok;
    cancel.m_strName = "Cancel";
    cancel.m_left = 9;
    w.addControlLayout("CTL_MAIN", 60, "Main", {ok, cancel});
    w.addLipSync("LIP_HELLO", 70, "HelloLips", {1, 2, "a", "b"}, "[MP List]\n0.0 mp 1\n120.7 mp 3\n[Energy Vals]\n5 mp 9\n");
    const std::uint8_t midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    w.addMidi("MID_TUNE", 80, "Tune", midi);
    w.finish();
}

} // namespace testsupport
