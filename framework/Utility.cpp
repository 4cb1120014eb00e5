/*
 * Converts time codes to and from scaled frame counts, rewrites line-break escapes, picks a layout
 * and parses integers. The functions keep no state and can be called in any order.
 */
#include "framework/Utility.h"

#include <cstdio>

#include "platform/core/CrtParse.h"

namespace {

// Takes at most two characters, so the separators at 2 and 5 are never read. A start past the end
// gives 0 and keeps substr from throwing.
int field(std::string_view text, std::size_t pos) {
    return pos < text.size() ? platform::crtAtoi(text.substr(pos, 2)) : 0;
}

// An escape found at the very start of `text` counts as none.
std::size_t findEscape(std::string_view text) {
    auto pos = text.find("\\n");
    if (pos == 0 || pos == std::string_view::npos) pos = text.find("/n");
    return (pos == 0) ? std::string_view::npos : pos;
}

bool allBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

} // namespace

int ParseTimecode(std::string_view text, int scale) {
    if (text.empty()) return 0;
    const int minutes = field(text, 0);
    const int seconds = field(text, 3);
    const int frames = field(text, 6);
    // A minute is 60 * 30 = 1800 frames: 01-02-03 at scale 10 gives (1800 + 60 + 3) * 10 = 18630.
    return (minutes * 1800 + seconds * 30 + frames) * scale;
}

std::string FormatTimecode(int units, int scale) {
    int minutes = 0, seconds = 0, frames = 0;
    if (units != 0 && scale != 0) {
        seconds = units / (scale * 30);
        minutes = units / (scale * 1800);
        // Needs the total seconds, so it comes before the minutes are taken off: 18630 at scale 10
        // gives 62 seconds, 1 minute, 1863 - 1860 = 3 frames, then 62 - 60 = 2 seconds.
        frames = units / scale - seconds * 30;
        seconds -= minutes * 60;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", minutes, seconds, frames);
    return buffer;
}

std::string ConvertLineBreaks(std::string_view text) {
    std::size_t pos = findEscape(text);
    if (pos == std::string_view::npos) return std::string(text);
    std::string result(text.substr(0, pos));
    std::string_view rest = text.substr(pos + 2);
    if (allBlank(rest)) return result + "/n";
    while ((pos = findEscape(rest)) != std::string_view::npos) {
        result += '\n';
        result += rest.substr(0, pos);
        rest = rest.substr(pos + 2);
    }
    if (!rest.empty()) {
        result += '\n';
        result += rest;
    }
    return result;
}

namespace framework {

int ChooseLayoutMode(std::string_view commandLine, bool shiftHeld, int screenWidth) {
    if (shiftHeld || commandLine.find("/640Debug") != std::string_view::npos) return kLayout640;
    if (screenWidth <= 640) return kLayout640;
    if (screenWidth <= 800) return kLayout800;
    return kLayoutLarge;
}

} // namespace framework

int StringToInt(std::string text) { return platform::crtAtoi(text); }
