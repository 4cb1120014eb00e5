// Laying a 2,000-character text out with 50 hot phrases against the platform's DrawText measuring
// the same text in the same box (DT_WORDBREAK | DT_CALCRECT). Compare the times of one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/TextLayout.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"

namespace {

namespace ui = platform::ui;

ui::FontPtr font() {
    ui::LOGFONT lf;
    lf.lfHeight = ui::heightFromPoints(11);
    lf.lfWeight = ui::FW_BOLD;
    lf.lfFaceName = "Arial";
    return ui::Font::create(lf);
}

// Sentences of the story repeated to 2,000 characters, and 50 of their words as phrases.
std::string text() {
    const std::string story = "Good morning! Welcome to New York. Where is the taxi? The taxi is over there, next to "
                              "the bus. Do you have my ticket? Yes, and here is your passport. ";
    std::string out;
    while (out.size() < 2000) out += story;
    out.resize(2000);
    return out;
}

std::vector<std::string> phrases() {
    const char* words[] = {"morning", "Welcome", "Where", "taxi", "next to", "ticket", "passport", "bus", "York", "here"};
    std::vector<std::string> out;
    for (int i = 0; i < 50; ++i) out.push_back(std::string(words[i % 10]) + ":gloss " + std::to_string(i));
    return out;
}

// With `withPhrases` off: the share of the words and lines alone.
void layOut(benchmark::State& state, bool withPhrases) {
    const std::string t = text();
    const std::vector<std::string> p = withPhrases ? phrases() : std::vector<std::string>{};
    const ui::FontPtr f = font();
    for (auto _ : state) {
        TextLayout layout;
        layout.SetFont(f);
        layout.SetBox(0, 0, 500, 2000);
        layout.SetText(t);
        layout.AddHotPhrases(p);
        benchmark::DoNotOptimize(layout.GetHotEntries().size() + layout.GetWords().size());
    }
}
void BM_TextLayoutWithHotPhrases(benchmark::State& state) { layOut(state, true); }
BENCHMARK(BM_TextLayoutWithHotPhrases);
void BM_TextLayoutWordsOnly(benchmark::State& state) { layOut(state, false); }
BENCHMARK(BM_TextLayoutWordsOnly);

void BM_DrawTextMeasuring(benchmark::State& state) {
    const std::string t = text();
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(font());
    for (auto _ : state) {
        ui::Rect r{0, 0, 500, 0};
        benchmark::DoNotOptimize(dc.drawText(t, r, ui::DT_WORDBREAK | ui::DT_CALCRECT));
    }
}
BENCHMARK(BM_DrawTextMeasuring);

} // namespace
