#pragma once
// The controls demo: one screen of the built course's artwork with an animation, a level gauge,
// polygon, elliptic and colour-key buttons, a toggle, text, flex (with lamp) and tab buttons, a
// three-page menu, a tool bar and a dialog, and the script of mouse and key steps that drives it.
// Shared by the headless test and the program that shows the same under a real display.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameWindow.h"
#include "framework/ToolBar.h"

class CAnimation;
class PLVDialog;
class SpeechRecGauge;
class TButtonFlex;
class TButtonTab;
class TButtonText;
class TMenuButtonList;
class TPushButton;
class TToggleButton;

namespace controlsdemo {

inline constexpr std::uint16_t kScreenId = 1;
// Control ids, which are also the ids of their layout strings.
enum : unsigned {
    kPolygonId = 300,   // the string table's polygon example
    kEllipticId = 301,  // the string table's ellipse example
    kKeyedId = 302,
    kToggleId = 303,
    kDeleteId = 304,
};
inline constexpr unsigned kDialogTemplate = 7300;

// The application on the built course: interface.trl as the global library, the text styles.
class DemoApp : public TFrameworkApp {
public:
    DemoApp();
    NamedValueTable* GetAppVariables() override { return &table_; }
    bool OpenLibraries() override;
    void InitTextStyles() override;

private:
    NamedValueTable table_;
};

// A bar that shows its surface.
class DemoBar : public TToolBar {
public:
    void Draw(platform::ui::DeviceContext& dc, const Rect& rect) override;
};

class ControlsScreen : public TCanvas {
public:
    ControlsScreen();
    ~ControlsScreen() override;
    void ConstructObjects() override;
    void DestroyObjects() override;

    // Something is still moving (the animation, the gauge or the toggle's select animation).
    bool Busy() const;
    void OnTextClick(void* event);

    std::unique_ptr<CAnimation> animation;
    std::unique_ptr<SpeechRecGauge> gauge;
    std::unique_ptr<TPushButton> polygon, elliptic, keyed, deleteMe;
    std::unique_ptr<TToggleButton> toggle;
    std::unique_ptr<TButtonText> text, vanishing;
    std::unique_ptr<TButtonFlex> lamp;
    std::unique_ptr<TButtonTab> front, back;
    std::unique_ptr<TMenuButtonList> menu;
    std::unique_ptr<PLVDialog> dialog;
    std::vector<unsigned> buttonUps; // control ids of MSG_BUTTON_UP, in order
    int textClicks = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Builds the frame, the bar and the screen, and shows the screen; the frame must be alive.
bool ShowScreen(TFrameWindow& frame, DemoBar& bar);

// One step of the script, at a point of the screen (the desktop's coordinates). Moves and clicks
// come from one pixel to the left: a button that kept the mouse captured after its click takes the
// first move, as it would on any display.
struct Step {
    enum Kind { Move, Click, Press, Release, Key };
    std::string name;
    Kind kind;
    platform::ui::Point at;
    int vk = 0;
};
// The script for the screen as it stands: where its controls are.
std::vector<Step> Script(const ControlsScreen& screen);
// Waits (pumping) until nothing moves on the screen, at most `limitMs`.
void Settle(platform::ui::Desktop& desk, const ControlsScreen& screen, int limitMs = 3000);

} // namespace controlsdemo
