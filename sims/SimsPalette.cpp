/*
 * Fills a screen's palette from the frames of a named animation and hands out pointers to the open
 * chapter's simulation lists. LoadChapterPalette makes library 0 current for the search,
 * LoadGoalPalette does the search and the copy, and the callback between them makes library 1
 * current again before the frames load. When the goal palette fails, the screen loads the
 * framework's instead.
 */
#include "sims/SimsPalette.h"

#include <vector>

#include "data/InfoManager.h"
#include "framework/Canvas.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/ui/Palette.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "shell/MainFrame.h"
#include "sims/SimsHost.h"

namespace ui = platform::ui;

namespace sims {

bool LoadGoalPalette(const std::string& name, ui::Palette& palette, const std::function<void()>& afterFind,
                     int exclusive) {
    TResourceManager* manager = GetResourceManager();
    auto* found = manager ? dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, name, exclusive, 1, 0))
                          : nullptr;
    // Runs whether or not the animation was found, so the caller's library switch is undone before
    // any failure is handled.
    if (afterFind) afterFind();
    bool loaded = false;
    if (found == nullptr) {
        LogError("Goal Picture Not Found");
    } else if (!found->LoadFrames(1, 1, 1)) {
        LogError("CBasicIntro: Could not Load Frames");
    } else if (found->GetPaletteCount() == 0) {
        LogError("Goal Picture Palette Not Found");
    } else {
        const auto& colours = found->GetPaletteColours();
        std::vector<ui::PALETTEENTRY> entries;
        // That is 236 entries; 0 to 9 and 246 to 255, which Windows keeps for its system colours,
        // stay as they were.
        for (std::size_t i = 10; i < 246; ++i)
            entries.push_back({colours[i].red, colours[i].green, colours[i].blue, ui::PC_NOCOLLAPSE});
        if (palette.size() < 256) palette.resize(256);
        palette.setEntries(10, entries);
        loaded = true;
    }
    if (found != nullptr && manager != nullptr) manager->ReleaseResource(found);
    return loaded;
}

void LoadChapterPalette(TCanvas& screen, const std::string& name, int exclusive) {
    screen.TCanvas::OpenLibrary(0);
    ui::Palette* palette = screen.GetPalette();
    if (palette != nullptr && LoadGoalPalette(name, *palette, [&] { screen.TCanvas::OpenLibrary(1); }, exclusive)) {
        screen.RealizePalette();
        return;
    }
    // With a null palette the callback has not run, so library 1 is selected here before the
    // fallback loads.
    screen.TCanvas::OpenLibrary(1);
    screen.TCanvas::LoadPalette();
}

bool GetChapterDataLists(SimsDataLists& lists) {
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame != nullptr ? frame->GetInfoManager() : nullptr;
    if (info == nullptr) return false;
    ChapterDataManager& chapter = info->m_ChapterDataManager;
    lists = {&chapter.m_dlSimAOAct, &chapter.m_dlSimAOSrc, &chapter.m_dlState, &chapter.m_dlTrans, &chapter.m_dlUtter};
    return true;
}

} // namespace sims
