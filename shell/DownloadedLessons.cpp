/*
 * Builds the menu's entries from the course data's Netpacks records. InstalledDownloadedLessons
 * goes through them in list order, drops those IsCourseChapter claims and names the rest with
 * DownloadedLessonTitle. The entries hold copies of the texts, and the list is built anew on each
 * call.
 */
#include "shell/DownloadedLessons.h"

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "platform/core/CrtParse.h"

namespace shell {

std::string DownloadedLessonTitle(const std::string& chapterId, const std::string& title) {
    return title.empty() ? "Netpack " + chapterId : title;
}

bool IsCourseChapter(const std::string& chapterId) {
    const int number = platform::crtAtoi(chapterId);
    return number >= 50 && number <= 59;
}

std::vector<DownloadedLesson> InstalledDownloadedLessons(InfoManager& info) {
    std::vector<DownloadedLesson> lessons;
    info.m_GlobalDataManager.m_dlNetpacks.ForEach([&](CDATABase* record) {
        const auto* netpack = dynamic_cast<const CDATANetpacks*>(record);
        if (!netpack) return;
        if (IsCourseChapter(netpack->m_strChapter)) return;
        lessons.push_back({netpack->m_strChapter, DownloadedLessonTitle(netpack->m_strChapter, netpack->m_strName)});
    });
    return lessons;
}

} // namespace shell
