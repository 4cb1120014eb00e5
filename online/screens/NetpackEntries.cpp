#include "online/screens/NetpackEntries.h"

#include <cstdio>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "shell/DownloadedLessons.h"

namespace {

constexpr std::size_t kNoNetpackLine = static_cast<std::size_t>(-1);

std::string displayText(const NetpackSource& record) { return shell::DownloadedLessonTitle(record.chapterId, record.title); }

bool belongsToCourse(const NetpackSource& record) { return shell::IsCourseChapter(record.chapterId); }

std::string headingTextOf(const NetpackSource& record, const std::string& defaultCategory) {
    return record.category.empty() ? defaultCategory : record.category;
}

// The list as it grows: the lines in the order they were made, and their order in the list. Only
// heading texts are ever looked for, so the first place of each (without regard to case) is kept
// as lines come in, and neither a look-up nor an insertion walks or moves whole lines.
class GrowingList {
public:
    explicit GrowingList(std::vector<std::string> headingTexts) {
        // Each record makes its line and at most one heading: the lines never move once made.
        m_made.reserve(2 * headingTexts.size());
        m_order.reserve(2 * headingTexts.size());
        for (std::string& text : headingTexts)
            if (!text.empty()) m_firstPlace.emplace(platform::cp1252::toLower(text), kNoNetpackLine);
    }
    std::size_t size() const { return m_order.size(); }
    const NetpackEntry& at(std::size_t place) const { return m_made[m_order[place]]; }
    // The first place whose text equals `text` without regard to case; kNoNetpackLine for none.
    std::size_t find(const std::string& text) const {
        const auto it = m_firstPlace.find(platform::cp1252::toLower(text));
        return it == m_firstPlace.end() ? kNoNetpackLine : it->second;
    }
    void insert(std::size_t place, NetpackEntry entry) {
        for (auto& [text, first] : m_firstPlace)
            if (first != kNoNetpackLine && first >= place) ++first;
        if (const auto it = m_firstPlace.find(platform::cp1252::toLower(entry.text));
            it != m_firstPlace.end() && (it->second == kNoNetpackLine || place < it->second))
            it->second = place;
        m_made.push_back(std::move(entry));
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(place), m_made.size() - 1);
    }
    std::vector<NetpackEntry> take() {
        std::vector<NetpackEntry> lines;
        lines.reserve(m_order.size());
        for (std::size_t made : m_order) lines.push_back(std::move(m_made[made]));
        return lines;
    }

private:
    std::vector<NetpackEntry> m_made;
    std::vector<std::size_t> m_order;
    std::unordered_map<std::string, std::size_t> m_firstPlace;
};

} // namespace

std::vector<NetpackEntry> BuildNetpackEntries(const std::vector<NetpackSource>& records, bool withHeadings,
                                              const std::string& defaultCategory, const std::string& noLessons) {
    std::vector<std::string> headingTexts;
    for (const NetpackSource& record : records)
        if (!belongsToCourse(record)) headingTexts.push_back(headingTextOf(record, defaultCategory));
    GrowingList lines(std::move(headingTexts));
    bool any = false;
    for (const NetpackSource& record : records) {
        if (belongsToCourse(record)) continue;
        const std::string text = displayText(record);
        const std::string headingText = headingTextOf(record, defaultCategory);

        std::size_t at = lines.size();
        const std::size_t found = lines.find(headingText);
        if (found != kNoNetpackLine) {
            // After the run of lines of the same category that follows the match.
            at = found + 1;
            while (at < lines.size() && lines.at(at).item && lines.at(at).item->m_strCategory == record.category) ++at;
        } else if (withHeadings) {
            lines.insert(lines.size(), {headingText, true, NetpackListItem{{}, record.category}});
            LogInfo("Adding heading: %s", record.category.c_str());
            at = lines.size();
        }
        lines.insert(at, NetpackEntry{text, false, NetpackListItem{record.chapterId, record.category}});
        LogInfo("Adding netpack: %s", text.c_str());
        any = true;
    }
    std::vector<NetpackEntry> out = lines.take();
    if (!any) out.push_back({noLessons, false, std::nullopt});
    return out;
}
