/*
 * Turns a line-based text into dialog templates and registers those that read without a problem.
 * RegisterDialogTemplates walks the text once: words splits a line, number and styleValue convert
 * its fields, and one open template collects the CONTROL lines between its DIALOG and its END. A
 * problem keeps the open template from being registered, but reading goes on, so the caller gets
 * the problems of the whole text with their line numbers.
 */
#include "app/ProgramDialogs.h"

#include <charconv>
#include <map>
#include <optional>

#include "framework/Dialog.h"
#include "platform/ui/controls/Animate.h"
#include "platform/ui/controls/ControlMessages.h"

namespace ui = platform::ui;

namespace {

// Splits at '|' and ORs the values: "WS_CHILD|WS_TABSTOP" gives both bits. One unknown name fails
// the whole list, so a style the text uses has to be in this table. The optional keeps that
// failure apart from "0", a valid style with no bits.
std::optional<ui::DWORD> styleValue(std::string_view names) {
    static const std::map<std::string_view, ui::DWORD> kStyles = {
        {"0", 0},
        {"WS_CHILD", ui::WS_CHILD},
        {"WS_POPUP", ui::WS_POPUP},
        {"WS_CAPTION", ui::WS_CAPTION},
        {"WS_SYSMENU", ui::WS_SYSMENU},
        {"WS_MINIMIZEBOX", ui::WS_MINIMIZEBOX},
        {"WS_BORDER", ui::WS_BORDER},
        {"WS_CHILD", ui::WS_CHILD},
        {"ES_MULTILINE", ui::ES_MULTILINE},
        {"ES_AUTOVSCROLL", ui::ES_AUTOVSCROLL},
        {"WS_DISABLED", ui::WS_DISABLED},
        {"WS_TABSTOP", ui::WS_TABSTOP},
        {"WS_GROUP", ui::WS_GROUP},
        {"DS_CENTER", ui::DS_CENTER},
        {"DS_MODALFRAME", ui::DS_MODALFRAME},
        {"BS_PUSHBUTTON", ui::BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", ui::BS_DEFPUSHBUTTON},
        {"SS_LEFT", ui::SS_LEFT},
        {"SS_CENTER", ui::SS_CENTER},
        {"SS_NOPREFIX", ui::SS_NOPREFIX},
        {"PBS_SMOOTH", ui::PBS_SMOOTH},
        {"ACS_CENTER", ui::controls::ACS_CENTER},
        {"WS_VSCROLL", ui::WS_VSCROLL},
        {"BS_AUTOCHECKBOX", ui::BS_AUTOCHECKBOX},
        {"ES_AUTOHSCROLL", ui::ES_AUTOHSCROLL},
        {"ES_NUMBER", ui::ES_NUMBER},
        {"ES_WANTRETURN", ui::ES_WANTRETURN},
        {"CBS_DROPDOWNLIST", ui::CBS_DROPDOWNLIST},
        {"CBS_SORT", ui::CBS_SORT},
    };
    ui::DWORD style = 0;
    std::size_t start = 0;
    // With <=, an empty piece is looked up too, so "" and "WS_CHILD|" fail. The last piece ends at
    // names.size(), which puts start one past it and ends the loop.
    while (start <= names.size()) {
        const auto end = std::min(names.find('|', start), names.size());
        const auto it = kStyles.find(names.substr(start, end - start));
        if (it == kStyles.end()) return std::nullopt;
        style |= it->second;
        start = end + 1;
    }
    return style;
}

// Blank-separated words; a word in double quotes may hold blanks.
std::optional<std::vector<std::string>> words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            // The quotes are dropped and "" gives an empty word, so an empty caption still counts
            // as a field. There is no escape for a quote inside.
            const auto close = line.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            out.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const auto end = std::min(line.find_first_of(" \t", i), line.size());
            out.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

// The whole word must be a decimal int: "12" and "-1" pass, while "12a", "+5", an empty word and a
// value too large for int fail.
bool number(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::vector<DialogTextProblem> RegisterDialogTemplates(std::string_view text) {
    std::vector<DialogTextProblem> problems;
    std::optional<std::pair<unsigned, ui::DialogTemplate>> open;
    // Set by every problem found on a line and cleared only by a well-formed DIALOG, so one bad
    // line keeps its whole template out.
    bool broken = false;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // To words a '\r' is no blank: left on, it would become part of the last word and make its
        // style name unknown.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        auto problem = [&](std::string message) {
            problems.push_back({lineNumber, std::move(message)});
            broken = true;
        };
        const auto w = words(line);
        if (!w || w->empty()) {
            problem("unclosed quote");
            continue;
        }
        const std::string& keyword = (*w)[0];
        if (keyword == "DIALOG") {
            int id = 0, cx = 0, cy = 0, points = 0;
            // The count includes the keyword and is checked before the last word is touched, as a
            // short line has no such index.
            const auto style = w->size() == 8 ? styleValue((*w)[7]) : std::nullopt;
            // The unfinished template is dropped: emplace below replaces it, or reset does if this
            // line is malformed too, which then reports two problems.
            if (open) problem("DIALOG inside a template");
            if (w->size() != 8 || !number((*w)[1], id) || !number((*w)[2], cx) || !number((*w)[3], cy) ||
                !number((*w)[6], points) || !style) {
                problem("expected: DIALOG id width height \"caption\" \"font\" points STYLE");
                // With nothing open, the CONTROL and END lines that follow are reported as well,
                // until a good DIALOG comes.
                open.reset();
                continue;
            }
            ui::DialogTemplate t;
            t.cx = cx;
            t.cy = cy;
            t.caption = (*w)[4];
            t.fontFace = (*w)[5];
            t.fontPoints = points;
            t.style = *style;
            open.emplace(static_cast<unsigned>(id), std::move(t));
            broken = false;
        } else if (keyword == "CONTROL") {
            int id = 0, x = 0, y = 0, cx = 0, cy = 0;
            const auto style = w->size() == 9 ? styleValue((*w)[8]) : std::nullopt;
            if (!open) {
                problem("CONTROL outside a template");
            } else if (w->size() != 9 || !number((*w)[2], id) || !number((*w)[4], x) || !number((*w)[5], y) ||
                       !number((*w)[6], cx) || !number((*w)[7], cy) || !style) {
                problem("expected: CONTROL class id \"text\" x y width height STYLE");
            } else {
                // The style moves ahead of the position: CONTROL Button 1 "OK" 10 20 50 14
                // WS_CHILD becomes {"Button", 1, "OK", WS_CHILD, 10, 20, 50, 14, 0}. An id of -1
                // becomes the largest UINT.
                open->second.items.push_back({(*w)[1], static_cast<ui::UINT>(id), (*w)[3], *style, x, y, cx, cy, 0});
            }
        } else if (keyword == "END") {
            if (!open) problem("END outside a template");
            else if (!broken) framework::RegisterDialogTemplate(open->first, std::move(open->second));
            open.reset();
        } else {
            problem("unknown line \"" + keyword + "\"");
        }
    }
    // The text ended inside a template: it is not registered, and the problem carries the number
    // of the last line.
    if (open) problems.push_back({lineNumber, "template without END"});
    return problems;
}
