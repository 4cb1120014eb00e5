#include "online/screens/NetpackEntries.h"

#include <cstdio>

#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"

namespace {

// The first line whose text equals `text` without regard to case; -1 for none or an empty text.
int findLine(const std::vector<NetpackEntry>& lines, const std::string& text) {
    if (text.empty()) return -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (platform::cp1252::equalNoCase(lines[i].text, text)) return static_cast<int>(i);
    return -1;
}

std::string displayText(const NetpackSource& record) {
    if (!record.title.empty()) return record.title;
    return "Netpack " + record.chapterId;
}

} // namespace

std::vector<NetpackEntry> BuildNetpackEntries(const std::vector<NetpackSource>& records, bool withHeadings,
                                              const std::string& defaultCategory, const std::string& noLessons) {
    std::vector<NetpackEntry> lines;
    bool any = false;
    for (const NetpackSource& record : records) {
        const int number = platform::crtAtoi(record.chapterId);
        if (number >= 50 && number <= 59) continue;
        const std::string text = displayText(record);
        const std::string headingText = record.category.empty() ? defaultCategory : record.category;

        std::size_t at = lines.size();
        const int found = lines.empty() ? -1 : findLine(lines, headingText);
        if (found >= 0) {
            // After the run of lines of the same category that follows the match.
            at = static_cast<std::size_t>(found) + 1;
            while (at < lines.size() && lines[at].item && lines[at].item->m_strCategory == record.category) ++at;
        } else if (withHeadings) {
            lines.push_back({headingText, true, NetpackListItem{{}, record.category}});
            LogInfo("Adding heading: %s", record.category.c_str());
            at = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     NetpackEntry{text, false, NetpackListItem{record.chapterId, record.category}});
        LogInfo("Adding netpack: %s", text.c_str());
        any = true;
    }
    if (!any) lines.push_back({noLessons, false, std::nullopt});
    return lines;
}
