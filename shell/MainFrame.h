#pragma once
// The program's main window: the registry of its 39 screens, the screens it builds itself, the two
// navigation bars, the one InfoManager, the open chapter with its data and library, the title strip
// with its caption buttons, and the navigation between screens with its history and back.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "data/InfoManager.h"
#include "framework/FrameWindow.h"
#include "platform/ui/Geometry.h"
#include "shell/CharBar.h"
#include "shell/GlobalNavBar.h"
#include "shell/LessonNavBar.h"

namespace platform::ui {
class DeviceContext;
}

class CCanvasExtCourseMain;
class CCanvasExtCourseSubMenu;
class CDictionaryDialog;
class CHelpWindow;
class CCanvasSignIn;

class CMainFrame : public TFrameWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    // ---- hooks of the framework frame ----
    void GetCreateParams(FrameCreateParams& params) override;
    std::shared_ptr<const platform::ui::Bitmap> GetFrameIcon() override;
    void CloseSpeechDatabase() override;
    void OpenSpeechDatabase(const std::string& name) override;
    void RestoreNavigation(const NavRecord* record) override;
    bool ReleaseCanvas(TCanvas* screen) override;
    void OnCanvasActivated(TCanvas* screen) override;
    void OnScreenWaitEnd() override { PostPendingNavigation(); }
    InfoManager* GetInfoManager() override;

    // ---- the learner's file ----
    // The outcome of a write of the signed-in learner's file. A failed one is told once, until a
    // write succeeds again; the results stay unsaved and go with the next write.
    void NoteLearnerSaved(bool saved);
    // At exit: results not yet in the learner's file are written (the last try, once the windows
    // are gone: only logged).
    void SaveLearnerAtExit();
    // Why the learner's results in memory are about to be let go.
    enum class LearnerLeaving { Exit, Change };
    // What the learner's file lacks is written first. When it cannot be, the learner is told why
    // and chooses: free room and try again, or go on without those results (logged as lost).
    void KeepLearnerResults(LearnerLeaving leaving);
    // The frame has been asked to close: nothing new is started (a learner typed in is not made).
    bool IsClosing() const { return m_bClosing; }
    // The learner's data cannot be kept at all, as the start-up said: no box about later writes.
    void SetLearnerDataUnkept() { m_bLearnerDataUnkept = true; }

    // ---- chapters ----
    bool OpenChapter(std::string chapterId);
    bool OpenChapterNumber(int number);
    bool OpenChapterLibrary(const std::string& chapterId);
    // A chapter whose files were removed (an uninstalled download) is no longer the open one, so
    // the next OpenChapter of its id reads it again, and fails, instead of answering TRUE. Its data
    // is let go, the registered screens made while a chapter was open are dropped (but the current
    // one and those never evicted), and a downloaded lesson's course mode ends.
    void ForgetChapter(const std::string& chapterId);
    // Chapter ids come from course data and downloads and name files: only short ids of letters
    // and digits are taken.
    static bool IsValidChapterId(const std::string& chapterId);
    const std::string& GetChapter() const { return m_strChapterId; }
    // The title of the first course item of the course data whose chapter is `chapter` (compared
    // exactly); "" when there is none.
    std::string GetCourseItemText(const std::string& chapter);

    // ---- navigation ----
    LRESULT OnNavigate(int target);
    void PushHistory(int screenId);
    void GoBack();
    // A recorded screen to return to: as a restore of that record.
    void GoBack(const NavRecord* record) override { RestoreNavigation(record); }
    // A navigation deferred while a screen was being activated, while a box kept the frame disabled,
    // or during a wait inside the screen's operation, is posted again once none holds.
    void PostPendingNavigation();
    const std::list<NavRecord>& GetHistory() const { return m_lstHistory; }
    const NavRecord& GetNavBack() const { return m_navBack; }
    int GetCurrentId() const { return m_nCurrentId; }
    bool IsRestoring() const { return m_bRestoring; }

    // ---- screens the frame serves ----
    void ShowSignIn();
    void ShowTour();
    void ShowConversation();
    void ShowMediaScreen(bool tourMode);
    void ShowExtendedCourse(bool chapters);
    void ShowCourseChapters(const std::string& course);
    void ShowDictionary();
    CDictionaryDialog* GetDictionary() const { return m_pDictionary.get(); }
    void ShowHelp();
    // The help page a screen id opens (the context numbers of the help file).
    static int HelpContextFor(int screenId);

    void SetCulturalMovie(int number);
    const std::string& GetCulturalMovie() const { return m_strCulturalMovie; }
    int GetCulturalMovieNumber() const { return m_nCulturalMovie; }
    void SetUserName(const std::string& name) {
        if (!name.empty()) m_strUserName = name;
    }
    std::string GetUserName() const { return m_strUserName; }
    CLessonNavBar& GetLessonBar() { return m_lessonBar; }
    CGlobalNavBar& GetGlobalBar() { return m_globalBar; }
    void ShowLessonBar(bool show);
    void ShowGlobalBar(bool show);
    // Screens and exercises with edit fields ask for the character bar and give it up again; the
    // answer is the bar's top-left corner in client coordinates, (0, 0) without a bar.
    platform::ui::Point ShowCharBar(bool show, const platform::ui::Point* position = nullptr);
    CCharBar* GetCharBar() const { return m_pCharBar.get(); }

    // The caption buttons in client coordinates.
    Rect CloseButtonRect() const;
    Rect MinimizeButtonRect() const;
    bool StartScreenShown() const { return m_bStartShown; }
    // Whether the course data (global.plv) was read whole when the frame first asked for it.
    bool CourseDataRead() const { return m_bCourseDataRead; }
    // The help page last asked for (its context), and its window once made.
    int GetLastHelpContext() const { return m_nLastHelpContext; }
    CHelpWindow* GetHelpWindow() const { return m_pHelp.get(); }
    CCanvasSignIn* GetSignIn() const { return m_pSignIn.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate();
    void BuildTitle();
    // Sets up `dc` for the title; answers the title's room in the strip.
    Rect PrepareTitle(platform::ui::DeviceContext& dc) const;
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;
    void OnPaint();
    void RegisterScreens();
    // A frame-built screen's flags, id and window, named `name`.
    void SetUpFrameScreen(TCanvas& screen, const std::string& className, std::uint16_t id, std::uint32_t flags,
                          const std::string& name, const std::string& backdrop);
    // A frame-built screen of a registered class (its stand-in while the class is to come), made
    // for `id` with the flags, name and backdrop of the frame's table.
    std::unique_ptr<TCanvas> MakeFrameScreen(std::uint16_t id, const char* className);
    // The frame's navigation state as the lesson bar reads it for its back item.
    shell::NavigationView NavigationState() const;
    // Records the back target and history for a screen the frame shows itself (media screens).
    void RecordOwnNavigation(int id);
    NavRecord CurrentRecord(int screenId) const;

    std::list<NavRecord> m_lstHistory;
    // The chapter open when each registered screen was last activated, by screen id.
    std::map<std::uint16_t, std::string> m_screenChapters;
    std::string m_strCulturalMovie;
    std::string m_strTitle;
    std::string m_strUserName;
    int m_nCulturalMovie = 0;
    bool m_bRestoring = false;
    bool m_bHistoryTailIsCurrent = true;
    int m_nCurrentId = 141;
    int m_nPendingTarget = 0;
    std::unique_ptr<CCharBar> m_pCharBar;
    CGlobalNavBar m_globalBar;
    CLessonNavBar m_lessonBar;
    // Screens the frame builds itself.
    std::unique_ptr<CCanvasExtCourseMain> m_pExtCourseMain;
    std::unique_ptr<CCanvasExtCourseSubMenu> m_pCourseChapters;
    std::unique_ptr<TCanvas> m_pMediaScreen;
    std::unique_ptr<TCanvas> m_pTour;
    std::unique_ptr<CCanvasSignIn> m_pSignIn;
    std::unique_ptr<TCanvas> m_pConversation;
    std::unique_ptr<CDictionaryDialog> m_pDictionary;
    std::unique_ptr<CHelpWindow> m_pHelp;
    InfoManager m_infoManager;
    bool m_bInfoLoaded = false;
    bool m_bCourseDataRead = false;
    bool m_bStartShown = false;
    bool m_bSaveFailureTold = false;
    bool m_bLearnerDataUnkept = false;
    bool m_bKeepingResults = false;
    bool m_bClosing = false;
    int m_nLastHelpContext = 0;
};

// The main window of the current thread as the program's frame, or null.
CMainFrame* GetMainFrame();
// Before the first sign-in showing of the run; tests start it anew.
void ResetFirstSignIn();
