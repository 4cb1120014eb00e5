// What the navigation controls cost per paint: the repaint of a navigation bar of text and artwork
// items (the selected item drawn into the bar's image, the image shown through the palette), and the
// full draw of a custom scroll bar (five parts composed off screen, then copied), each against a
// memcpy of the pixels it puts on screen. Compare the times of one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ArtworkBenchApp.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/PLVScrollBar.h"
#include "framework/TextManager.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace {

namespace ui = platform::ui;

constexpr int kWidth = 800, kBarHeight = 30, kScrollHeight = 260;
constexpr std::uint16_t kStyle = 1;

using benchsupport::frame;
using benchsupport::Silent;

resources::FrameSource solid(int w, int h, std::uint8_t index) {
    return frame(w, h, [index](int, int) { return index; });
}

// The bar's border artwork, an arrow item's three looks and the text manager's colours; one style.
class BenchApp : public benchsupport::ArtworkBenchApp {
public:
    BenchApp()
        : ArtworkBenchApp("navigation", [](const benchsupport::AddArtwork& add) {
              add("ANI_TOOLBARCRACK", 1, {solid(24, 24, 64)}, RES_ANIMATION);
              add("ANI_RIGHT_ARROW", 2, {solid(24, 24, 80), solid(24, 24, 81), solid(24, 24, 82)}, RES_ANIMATION);
              add("BCK_MEDIA", 3, {solid(8, 8, 10)}, RES_BACKDROP);
          }) {
        auto style = std::make_unique<TTextStyle>(11, "Arial", 700, true, true, false, false, false);
        style->SetTextColor(framework::PALETTERGB(255, 255, 255));
        m_pTextManager->AddStyle(std::move(style), kStyle);
    }
};

struct Scene {
    Silent silent;
    platform::LogSink* previous = platform::setLogSink(&silent);
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {kWidth, 600}}};
    BenchApp app;
    TFrameWindow frame;
    Scene() {
        app.ReadDisplayCaps();
        app.SetMainWindow(&frame);
        // No screen is shown: surfaces draw through the colours of the backdrops' palette.
        std::array<PaletteEntry, 256> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 90, 0};
        TBackDrop(1, 1, 0).SetPalette(entries);
        frame.CreateFrame({0, 0, kWidth, 600}, "bench");
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    }
    ~Scene() { platform::setLogSink(previous); }
};

// The 32-bit pixels of a w x h area copied once.
void screenMemcpy(benchmark::State& state, int w, int h) {
    std::vector<ui::Pixel> from(static_cast<std::size_t>(w) * h, 5), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(ui::Pixel));
        benchmark::ClobberMemory();
    }
}

void BM_BarMemcpy(benchmark::State& state) { screenMemcpy(state, kWidth, kBarHeight); }

// Five course items with one selected, a divider and an arrow, as the frame's bar shows them.
void BM_BarRepaint(benchmark::State& state) {
    Scene scene;
    TDataBarToolBar bar;
    bar.Create(&scene.frame, "DEFAULT");
    bar.SetHeight(kBarHeight);
    bar.SetTitleStyle(kStyle, 0);
    bar.SetItemStyle(kStyle, 0);
    bar.SetHotStyle(kStyle, 0);
    ui::showWindow(bar.GetSafeHwnd(), ui::SW_SHOW);
    scene.frame.RecalcBars();
    const char* titles[] = {"Orientation", "Greetings", "At the airport", "At the hotel", "Numbers"};
    for (int i = 0; i < 5; ++i)
        bar.AddItem(1, i + 1, titles[i], 1, DBI_SELECTABLE | DBI_CENTRED | (i == 2 ? std::uint32_t{DBI_SELECTED} : 0U), 0, 0, 0);
    bar.AddItem(1, 9, "ANI_RIGHT_ARROW", 2, DBI_ARTWORK | DBI_CENTRED, 0, 0, 0);
    bar.SelectBar(1);
    ui::updateWindow(bar.GetSafeHwnd());
    scene.desk.pumpPending();
    if (!bar.GetCurrentBar() || !bar.GetCurrentBar()->m_pImage || bar.GetCurrentBar()->m_pImage->GetWidth() != kWidth) {
        state.SkipWithError("the bar did not paint");
        return;
    }
    ui::DeviceContext dc = ui::desktop().clientDC(bar.GetSafeHwnd());
    for (auto _ : state) bar.Repaint(dc, {});
}

void BM_ScrollBarMemcpy(benchmark::State& state) { screenMemcpy(state, 16, kScrollHeight); }

// A bar over a list of 200 lines, its thumb a third of the way down and its down arrow raised.
void BM_ScrollBarDraw(benchmark::State& state) {
    Scene scene;
    PLVScrollBar bar;
    bar.Create(scene.frame.GetSafeHwnd(), 100, 100, 116, 100 + kScrollHeight);
    ui::SCROLLINFO info;
    info.fMask = ui::SIF_ALL;
    info.nMin = 0;
    info.nMax = 199;
    info.nPage = 16;
    info.nPos = 60;
    bar.SyncScrollInfo(&info, 0);
    bar.GetPainter().Hover(8, kScrollHeight - 4, 1);
    for (auto _ : state) bar.GetPainter().Draw();
}

} // namespace

BENCHMARK(BM_BarMemcpy);
BENCHMARK(BM_BarRepaint);
BENCHMARK(BM_ScrollBarMemcpy);
BENCHMARK(BM_ScrollBarDraw);
