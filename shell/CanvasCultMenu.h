#pragma once
// The menu of the course's cultural movies: one entry per movie ("CultMovTotal" of them, captioned
// by the movie records) and a picture that follows the entry under the mouse. Choosing a movie
// tells the main frame its number and goes to the cultural theater.
#include <memory>
#include <string>
#include <vector>

#include "shell/CanvasMenuBase.h"

class TMenuButtonList;
class TPicture;
class TResource;

class CCanvasCultMenu : public CCanvasMenuBase {
public:
    CCanvasCultMenu();
    ~CCanvasCultMenu() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override;
    // The menu pictures live in the course's global library, which a chapter's library would hide.
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The picture of movie `number` (0: none, the first movie's).
    void ShowMovie(int number);
    // "CultMovTotal" as a number: its leading decimal digits, 0 without any.
    static int MovieTotal();

    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    // The picture's rectangle in the reference client area, as construction set it.
    const Rect& GetPictureReference() const { return m_rcPictureReference; }
    // The artworks brought into the cache while the screen was built.
    std::size_t GetPreloadedCount() const { return m_preloaded.size(); }
    struct Line {
        int x0, y0, x1, y1;
    };
    bool GetRuleLine(Line& line) const;

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowMovie(0); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void OnItemHover(void* record);
    void OnMovieChosen(int number);
    // Dispatches every waiting message; false when the quit message came (it is posted again for
    // the main loop).
    static bool PumpWaitingMessages();

    std::unique_ptr<TMenuButtonList> m_pMenu;
    std::unique_ptr<TPicture> m_pItemPicture;
    std::string m_strPaletteName;
    Rect m_rcPictureReference;
    // References held in the resource cache for the screen's life.
    std::vector<TResource*> m_preloaded;
};
