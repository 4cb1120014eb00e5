#include "app/ParlavoApp.h"

#include <filesystem>

#include "app/ProgramResources.h"
#include "framework/ProgramIcons.h"
#include "platform/core/Clock.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "resources/LibraryProblem.h"
#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

namespace {

// "App.plv" from the data folder.
class AppVariableTable : public NamedValueTable {
public:
    void Load() override {
        const std::filesystem::path file = std::filesystem::path(::GetDataPath()) / "App.plv";
        if (!framework::LoadAppVariablesFile(*this, file))
            LogError("App.plv could not be read: %s", file.c_str());
        else if (GetString("TITLE").empty())
            LogError("App.plv gives no TITLE, under which the program's settings are found: %s", file.c_str());
    }
};

// The first screen until the shell brings its own: the home backdrop from the interface library.
class CCanvasStart : public TCanvas {
public:
    std::string GetLibraryName() override { return "interface.trl"; }
};

class CMainFrame : public TFrameWindow {
public:
    void GetCreateParams(FrameCreateParams& params) override { params.title = GetAppString("TITLE"); }
    std::shared_ptr<const platform::ui::Bitmap> GetFrameIcon() override { return framework::LoadProgramIcon(128); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == ui::WM_CREATE) {
            const LRESULT r = TFrameWindow::WindowProc(message, wParam, lParam);
            if (r == -1) return r;
            start_ = std::make_unique<CCanvasStart>();
            if (start_->Create("CCanvasStart", "BCK_HOME")) ShowCanvas(start_.get());
            // A screen without its backdrop is a blank window, not the start screen.
            startShown_ = start_->HasWindow() && start_->GetBackdrop() && start_->GetBackdrop()->GetResource();
            return r;
        }
        if (message == ui::WM_NCDESTROY) {
            const LRESULT r = TFrameWindow::WindowProc(message, wParam, lParam);
            start_.reset();
            return r;
        }
        return TFrameWindow::WindowProc(message, wParam, lParam);
    }

public:
    bool StartScreenShown() const { return startShown_; }

private:
    std::unique_ptr<CCanvasStart> start_;
    bool startShown_ = false;
};

} // namespace

CMainApp::CMainApp() {
    std::error_code ec;
    const auto settings = std::filesystem::current_path(ec) / kCourseSettingsFile;
    if (std::filesystem::exists(settings, ec)) {
        m_courseSettings = std::make_unique<platform::RegistryStore>(settings, true);
        SetMachineProfileStore(m_courseSettings.get());
    }
}

CMainApp::~CMainApp() {
    // Screens hold resources: they go before the resource manager does.
    m_pFrame.reset();
}

NamedValueTable* CMainApp::GetAppVariables() {
    if (!m_pVariables) m_pVariables = std::make_unique<AppVariableTable>();
    return m_pVariables.get();
}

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

bool CMainApp::StartScreenShown() const {
    return m_pFrame && static_cast<const CMainFrame&>(*m_pFrame).StartScreenShown();
}

bool CMainApp::InitInstance() {
    // The course folder (the working directory) is only read; what the learner makes goes to the
    // learner's writable copy of it. Without one the program runs on and saves nothing.
    std::error_code ec;
    const std::filesystem::path course = std::filesystem::current_path(ec);
    const std::filesystem::path learnerData = platform::writableRootFor(course);
    if (const std::error_code problem = platform::openCourseFolders(course, learnerData))
        LogError("The learner's data cannot be kept in %s (%s): nothing will be saved", learnerData.c_str(),
                 problem.message().c_str());
    else
        LogInfo("Learner data: %s", learnerData.c_str());

    // A malformed line of the program's own resources is logged; the program still starts.
    LoadProgramResources();
    std::uint64_t start = platform::tickCount64();
    if (!InitFramework()) return false;
    LogInfo("+++InitializeCorvane: %d", static_cast<int>(platform::tickCount64() - start));
    InitTextStyles();

    start = platform::tickCount64();
    m_pFrame = std::make_unique<CMainFrame>();
    SetMainWindow(m_pFrame.get());
    if (!m_pFrame->CreateFrame(128)) return false;
    const ui::HWND hwnd = m_pFrame->GetSafeHwnd();
    // The frame draws its own top strip: no caption, no maximise box.
    ui::desktop().setStyle(hwnd, ui::getStyle(hwnd) & ~(ui::WS_CAPTION | ui::WS_MAXIMIZEBOX));
    ui::setWindowPos(hwnd, {}, 0, 0, 0, 0,
                     ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED);
    LogInfo("+++Corvane Frame Stuff: %d", static_cast<int>(platform::tickCount64() - start));

    InitSound();
    InitInternet();

    int width = 0, height = 0;
    GetScreenSize(width, height);
    ui::showWindow(hwnd, width <= 1024 ? ui::SW_MAXIMIZE : ui::SW_SHOWNORMAL);
    ui::updateWindow(hwnd);
    return true;
}

int CMainApp::ExitInstance() {
    const CanvasTimings& t = GetCanvasTimings();
    LogInfo("Creates:%d", static_cast<int>(t.creates));
    LogInfo("Total Time: %d", static_cast<int>(t.createTime));
    LogInfo("TFrameWindow::ActivateCanvas: %d", static_cast<int>(t.frameActivate));
    LogInfo("TFrameWindow::pCanvas->ActivateCanvas: %d", static_cast<int>(t.canvasActivate));
    LogInfo("TCanvas::ConstructObjects: %d", static_cast<int>(t.constructObjects));
    LogInfo("TCanvas::LoadData: %d", static_cast<int>(t.loadData));
    LogInfo("TCanvas::OnSetActive: %d", static_cast<int>(t.onSetActive));
    LogInfo("TCanvas::StartActivateTime: %d", static_cast<int>(t.startActivate));
    // The frame's window is gone; its object (screens, prompt sound) goes before the sound and media
    // managers do.
    m_pFrame.reset();
    return TFrameworkApp::ExitInstance();
}
