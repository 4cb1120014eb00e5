#pragma once
// The door to the downloadable lessons: a still of the introduction movie, the local page that
// describes the lessons in the shared browser, and a button on to the online catalog.
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class TButtonFlex;
class TSmackerWin;
class TWebBrowser;

class CCanvasLessonsMain : public CCanvasMenuBase {
public:
    static constexpr int kGetMoreCommand = 1;

    CCanvasLessonsMain();
    ~CCanvasLessonsMain() override;

    // Its art is the course's, whichever chapter is open (a downloaded one has a library of its own).
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // The movie whose first frame is shown: the CD path's "Movie" folder.
    static std::string MoviePath(const std::string& cdPath);
    // The local catalog page in the page folder `htmlFolder` (the profile's "HTML"); an empty
    // value means the data folder's pages.
    static std::string LocalPage(const std::string& htmlFolder, const std::string& dataPath);

    TSmackerWin* GetMovie() const { return m_pMovie.get(); }
    TButtonFlex* GetMoreButton() const { return m_pGetMore.get(); }
    TWebBrowser* GetBrowser() const { return m_pBrowser; }
    const std::string& GetPage() const { return m_strPage; }

protected:
    LRESULT OnChoose(int commandId) override;

private:
    // The rectangle of the layout's entry `name` in the reference area, or `fallback`.
    Rect LayoutRect(const std::string& name, const Rect& fallback) const;

    std::unique_ptr<TSmackerWin> m_pMovie;
    std::unique_ptr<TButtonFlex> m_pGetMore;
    TWebBrowser* m_pBrowser = nullptr; // the shared browser while this screen holds it
    std::string m_strPage;
};
