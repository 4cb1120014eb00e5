// What one switch to a cached screen costs: the frame re-tiles the screen's backdrop into the two
// shared surfaces, loads and realises its palette, runs the activation protocol and repaints the
// 800x600 window. The peer is a memcpy of the composed frame's bytes (800x600 pixels of 32 bits),
// the least any repaint of the whole screen could cost; compare the times of one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "framework/FrameWindow.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

struct Silent : platform::LogSink {
    void write(std::string_view) override {}
};

class BenchApp : public TFrameworkApp {
public:
    explicit BenchApp(std::string library) : library_(std::move(library)) {}
    NamedValueTable* GetAppVariables() override { return &table_; }
    bool OpenLibraries() override {
        return GetResourceManager() && GetResourceManager()->OpenLibrary(library_, 1, 0x40, 1) != nullptr;
    }
    const std::string& Library() const { return library_; }

private:
    NamedValueTable table_;
    std::string library_;
};

class LibraryScreen : public TCanvas {
public:
    std::string GetLibraryName() override { return static_cast<BenchApp*>(GetFrameworkApp())->Library(); }
};

// Two screens whose 640x480 backdrops (the size of the course's) need 2 x 2 tiles each.
void writeLibrary(const fs::path& root) {
    resources::LibraryWriter writer(root);
    for (int n = 1; n <= 2; ++n) {
        std::array<resources::Rgb, 256> palette{};
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<std::uint8_t>(i * n), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i)};
        resources::FrameSource frame;
        frame.width = 640;
        frame.height = 480;
        frame.pixels.resize(640 * 480);
        for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<std::uint8_t>(10 + (i * n) % 236);
        writer.addAnimation(RES_BACKDROP, "BCK_BENCH" + std::to_string(n), n, "Bench" + std::to_string(n), palette,
                            {frame}, resources::TafCompression::Rle8);
    }
    writer.finish();
}

void BM_ScreenSwitch(benchmark::State& state) {
    Silent silent;
    platform::LogSink* previous = platform::setLogSink(&silent);
    const fs::path dir = fs::temp_directory_path() / ("parlavo-bench-screens-" + std::to_string(getpid()));
    writeLibrary(dir);
    {
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
        BenchApp app(dir.string());
        if (!app.InitFramework()) state.SkipWithError("start-up failed");
        TFrameWindow frame;
        frame.CreateFrame(0);
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        frame.RegisterCanvas<LibraryScreen>("Bench1", 1, 0, "BCK_BENCH1");
        frame.RegisterCanvas<LibraryScreen>("Bench2", 2, 0, "BCK_BENCH2");
        frame.ActivateCanvasById(1);
        frame.ActivateCanvasById(2);
        desk.pumpPending();
        std::uint16_t next = 1;
        for (auto _ : state) {
            frame.ActivateCanvasById(next);
            desk.pumpPending();
            next = next == 1 ? 2 : 1;
        }
        TCanvas::FreeSharedSurfaces();
    }
    fs::remove_all(dir);
    platform::setLogSink(previous);
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<std::uint32_t> from(800 * 600, 0x123456), to(800 * 600);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size() * sizeof(std::uint32_t)));
}

} // namespace

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_ScreenSwitch)->Unit(benchmark::kMicrosecond);
