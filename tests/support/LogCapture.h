#pragma once
// What the program logs while one of these lives: every piece written, from any thread.
#include "platform/core/Log.h"

#include <mutex>
#include <string>
#include <string_view>

namespace testsupport {

class LogCapture : public platform::LogSink {
public:
    // Installed once its members are made: another thread may write to it at once.
    LogCapture() { previous_ = platform::setLogSink(this); }
    ~LogCapture() { platform::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void write(std::string_view piece) override {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ += piece;
    }
    std::string Text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    bool Contains(std::string_view part) const { return Text().find(part) != std::string::npos; }

private:
    platform::LogSink* previous_ = nullptr;
    mutable std::mutex mutex_;
    std::string text_;
};

} // namespace testsupport
