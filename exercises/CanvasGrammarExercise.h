#pragma once
// The open chapter's grammar in the frame of the exercise screen: the list on the left holds its
// grammar pages (168) or its grammar exercises (336), each under its topic, pages first; a page shows
// in the shared web browser, an exercise in its dialog. Results recorded here count as grammar.
#include <string>

#include "exercises/CanvasExercise.h"

class CCanvasGrammarExercise : public CCanvasExercise {
public:
    std::string GetIntroPromptName() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;
    void BuildActivityList() override;
    void BuildRadioList() override;
    // The page of the grammar topic with this key.
    void ShowPage(int topic) override;

protected:
    // The browser goes to the page (tests stand in for the browser here).
    virtual void NavigateTo(const std::string& address);
};
