#pragma once
// The navigation demo: one screen of the built course under two navigation bars (the course items
// with a divider and the stepping arrows; chapter 01's title and headings), a pop-up menu with a
// submenu, a pull-down with chapter 01's learning tip, the dictionary in an owner-drawn list (its
// topics as headings), the chapter's story in a multi-line edit, both carrying a custom scroll bar,
// and an answer box with its underline and frame button. Shared by the headless test and the
// program that shows the same under a real display.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ControlsDemo.h"
#include "framework/Canvas.h"
#include "framework/DataBarToolBar.h"

class PLVScrollBar;
class TButtonText;
class TEditBox;
class TOWNERDRAWLB;
class TPopupMenu;
class TPullDown;

namespace navdemo {

inline constexpr std::uint16_t kScreenId = 3;
inline constexpr int kCourseBar = 1, kLessonBar = 2;
// Values of the items that are no course item or heading.
inline constexpr int kLeftArrowValue = 901, kRightArrowValue = 902;
inline constexpr int kHeadingValueBase = 200; // + the heading's id
// Control and menu item ids.
enum : unsigned {
    kListId = 500,
    kStoryId = 501,
    kAnswerId = 502,
    kVocabularyItem = 601,
    kArticlesItem = 602,
    kVerbsItem = 603,
    kQuitItem = 604,
};
// Text styles the demo adds to the controls demo's: the bars' selected look and the list's lines.
inline constexpr std::uint16_t kSelectedStyle = 46;
inline constexpr std::uint16_t kListNormal = 50, kListHover = 51, kListHeading = 52, kListSelected = 53;

// The controls demo's application on the course's own application variables (colours, title cell).
class NavApp : public controlsdemo::DemoApp {
public:
    NavApp();
    NamedValueTable* GetAppVariables() override { return &table_; }
    void InitTextStyles() override;

private:
    NamedValueTable table_;
};

// The main frame: keeps what the bars post; the arrows step the course bar.
class NavFrame : public TFrameWindow {
public:
    std::vector<std::pair<int, int>> navigations; // (bar id, value), course items and headings only
    TDataBarToolBar* courseBar = nullptr;
    TDataBarToolBar* lessonBar = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class NavScreen : public TCanvas {
public:
    NavScreen();
    ~NavScreen() override;
    void ConstructObjects() override;
    void DestroyObjects() override;

    // A submenu or a commit is due and has not come yet.
    bool Busy(const NavFrame& frame) const;
    void OnMenuButton(void*);
    void OnTipButton(void*);
    void OnTipClosed(void*);
    void OnAnswer(void* args);

    std::unique_ptr<TButtonText> menuButton, tipButton;
    std::unique_ptr<TPopupMenu> menu;
    std::unique_ptr<TPullDown> tip;
    std::unique_ptr<TOWNERDRAWLB> list;
    std::unique_ptr<TEditBox> story, answer;
    std::unique_ptr<PLVScrollBar> listBar, storyBar;
    std::vector<unsigned> commands;      // MSG_CONTROL_COMMAND: menu item or control ids, in order
    std::vector<std::string> answers;    // the answer box's text at each commit
    int tipsClosed = 0;
    std::string tipText;                 // chapter 01's learning tip as the course stores it

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Attach(std::unique_ptr<PLVScrollBar>& bar, HWND control);
};

// Registers the program's bitmaps from app/res, builds the frame, both bars and the screen, and
// shows the screen; the frame and the bars must be alive.
bool ShowScreen(NavFrame& frame, TDataBarToolBar& courseBar, TDataBarToolBar& lessonBar);

// One step of the script. Its point is found when the step runs, as the menus lay their items out
// only when they open. Moves and clicks come from one pixel to the left.
struct Step {
    enum Kind { Move, Click, Press, Release, Key, Text };
    std::string name;
    Kind kind;
    std::function<platform::ui::Point()> at;
    int vk = 0;
    std::string text = {};
};
std::vector<Step> Script(NavFrame& frame, NavScreen& screen);
void Settle(platform::ui::Desktop& desk, const NavFrame& frame, const NavScreen& screen, int limitMs = 5000);

} // namespace navdemo
