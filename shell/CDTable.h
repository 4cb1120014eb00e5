#pragma once
// Which course CD holds a chapter's resources, and the volume label the CD search looks for. The
// course data may name a chapter's CD; otherwise a built-in table by course language decides, and
// 99 means that the chapter needs no CD.
#include <string>
#include <string_view>

class DataList;

namespace shell {

inline constexpr int kNoCDNeeded = 99;

// The built-in table: "A1" none; "00" and "50" to "55" CD 1; "01" to "30" CD 2 or 3 by the language
// ("French", "German", "Spanish", "English", compared exactly); "CULTURAL" CD 4; anything else, and
// any other language, none.
int BuiltInCDForChapter(std::string_view chapterId, std::string_view language);

// The first course item (in list order) whose chapter text is the id and whose CD number is above
// 0, else the built-in table. `courseItems` may be null.
int CDForChapter(std::string_view chapterId, const DataList* courseItems, std::string_view language);

// The application's hooks: the main frame's course items and the variable Language; the variable
// VOLUME_LABEL followed by the current CD number in decimal.
int GetCDForChapter(std::string_view chapterId);
std::string GetVolumeLabelText();

} // namespace shell
