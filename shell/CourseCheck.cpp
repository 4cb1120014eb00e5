/*
 * Decides whether a course's files let the program start, and turns a fault into a file name plus
 * a text from the program's string table. Each Check function answers nullopt when nothing is
 * wrong; otherwise its CourseProblem is ready for ShowCourseProblem, which logs it and puts it in
 * an error box. CheckAppVariables compares the loaded table with one shared list of names, so
 * names added with AddRequiredAppVariables count only for checks made after that.
 */
#include "shell/CourseCheck.h"

#include <algorithm>

#include "framework/NamedValueTable.h"
#include "framework/StringTable.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/WindowSystem.h"

namespace {

// The texts of the program's string table.
enum : unsigned {
    kBoxText = 61280,       // "%s ... %s": the file, then what is wrong
    kMissing = 61281,       // missing or unreadable
    kNoVariables = 61282,   // no TITLE: not a variables file
    kLacks = 61283,         // "%s": the names lacking
    kNoLibraries = 61284,   // no TRL
    kDamaged = 61285,       // the data file cannot be read whole
    kMore = 61286,          // "%d": the names not listed
};

// An id that the table lacks gives an empty string, so callers can search and join the result
// without a test.
std::string text(unsigned id) { return framework::ProgramStringTable().Find(id).value_or(std::string()); }

// A text of the table used as a format with one argument: its one "%s" or "%d" replaced.
std::string withArgument(unsigned id, const std::string& argument) {
    std::string format = text(id);
    // Only the first mark found is replaced, with "%s" tried before "%d". The text never serves as
    // a printf format, so numbers must arrive already turned into strings.
    for (const char* mark : {"%s", "%d"}) {
        if (const auto at = format.find(mark); at != std::string::npos) return format.replace(at, 2, argument);
    }
    // A text without a mark still shows the argument, added at its end.
    return format + " " + argument;
}

// Names past this many are counted, not listed, so that the box stays readable.
constexpr std::size_t kNamesShown = 8;

} // namespace

namespace {

std::vector<std::string_view>& requiredNames() {
    // Built on the first call, so a registration function may add names at any time, even before
    // this file's other code has run.
    static std::vector<std::string_view> names = {
        "ARE_YOU_SURE", "BASICLESSON_TEXT", "BASIC_ORIENT_DESC", "BLACK", "BLACK_TEXT", "BOOKMARK", "BRODCAST_KEY",
        "BRODCAST_VAL", "BUSINESS", "BasLessonMenu", "BasicSound", "CANVAS_CACHE_COUNT", "CCanvasConversation",
        "CCanvasExtCourseMain", "CCanvasSignIn", "CCanvasTour1", "CHANGE_COURSE", "CHARBAR_BTNS", "CHARBAR_LAST",
        "CONTINUE", "COURSE_COLUMN", "CURRENT_USER", "CultMenu", "CultMovTotal", "Custom", "DAMAGED_USER_MSG",
        "DEFAULT", "DISABLED_TEXT", "DOWNLOAD_CONFIRM_CANCEL", "DOWNLOAD_DIALOG_CONNECTING", "DOWNLOAD_DIALOG_DONE",
        "DOWNLOAD_DIALOG_DONELABEL", "DOWNLOAD_DIALOG_DOWNLOAD", "DOWNLOAD_DIALOG_LABEL1", "DOWNLOAD_DIALOG_LABEL2",
        "DOWNLOAD_DIALOG_LABEL3", "DUPLICATE_NAME_MSG", "EVERYDAY", "EXIT", "EXITDLG_KEY", "EXTMENU_DESC",
        "EXTMENU_DESC2", "ExtCourseSound", "FOREIGN_IS_NATIVE", "GRAMMAR_BACK_COLOR", "GoalSound", "Greetings",
        "HELP", "HELP_CLOSE", "HOME", "HOME_BASIC_DESC", "HOME_NETPACK_DESC", "HOME_PRON_DESC1", "HOME_PRON_DESC2",
        "HOME_TRAVEL_DESC", "HomeCourse", "HomeExtCourses", "HomeSound", "INTRODUCTION_MAINFRM", "LESSONS_COLUMN",
        "LESS_DETAILS", "Language", "LanguagePrefix", "MICTEST_PATH", "MISSING_PICTURE", "MORE_DETAILS", "NAME_COLUMN",
        "NAVBAR_MENU", "NEED_CHARBAR", "NO", "NONE_SELECTED", "NO_COURSE_SEL", "NO_ENTRY_MSG", "NO_SEL_MSG",
        "NO_USER_SEL", "OF", "OFF", "ON", "PronMenuSound",
        "RED", "RED_FLYOVER_TEXT", "SEL_ONE_MSG", "SHOPPING", "SIGNIN_HOME", "SOFTWARE", "SRSENS_BTN",
        "STUDYPLAN_COLUMN", "SpeechDatabase", "TAN", "TEAL_TEXT", "TITLE", "TITLE_HEIGHT", "TITLE_WIDTH", "TOUR",
        "TRAVEL", "VOG_BTN", "VOLUME_LABEL", "WELCOME_PRON", "WHITE", "WHITE_BACKGROUND", "WHITE_TEXT", "YES",
    };
    return names;
}

} // namespace

// This is the live list, not a copy: a later AddRequiredAppVariables may move its elements, so
// keep no iterators across such a call.
const std::vector<std::string_view>& RequiredAppVariables() { return requiredNames(); }

void AddRequiredAppVariables(std::initializer_list<std::string_view> names) {
    std::vector<std::string_view>& all = requiredNames();
    // A name that several screens ask for is kept once, so it is also counted once among the
    // lacking ones.
    for (const std::string_view name : names)
        if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
    // Listed as the shell's own are, so a box names the lacking ones in one order.
    std::sort(all.begin(), all.end());
}

std::optional<CourseProblem> CheckAppVariables(const NamedValueTable& table, const std::filesystem::path& file) {
    const std::string name = "DATA\\App.plv";
    std::string bytes;
    // The table is already loaded; the bytes are read only to tell an unreadable file from one
    // with the wrong contents, and are then dropped.
    if (platform::readWholeFile(file, bytes)) return CourseProblem{name, text(kMissing)};
    // Tested before the full list, so that a file of another kind gets one plain text instead of a
    // long list of names.
    if (!table.Find("TITLE")) return CourseProblem{name, text(kNoVariables)};
    std::vector<std::string_view> lacking;
    for (const std::string_view variable : RequiredAppVariables())
        if (!table.Find(variable)) lacking.push_back(variable);
    if (lacking.empty()) return std::nullopt;
    std::string shown;
    for (std::size_t i = 0; i < lacking.size() && i < kNamesShown; ++i) shown += (i ? ", " : "") + std::string(lacking[i]);
    // Every name is logged, a few to a line (a log line holds 255 characters).
    LogError("App.plv lacks %zu variables the program reads:", lacking.size());
    std::string line;
    for (std::size_t i = 0; i < lacking.size(); ++i) {
        line += std::string(lacking[i]) + (i + 1 < lacking.size() ? ", " : "");
        // A line is written after the name that takes it past 160 characters, so it overshoots by
        // at most one name; the last name writes whatever is left.
        if (line.size() > 160 || i + 1 == lacking.size()) {
            LogError("  %s", line.c_str());
            line.clear();
        }
    }
    // With 11 names lacking, eight are listed and the kMore text gets "3".
    if (lacking.size() > kNamesShown) shown += " " + withArgument(kMore, std::to_string(lacking.size() - kNamesShown));
    return CourseProblem{name, withArgument(kLacks, shown)};
}

// Only the folder decides: if it is named, the check passes even when `present` is false.
// `present` just selects the text.
std::optional<CourseProblem> CheckCourseSettings(const std::string& libraryFolder, bool present) {
    if (!libraryFolder.empty()) return std::nullopt;
    return CourseProblem{"Parlavo.reg", text(present ? kNoLibraries : kMissing)};
}

// "Damaged" needs both an existing file and a damage report; an existing file that failed without
// a report is called missing or unreadable.
std::optional<CourseProblem> CheckCourseData(bool readWhole, bool present, const std::string& damage) {
    if (readWhole) return std::nullopt;
    return CourseProblem{"DATA\\global.plv", text(present && !damage.empty() ? kDamaged : kMissing)};
}

void ShowCourseProblem(const CourseProblem& problem) {
    std::string message = text(kBoxText);
    // Each turn searches from the start again: the file fills the first "%s" and so leaves the
    // next one to the description. A file name must therefore not contain "%s" itself.
    for (const std::string* part : {&problem.file, &problem.what}) {
        if (const auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, *part);
    }
    LogError("The course cannot be used: %s", message.c_str());
    platform::ui::messageBox({}, message, "Parlavo", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}
