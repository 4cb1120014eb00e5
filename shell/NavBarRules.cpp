#include "shell/NavBarRules.h"

#include <algorithm>
#include <initializer_list>

namespace shell {
namespace {

using Title = NavBarItem::Title;

constexpr std::uint32_t kCentred = 0x80;
constexpr std::uint32_t kStaticCentred = 0x90;
constexpr std::uint32_t kBackItem = 0x2080;

bool isOneOf(int id, std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

NavBarItem variable(int value, const char* name, int side, std::uint32_t flags, std::uint16_t style = 0) {
    return {value, Title::Variable, name, side, flags, style};
}
NavBarItem literal(int value, const char* text, int side, std::uint32_t flags, std::uint16_t style = 0) {
    return {value, Title::Literal, text, side, flags, style};
}
NavBarItem blank() { return {0, Title::Blank, " ", 1, kStaticCentred, 0}; }

// The seven destinations of the global bar, HOME to ONLINE.
struct Destination {
    const char* name;
    int value;
};
constexpr Destination kDestinations[] = {
    {"HOME", 102}, {"BACK_MSG", 344}, {"PROGRESS", 161}, {"CUSTOMIZATION", 160},
    {"DICTIONARY", 345}, {"Grammar", 167}, {"ONLINE", 307},
};

// The first six items of a course bar: the title text cell, the separator artwork between spacers,
// and the two arrows.
std::vector<NavBarItem> courseBarHead(int leftValue, int rightValue) {
    return {
        literal(340, "", 1, 0xC90, 20),
        blank(),
        literal(0, "ANI_BAR", 1, 0xD0),
        blank(),
        literal(leftValue, "ANI_LEFT_ARROW", 1, 0xC0),
        literal(rightValue, "ANI_RIGHT_ARROW", 1, 0xC0),
    };
}

} // namespace

std::vector<NavBarItem> GlobalBarItems(int barId) {
    std::vector<NavBarItem> items;
    if (barId != GLOBAL_BAR_ACTIVE && barId != GLOBAL_BAR_LOCKED) return items;
    const bool locked = barId == GLOBAL_BAR_LOCKED;
    for (const Destination& d : kDestinations) {
        // The locked bar draws its titles disabled and gives them values no navigation knows.
        items.push_back(locked ? variable(0, d.name, 1, kStaticCentred, 18) : variable(d.value, d.name, 1, kCentred));
    }
    items.push_back(variable(311, "HELP", 2, kCentred));
    return items;
}

std::vector<NavBarItem> LessonBarItems(int barId, int layoutMode) {
    std::vector<NavBarItem> items;
    const bool roomForBack = layoutMode != 0;
    switch (barId) {
    case LESSON_BAR_EXTENDED:
    case LESSON_BAR_BASIC: {
        const bool extended = barId == LESSON_BAR_EXTENDED;
        items = courseBarHead(extended ? 315 : 343, extended ? 316 : 342);
        items.push_back(variable(327, "INTRODUCTION_MAINFRM", 1, 0xB0, 21));
        items.push_back(variable(extended ? 321 : 341, "NAVBAR_MENU", 2, kBackItem));
        break;
    }
    case LESSON_BAR_EXTENDED_FULL:
        items = courseBarHead(315, 316);
        for (const NavBarItem& section : {
                 variable(317, "INTRODUCTION_MAINFRM", 1, 0x106), variable(146, "Vocabulary", 1, 0x102),
                 variable(164, "VocDrill", 1, 0x102), variable(135, "Story", 1, 0x102),
                 variable(166, "Action", 1, 0x102), variable(313, "Practice", 1, 0x202),
                 variable(168, "Grammar", 1, 0x202), variable(336, "GrammarDrill", 1, 0x202),
                 variable(337, "Sims", 1, 0x202), variable(137, "Games", 1, 0x202)})
            items.push_back(section);
        if (roomForBack) items.push_back(variable(321, "NAVBAR_MENU", 2, kBackItem));
        break;
    case LESSON_BAR_BASIC_FULL:
        items = courseBarHead(343, 342);
        for (const NavBarItem& section : {
                 variable(330, "INTRODUCTION_MAINFRM", 1, 0x102), variable(226, "Vocabulary", 1, 0x102),
                 variable(332, "Dialogue", 1, 0x102), variable(334, "Grammar", 1, 0x202),
                 variable(333, "BasicDrill", 1, 0x202)})
            items.push_back(section);
        if (roomForBack) items.push_back(variable(321, "NAVBAR_MENU", 2, kBackItem));
        break;
    case LESSON_BAR_CHANGE:
        items.push_back(literal(340, "Global Navbar", 1, 0x4090, 21));
        items.push_back(variable(102, "NAVBAR_MENU", 2, kBackItem));
        break;
    default: break;
    }
    return items;
}

int LessonBackValue(int barId, const NavigationView& view) {
    if (!view.hasFrame || !view.hasCurrentScreen || !view.hasPreviousScreen) return 0;
    switch (barId) {
    case LESSON_BAR_EXTENDED:
    case LESSON_BAR_EXTENDED_FULL: return 321;
    case LESSON_BAR_BASIC_FULL:
    case LESSON_BAR_BASIC: return view.courseMode == 2 ? 339 : 341;
    case LESSON_BAR_CHANGE: break;
    default: return 0;
    }
    const int current = view.currentId;
    if (current == view.backId) return 102;
    if (isOneOf(current, {160, 161, 167, 307})) return isOneOf(view.backId, {160, 161, 167, 307}) ? 102 : 0;
    if (isOneOf(current, {201, 308, 320, 321, 322, 339})) return 102;
    if (current >= 221 && current <= 225) return 320;
    if (isOneOf(current, {325, 341})) return 322;
    if (current == 335) return 201;
    if (current == 336) return 167;
    if (current == 347) return 160;
    return 0;
}

std::string LessonBackLabelVariable(int barId, int screenId, const NavigationView& view) {
    if (barId != LESSON_BAR_CHANGE) return {};
    // Settings, progress, grammar, online and credits keep the back target of the screen before
    // them, so a learner who passed through one of them came from there.
    const int origin = isOneOf(view.previousId, {160, 161, 167, 307, 347}) ? view.backId : view.previousId;
    if (isOneOf(screenId, {160, 161, 167, 307})) return origin == 102 ? "BACK_HOME" : "BACK_LESSON";
    if (screenId == 336) return "BACK_GRAMMAR";
    if (screenId == 347) return "BACK_MENU";
    return {};
}

int LessonTwinBar(int barId) {
    switch (barId) {
    case LESSON_BAR_EXTENDED: return LESSON_BAR_EXTENDED_FULL;
    case LESSON_BAR_EXTENDED_FULL: return LESSON_BAR_EXTENDED;
    case LESSON_BAR_BASIC_FULL: return LESSON_BAR_BASIC;
    case LESSON_BAR_BASIC: return LESSON_BAR_BASIC_FULL;
    default: return 0;
    }
}

int LessonReportedBarId(int barId) {
    if (barId == LESSON_BAR_EXTENDED_FULL) return LESSON_BAR_EXTENDED;
    if (barId == LESSON_BAR_BASIC_FULL) return LESSON_BAR_BASIC;
    return barId;
}

int LessonTitleItemValue(int barId) { return barId >= 3 && barId <= 6 ? 327 : 0; }

int LessonTextItemValue(int barId) { return barId >= 3 && barId <= 7 ? 340 : 0; }

NavBarPlan PlanNavBars(std::uint32_t flags) {
    NavBarPlan plan;
    plan.changeForm = (flags & CANVAS_CHANGE_BAR) != 0;
    if (flags & CANVAS_NO_BARS) return plan;
    plan.showGlobal = true;
    if (!(flags & (CANVAS_LESSON_BAR | CANVAS_CHANGE_BAR))) return plan;
    plan.showLesson = true;
    plan.lessonStateFromScreen = true;
    plan.offsetIsLessonHeight = true;
    return plan;
}

} // namespace shell
