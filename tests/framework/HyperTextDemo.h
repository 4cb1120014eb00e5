#pragma once
// The hypertext demo: one screen of the built course with chapter 01's story sentences in a
// hypertext static (their word glosses as hot phrases) and their translations in another (the
// glosses the other way round), the gloss of the phrase under the mouse in a tooltip, and the
// course dictionary in a list control in a text style's font. Shared by the headless test and the
// program that shows the same under a real display.
#include <memory>
#include <string>
#include <vector>

#include "ControlsDemo.h"
#include "framework/Canvas.h"

class THyperStatic;
class TListCtrl;
class TToolTip;

namespace hypertextdemo {

inline constexpr std::uint16_t kScreenId = 2;
inline constexpr unsigned kSentenceId = 400, kTranslationId = 401, kListId = 402;

class HyperTextScreen : public TCanvas {
public:
    HyperTextScreen();
    ~HyperTextScreen() override;
    void ConstructObjects() override;
    void DestroyObjects() override;

    // The tip should show and does not yet.
    bool Busy() const;
    bool TipShown() const;

    std::unique_ptr<THyperStatic> sentence, translation;
    std::unique_ptr<TListCtrl> list;
    std::unique_ptr<TToolTip> tip;
    THyperStatic* hot = nullptr; // the static that last told of a hot phrase
    std::vector<std::string> tipsAsked; // the texts the tooltip was given, in order

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Builds the frame, the bar and the screen, and shows the screen; the frame must be alive.
bool ShowScreen(TFrameWindow& frame, controlsdemo::DemoBar& bar);

// Mouse moves over named words: the word's index in a static, or a free point of the screen.
struct Step {
    std::string name;
    platform::ui::Point at;
};
std::vector<Step> Script(const HyperTextScreen& screen);
void Settle(platform::ui::Desktop& desk, const HyperTextScreen& screen, int limitMs = 3000);

} // namespace hypertextdemo
