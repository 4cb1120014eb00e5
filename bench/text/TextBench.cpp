// What smooth text costs: the reduction of a doubled 32-bit rendering to palette indices through the
// 15-bit lookup table, against the nearest-colour search per pixel that the table replaces and
// against a memcpy of the rendering's bytes; and one whole line drawn by the text manager. Compare
// the times of one run.
#include "framework/BackDrop.h"
#include "framework/ColorFilter.h"
#include "framework/TextManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 400, kHeight = 40; // one line of a list or a label, at its final size

struct Scene {
    std::vector<std::uint32_t> rendering; // twice the size, as the text manager renders it
    std::vector<std::uint8_t> surface;
    ColourReductionFilter filter;
    Scene() : rendering(static_cast<std::size_t>(4 * kWidth * kHeight)), surface(static_cast<std::size_t>(kWidth * kHeight)) {
        for (std::size_t i = 0; i < rendering.size(); ++i) rendering[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        std::vector<std::uint32_t> palette(256);
        for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint32_t>((i * 40503u) * 2246822519u) & 0xFFFFFF;
        filter.SetPalette(palette);
        filter.SetLookupTable(ColourReductionFilter::NearestColourTable(filter.GetPalette()));
        filter.SetClipRect({0, 0, kWidth, kHeight});
    }
    IndexedPixels to() { return {surface.data(), kWidth, kHeight, kWidth}; }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_MemcpyRendering(benchmark::State& state) {
    Scene& s = scene();
    std::vector<std::uint32_t> copy(s.rendering.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), s.rendering.data(), copy.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ReduceThroughTable(benchmark::State& state) {
    Scene& s = scene();
    const TrueColourPixels from{s.rendering.data(), 2 * kWidth, 2 * kHeight};
    for (auto _ : state) {
        s.filter.Reduce({0, 0, kWidth, kHeight}, {0, 0}, s.to(), from);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The peer: each pixel of the same destination searched for its nearest palette colour.
void BM_NearestColourSearch(benchmark::State& state) {
    Scene& s = scene();
    const TrueColourPixels from{s.rendering.data(), 2 * kWidth, 2 * kHeight};
    for (auto _ : state) {
        s.filter.StretchToPalette({0, 0, kWidth, kHeight}, {0, 0, 2 * kWidth, 2 * kHeight}, s.to(), from);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DrawTextLine(benchmark::State& state) {
    static TTextManager manager;
    if (!manager.GetStyle(20)) manager.AddStyle(std::make_unique<TTextStyle>(14, "Arial", 800, true, false), 20);
    TBackDrop surface(kWidth, kHeight, 7);
    TTextStyle* style = manager.GetStyle(state.range(0) != 0 ? 7 : 20); // 7 is transparent
    for (auto _ : state) {
        manager.DrawText(&surface, style, "The quick brown fox jumps over the lazy dog", 0, 0, kWidth, kHeight, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_MemcpyRendering);
BENCHMARK(BM_ReduceThroughTable);
BENCHMARK(BM_NearestColourSearch);
BENCHMARK(BM_DrawTextLine)->Arg(0)->Arg(1)->ArgName("transparent");

} // namespace
