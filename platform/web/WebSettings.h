#pragma once
// What every browser of the process shares: where pages may read local files and the limits of a
// transfer. Tests set them; browsers read a copy at each load, from the user-interface thread or a
// worker.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/net/TransferLimits.h"

namespace platform::web {

struct WebSettings {
    // Pages may read local files only below these folders; none set: the course folder and the
    // learner's writable copy (the path layer's), or without a course the working directory.
    std::vector<std::filesystem::path> localRoots;
    // An http page, style sheet or picture that does not connect in time or stalls fails (the page
    // then shows the error page).
    net::TransferLimits limits;
    // A page, style sheet or picture larger than this is not loaded.
    std::size_t maxResourceBytes = 8u << 20;
};

void setWebSettings(WebSettings settings);
WebSettings webSettings();

} // namespace platform::web
