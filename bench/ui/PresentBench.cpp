// The present path, window composition and showing a change on the display, each against memcpy of
// a 32-bit frame into the same frame, timed in the same iterations with the thread's CPU clock
// (bench/BenchSupport.h; counter "ratio": how many memcpys of the frame one operation costs).

#include "bench/BenchSupport.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/example/ExampleScene.h"

using namespace platform::ui;

namespace {

constexpr int kW = 1024;
constexpr int kH = 768;

// The peer: a whole 32-bit frame copied into `frame`.
auto memcpyInto(Bitmap& frame) {
    return [&frame, source = std::vector<Pixel>(kW * kH, 0x123456)] {
        std::memcpy(frame.pixels().data(), source.data(), source.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(frame.pixels().data());
    };
}

// An 8-bit frame drawn into the 32-bit frame through its colour table; arg 1: 1:1, arg 2: a half-size
// frame stretched 2x.
void BM_PresentIndexedFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const int w = kW / scale, h = kH / scale;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    ColourTable colours{};
    for (int i = 0; i < 256; ++i) colours[i] = pixelFromRgb(i, 255 - i, i / 2);
    Bitmap frame(kW, kH);
    DeviceContext dc(frame);
    const IndexedImage image{pixels.data(), w, h, w, true};
    bench::timePair(
        state, [&] { dc.stretchDIBits({0, 0, kW, kH}, image, {0, 0, w, h}, colours); benchmark::DoNotOptimize(frame.pixels().data()); },
        memcpyInto(frame), "memcpy");
}
BENCHMARK(BM_PresentIndexedFrame)->Arg(1)->Arg(2);

// A 64x90 window drawn in another colour each time and shown through the SDL back end on SDL's dummy
// driver. Arg 0: only the changed rectangle goes to the window's surface; arg 1: the whole frame.
void BM_PresentChangeToSdl(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Desktop desk(DesktopOptions{BackendKind::Sdl, {kW, kH}, {kW, kH}, false, "bench"});
    if (desk.headless()) {
        state.SkipWithError("SDL's dummy driver did not start");
        return;
    }
    auto scene = example::buildScene(desk);
    const HWND child = example::createExampleChild(*scene, scene->main, {300, 250, 364, 340}, RGB(10, 200, 100), "");
    desk.pumpPending();
    const bool wholeFrame = state.range(0) == 1;
    Bitmap peerFrame(kW, kH);
    bool flip = false;
    bench::timePair(
        state,
        [&] {
            flip = !flip;
            desk.clientDC(child).fillSolidRect({0, 0, 64, 90}, flip ? RGB(200, 10, 100) : RGB(10, 200, 100));
            if (wholeFrame) desk.markFrameDirty();
            desk.pumpPending();
        },
        memcpyInto(peerFrame), "memcpy");
}
BENCHMARK(BM_PresentChangeToSdl)->Arg(0)->Arg(1);

// A full repaint of a screen holding 50 child windows over an 8-bit backdrop.
void BM_Compose50Children(benchmark::State& state) {
    Desktop desk(DesktopOptions{BackendKind::Headless, {kW, kH}});
    auto scene = example::buildScene(desk);
    for (int i = 0; i < 50; ++i) {
        const int x = 300 + (i % 10) * 70, y = 250 + (i / 10) * 100;
        example::createExampleChild(*scene, scene->main, {x, y, x + 64, y + 90},
                                    RGB(i * 5, 200 - i * 3, 100), i % 5 == 0 ? "Child" : "");
    }
    desk.pumpPending();
    Bitmap peerFrame(kW, kH);
    bench::timePair(
        state,
        [&] {
            redrawWindow(scene->main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            desk.pumpPending();
            benchmark::DoNotOptimize(desk.frame().pixels().data());
        },
        memcpyInto(peerFrame), "memcpy");
}
BENCHMARK(BM_Compose50Children)->Unit(benchmark::kMillisecond);

} // namespace
