#include "shell/MainApp.h"

#include <filesystem>

#include "data/LeftoverFiles.h"
#include "framework/ButtonBase.h"
#include "framework/StringTable.h"
#include "platform/core/Clock.h"
#include "platform/core/Cp1252.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "resources/LibraryProblem.h"
#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"
#include "shell/AppVariableTable.h"
#include "shell/CDChangeDialog.h"
#include "shell/CDTable.h"
#include "shell/CourseCheck.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"
#include "shell/SingleInstance.h"

namespace ui = platform::ui;

int g_nFlexButtonHeight = 30;
int g_nRowHeight = 30;

CMainApp* GetMainApp() { return dynamic_cast<CMainApp*>(GetFrameworkApp()); }

CMainApp::CMainApp() {
    for (auto& event : m_evInit) event = std::make_unique<platform::Event>(platform::Event::Reset::Manual);
    std::error_code ec;
    const auto settings = std::filesystem::current_path(ec) / kCourseSettingsFile;
    if (std::filesystem::exists(settings, ec)) {
        m_courseSettings = std::make_unique<platform::RegistryStore>(settings, true);
        SetMachineProfileStore(m_courseSettings.get());
    }
}

CMainApp::~CMainApp() {
    // The init thread may still be trying the speech server: it is told to stop and joined before
    // the server and the events it uses go.
    StopInitThread();
    // Screens hold resources: they go before the resource manager does.
    m_pFrame.reset();
    m_singleInstance.reset();
    // The course and its writable copy were this application's: another one in the same process
    // (tests start several) sets up its own, and nothing reads this one's after it is gone.
    if (m_bCourseFoldersOpen) platform::closeCourseFolders();
}

NamedValueTable* CMainApp::GetAppVariables() {
    if (!m_pVariables) m_pVariables = std::make_unique<AppVariableTable>();
    return m_pVariables.get();
}

int CMainApp::GetCDForChapter(std::string_view chapterId) { return shell::GetCDForChapter(chapterId); }

std::string CMainApp::GetVolumeLabelText(int) { return shell::GetVolumeLabelText(); }

int CMainApp::AskForCD(int cd) { return shell::AskForCD(cd); }

bool CMainApp::OpenLibraries() {
    TResourceManager* manager = GetResourceManager();
    if (!manager) return false;
    const std::string folder = GetProfileValueIn("Path", "TRL");
    manager->SetBasePath(folder);
    // A library that does not open does not stop start-up; its resources are reported when asked
    // for, and the library itself here, by its name on disk.
    for (const auto& [name, isGlobal] : {std::pair{"interface.trl", 1}, {"global.trl", 0}}) {
        if (TLibrary* library = manager->OpenLibrary(name, isGlobal, 0x40, 1)) {
            if (const auto problem = resources::libraryProblem(*library)) LogError("Library: %s", problem->c_str());
        } else {
            LogError("Library: %s is not in the folder \"%s\" (the setting TRL of section Path)", name,
                     folder.c_str());
        }
    }
    return true;
}

void CMainApp::SetRowHeights() {
    const int mode = GetLayoutMode();
    const int height = mode == 0 ? 26 : mode == 1 ? 30 : 38;
    g_nFlexButtonHeight = height;
    g_nRowHeight = height;
}

bool CMainApp::CheckSingleInstance() {
    m_singleInstance = std::make_unique<SingleInstance>();
    // The listener thread only posts: the maximise happens on the user-interface thread.
    auto outcome = m_singleInstance->Claim(GetAppString("TITLE"), [this] {
        if (CMainFrame* frame = m_pFrame.get(); frame && frame->HasWindow())
            ui::postMessage(frame->GetSafeHwnd(), ui::WM_SYSCOMMAND, kScMaximize, 0);
    });
    if (outcome == SingleInstance::Outcome::Second) {
        LogInfo("Another instance is running: it was asked to maximise; this one ends");
        m_singleInstance.reset();
        return false;
    }
    return true;
}

void CMainApp::StopInitThread() {
    if (!m_pInitThread) return;
    m_evInit[2]->set();
    LetSpeechStart();
    if (m_pInitThread->joinable()) m_pInitThread->join();
    m_pInitThread.reset();
}

bool CMainApp::StopForDamagedCourse(const CourseProblem& problem) {
    m_bCourseDamaged = true;
    // The frame may have started the speech set-up, whose messages go to the frame: it ends first.
    StopInitThread();
    ShowCourseProblem(problem);
    return false;
}

std::unique_ptr<CMainFrame> CMainApp::MakeFrame() { return std::make_unique<CMainFrame>(); }

bool CMainApp::StartScreenShown() const { return m_pFrame && m_pFrame->StartScreenShown(); }

bool CMainApp::InitInstance() {
    // The course folder (the working directory) is only read; what the learner makes goes to the
    // learner's writable copy of it. Without one the program runs on and saves nothing.
    std::error_code ec;
    const std::filesystem::path course = std::filesystem::current_path(ec);
    const std::filesystem::path learnerData = platform::writableRootFor(course);
    const std::error_code learnerDataProblem = platform::openCourseFolders(course, learnerData);
    m_bCourseFoldersOpen = true;
    if (learnerDataProblem)
        LogError("The learner's data cannot be kept in %s (%s): nothing will be saved", learnerData.c_str(),
                 learnerDataProblem.message().c_str());
    else
        LogInfo("Learner data: %s", learnerData.c_str());

    std::uint64_t start = platform::tickCount64();
    const bool frameworkReady = InitFramework();
    // What the framework read of the course is checked whatever came of the rest: a damaged course
    // is named, never left to show an empty screen or a later, unrelated error.
    auto problem = CheckAppVariables(*GetAppVariables(), std::filesystem::path(::GetDataPath()) / "App.plv");
    if (!problem) problem = CheckCourseSettings(GetProfileValueIn("Path", "TRL"), m_courseSettings != nullptr);
    if (problem) return StopForDamagedCourse(*problem);
    if (!frameworkReady) return false;
    if (!CheckSingleInstance()) return false;
    LogInfo("+++InitializeCorvane: %d", static_cast<int>(platform::tickCount64() - start));
    SetRowHeights();
    InitTextStyles();

    start = platform::tickCount64();
    m_pFrame = MakeFrame();
    if (!m_pFrame) return false;
    SetMainWindow(m_pFrame.get());
    // The frame has its final style, place and bars before its first screen is made (see
    // CMainFrame::GetCreateParams): that screen is laid out once.
    if (!m_pFrame->CreateFrame(128)) return false;
    const ui::HWND hwnd = m_pFrame->GetSafeHwnd();
    LogInfo("+++Corvane Frame Stuff: %d", static_cast<int>(platform::tickCount64() - start));
    if (InfoManager* info = m_pFrame->GetInfoManager()) {
        std::error_code missing;
        const bool present = std::filesystem::exists(platform::readPath(info->m_strGlobalPath), missing);
        if (auto problem = CheckCourseData(m_pFrame->CourseDataRead(), present,
                                           info->m_GlobalDataManager.DamageFound())) {
            // A damaged learner's copy is set aside and read again from its backup or the course; one
            // that stays (its folder cannot be written) is what the start cannot read: it is named.
            const platform::PathPlace place = platform::locatePath(info->m_strGlobalPath);
            if (place.belowCourse && place.inWritableCopy) problem->file = platform::cp1252::fromUtf8(place.read.string());
            return StopForDamagedCourse(*problem);
        }
    }

    // Opening the sound device would hold back the first screen: it opens right after it, or for
    // a sound asked for before.
    InitSoundAfterFirstFrame();
    InitInternet();
    // What a run stopped on the way left in the learner's copy goes before anything is saved again.
    RemoveLeftoverFiles();
    if (InfoManager* info = m_pFrame->GetInfoManager()) info->InstallNetpacks();

    int width = 0, height = 0;
    GetScreenSize(width, height);
    ui::showWindow(hwnd, width <= 1024 ? ui::SW_MAXIMIZE : ui::SW_SHOWNORMAL);
    ui::updateWindow(hwnd);
    // The learner is told, not only the log: whatever is done in this run is lost at its end.
    if (learnerDataProblem) {
        m_pFrame->SetLearnerDataUnkept();
        ShowInitMessage(kIdsNothingSaved);
    }
    return true;
}

int CMainApp::ExitInstance() {
    // The init thread may still be starting the speech server, which starts the movie player and
    // reports to the frame: it ends before the frame and the framework's pieces go.
    StopInitThread();
    const CanvasTimings& t = GetCanvasTimings();
    LogInfo("Creates:%d", static_cast<int>(t.creates));
    LogInfo("Total Time: %d", static_cast<int>(t.createTime));
    LogInfo("TFrameWindow::ActivateCanvas: %d", static_cast<int>(t.frameActivate));
    LogInfo("TFrameWindow::pCanvas->ActivateCanvas: %d", static_cast<int>(t.canvasActivate));
    LogInfo("TCanvas::ConstructObjects: %d", static_cast<int>(t.constructObjects));
    LogInfo("TCanvas::LoadData: %d", static_cast<int>(t.loadData));
    LogInfo("TCanvas::OnSetActive: %d", static_cast<int>(t.onSetActive));
    LogInfo("TCanvas::StartActivateTime: %d", static_cast<int>(t.startActivate));
    const ButtonTimings& buttons = GetButtonTimings();
    LogInfo("TButtonFlex::FlexCreateTime: %d", static_cast<int>(buttons.flexCreate));
    LogInfo("TButtonText::TextCreateTime: %d", static_cast<int>(buttons.textCreate));
    // The frame's window is gone; its object (screens, prompt sound) goes before the sound and media
    // managers do, once the learner's latest results are in the learner's file.
    if (m_pFrame) m_pFrame->SaveLearnerAtExit();
    m_pFrame.reset();
    return TFrameworkApp::ExitInstance();
}
