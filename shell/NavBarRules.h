#pragma once
// What the two navigation bars hold and decide, apart from drawing and clicking: the items of each
// bar in the order they are added, the lesson bar's back destination and back label, its twin and
// reported bar ids, and which bars a screen's flags show.
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The bars. The global bar: 1 active, 8 locked (sign-in). The lesson bar: 3 and 4 the extended
// course (collapsed, full), 5 and 6 the basic course (full, collapsed), 7 the "Change" form.
enum NavBarId : int {
    GLOBAL_BAR_ACTIVE = 1,
    LESSON_BAR_EXTENDED = 3,
    LESSON_BAR_EXTENDED_FULL = 4,
    LESSON_BAR_BASIC_FULL = 5,
    LESSON_BAR_BASIC = 6,
    LESSON_BAR_CHANGE = 7,
    GLOBAL_BAR_LOCKED = 8,
};

// Screen flags that decide the bars.
enum : std::uint32_t {
    CANVAS_LESSON_BAR = 0x20,
    CANVAS_NO_BARS = 0x1000,
    CANVAS_CHANGE_BAR = 0x4000,
};

// One item as the bar adds it.
struct NavBarItem {
    enum class Title {
        Variable, // the text of the application variable named `title`
        Literal,  // `title` itself (artwork names too)
        Blank,    // a spacer: the toolbar's blank item
    };
    int value = 0; // 0: the next automatic value
    Title source = Title::Literal;
    std::string title;
    int side = 1; // 1 from the left, 2 from the right
    std::uint32_t flags = 0;
    std::uint16_t titleStyle = 0; // 0: the toolbar's default
};

// The items of a bar in their order; none for a bar id the bar does not build. Bars 4 and 5 have
// their back item only outside the 640 layout (layout mode 0).
std::vector<NavBarItem> GlobalBarItems(int barId);
std::vector<NavBarItem> LessonBarItems(int barId, int layoutMode);

// The frame's navigation state as the lesson bar reads it.
struct NavigationView {
    bool hasFrame = false;
    bool hasCurrentScreen = false;
    bool hasPreviousScreen = false;
    int currentId = 0;  // the frame's current screen id
    int previousId = 0; // the id of the screen shown before the current one
    int backId = 0;     // the screen id of the frame's saved back target
    int courseMode = 0; // the application's: 2 while a downloaded lesson is open
};

// Where the back item of a lesson bar goes; 0 asks the frame to restore its saved back target.
int LessonBackValue(int barId, const NavigationView& view);
// The variable whose text labels bar 7's back item on screen `screenId`; "" for none.
std::string LessonBackLabelVariable(int barId, int screenId, const NavigationView& view);

// The collapsed and full forms of a course's bar: 3 with 4, 5 with 6; 0 for other bars.
int LessonTwinBar(int barId);
// Bars 4 and 5 are reported as their collapsed forms 3 and 6.
int LessonReportedBarId(int barId);
// The value of the section title cell (327 on bars 3 to 6) and of the bar's title text cell (340
// on bars 3 to 7); 0 on other bars.
int LessonTitleItemValue(int barId);
int LessonTextItemValue(int barId);

// What the frame does with the bars when a screen with `flags` becomes active.
struct NavBarPlan {
    bool changeForm = false;        // lesson bar to bar 7, titled after the screen
    bool showGlobal = false;        // else hidden
    bool showLesson = false;        // else hidden
    bool lessonStateFromScreen = false; // else the lesson bar's state becomes 0
    bool offsetIsLessonHeight = false;  // else the screen's bar offset becomes 0
};
NavBarPlan PlanNavBars(std::uint32_t flags);

} // namespace shell
