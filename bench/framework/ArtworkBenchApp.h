#pragma once
// What the control benchmarks share: an application whose resource manager opens a folder library
// of artwork the benchmark writes, with a text manager on its "BCK_MEDIA" colours, the library's
// folder removed at the end; a frame source drawn by a function; and a log that says nothing.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "platform/core/Log.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace benchsupport {

struct Silent : platform::LogSink {
    void write(std::string_view) override {}
};

inline resources::FrameSource frame(int w, int h, const std::function<std::uint8_t(int, int)>& pixel) {
    resources::FrameSource f;
    f.width = w;
    f.height = h;
    const std::size_t row = resources::rowLength(w);
    f.pixels.assign(row * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels[static_cast<std::size_t>(y) * row + x] = pixel(x, y);
    return f;
}

// Adds one animation of these frames, in the benchmarks' palette.
using AddArtwork = std::function<void(const char* name, int id, std::vector<resources::FrameSource> frames, std::int32_t type)>;

class ArtworkBenchApp : public TFrameworkApp {
public:
    // `artwork` adds the benchmark's animations; "BCK_MEDIA" must be among them.
    ArtworkBenchApp(const std::string& name, const std::function<void(const AddArtwork&)>& artwork)
        : dir_(std::filesystem::temp_directory_path() / ("parlavo-bench-" + name + "-" + std::to_string(getpid()))) {
        resources::LibraryWriter writer(dir_);
        std::array<resources::Rgb, 256> palette{};
        for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 90};
        artwork([&](const char* animation, int id, std::vector<resources::FrameSource> frames, std::int32_t type) {
            writer.addAnimation(type, animation, id, animation, palette, frames, resources::TafCompression::None);
        });
        writer.finish();
        m_pResourceManager = std::make_unique<TResourceManager>();
        m_pResourceManager->OpenLibrary(dir_.string(), 1, 0x40, 1);
        m_pTextManager = std::make_unique<TTextManager>();
        m_pTextManager->InitializeFilter("BCK_MEDIA");
    }
    ~ArtworkBenchApp() override {
        m_pTextManager.reset();
        m_pResourceManager.reset();
        std::filesystem::remove_all(dir_);
    }
    NamedValueTable* GetAppVariables() override { return &table_; }

private:
    std::filesystem::path dir_;
    NamedValueTable table_;
};

} // namespace benchsupport
