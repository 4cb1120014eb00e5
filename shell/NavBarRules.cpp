/*
 * Works out the contents and decisions of the two navigation bars with functions that depend on
 * their arguments alone. Nothing is stored, so calls can come in any order. A bar id selects an
 * item list, and the same id drives the back target, its label and the twin lookup. The back
 * functions also read a NavigationView snapshot that the caller has to fill beforehand.
 * PlanNavBars stands apart and turns a screen's flags into what to show.
 */
#include "shell/NavBarRules.h"

#include <algorithm>
#include <initializer_list>

#include "shell/ScreenIds.h"

namespace shell {
namespace {

using Title = NavBarItem::Title;

// The other two constants contain this 0x80 bit as well (0x90 is 0x80 | 0x10, 0x2080 is 0x2000 |
// 0x80), but each is written out in full, so a change here does not carry over to them.
constexpr std::uint32_t kCentred = 0x80;
constexpr std::uint32_t kStaticCentred = 0x90;
constexpr std::uint32_t kBackItem = 0x2080;

bool isOneOf(int id, std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The screens that keep the back target of the screen before them.
bool isSideScreen(int id) { return isOneOf(id, {kIdSettings, kIdProgress, kIdGrammarScreen, kIdOnline}); }

// The braces fill NavBarItem by position, so these helpers depend on the order of its fields. Only
// the variable's name is stored here; no text is looked up.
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
// Array order is bar order, since GlobalBarItems walks it front to back. HELP is left out because
// it sits on the other side.
constexpr Destination kDestinations[] = {
    {"HOME", kIdHome}, {"BACK_MSG", kIdBack}, {"PROGRESS", kIdProgress}, {"CUSTOMIZATION", kIdSettings},
    {"DICTIONARY", kIdDictionary}, {"Grammar", kIdGrammarScreen}, {"ONLINE", kIdOnline},
};

// The first six items of a course bar: the title text cell, the separator artwork between spacers,
// and the two arrows.
std::vector<NavBarItem> courseBarHead(int leftValue, int rightValue) {
    return {
        literal(kIdBarTitle, "", 1, 0xC90, 20),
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
    // HELP keeps its value on the locked bar too, where it is the one item that has one.
    items.push_back(variable(kIdHelp, "HELP", 2, kCentred));
    return items;
}

std::vector<NavBarItem> LessonBarItems(int barId, int layoutMode) {
    std::vector<NavBarItem> items;
    // Only the full bars consult this. Bar 4 has 6 head items and 10 sections, so 16 items with
    // layoutMode 0 and 17, with the back item, in any other mode.
    const bool roomForBack = layoutMode != 0;
    switch (barId) {
    case LESSON_BAR_EXTENDED:
    case LESSON_BAR_BASIC: {
        // Both collapsed bars have the same eight items: the head, one title cell in place of the
        // sections, and the back item. Only the arrow and back values depend on the course.
        const bool extended = barId == LESSON_BAR_EXTENDED;
        items = courseBarHead(extended ? kIdLessonPrev4 : kIdLessonPrev5, extended ? kIdLessonNext4 : kIdLessonNext5);
        items.push_back(variable(kIdLessonTitle, "INTRODUCTION_MAINFRM", 1, 0xB0, 21));
        items.push_back(variable(extended ? kIdExtendedCourse : kIdBasicLessonsMenu, "NAVBAR_MENU", 2, kBackItem));
        break;
    }
    case LESSON_BAR_EXTENDED_FULL:
        items = courseBarHead(kIdLessonPrev4, kIdLessonNext4);
        // PlaceholderCanvas::OnCanvasSetActive finds a screen's bar by comparing these values with
        // its screen id, so a section's value has to be the id of the screen it opens.
        for (const NavBarItem& section : {
                 variable(kIdGoals, "INTRODUCTION_MAINFRM", 1, 0x106), variable(kIdVocabulary, "Vocabulary", 1, 0x102),
                 variable(kIdVocabularyDrill, "VocDrill", 1, 0x102), variable(kIdStory, "Story", 1, 0x102),
                 variable(kIdAction, "Action", 1, 0x102), variable(kIdPractice, "Practice", 1, 0x202),
                 variable(kIdGrammarExercise, "Grammar", 1, 0x202), variable(kIdGrammarDrill, "GrammarDrill", 1, 0x202),
                 variable(kIdConversationIntro, "Sims", 1, 0x202), variable(kIdGameSelection, "Games", 1, 0x202)})
            items.push_back(section);
        if (roomForBack) items.push_back(variable(kIdExtendedCourse, "NAVBAR_MENU", 2, kBackItem));
        break;
    case LESSON_BAR_BASIC_FULL:
        items = courseBarHead(kIdLessonPrev5, kIdLessonNext5);
        for (const NavBarItem& section : {
                 variable(kIdBasicIntro, "INTRODUCTION_MAINFRM", 1, 0x102),
                 variable(kIdBasicVocabulary, "Vocabulary", 1, 0x102),
                 variable(kIdBasicDialogue, "Dialogue", 1, 0x102), variable(kIdBasicGrammar, "Grammar", 1, 0x202),
                 variable(kIdBasicDrill, "BasicDrill", 1, 0x202)})
            items.push_back(section);
        if (roomForBack) items.push_back(variable(kIdExtendedCourse, "NAVBAR_MENU", 2, kBackItem));
        break;
    case LESSON_BAR_CHANGE:
        items.push_back(literal(kIdBarTitle, "Global Navbar", 1, 0x4090, 21));
        items.push_back(variable(kIdHome, "NAVBAR_MENU", 2, kBackItem));
        break;
    default: break;
    }
    return items;
}

int LessonBackValue(int barId, const NavigationView& view) {
    if (!view.hasFrame || !view.hasCurrentScreen) return 0;
    // A course's sections lead to its menu whatever came before: a section reached from one that
    // is deleted once it is left has no previous screen, and restoring the saved navigation there
    // would only lead back into the chapter.
    switch (barId) {
    case LESSON_BAR_EXTENDED:
    case LESSON_BAR_EXTENDED_FULL: return kIdExtendedCourse;
    case LESSON_BAR_BASIC_FULL:
    case LESSON_BAR_BASIC: return view.courseMode == 2 ? kIdNetpacksMenu : kIdBasicLessonsMenu;
    case LESSON_BAR_CHANGE: break;
    default: return 0;
    }
    // Only bar 7 gets this far; the switch has returned for every other id.
    if (!view.hasPreviousScreen) return 0;
    const int current = view.currentId;
    // Restoring the saved target would lead back to the screen already shown. This test comes
    // first, so it also wins over the fixed parents below.
    if (current == view.backId) return kIdHome;
    // Settings with a lesson saved as backId gives 0, and the lesson is restored. With progress
    // saved there the answer is home, which keeps the learner from going round between side
    // screens.
    if (isSideScreen(current)) return isSideScreen(view.backId) ? kIdHome : 0;
    if (isOneOf(current, {kIdCultMenu, kIdTourMedia, kIdPronunciationMenu, kIdExtendedCourse, kIdBasicMain,
                          kIdNetpacksMenu}))
        return kIdHome;
    // The range test needs the five lesson ids to be consecutive, with no other screen's id among
    // them.
    if (current >= kIdPronunciationLesson1 && current <= kIdPronunciationLesson5) return kIdPronunciationMenu;
    if (isOneOf(current, {kIdBasicSimsMenu, kIdBasicLessonsMenu})) return kIdBasicMain;
    if (current == kIdCultural) return kIdCultMenu;
    if (current == kIdGrammarDrill) return kIdGrammarScreen;
    if (current == kIdCredits) return kIdSettings;
    return 0;
}

std::string LessonBackLabelVariable(int barId, int screenId, const NavigationView& view) {
    if (barId != LESSON_BAR_CHANGE) return {};
    // Settings, progress, grammar, online and credits keep the back target of the screen before
    // them, so a learner who passed through one of them came from there.
    const int origin = isSideScreen(view.previousId) || view.previousId == kIdCredits ? view.backId : view.previousId;
    // Going from home to settings to progress makes previousId settings, so origin is backId; with
    // home saved there the label is BACK_HOME. Settings opened straight from a lesson gives
    // BACK_LESSON.
    if (isSideScreen(screenId)) return origin == kIdHome ? "BACK_HOME" : "BACK_LESSON";
    if (screenId == kIdGrammarDrill) return "BACK_GRAMMAR";
    if (screenId == kIdCredits) return "BACK_MENU";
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

// Bar 5 maps up to 6 because the basic course has its full form at the lower number. Any other id
// comes back unchanged.
int LessonReportedBarId(int barId) {
    if (barId == LESSON_BAR_EXTENDED_FULL) return LESSON_BAR_EXTENDED;
    if (barId == LESSON_BAR_BASIC_FULL) return LESSON_BAR_BASIC;
    return barId;
}

// The bare bounds here and in LessonTextItemValue are NavBarId numbers, so renumbering the enum
// means changing both.
int LessonTitleItemValue(int barId) { return barId >= 3 && barId <= 6 ? kIdLessonTitle : 0; }

int LessonTextItemValue(int barId) { return barId >= 3 && barId <= 7 ? kIdBarTitle : 0; }

NavBarPlan PlanNavBars(std::uint32_t flags) {
    NavBarPlan plan;
    // Set before the early return, so it holds even when no bar is shown: flags 0x5000 give
    // changeForm with both bars hidden.
    plan.changeForm = (flags & CANVAS_CHANGE_BAR) != 0;
    if (flags & CANVAS_NO_BARS) return plan;
    plan.showGlobal = true;
    // Flags 0 stop here with the global bar alone. Flags 0x20 go on to show the lesson bar as
    // well, and 0x4000 does the same with changeForm set.
    if (!(flags & (CANVAS_LESSON_BAR | CANVAS_CHANGE_BAR))) return plan;
    plan.showLesson = true;
    plan.lessonStateFromScreen = true;
    plan.offsetIsLessonHeight = true;
    return plan;
}

} // namespace shell
