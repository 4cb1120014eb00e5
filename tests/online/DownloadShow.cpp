// Runs the chapter download through the SDL back end (under the test's Xvfb): the course folder
// and the servers are the test's. Saves the composed frame at stages 1 and 4 and, at stage 4, the
// X screen with ImageMagick's `import`. Each step from stage 4 to the end of the process is logged
// with the time since the start, so that a run that stops shows where.
//   online-download-show COURSE COPY FTPPORT HTTPPORT CERTIFICATE SIGNER OUTDIR
#include "app/ProgramResources.h"
#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "online/DownloadDialog.h"
#include "online/InternetIdentity.h"
#include "online/ShellHooks.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Cp1252.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/controls/Controls.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {
class App : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

const auto g_start = std::chrono::steady_clock::now();

void step(const char* what) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start);
    std::fprintf(stderr, "show: %s (%lld ms)\n", what, static_cast<long long>(ms.count()));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 8) return 2;
    // Registered first, so run last of the exit handlers (the libraries' own come before it).
    std::atexit([] { step("exit handlers done"); });
    const fs::path course = argv[1], copy = argv[2], out = argv[7];
    fs::current_path(course);
    if (platform::openCourseFolders(course, copy)) return 3;
    std::optional<ui::Desktop> desk(std::in_place,
                                    ui::DesktopOptions{ui::BackendKind::Sdl, {640, 480}, {640, 480}, false, "download"});
    if (desk->headless()) return 4;
    App app;
    platform::RegistryStore profile;
    app.SetProfileStore(&profile);
    SetInternetClientStore(&profile);
    if (!framework::LoadAppVariablesFile(app.table, course / "DATA" / "App.plv")) return 5;
    ui::registerStandardControls();
    if (!LoadProgramResources()) return 6;
    InfoManager info("");
    info.m_strGlobalPath = ".\\DATA\\global.plv";
    if (!info.m_GlobalDataManager.LoadAll()) return 7;
    SetOnlineShellHooks({[&] { return &info; }, [](CDATAUsrPreferences& r) {
                             r.m_strSignInName = "Ana";
                             return 1;
                         }});
    // A message box means the download failed. Nobody would answer it on the test's X server (the
    // box would wait for ever): the show answers it, logs its text and ends with a failure.
    std::string box;
    desk->setMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        std::fprintf(stderr, "show: message box \"%s\"\n", platform::cp1252::toUtf8(r.text).c_str());
        if (box.empty()) box = r.text;
        return ui::IDNO;
    });
    auto owner = std::make_unique<TWnd>();
    if (!owner->CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 640, 480}, nullptr)) return 8;
    auto dialog = std::make_unique<DownloadDialog>(owner.get());
    OnlineSettings& s = dialog->Settings();
    s.serverHost = "127.0.0.1";
    s.ftp.controlPort = std::atoi(argv[3]);
    s.httpPort = std::atoi(argv[4]);
    s.publisherCertificateFile = argv[5];
    s.publisherName = argv[6];
    if (!dialog->Create()) return 9;
    ui::showWindow(dialog->GetSafeHwnd(), ui::SW_SHOW);
    dialog->StartDownload("ftp://127.0.0.1/A1/ChapterA1.zip");
    auto pumpFor = [&](int ms) {
        for (int k = 0; k < ms / 20; ++k) {
            desk->pumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        desk->present();
    };
    // Stage 1 is set as the download starts; its frame is painted and taken before any message is
    // dispatched. The transfer starts on a posted message, and on a loaded machine one pass over the
    // messages can last past stage 1: the animation's timer is due again before a pass has painted.
    ui::updateWindow(owner->GetSafeHwnd());
    ui::updateWindow(dialog->GetSafeHwnd());
    desk->present();
    if (dialog->GetStage() != 1 || !desk->saveFrame(out / "stage1.png")) return 10;
    // Generous: a sanitizer build on a loaded machine is many times slower than a release build.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (dialog->GetStage() != 4 && box.empty() && std::chrono::steady_clock::now() < end) pumpFor(40);
    if (!box.empty()) return 14;
    if (dialog->GetStage() != 4) return 11;
    step("stage 4 is shown");
    pumpFor(200);
    step("messages pumped");
    if (!box.empty()) return 14;
    if (!desk->saveFrame(out / "stage4.png")) return 12;
    step("frame saved; capturing the X screen");
    const std::string cmd = "import -window root png24:'" + (out / "screen4.png").string() + "'";
    if (std::system(cmd.c_str()) != 0) return 13;
    step("X screen captured");
    SetOnlineShellHooks({});
    dialog.reset();
    step("dialog destroyed (its transfer, installer and report threads ended)");
    owner.reset();
    desk.reset();
    step("display closed");
    return 0;
}
