#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/ui/Backend.h"

namespace platform::ui {
namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(Size screen) : screen_(screen) {}
    bool headless() const override { return true; }
    Size screenSize() const override { return screen_; }

    void wait(int timeoutMs, std::vector<InputEvent>&) override {
        std::unique_lock lock(mutex_);
        if (timeoutMs < 0)
            cv_.wait(lock, [&] { return woken_; });
        else if (timeoutMs > 0)
            cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return woken_; });
        woken_ = false;
    }

    void wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        cv_.notify_one();
    }

    void present(const Bitmap&, const Rect&) override {}
    void setSystemCursor(SystemCursor) override {}
    void setCustomCursor(const CursorImage&) override {}
    void setTitle(const std::string&) override {}
    void setIcon(const Bitmap&) override {}
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }

private:
    Size screen_;
    std::mutex mutex_; // guards woken_, set by wake() from any thread
    std::condition_variable cv_;
    bool woken_ = false;
    std::string clipboard_;
};

} // namespace

std::unique_ptr<Backend> makeHeadlessBackend(Size screen) { return std::make_unique<HeadlessBackend>(screen); }

} // namespace platform::ui
