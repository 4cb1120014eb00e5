#pragma once
// STAND-IN, replaced when the navigation bars land (CGlobalNavBar, CLessonNavBar on the data-bar
// toolbar): just enough of both bars for the frame to keep them in step. Each keeps its current bar
// id and state, draws its current bar's titles as plain text cells and posts MSG_NAVIGATE for a
// click on a cell that has a value (the global bar's bar 8 only for HELP).
#include <string>
#include <vector>

#include "framework/ToolBar.h"

class TCanvas;

class CNavBarStandIn : public TToolBar {
public:
    struct Item {
        int bar = 0;
        std::string title;
        int value = 0;   // 0: no navigation
        bool right = false;
    };

    virtual void SelectBar(int barId);
    virtual int GetCurrentBarId() { return m_nCurrentBar; }
    virtual void SetBarState(int state) { m_nState = state; }
    int GetBarState() const { return m_nState; }
    virtual void SelectItemByValue(int value) { m_nSelectedValue = value; }
    int GetSelectedValue() const { return m_nSelectedValue; }
    virtual void HighlightBar(int barId) { SelectBar(barId); }
    virtual void StepNext(int barId) { m_steps.push_back(barId); }
    virtual void StepPrevious(int barId) { m_steps.push_back(-barId); }
    const std::vector<int>& GetSteps() const { return m_steps; }
    // The cells of the current bar in client coordinates, as drawn.
    std::vector<std::pair<Rect, Item>> Cells();
    void Draw(platform::ui::DeviceContext& dc, const Rect& rect) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnCellClicked(const Item& item);
    std::vector<Item> m_items;
    int m_nCurrentBar = 0;
    int m_nState = 0;
    int m_nSelectedValue = 0;
    std::vector<int> m_steps;
};

class CGlobalNavBar : public CNavBarStandIn {
public:
    BOOL Create(TWnd* parent, const std::string& artwork) override;
};

class CLessonNavBar : public CNavBarStandIn {
public:
    BOOL Create(TWnd* parent, const std::string& artwork) override;
    void SetItemText(int barId, const std::string& text, TCanvas* screen);
    int GetCurrentBarId() override;
    // The back item's value; 0 asks the frame for its saved navigation.
    int GetBackValue(int barId);
    const std::string& GetTitleText() const { return m_strTitle; }

protected:
    void OnCellClicked(const Item& item) override;
    std::string m_strTitle;
};
