/*
 * Finds a chapter's CD in two steps: the first course item that names the chapter with a positive
 * number wins, and otherwise a fixed table by chapter and course language decides. The
 * application's hooks supply the course items, language and current CD. Nothing is remembered
 * between calls, so a change in those inputs counts at the next call.
 */
#include "shell/CDTable.h"

#include <array>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"

namespace shell {
namespace {

// CD of chapters "01" to "30", one row per chapter, columns French, German, Spanish, English.
constexpr std::array<std::array<unsigned char, 4>, 30> kChapterCDs{{
    {3, 2, 2, 2}, {3, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 3},
    {2, 2, 2, 2}, {2, 2, 2, 3}, {2, 2, 2, 3}, {3, 2, 2, 2}, {3, 2, 3, 3}, {3, 3, 3, 3},
    {2, 3, 3, 3}, {2, 3, 3, 3}, {2, 3, 3, 2}, {2, 3, 2, 2}, {3, 2, 2, 2}, {3, 2, 2, 3},
    {3, 2, 2, 3}, {3, 3, 3, 3}, {2, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 2}, {3, 3, 3, 2},
    {2, 3, 3, 2}, {2, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 2, 2, 2},
}};

// The order of the names must match the columns of kChapterCDs, because the index is used as the
// column. An unknown language gives -1.
int languageColumn(std::string_view language) {
    constexpr std::array<std::string_view, 4> kLanguages{"French", "German", "Spanish", "English"};
    for (std::size_t i = 0; i < kLanguages.size(); ++i)
        if (language == kLanguages[i]) return static_cast<int>(i);
    return -1;
}

// "01" to "30" as 1 to 30; 0 for any other text.
int twoDigitChapter(std::string_view id) {
    // The length is tested first, so both characters exist when they are read. "07" gives 7; "7",
    // "00" and "31" give 0.
    if (id.size() != 2 || id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return 0;
    const int n = (id[0] - '0') * 10 + (id[1] - '0');
    return n >= 1 && n <= 30 ? n : 0;
}

} // namespace

int BuiltInCDForChapter(std::string_view chapterId, std::string_view language) {
    const int column = languageColumn(language);
    // An unknown language ends here, even for "00" or "CULTURAL", whose CD is the same in all four
    // languages.
    if (column < 0 || chapterId == "A1") return kNoCDNeeded;
    if (chapterId == "00" || chapterId == "50" || chapterId == "51" || chapterId == "52" || chapterId == "53" ||
        chapterId == "54" || chapterId == "55")
        return 1;
    // Chapter "13" reads row 12, {2, 3, 3, 3}: CD 2 for French and 3 for German. A result of 0
    // falls through to the remaining test.
    if (const int chapter = twoDigitChapter(chapterId))
        return kChapterCDs[static_cast<std::size_t>(chapter - 1)][static_cast<std::size_t>(column)];
    if (chapterId == "CULTURAL") return 4;
    return kNoCDNeeded;
}

int CDForChapter(std::string_view chapterId, const DataList* courseItems, std::string_view language) {
    int found = 0;
    if (courseItems) {
        courseItems->ForEach([&](CDATABase* record) {
            // Records of another type give null and are passed over. Once found is set, later
            // items for the same chapter no longer count.
            const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
            if (found == 0 && item && item->m_strChapter == chapterId && item->m_nValue1 > 0) found = item->m_nValue1;
        });
    }
    return found > 0 ? found : BuiltInCDForChapter(chapterId, language);
}

int GetCDForChapter(std::string_view chapterId) {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    // Without a frame or its course data the list is null, and the built-in table alone answers.
    return CDForChapter(chapterId, info ? &info->m_GlobalDataManager.m_dlCourseItems : nullptr,
                        GetAppString("Language"));
}

std::string GetVolumeLabelText() {
    TFrameworkApp* app = GetFrameworkApp();
    // Without an application the label ends in 0.
    const int cd = app ? app->GetCDLocation().GetCurrentCD() : 0;
    return GetAppString("VOLUME_LABEL") + std::to_string(cd);
}

} // namespace shell
