#pragma once
// The course files the program cannot start without: the application variables (App.plv), the
// course's settings (Parlavo.reg) and the course data (global.plv). A file that is missing,
// unreadable or lacking what the program reads is named in one box, from the program's own
// string table (a damaged App.plv cannot give the texts), and the start ends.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NamedValueTable;

struct CourseProblem {
    std::string file; // as the learner finds it in the course folder ("DATA\App.plv")
    std::string what; // what is wrong with it, in the course's language (cp1252)
};

// The variables the program reads by name; a course whose App.plv lacks one cannot be used. The
// shell's own, and those each screen folder adds from its registration function (the names must
// live for the run: literals).
const std::vector<std::string_view>& RequiredAppVariables();
void AddRequiredAppVariables(std::initializer_list<std::string_view> names);

// App.plv at `file` as `table` holds it after loading: the file must be readable, give TITLE and
// every required variable.
std::optional<CourseProblem> CheckAppVariables(const NamedValueTable& table, const std::filesystem::path& file);
// The course's settings: the folder of the start-up libraries must be named (the value TRL of the
// section Path, in the learner's settings or in Parlavo.reg); `settingsFile` is the course's
// Parlavo.reg, `present` whether it exists.
std::optional<CourseProblem> CheckCourseSettings(const std::string& libraryFolder, bool present);
// The course data: `readWhole` whether global.plv was read; `damage` what its reading found.
std::optional<CourseProblem> CheckCourseData(bool readWhole, bool present, const std::string& damage);

// The box that names the problem (logged too); the caller then ends the start.
void ShowCourseProblem(const CourseProblem& problem);
