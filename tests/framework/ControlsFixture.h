#pragma once
// What the control tests share: an application whose resource manager opens a folder library of
// artwork written for the test, a text manager with a few styles, a headless desktop, and a parent
// window that records the messages the controls send it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "framework/Wnd.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace controls_test {

namespace ui = platform::ui;

// The transparent index of the test artwork, and the test palette: every index its own colour.
inline constexpr std::uint8_t kKey = 253;
inline std::array<resources::Rgb, 256> Palette() {
    std::array<resources::Rgb, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                          static_cast<std::uint8_t>((i * 37) & 0xFF)};
    p[kKey] = {255, 0, 255};
    return p;
}
inline ui::Pixel Colour(int index) {
    const resources::Rgb c = Palette()[static_cast<std::size_t>(index)];
    return ui::pixelFromRgb(c.red, c.green, c.blue);
}

// A frame whose pixel at (x, y), counted from the top, is `pixel(x, y)`.
inline resources::FrameSource Frame(int w, int h, const std::function<std::uint8_t(int, int)>& pixel) {
    resources::FrameSource f;
    f.width = w;
    f.height = h;
    const std::size_t row = resources::rowLength(w);
    f.pixels.assign(row * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels[static_cast<std::size_t>(y) * row + x] = pixel(x, y);
    return f;
}
inline resources::FrameSource Solid(int w, int h, std::uint8_t index) {
    return Frame(w, h, [index](int, int) { return index; });
}
// An animation of one TAF file in the test palette.
inline void AddArtwork(resources::LibraryWriter& writer, const std::string& name, int id,
                       const std::vector<resources::FrameSource>& frames, std::vector<TSequence> sequences = {},
                       std::int32_t type = RES_ANIMATION) {
    writer.addAnimation(type, name, id, name, Palette(), frames, resources::TafCompression::None, std::move(sequences));
}

// The text styles of the tests: 12 normal and 13 hover (two colours), 14 wide enough to wrap.
inline constexpr std::uint16_t kNormalStyle = 12;
inline constexpr std::uint16_t kHoverStyle = 13;

class ControlsApp : public TFrameworkApp {
public:
    // `artwork` adds the test's resources to a fresh folder library; "BCK_MEDIA" is added for the
    // text manager's colours.
    ControlsApp(const std::string& name, const std::function<void(resources::LibraryWriter&)>& artwork) {
        const auto root = std::filesystem::path(PARLAVO_TEST_TMP) / ("controls_" + name);
        std::filesystem::remove_all(root);
        resources::LibraryWriter writer(root);
        if (artwork) artwork(writer);
        AddArtwork(writer, "BCK_MEDIA", 9999, {Solid(8, 8, 10)}, {}, RES_BACKDROP);
        writer.finish();
        m_pResourceManager = std::make_unique<TResourceManager>();
        m_pResourceManager->OpenLibrary(root.string(), 1, 0x40, 1);
        framework::ReadAppVariables(table_, "DISABLED_TEXT = RGB(128,128,128)\n");
        m_pTextManager = std::make_unique<TTextManager>();
        m_pTextManager->InitializeFilter("BCK_MEDIA");
        auto normal = std::make_unique<TTextStyle>(12, "Arial", 700, false, true, false, false, false);
        normal->SetTextColor(framework::PALETTERGB(0, 0, 255));
        m_pTextManager->AddStyle(std::move(normal), kNormalStyle);
        auto hover = std::make_unique<TTextStyle>(12, "Arial", 700, false, true, false, false, false);
        hover->SetTextColor(framework::PALETTERGB(255, 255, 0));
        m_pTextManager->AddStyle(std::move(hover), kHoverStyle);
    }
    NamedValueTable* GetAppVariables() override { return &table_; }

private:
    NamedValueTable table_;
};

// A parent that records the private messages it gets and lets a test act on them.
class RecordingWnd : public TWnd {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;

    int Count(UINT message) const {
        int n = 0;
        for (const Received& r : received) n += r.message == message;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= ui::WM_APP) {
            received.push_back({message, wParam, lParam});
            if (onMessage) onMessage(message, wParam, lParam);
            return 0;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
};

// Collects the log lines written while it lives.
class LogCapture : public platform::LogSink {
public:
    LogCapture() : previous_(platform::setLogSink(this)) {}
    ~LogCapture() { platform::setLogSink(previous_); }
    void write(std::string_view piece) override { text_ += piece; }
    bool Contains(std::string_view line) const { return text_.find(line) != std::string::npos; }
    const std::string& Text() const { return text_; }

private:
    platform::LogSink* previous_;
    std::string text_;
};

// The desktop, the application and a visible parent covering the screen.
class ControlsTest : public ::testing::Test {
protected:
    explicit ControlsTest(const std::function<void(resources::LibraryWriter&)>& artwork)
        : app(::testing::UnitTest::GetInstance()->current_test_info()->name(), artwork) {}
    void SetUp() override {
        ASSERT_TRUE(parent.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 320, 240}, nullptr));
    }
    void Pump() { desk.pumpPending(); }
    ui::Point Screen(const TWnd& w, ui::Point client) const { return ui::clientToScreen(w.GetSafeHwnd(), client); }
    ui::Pixel At(const TWnd& w, ui::Point client) {
        const ui::Point p = Screen(w, client);
        return desk.frame().at(p.x, p.y);
    }

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    ControlsApp app;
    RecordingWnd parent;
};

} // namespace controls_test
