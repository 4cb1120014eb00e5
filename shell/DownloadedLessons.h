#pragma once
// The downloaded lessons installed in the course data (its Netpacks records), as the downloaded
// lessons' menu names them.
#include <string>
#include <vector>

class InfoManager;

namespace shell {

struct DownloadedLesson {
    std::string chapterId;
    std::string title; // the record's title, or "Netpack" and the chapter id when it has none
};

// The lesson's name on the menu: its title, or "Netpack" and its chapter id.
std::string DownloadedLessonTitle(const std::string& chapterId, const std::string& title);
// Whether a chapter belongs to the course itself: its id reads as a number from 50 to 59.
bool IsCourseChapter(const std::string& chapterId);
// The installed downloaded lessons in the order of their records; the course's own chapters are
// left out, as the menu leaves them out.
std::vector<DownloadedLesson> InstalledDownloadedLessons(InfoManager& info);

} // namespace shell
