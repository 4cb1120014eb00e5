#pragma once
// The program's log as a test sees it, line by line ("Scope: ..." or "Error: ..."), installed as the
// log sink by the test.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"

namespace testsupport {

class LogLines : public platform::LogSink {
public:
    void write(std::string_view piece) override {
        std::lock_guard lock(mutex_);
        if (piece == "\n") {
            lines_.push_back(partial_);
            partial_.clear();
        } else {
            partial_ += piece;
        }
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    bool has(const std::string& text) const { return count(text) > 0; }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_; // guards the lines: the engine's threads log too
    std::string partial_;
    std::vector<std::string> lines_;
};

} // namespace testsupport
