// What the controls cost where screens feel it: one state change of a text button (a composition of
// background, artwork and text) and of a flex button (one picture copied), each against a memcpy of
// the button's surface bytes; and building the region of a 200x200 frame against a memcpy of its
// pixels. Compare the times of one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ArtworkBenchApp.h"
#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "platform/ui/Desktop.h"

namespace {

namespace ui = platform::ui;

using benchsupport::frame;
using benchsupport::Silent;

// A text artwork, a flex artwork, and a round picture on a key colour, as button artwork has.
class BenchApp : public benchsupport::ArtworkBenchApp {
public:
    BenchApp()
        : ArtworkBenchApp("controls", [](const benchsupport::AddArtwork& add) {
              add("ANI_TEXTART", 1,
                  {frame(12, 12, [](int x, int y) -> std::uint8_t { return x + y ? 30 : 253; }),
                   frame(12, 12, [](int, int) -> std::uint8_t { return 31; }),
                   frame(12, 12, [](int, int) -> std::uint8_t { return 32; })},
                  RES_ANIMATION);
              add("ANI_FLEX2", 2,
                  {frame(30, 30, [](int x, int y) -> std::uint8_t { return 40 + x / 10 + 3 * (y / 10); }),
                   frame(30, 30, [](int x, int y) -> std::uint8_t { return 50 + x / 10 + 3 * (y / 10); })},
                  RES_ANIMATION);
              add("ANI_ROUND", 3,
                  {frame(200, 200,
                         [](int x, int y) -> std::uint8_t {
                             return (x - 100) * (x - 100) + (y - 100) * (y - 100) < 95 * 95 ? 60 + (x * y) % 100 : 253;
                         })},
                  RES_ANIMATION);
              add("BCK_MEDIA", 4, {frame(8, 8, [](int, int) -> std::uint8_t { return 10; })}, RES_ANIMATION);
          }) {}
};

// The desktop, the application and an owner window with a surface, for one benchmark.
struct Scene {
    Silent silent;
    platform::LogSink* previous = platform::setLogSink(&silent);
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    BenchApp app;
    TWnd owner;
    Scene() {
        owner.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 320, 240}, nullptr);
        owner.CreateSurface(320, 240, 7, true);
    }
    ~Scene() { platform::setLogSink(previous); }
};

void surfaceMemcpy(benchmark::State& state, int w, int h) {
    TBackDrop from(w, h, 1), to(w, h, 2);
    const std::size_t bytes = static_cast<std::size_t>(from.GetPitch()) * h;
    for (auto _ : state) {
        std::memcpy(to.GetBits(), from.GetBits(), bytes);
        benchmark::ClobberMemory();
    }
}

void BM_TextSurfaceMemcpy(benchmark::State& state) { surfaceMemcpy(state, 180, 24); }
void BM_FlexSurfaceMemcpy(benchmark::State& state) { surfaceMemcpy(state, 160, 40); }

void BM_TextStateChange(benchmark::State& state) {
    Scene scene;
    TButtonText button;
    button.Create(1, "A chapter of the course", 20, 20, 200, 44, &scene.owner, 3, 2, 1, "DEFAULT");
    int frame = 0;
    for (auto _ : state) {
        frame ^= 1;
        button.SetFrame(frame, 0);
    }
}

void BM_FlexStateChange(benchmark::State& state) {
    Scene scene;
    TButtonFlex button;
    button.Create("Next", 20, 20, 180, 60, &scene.owner, 1, 2, 4, "DEFAULT", "", 0);
    int frame = 0;
    for (auto _ : state) {
        frame ^= 1;
        button.SetFrame(frame, 0);
    }
}

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<std::uint8_t> from(200 * 200, 5), to(200 * 200);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}

void BM_RegionFromFrame(benchmark::State& state) {
    Scene scene;
    CAnimation animation;
    animation.LoadAnimation("ANI_ROUND");
    for (auto _ : state) benchmark::DoNotOptimize(animation.RegionFromFrame(0, KEY_TOP_LEFT, 0));
}

} // namespace

BENCHMARK(BM_TextSurfaceMemcpy);
BENCHMARK(BM_TextStateChange);
BENCHMARK(BM_FlexSurfaceMemcpy);
BENCHMARK(BM_FlexStateChange);
BENCHMARK(BM_FrameMemcpy);
BENCHMARK(BM_RegionFromFrame)->Unit(benchmark::kMicrosecond);
