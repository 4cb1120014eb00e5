#pragma once
// The stand-in for a screen whose class comes later: the registered flags and backdrop, and a panel
// that names the class, the screen id and its title, so a learner (or a screenshot) sees where the
// navigation led.
#include <cstdint>
#include <string>

#include "framework/Canvas.h"

class PlaceholderCanvas : public TCanvas {
public:
    // `title`: what the panel calls the screen (the text of the variable named after the class,
    // else the class name).
    PlaceholderCanvas(std::string className, std::uint16_t id);

    void SetCanvasId(std::uint16_t id) override { m_wShownId = id; }
    // A lesson section's stand-in shows its course's lesson bar with the section marked, as the
    // lesson screens do.
    void OnCanvasSetActive() override;
    std::string GetLibraryName() override { return "interface.trl"; }
    const std::string& GetClassName() const { return m_strClass; }
    // The three lines the panel shows.
    std::string PanelText() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawPanel(platform::ui::DeviceContext& dc);

    std::string m_strClass;
    std::uint16_t m_wShownId;
};
