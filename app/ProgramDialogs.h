#pragma once
// The program's dialog templates, read from their text (app/res/dialogs.txt, built into the program)
// and registered by id for the dialogs that open them.
#include <string>
#include <string_view>
#include <vector>

struct DialogTextProblem {
    int line = 0;
    std::string message;
};

// Registers every well-formed template of the text; answers what was wrong with the others.
std::vector<DialogTextProblem> RegisterDialogTemplates(std::string_view text);
