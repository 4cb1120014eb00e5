#pragma once
// The application variables: named integers, colours and texts read at start-up from "App.plv" and
// looked up by exact name. A lookup never checks the kind of the variable: asking a text variable
// for its integer gives 0, since the fields a record does not use stay zero or empty.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/FrameworkTypes.h"

struct AppVariable {
    enum Type : int { Integer = 0, Colour = 1, Text = 2 };

    std::string name;
    int type = Integer;
    framework::COLORREF colour = 0;
    std::string text;
    std::int32_t integer = 0;
};

class NamedValueTable {
public:
    NamedValueTable() = default;
    virtual ~NamedValueTable() = default;
    NamedValueTable(const NamedValueTable&) = delete;
    NamedValueTable& operator=(const NamedValueTable&) = delete;

    std::string GetString(std::string_view name) const;
    std::int32_t GetInt(std::string_view name) const;
    framework::COLORREF GetColor(std::string_view name) const;

    // Fills the table; empty here, the application's table reads its file.
    virtual void Load() {}

    // Enters a record; a name already present keeps its first record and the call answers false.
    bool Add(AppVariable variable);
    const AppVariable* Find(std::string_view name) const;
    std::size_t Count() const { return variables_.size(); }

    // The maker's name, under which the program's profile lives.
    const std::string& GetRegistryKey() const { return registryKey_; }

    bool GetIntroPromptSwitch() const { return introPrompt_ != 0; }
    void SetIntroPromptSwitch(bool on) { introPrompt_ = on ? 1 : 0; }

private:
    std::map<std::string, AppVariable, std::less<>> variables_;
    std::string registryKey_ = "Quillmark";
    int introPrompt_ = 1;
};

namespace framework {

// The reading of one value as "App.plv" writes it; `value` is the part right of '=' on its line.
// Trimmed, then cut at a ';' past its first character (a comment, even inside quotes). With a double
// quote anywhere it is a text: a leading quote dropped, cut at the next one; an empty text leaves the
// variable without a value. Else without "RGB(" an integer as atoi reads it. Else a colour from the
// three numbers after "RGB(" up to ')', each modulo 256, missing ones 0.
AppVariable ParseAppVariableValue(std::string_view name, std::string_view value);

// Reads the lines of an "App.plv" text (cp1252) into `table`: every line holding '=' past its first
// character is NAME = value, other lines are skipped. A name met again keeps its first record and is
// listed in the answer, in the order met.
std::vector<std::string> ReadAppVariables(NamedValueTable& table, std::string_view text);

// The same from a file; false when it cannot be read (the table is then unchanged). Every repeated
// name is told to the user ("The following variable is used more than once in the APP.PLV file:  "
// and the name, in the log and in a message box when there is a display).
bool LoadAppVariablesFile(NamedValueTable& table, const std::filesystem::path& file,
                          std::vector<std::string>* duplicates = nullptr);

} // namespace framework
