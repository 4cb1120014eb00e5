// Every App.plv text that a message box shows is one the course must give: without it the box
// would be empty, so a course lacking it is named in the one box at start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/ProgramScreens.h"
#include "shell/CourseCheck.h"

namespace fs = std::filesystem;

namespace {

// The text between the parenthesis opening at `open` and its match.
std::string argumentsAt(const std::string& text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return text.substr(open + 1, i - open - 1);
    }
    return {};
}

// The App.plv names a piece of code reads: GetAppString("NAME"), AppText("NAME"), and the names of a
// choice between two (GetAppString(c ? "A" : "B")).
std::set<std::string> appTexts(const std::string& code) {
    static const std::regex read(
        R"re((?:GetAppString|AppText)\(\s*(?:[^";]*?\?\s*)?"(\w+)"\s*(?::\s*"(\w+)"\s*)?\))re");
    std::set<std::string> names;
    for (std::sregex_iterator it(code.begin(), code.end(), read), end; it != end; ++it)
        for (std::size_t group : {1u, 2u})
            if ((*it)[group].matched) names.insert((*it)[group].str());
    return names;
}

// Name to the source files whose message boxes show it: read in the box's own arguments, or put
// shortly before the box into a variable that the box shows.
std::map<std::string, std::set<std::string>> textsOfBoxes() {
    static const std::regex box(R"((?:messageBox|MessageBox)\()");
    static const std::regex word(R"(\b[A-Za-z_]\w*\b)");
    std::map<std::string, std::set<std::string>> found;
    const fs::path source = PARLAVO_SOURCE_DIR;
    for (const char* folder : {"app", "framework", "shell", "sims", "exercises", "lessons", "online"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::string file = fs::relative(entry.path(), source).string();
            for (std::sregex_iterator it(code.begin(), code.end(), box), end; it != end; ++it) {
                const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
                const std::string arguments = argumentsAt(code, open);
                std::set<std::string> names = appTexts(arguments);
                const std::size_t from = open > 2500 ? open - 2500 : 0;
                const std::string before = code.substr(from, open - from);
                for (std::sregex_iterator w(arguments.begin(), arguments.end(), word); w != end; ++w) {
                    const std::regex assigned("\\b" + w->str() + R"(\s*\+?=\s*([^;]*);)");
                    for (std::sregex_iterator a(before.begin(), before.end(), assigned); a != end; ++a)
                        names.merge(appTexts((*a)[1].str()));
                }
                for (const std::string& name : names) found[name].insert(file);
            }
        }
    }
    return found;
}

} // namespace

TEST(BoxTexts, EveryAppTextAMessageBoxShowsIsRequired) {
    RegisterProgramScreens();
    const auto& required = RequiredAppVariables();
    const auto found = textsOfBoxes();
    // The scan finds the boxes it is meant to: the sign-in's, the damaged simulation's, the download's.
    for (const char* known : {"ARE_YOU_SURE", "NO_SEL_MSG", "BSIM_ERR_DATA", "DOWNLOAD_CONFIRM_CANCEL"})
        EXPECT_TRUE(found.count(known)) << known;
    for (const auto& [name, files] : found) {
        std::string where;
        for (const auto& file : files) where += " " + file;
        EXPECT_NE(std::find(required.begin(), required.end(), name), required.end())
            << name << " is shown in a message box (" << where << " ) but is not a required App.plv text";
    }
}
