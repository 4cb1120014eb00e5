// What the 8-bit blits cost against memcpy of the same rows into the same surface: opaque and
// colour-keyed copies of an 800x600 frame (a whole screen) and a 64x64 frame (a button), with the
// plain and the wide kernels, and frames where 0.4 % (one value in 256) and 25 % of the pixels are
// the key. Each pair is timed in the same iterations (bench/BenchSupport.h); the counter "ratio" is
// blit time / memcpy time.
#include "bench/BenchSupport.h"
#include "framework/BackDrop.h"

#include <cstring>
#include <vector>

namespace {

struct Scene {
    int w, h;
    std::vector<std::uint8_t> frame;
    TBackDrop target{800, 600, 0};
    // One pixel in `keyShare` is the key (0), scattered, as in artwork with holes.
    Scene(int width, int height, unsigned keyShare) : w(width), h(height), frame(static_cast<std::size_t>(width * height)) {
        std::uint32_t seed = 12345;
        for (auto& p : frame) {
            seed = seed * 1664525u + 1013904223u;
            p = (seed >> 8) % keyShare == 0 ? 0 : static_cast<std::uint8_t>(1 + (seed >> 16) % 255);
        }
    }
};

void blit(benchmark::State& state, bool wide, int mode) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Scene s(w, h, static_cast<unsigned>(state.range(2)));
    ChooseBlitters(8, wide);
    const std::uint8_t key[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    BlitSettings settings = TBackDrop::DefaultSettings();
    settings.mode = mode;
    settings.key = key;
    std::uint8_t* dst = s.target.GetBits();
    const int pitch = s.target.GetPitch();
    bench::timePair(
        state, [&] { s.target.BlitFrame(0, 0, {s.frame.data(), s.w}, {0, 0, s.w, s.h}, settings); },
        [&] {
            for (int y = 0; y < s.h; ++y)
                std::memcpy(dst + y * pitch, s.frame.data() + y * s.w, static_cast<std::size_t>(s.w));
        },
        "memcpy");
    state.SetBytesProcessed(state.iterations() * s.w * s.h);
    ChooseBlitters(8, false);
}

void BM_OpaquePlain(benchmark::State& state) { blit(state, false, 0); }
void BM_OpaqueWide(benchmark::State& state) { blit(state, true, 0); }
void BM_KeyedPlain(benchmark::State& state) { blit(state, false, 1); }
void BM_KeyedWide(benchmark::State& state) { blit(state, true, 1); }

} // namespace

// Arguments: width, height, one key pixel in N.
BENCHMARK(BM_OpaquePlain)->Args({800, 600, 256})->Args({64, 64, 256});
BENCHMARK(BM_OpaqueWide)->Args({800, 600, 256})->Args({64, 64, 256});
BENCHMARK(BM_KeyedPlain)->Args({800, 600, 256})->Args({800, 600, 4})->Args({64, 64, 256})->Args({64, 64, 4});
BENCHMARK(BM_KeyedWide)->Args({800, 600, 256})->Args({800, 600, 4})->Args({64, 64, 256})->Args({64, 64, 4});
BENCHMARK_MAIN();
