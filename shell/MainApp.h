#pragma once
// The program's application object: start-up (variables, libraries, text styles, the single
// instance, the main frame, sound, internet, downloaded chapters), the init thread that starts the
// speech server while the learner signs in, the CD hooks, and the timing report at exit.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "framework/FrameworkApp.h"
#include "platform/core/Event.h"
#include "platform/core/RegistryStore.h"

class CMainFrame;
class SingleInstance;
struct CourseProblem;

// The settings file a course folder may hold in place of what an installer writes to the registry
// (the "TRL" library folder, for one); read-only, consulted when the user's settings lack a value.
inline constexpr const char* kCourseSettingsFile = "Parlavo.reg";

// Row heights of flex buttons and text rows in the current layout (26, 30 or 38).
extern int g_nFlexButtonHeight;
extern int g_nRowHeight;

// Texts of the speech start-up's message boxes in the string table.
inline constexpr unsigned kIdsInitErrors = 61268;
inline constexpr unsigned kIdsInitIncomplete = 61269;
inline constexpr unsigned kIdsSpeechFailed = 61270;
// The learner's data cannot be kept: nothing will be saved (told once at start-up).
inline constexpr unsigned kIdsNothingSaved = 61291;
// A write of the learner's file failed: the results will be saved when there is room.
inline constexpr unsigned kIdsNotSavedYet = 61292;
// A write of the learner's file was refused: another copy of the program has it, or had it meanwhile.
inline constexpr unsigned kIdsNotSavedInUse = 61293;
// A new learner could not be kept: the name, then why (SaveProblemText).
inline constexpr unsigned kIdsLearnerNotKept = 61290;
// Results still not saved when the learner leaves (the name, then why): at exit, at a change of learner.
inline constexpr unsigned kIdsUnsavedAtExit = 61310;
inline constexpr unsigned kIdsUnsavedAtChange = 61311;
// Why the learner's file could not be written.
inline constexpr unsigned kIdsDiskFull = 61312;
inline constexpr unsigned kIdsNotAllowed = 61313;
inline constexpr unsigned kIdsFileInUse = 61314;
inline constexpr unsigned kIdsNotWritten = 61315;
// A learner whose file another copy has (the name, then where: this computer, the named one, another).
inline constexpr unsigned kIdsLearnerInUse = 61316;
inline constexpr unsigned kIdsOnThisComputer = 61317;
inline constexpr unsigned kIdsOnComputer = 61318;
inline constexpr unsigned kIdsOnAnotherComputer = 61319;

class CMainApp : public TFrameworkApp {
public:
    CMainApp();
    ~CMainApp() override;

    // ---- start-up and exit ----
    NamedValueTable* GetAppVariables() override;
    bool OpenLibraries() override;
    void InitTextStyles() override;
    bool InitInstance() override;
    int ExitInstance() override;
    // False when another instance with the same caption runs (it was asked to maximise).
    virtual bool CheckSingleInstance();
    void SetRowHeights();

    // ---- the CD a chapter lives on: the course items, else the built-in table ----
    std::string GetVolumeLabelText(int cd) override;
    int GetCDForChapter(std::string_view chapterId) override;
    int AskForCD(int cd) override;

    // ---- the init thread and the speech start ----
    void StartInitThread();
    void VerifyInitialized(int stage) override;
    // 0 when the speech server exists and is initialised, else 1.
    int InitAdditional(bool wait);
    void DeleteInitThread();
    bool HasInitThread() const { return m_pInitThread != nullptr; }
    platform::Event& InitEvent(int index) { return *m_evInit[static_cast<std::size_t>(index)]; }

    // The speech server's start, without naming its class: installed by the program once the
    // speech library is linked in. Start answers Initialize (database, database, mode); Ready
    // answers whether the server reports itself initialised.
    struct SpeechStart {
        std::function<int(CKWSpeechServer&, const std::string&, const std::string&, int)> start;
        std::function<bool(CKWSpeechServer&)> ready;
    };
    static void SetSpeechStart(SpeechStart hooks);
    // What the init thread loads once the speech set-up is over (the program's movie module), so
    // that no screen waits for it; nothing unless the program installs it.
    static void SetLoadAhead(std::function<void()> load);

    CMainFrame* GetMainFrame() const { return m_pFrame.get(); }
    // Whether the start screen could be drawn (its backdrop found) when the frame was made.
    bool StartScreenShown() const;
    // Whether InitInstance ended because a course file it cannot start without is damaged or
    // missing (a box named it).
    bool CourseDamaged() const { return m_bCourseDamaged; }

    int m_nCourseMode = 0;
    // The chapter listen-and-click and the crossword count from: 1 for the whole run.
    const int m_nCurrentChapter = 1;
    int m_nStatisticsCode = 1;

protected:
    // The seams of the speech start that tests replace (a slow server, waits that end at once).
    virtual int StartSpeechPhase(const std::string& database);
    virtual bool IsSpeechReady();
    virtual bool CreateInitSpeechServer() { return CreateSpeechServer(); }
    // Waits for init event `index`; true when it was set in time.
    virtual bool WaitInitEvent(int index, std::uint32_t timeoutMs);
    // Waits for the init thread to end; true when it has.
    virtual bool WaitInitThreadEnd(std::uint32_t timeoutMs);
    // A box of the start-up: posted to the main window, never waited for.
    virtual void ShowInitMessage(unsigned textId);
    // The frame made by InitInstance.
    virtual std::unique_ptr<CMainFrame> MakeFrame();

    void InitThreadMain();
    // Tells the init thread to stop and waits for it.
    void StopInitThread();
    // Names the problem in a box and answers false, for InitInstance to end with.
    bool StopForDamagedCourse(const CourseProblem& problem);

    // Lets the init thread go on to the speech server's set-up, the heaviest part of the start: set
    // once the main window's first frame is on the screen, or as soon as a screen waits for speech,
    // or when the thread is told to end. Shared with the desktop's after-first-frame callback, which
    // may outlive this object.
    void LetSpeechStart() { m_speechMayStart->set(); }
    std::shared_ptr<platform::Event> m_speechMayStart = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    std::array<std::unique_ptr<platform::Event>, 3> m_evInit;
    std::unique_ptr<std::thread> m_pInitThread;
    // Set by the init thread as its very last step: the thread object may then be joined.
    platform::Event m_threadEnded{platform::Event::Reset::Manual};
    std::unique_ptr<platform::RegistryStore> m_courseSettings;
    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<CMainFrame> m_pFrame;
    bool m_bCourseDamaged = false;
    bool m_bCourseFoldersOpen = false; // set up by InitInstance, put back by the destructor
};

// The application object, or null.
CMainApp* GetMainApp();
