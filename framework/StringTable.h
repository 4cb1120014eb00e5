#pragma once
// The program's string table: texts by 16-bit id, read from a text file of ours. Each line is an id
// in decimal, blanks, and the text to the end of the line (UTF-8 in the file, cp1252 inside);
// lines starting with '#' and blank lines are comments.
// "\r", "\n" and "\\" in a text stand for a carriage return, a line feed and a backslash.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class StringTable {
public:
    struct Problem {
        int line = 0;
        std::string message;
    };

    // Reads `text`, adding its entries; an id met twice keeps its first text. Malformed lines are
    // skipped and reported.
    std::vector<Problem> Parse(std::string_view text);
    // False when the file cannot be read.
    bool LoadFile(const std::filesystem::path& file, std::vector<Problem>* problems = nullptr);

    std::optional<std::string> Find(unsigned id) const;
    void Set(unsigned id, std::string text) { strings_[id] = std::move(text); }
    void Clear() { strings_.clear(); }
    std::size_t Count() const { return strings_.size(); }

private:
    std::map<unsigned, std::string> strings_;
};

// The one table the program loads at start-up.
StringTable& ProgramStringTable();

// That table's text `id` with each "%s" filled by the next part (empty when the table lacks it).
std::string ProgramText(unsigned id, std::initializer_list<std::string> parts = {});

} // namespace framework
