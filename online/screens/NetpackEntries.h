#pragma once
// The lines of the downloaded-chapters list: chapters grouped under headings by category, in the
// order of the course's Netpacks records, or one plain "no lessons" line when none is listed.
#include <optional>
#include <string>
#include <vector>

// What a chapter line (or a heading line: empty chapter id) carries.
struct NetpackListItem {
    std::string m_strChapterId;
    std::string m_strCategory;
};

// One installed chapter as the list reads it from a Netpacks record.
struct NetpackSource {
    std::string chapterId;
    std::string title;    // may be empty
    std::string category; // may be empty
};

struct NetpackEntry {
    std::string text;
    bool heading = false;
    std::optional<NetpackListItem> item; // none for the "no lessons" line
};

// The list's lines. A chapter whose id, read as a number, lies between 50 and 59 belongs to the
// course and is left out. `defaultCategory` heads chapters without a category; `noLessons` is the
// single line of an empty list.
std::vector<NetpackEntry> BuildNetpackEntries(const std::vector<NetpackSource>& records, bool withHeadings,
                                              const std::string& defaultCategory, const std::string& noLessons);
