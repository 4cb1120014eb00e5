/*
 * Downloads a chapter package by FTP, has it checked and installed, and shows the progress in a
 * dialog. StartDownload posts a message that starts the worker thread; when the package has
 * arrived, RunInstallerStep runs the check and then the install on a second thread. Both threads
 * report by posted messages, and the handlers move the stage from 1 to 4 on the user-interface
 * thread. The package file stays held from its making until RemoveDownloads, which marks its
 * folder as in use for other running copies. A cancel sets m_bCancel, which the worker and the
 * handlers that start an installer step test before going on.
 */
#include "online/DownloadDialog.h"

#include "data/InfoManager.h"
#include "data/GlobalRecords.h"
#include "data/UserRecords.h"
#include "framework/FrameworkApp.h"
#include "framework/StringTable.h"
#include "online/ChapterPackage.h"
#include "online/InternetIdentity.h"
#include "online/ShellHooks.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateProfile.h"
#include "platform/core/TextCase.h"
#include "platform/trust/SignatureCheck.h"
#include "platform/ui/controls/Animate.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/zip/ZipArchive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ui = platform::ui;
namespace controls = platform::ui::controls;
namespace fs = std::filesystem;

namespace {

// The box of an install that cannot start: the missing library's name.
constexpr unsigned kIdsLibraryMissing = 61320;

constexpr unsigned kClose = 1, kCancel = 2, kProgressBar = 1303, kStatusLine = 1870;
constexpr unsigned kAnimation1 = 1861, kAnimation2 = 1862, kAnimation3 = 1863;
constexpr unsigned kLabel1 = 1864, kLabel2 = 1865, kLabel3 = 1869;

// A name from the network becomes a file name only when it is a plain one.
bool isPlainFileName(const std::string& name) {
    // The limit of 200 leaves room for what is added later: a download's own folder takes 16
    // characters more and the signature 4, which makes 216 and 204, under the usual 255 bytes of a
    // file name.
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    // Read as unsigned, so that letters above 0x7F are not taken for control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == 0x7F) return false;
    }
    return true;
}

std::string failureText(DownloadFailure failure) {
    // The enumerator's number picks the text: a value of 2 gives "DOWNLOAD_DIALOG_ERROR2".
    // Renumbering DownloadFailure would change which message is shown.
    return "DOWNLOAD_DIALOG_ERROR" + std::to_string(static_cast<int>(failure));
}

// Every running copy of the program shares the download folder: each download keeps its package
// (and the package's signature) in a folder of its own there, "NAME.download-XXXXXX", and holds the
// package file from its making to its removal.
constexpr std::string_view kOwnFolderMark = ".download-";

// The package a download's own folder is named after, or nothing for any other entry.
std::optional<std::string> ownFolderPackage(const std::string& folderName) {
    constexpr std::size_t kUnique = 6; // the letters mkdtemp puts in
    // At least one character must be left for the package's name.
    if (folderName.size() <= kOwnFolderMark.size() + kUnique) return std::nullopt;
    // Counted from the end, so a second mark inside the package's own name does not confuse it.
    // "ch.zip.download-a1B2c3" has 22 characters; the mark starts at 22 - 6 - 10 = 6, which leaves
    // "ch.zip".
    const std::size_t mark = folderName.size() - kUnique - kOwnFolderMark.size();
    if (folderName.compare(mark, kOwnFolderMark.size(), kOwnFolderMark) != 0) return std::nullopt;
    for (std::size_t i = mark + kOwnFolderMark.size(); i < folderName.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(folderName[i]))) return std::nullopt;
    }
    const std::string name = folderName.substr(0, mark);
    if (!isPlainFileName(name)) return std::nullopt;
    return name;
}

fs::path signatureOf(const fs::path& package) {
    fs::path signature = package;
    // Appended, not put in place of the extension: "a.zip" gives "a.zip.p7s", the name
    // ChapterPackage::Open looks for.
    signature += ".p7s";
    return signature;
}

// What downloads stopped on the way (the program killed, the machine turned off) left: their own
// folders whose package no running download holds, when they hold nothing but the package and its
// signature.
void RemoveStaleDownloads(const fs::path& folder) {
    // The folders are gathered first, so that none is removed while the download folder is still
    // being read.
    std::vector<std::pair<fs::path, std::string>> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // A link is passed over even when it leads to a folder, as is_directory follows links and
        // the clean-up would then work somewhere else.
        if (it->is_symlink(kind) || !it->is_directory(kind)) continue;
        if (auto name = ownFolderPackage(it->path().filename().string())) candidates.emplace_back(it->path(), *name);
    }
    for (const auto& [own, name] : candidates) {
        const fs::path package = own / name;
        bool onlyOurs = true;
        for (fs::directory_iterator it(own, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            // A single foreign entry, or a link or folder under one of the two names, keeps the
            // whole folder. An empty folder passes.
            onlyOurs = onlyOurs && (it->path() == package || it->path() == signatureOf(package)) &&
                       it->is_regular_file(kind) && !it->is_symlink(kind);
        }
        if (ec || !onlyOurs) continue;
        const int held = platform::openUnheldFile(package);
        // ENOENT means that the package is not there, and the rest of the folder can go. After any
        // other failure the folder is left alone.
        if (held < 0 && errno != ENOENT) continue; // a download at work
        std::error_code ignored;
        fs::remove(signatureOf(package), ignored);
        if (held >= 0) {
            fs::remove(package, ignored);
            ::close(held);
        }
        // Removing a folder succeeds only when it is empty, so one that gained a file in the
        // meantime stays.
        if (fs::remove(own, ignored)) LogInfo("Download: removed %s, which a stopped download left", own.c_str());
    }
}

// The download's own folder in the download folder, with its package file made and held: the
// descriptor holding it and the package's path, or -1 with errno set.
int MakeOwnPackageFile(const fs::path& folder, const std::string& name, fs::path& package) {
    for (int tries = 0; tries < 10; ++tries) {
        std::string own = (folder / (name + std::string(kOwnFolderMark) + "XXXXXX")).string();
        // mkdtemp writes its six letters into the string itself, so from here on `own` is the real
        // folder, which only its owner can enter.
        if (::mkdtemp(own.data()) == nullptr) return -1;
        package = fs::path(own) / name;
        const int fd = platform::createHeldFile(package, 0600);
        if (fd >= 0) return fd;
        // Kept at once, because the rmdir that follows may change errno.
        const int why = errno;
        ::rmdir(own.c_str());
        // Another copy's clean-up took the new folder or file before it was held: make another.
        if (why != ENOENT && why != EAGAIN) {
            // Put back for the caller, which logs the reason from errno.
            errno = why;
            return -1;
        }
    }
    // All ten folders were lost to a clean-up before their package could be held.
    errno = EAGAIN;
    return -1;
}

} // namespace

// Puts up to two numbers into a printf-like pattern without calling printf, so a pattern that asks
// for more values than there are cannot read past the arguments. "%5d of %d" with 12 and 340 gives
// "   12 of 340", and "%%" gives one percent sign. Flags are read but have no effect: "%-5d" and
// "%05d" both pad with spaces on the left.
std::string FormatCounts(const std::string& text, long first, long second) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && std::string_view("-+ 0#").find(text[j]) != std::string_view::npos) ++j;
        // Up to three digits are taken, so a width is at most 999. With a fourth digit the pattern
        // no longer matches and stays as text.
        std::size_t widthStart = j;
        while (j < text.size() && j - widthStart < 3 && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        const int width = j > widthStart ? std::atoi(text.substr(widthStart, j - widthStart).c_str()) : 0;
        if (j < text.size() && (text[j] == 'l' || text[j] == 'h')) ++j;
        if (j < text.size() && (text[j] == 'd' || text[j] == 'i' || text[j] == 'u') && used < 2) {
            std::string number = std::to_string(used++ == 0 ? first : second);
            // A number longer than its width is written in full.
            if (static_cast<int>(number.size()) < width) number.insert(0, static_cast<std::size_t>(width) - number.size(), ' ');
            out += number;
            i = j;
        } else {
            // An unknown letter or a third number lands here. Only the percent sign is written and
            // the scan goes on right behind it, so "%s" comes out unchanged.
            out += '%';
        }
    }
    return out;
}

// Gives the folder set in the profile if it exists or can be made, else one in the user's cache
// folder.
fs::path DownloadFolder() {
    TFrameworkApp* app = GetFrameworkApp();
    std::string temp = app ? app->GetProfileValueIn("Path", "Temp") : std::string();
    std::error_code ec;
    if (!temp.empty()) {
        const fs::path folder = platform::locatePath(temp).write;
        fs::create_directories(folder, ec);
        if (fs::is_directory(folder, ec)) return folder;
        LogError("The download folder %s cannot be made: %s", folder.c_str(), ec.message().c_str());
    }
    // No folder set: one only this user can enter, never a shared or root folder.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CACHE_HOME counts only as an absolute path; otherwise ".cache" under HOME is used.
    // Without HOME the base is a fixed absolute path, since an empty one would put the downloads
    // under the current folder.
    fs::path base = cache && *cache == '/' ? fs::path(cache) : fs::path(home && *home ? home : "/nonexistent") / ".cache";
    const fs::path folder = base / "parlavo" / "downloads";
    // An error is not reported here. If the folder is missing, MakeOwnPackageFile fails later and
    // the worker ends with a transfer failure.
    fs::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

DownloadDialog::DownloadDialog(TWnd* parent)
    : ExpandableDialog(kDownloadDialogTemplate, parent, 1000, 1001, GetAppString("MORE_DETAILS"),
                       GetAppString("LESS_DETAILS"), true),
      m_settings(ReadOnlineSettings()), m_pReporter(std::make_unique<StatusReporter>()) {
    m_downloadFolder = DownloadFolder();
    // The host and the client id are copied here, on the user-interface thread.
    const InternetIdentity identity = CurrentInternetIdentity(m_settings);
    m_strLessonPath = identity.serverHost;
    m_strClientId = identity.clientId;
}

DownloadDialog::~DownloadDialog() {
    // The worker waits on nothing of ours: stopping its sockets ends it at once.
    m_bCancel = true;
    m_client.Cancel();
    m_client.Abort();
    // Both threads use members of this object, so both must end before RemoveDownloads touches the
    // held package and before the members go. Stopping the client does not break off an installer
    // step; the second join waits until it is through. The window goes last, so the threads' final
    // messages still have a receiver.
    if (m_worker.joinable()) m_worker.join();
    if (m_installer.joinable()) m_installer.join();
    RemoveDownloads(); // a package fetched just before a Cancel
    m_pReporter.reset();
    if (HasWindow()) DestroyWindow();
}

bool DownloadDialog::OnInitDialog() {
    ExpandableDialog::OnInitDialog();
    ui::setDlgItemText(m_hWnd, kStatusLine, GetAppString("DOWNLOAD_DIALOG_LABEL1"));
    m_client.Attach(this);
    m_labelFont = CreatePointFont(nullptr, 12, "Arial", 400, false, 0);
    for (unsigned id : {kLabel1, kLabel2, kLabel3}) {
        ui::sendDlgItemMessage(m_hWnd, id, ui::WM_SETFONT, ui::fontParam(m_labelFont), 1);
    }
    // The later stages' labels wait hidden.
    ui::showWindow(ui::getDlgItem(m_hWnd, kLabel2), ui::SW_HIDE);
    ui::showWindow(ui::getDlgItem(m_hWnd, kLabel3), ui::SW_HIDE);
    return true;
}

void DownloadDialog::StartDownload(const std::string& link) {
    if (m_nStage != 0) return; // one download per dialog
    // Set before SplitLink, which changes the lesson path only when the link contains one.
    m_strLessonPath = CurrentInternetIdentity(m_settings).serverHost;
    SplitLink(link, m_strHost, m_strLessonPath);
    if (HasWindow()) ui::updateWindow(m_hWnd);
    // Comes after SplitLink because the report carries the lesson path.
    ReportDownloadStatus(1);
    SetStage(1);
    ui::postMessage(m_hWnd, MSG_DOWNLOAD_CONNECT, 0, 0);
}

// Behind the six characters of the prefix, the text up to the next slash is the host and the rest
// the lesson path: "h/a/b.zip" there gives "h" and "a/b.zip". Without the prefix, or without a
// slash after the host, `host` is the whole link and `lessonPath` keeps the caller's value.
void DownloadDialog::SplitLink(const std::string& link, std::string& host, std::string& lessonPath) {
    host = link;
    if (link.size() <= 6 || !platform::cp1252::equalNoCase(link.substr(0, 6), "FTP://")) return;
    const auto slash = link.find('/', 6);
    if (slash == std::string::npos) return;
    lessonPath = link.substr(slash + 1);
    host = link.substr(6, slash - 6);
}

// Collects everything into one report by value, so the reporter needs nothing from the dialog
// afterwards. StartDownload sends 1; OnInstallDone sends 2 when InstallNetpacks returns more than
// zero and 3 when it does not.
void DownloadDialog::ReportDownloadStatus(int status) {
    CDATAUsrPreferences preferences; // a fresh record: the sign-in name "Test"
    GetShellUserPreferences(preferences);
    StatusReport report;
    report.host = CurrentInternetIdentity(m_settings).serverHost;
    report.port = m_settings.httpPort;
    report.timeoutMs = m_settings.httpTimeoutMs;
    report.clientId = m_strClientId;
    report.signInName = preferences.m_strSignInName;
    report.lessonPath = m_strLessonPath;
    report.status = status;
    m_pReporter->Post(std::move(report));
}

void DownloadDialog::ShowAnimation(unsigned id, bool play) {
    const HWND animation = ui::getDlgItem(m_hWnd, id);
    if (!animation) return;
    if (play) {
        ui::showWindow(animation, ui::SW_SHOW);
        ui::sendMessage(animation, controls::ACM_OPEN, 0, kDownloadClip);
        // A repeat count of -1 plays the clip until it is stopped; 0 to 0xFFFF means from the
        // first frame to the last.
        ui::sendMessage(animation, controls::ACM_PLAY, static_cast<WPARAM>(-1), ui::MAKELPARAM(0, 0xFFFF));
    } else {
        // Opening with no clip closes the one that is playing.
        ui::sendMessage(animation, controls::ACM_OPEN, 0, 0);
        ui::showWindow(animation, ui::SW_HIDE);
    }
}

// Stage 1 covers the transfer and the check, 2 the writing of the files, 3 the registration, and 4
// is the end. Each case hides only the animation of the stage just before it, so the stages must
// be entered in order; skipping one would leave its predecessor's clip running.
void DownloadDialog::SetStage(int stage) {
    // Stored before the window test, because the message handlers decide by the stage.
    m_nStage = stage;
    if (!HasWindow()) return;
    auto show = [&](unsigned id, bool visible) { ui::showWindow(ui::getDlgItem(m_hWnd, id), visible ? ui::SW_SHOW : ui::SW_HIDE); };
    switch (stage) {
    case 1:
        ShowAnimation(kAnimation1, true);
        ui::setWindowText(m_hWnd, GetAppString("DOWNLOAD_DIALOG_LABEL1"));
        break;
    case 2:
        ShowAnimation(kAnimation1, false);
        ShowAnimation(kAnimation2, true);
        show(kLabel2, true);
        ui::setWindowText(m_hWnd, GetAppString("DOWNLOAD_DIALOG_LABEL2"));
        break;
    case 3:
        ShowAnimation(kAnimation2, false);
        ShowAnimation(kAnimation3, true);
        show(kLabel3, true);
        ui::setWindowText(m_hWnd, GetAppString("DOWNLOAD_DIALOG_LABEL3"));
        break;
    case 4:
        ShowAnimation(kAnimation3, false);
        ui::setDlgItemText(m_hWnd, kLabel1, GetAppString("DOWNLOAD_DIALOG_DONELABEL"));
        show(kLabel2, false);
        show(kLabel3, false);
        ui::setWindowText(m_hWnd, GetAppString("DOWNLOAD_DIALOG_DONE"));
        break;
    default: break;
    }
}

DownloadDialog::LRESULT DownloadDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_DOWNLOAD_CONNECT:
        // A thread stays joinable after it has finished until someone joins it, and only the
        // destructor joins the worker, so a second connect message starts nothing.
        if (!m_worker.joinable()) {
            m_bCancel = false;
            m_bWorkerRunning = true;
            m_worker = std::thread([this] { DownloadThreadProc(); });
        }
        return 0;
    case MSG_DOWNLOAD_STATUS:
        ui::setDlgItemText(m_hWnd, kStatusLine, GetAppString("DOWNLOAD_DIALOG_CONNECTING"));
        return 0;
    case MSG_DOWNLOAD_PROGRESS: OnProgressMessage(); return 0;
    case MSG_DOWNLOAD_FAILED: OnFailure(static_cast<DownloadFailure>(wParam)); return 0;
    case MSG_DOWNLOAD_FETCHED: OnFetched(); return 0;
    // Ends both installer steps; OnPackageChecked tells the check from the install by the stage.
    case MSG_PACKAGE_CHECKED: OnPackageChecked(wParam != 0); return 0;
    case MSG_INSTALL_DONE: OnInstallDone(); return 0;
    case MSG_DOWNLOAD_FINISH: OnFinish(); return 0;
    default: return ExpandableDialog::WindowProc(message, wParam, lParam);
    }
}

// ---- the worker ----

void DownloadDialog::DownloadThreadProc() {
    // Logs in, enters the package's folder, and fetches the package and then its signature into a
    // folder of its own. It posts at most one outcome, a failure or MSG_DOWNLOAD_FETCHED, and
    // works on no window directly.
    const HWND dialog = m_hWnd;
    auto fail = [&](DownloadFailure failure) { ui::postMessage(dialog, MSG_DOWNLOAD_FAILED, static_cast<WPARAM>(failure), 0); };
    ui::postMessage(dialog, MSG_DOWNLOAD_STATUS, 0, 0);
    m_client.SetTimings(m_settings.ftp);
    bool fetched = false;
    if (const int code = m_client.Login(m_strHost, "anonymous", m_settings.anonymousPassword, ""); code != 0) {
        LogError("Download: login to %s failed (%d)", m_strHost.c_str(), code);
        // A cancel stops the sockets and so can make the login fail as well; the learner then gets
        // no error box.
        if (!m_bCancel) fail(DownloadFailure::Login);
    } else {
        std::string remote = "Netpacks/" + m_strLessonPath;
        bool walked = true;
        // Enters one folder at a time and cuts it off the front: for "Netpacks/x/b.zip" it enters
        // "Netpacks" and "x" and leaves "b.zip". A folder that cannot be entered ends the walk.
        for (auto slash = remote.find('/'); walked && slash != std::string::npos; slash = remote.find('/')) {
            if (m_client.ChangeDir(remote.substr(0, slash)) != 0) {
                LogError("Download: the folder %s cannot be entered", remote.substr(0, slash).c_str());
                if (!m_bCancel) fail(DownloadFailure::Folder);
                walked = false;
            } else {
                remote = remote.substr(slash + 1);
            }
        }
        // What is left comes from the link, so it is tested before it names a local folder and
        // file.
        if (walked && isPlainFileName(remote)) {
            m_strFileName = remote;
            // Runs before this download's own folder exists, so it cannot meet it.
            RemoveStaleDownloads(m_downloadFolder);
            m_packageLock = MakeOwnPackageFile(m_downloadFolder, remote, m_localPath);
        }
        if (walked && !isPlainFileName(remote)) {
            LogError("Download: \"%s\" is not a plain file name", remote.c_str());
            fail(DownloadFailure::Transfer);
        } else if (walked && m_packageLock < 0) {
            // Never the shared folder itself, where another copy's download of the same name may be.
            LogError("Download: no folder of its own can be made in %s: %s", m_downloadFolder.c_str(), std::strerror(errno));
            fail(DownloadFailure::Transfer);
        } else if (walked) {
            const fs::path signature = signatureOf(m_localPath);
            const int code = m_client.GetFile(remote, m_localPath.string());
            const std::int32_t total = m_client.GetTotalSize();
            // When the total is 0 there is no size to compare with, and the return code alone
            // decides. Otherwise the byte count must match exactly.
            const bool whole = code == 0 && !m_bCancel && (total == 0 || m_client.GetBytesReceived() == total);
            // Asked for only when the package is whole; the -1 stands for "not tried" in the log
            // line.
            const int signatureCode = whole ? m_client.Retrieve(remote + ".p7s", signature.string()) : -1;
            fetched = whole && signatureCode == 0 && !m_bCancel;
            if (!fetched) {
                LogError("Download: %s did not arrive whole (%d, %d of %d bytes; signature %d)", remote.c_str(), code,
                         m_client.GetBytesReceived(), total, signatureCode);
                // Comes before the failure is posted, so the files are gone by the time the
                // message is handled.
                RemoveDownloads();
                if (!m_bCancel) fail(DownloadFailure::Transfer);
            }
        }
    }
    m_client.Quit();
    m_bWorkerRunning = false;
    // The worker's last act: it is done with the package's path and descriptor when the installer
    // thread takes them over.
    if (fetched && !m_bCancel) ui::postMessage(dialog, MSG_DOWNLOAD_FETCHED, 0, 0);
}

void DownloadDialog::OnTransferStart(std::int32_t total) {
    m_progressTotal = total;
    m_progressPosition = 0;
    m_progressReceived = 0;
    // Tells OnProgressMessage to set the bar's range anew. The values are stored before the
    // message is posted, so the handler finds them.
    m_progressRestart = true;
    if (!m_progressPosted.exchange(true)) ui::postMessage(m_hWnd, MSG_DOWNLOAD_PROGRESS, 0, 0);
}

void DownloadDialog::OnTransferProgress(std::int32_t position, std::int32_t received, std::int32_t total) {
    m_progressPosition = position;
    m_progressReceived = received;
    m_progressTotal = total;
    // The flag lets one progress message at a time wait in the queue. However many blocks arrive
    // while the window is busy, the handler runs once and shows the latest numbers.
    if (!m_progressPosted.exchange(true)) ui::postMessage(m_hWnd, MSG_DOWNLOAD_PROGRESS, 0, 0);
}

// ---- the user-interface thread ----

void DownloadDialog::OnProgressMessage() {
    // Cleared before the values are read: an update that comes in during the reading then posts a
    // new message. Cleared at the end, it could swallow the last update.
    m_progressPosted = false;
    const HWND bar = ui::getDlgItem(m_hWnd, kProgressBar);
    if (m_progressRestart.exchange(false)) {
        ui::sendMessage(bar, ui::PBM_SETRANGE32, 0, m_progressTotal);
        ui::sendMessage(bar, ui::PBM_SETPOS, 0, 0);
        ui::setDlgItemText(m_hWnd, kStatusLine, "");
    }
    const std::int32_t received = m_progressReceived;
    // Nothing has arrived yet, so the status line stays empty after a restart.
    if (received == 0) return;
    ui::sendMessage(bar, ui::PBM_SETPOS, static_cast<WPARAM>(m_progressPosition.load()), 0);
    ui::updateWindow(bar);
    // Shown in whole kilobytes, rounded down: 153600 of 1048576 bytes appear as 150 and 1024.
    ui::setDlgItemText(m_hWnd, kStatusLine,
                       FormatCounts(GetAppString("DOWNLOAD_DIALOG_DOWNLOAD"), received / 1024, m_progressTotal / 1024));
}

void DownloadDialog::OnFailure(DownloadFailure failure) {
    // A failure posted before the cancel may still be in the queue.
    if (m_bCancel) return;
    if (failure == DownloadFailure::Library) {
        // The library's own name, from the loader's reason ("NAME cannot be loaded: ...").
        const std::string library = m_strMissingLibrary.substr(0, m_strMissingLibrary.find(' '));
        ui::messageBox(m_hWnd, framework::ProgramText(kIdsLibraryMissing, {library}), ui::getWindowText(m_hWnd), ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    // Yes and No, as the course's texts ask; the answer changes nothing.
    ui::messageBox(m_hWnd, GetAppString(failureText(failure)), ui::getWindowText(m_hWnd), ui::MB_YESNO | ui::MB_ICONWARNING);
}

void DownloadDialog::RemoveDownloads() {
    // Only while the package is still held: then the folder is still this download's own.
    if (m_packageLock < 0) return;
    // The files go first, as the folder can be removed only when empty. The descriptor is closed
    // after that, so that another copy's clean-up finds the package held for as long as it exists.
    // The worker, the installer thread and the destructor call this, one after the other and never
    // at once.
    std::error_code ec;
    fs::remove(signatureOf(m_localPath), ec);
    fs::remove(m_localPath, ec);
    fs::remove(m_localPath.parent_path(), ec);
    ::close(m_packageLock);
    // Makes a further call do nothing, such as the destructor's after the check has already
    // removed the files.
    m_packageLock = -1;
}

// Runs one step on the installer thread and posts its result as 1 or 0 in wParam. What the step
// writes, such as m_pPackage and m_strMissingLibrary, is read on the user-interface thread only
// after that message, so no lock guards it. The steps use the dialog, which must therefore outlive
// them; the destructor's join sees to that.
void DownloadDialog::RunInstallerStep(std::function<bool()> step, UINT doneMessage) {
    if (m_installer.joinable()) m_installer.join(); // the previous step has posted its end already
    const HWND dialog = m_hWnd;
    m_installer = std::thread([step = std::move(step), doneMessage, dialog] {
        ui::postMessage(dialog, doneMessage, step() ? 1 : 0, 0);
    });
}

void DownloadDialog::OnFetched() {
    // The joinable test makes a second fetched message harmless once the check has been started.
    if (m_bCancel || m_nStage != 1 || m_localPath.empty() || m_installer.joinable()) return;
    // The installed chapters, read here where the global data lives.
    std::vector<std::string> installed;
    if (InfoManager* info = GetShellInfoManager()) {
        for (CDATABase* record : *info->m_GlobalDataManager.m_dlNetpacks.GetList()) {
            // The cast is not checked: it relies on this list holding nothing but CDATANetpacks
            // records.
            installed.push_back(static_cast<CDATANetpacks*>(record)->m_strChapter);
        }
    }
    platform::trust::Publisher publisher{LoadPublisherCertificate(m_settings), m_settings.publisherName};
    RunInstallerStep(
        [this, installed = std::move(installed), publisher = std::move(publisher)] {
            const auto isInstalled = [&](const std::string& id) {
                for (const auto& known : installed) {
                    // Case is ignored because the id comes from the file name as spelled: "5a" in
                    // a package is the installed "5A".
                    if (platform::cp1252::equalNoCase(known, id)) return true;
                }
                return false;
            };
            // Without the libraries that read and check a package nothing can be installed; the
            // learner is told which one is missing, not that the lesson is unsigned.
            std::string why;
            // Stops at the first library that is missing, so `why` speaks of that one.
            if (!platform::trust::checkerAvailable(&why) || !platform::zip::libraryAvailable(&why)) {
                RemoveDownloads();
                LogError("Download: %s: %s", m_strFileName.c_str(), why.c_str());
                // A text here is what later makes OnPackageChecked choose the Library failure over
                // the Package one.
                m_strMissingLibrary = why;
                return false;
            }
            const auto opened = ChapterPackage::Open(m_localPath.string(), publisher, isInstalled, m_pPackage);
            // The package is in memory now (or refused); the files are not needed again.
            RemoveDownloads();
            if (!opened) {
                LogError("Download: %s: %s (%s)", m_strFileName.c_str(), describe(opened.status), opened.detail.c_str());
                return false;
            }
            return true;
        },
        MSG_PACKAGE_CHECKED);
}

void DownloadDialog::OnPackageChecked(bool ok) {
    // The result of either step arrives here: in stage 1 that of the check, in stage 2 that of the
    // install.
    if (m_bCancel || (m_nStage != 1 && m_nStage != 2)) return;
    if (!ok || !m_pPackage) {
        m_pPackage.reset();
        // A missing library takes precedence; after that the stage says whether the package was
        // refused or could not be written.
        OnFailure(!m_strMissingLibrary.empty() ? DownloadFailure::Library
                  : m_nStage == 1                ? DownloadFailure::Package
                                                 : DownloadFailure::Install);
        return;
    }
    if (m_nStage == 1) {
        SetStage(2);
        // Every file of the chapter, its speech grammars included, is in place before the chapter
        // is registered; the chapter file, which makes it known, goes in last.
        RunInstallerStep(
            [this, speechDatabase = GetAppString("SpeechDatabase")] {
                // The package stays in m_pPackage for this step, and OnInstallDone lets it go once
                // the step is over.
                const auto written = m_pPackage->Install(speechDatabase);
                if (!written) LogError("Download: chapter %s: %s", m_pPackage->GetChapterId().c_str(), written.detail.c_str());
                return static_cast<bool>(written);
            },
            MSG_PACKAGE_CHECKED);
        return;
    }
    // The chapter's files are in place: the program answers for the installer it does not run.
    m_bInstallPending = true;
    ui::postMessage(m_hWnd, MSG_INSTALL_DONE, 0, 0);
}

void DownloadDialog::OnInstallDone() {
    // Only the dialog's own install ends this way.
    if (!m_bInstallPending) return;
    // Cleared first, so a repeated message does not register or report a second time.
    m_bInstallPending = false;
    if (InfoManager* info = GetShellInfoManager()) {
        ReportDownloadStatus(info->InstallNetpacks() > 0 ? 2 : 3);
    }
    SetStage(3);
    // Frees the package's bytes and its archive, which are no longer needed once the files are
    // written.
    m_pPackage.reset();
    ui::postMessage(m_hWnd, MSG_DOWNLOAD_FINISH, 0, 0);
}

void DownloadDialog::OnFinish() {
    if (m_nStage != 3) return;
    SetStage(4);
    LogInfo("Download: %s is done", m_strLessonPath.c_str());
    // The buttons now match the handlers: in stage 4 OnOK closes the dialog and OnCancel does
    // nothing, before that it is the other way round.
    ui::enableWindow(ui::getDlgItem(m_hWnd, kClose), true);
    ui::enableWindow(ui::getDlgItem(m_hWnd, kCancel), false);
    // Brings a minimized dialog back, so that the learner sees that the download has ended.
    if (ui::getStyle(m_hWnd) & ui::WS_MINIMIZE) ui::showWindow(m_hWnd, ui::SW_RESTORE);
}

void DownloadDialog::Hide() {
    // The window is hidden and not destroyed, because threads still at work post to it; the
    // destructor destroys it.
    if (HasWindow()) ui::showWindow(m_hWnd, ui::SW_HIDE);
}

void DownloadDialog::OnOK() {
    if (m_nStage == 4) Hide();
}

void DownloadDialog::OnCancel() {
    if (m_nStage == 4) return;
    if (ui::messageBox(m_hWnd, GetAppString("DOWNLOAD_CONFIRM_CANCEL"), ui::getWindowText(m_hWnd), ui::MB_YESNO | ui::MB_ICONQUESTION) !=
        ui::IDYES) {
        return;
    }
    // Set before the sockets are stopped, so the worker sees the cancel when its call fails and
    // does not take it for an error.
    m_bCancel = true;
    m_client.Cancel();
    m_client.Abort(); // a silent server does not keep the worker either
    // An MSG_INSTALL_DONE that is already queued is then ignored, and the chapter is not
    // registered by this dialog. Files already written stay.
    m_bInstallPending = false;
    // Does not wait for the threads, which end by themselves and are joined in the destructor.
    Hide();
}
