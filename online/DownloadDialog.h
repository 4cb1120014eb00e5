#pragma once
// The chapter download dialog: fetches a chapter package and its signature from the lesson FTP
// server on a worker thread, checks the signature over the bytes fetched, installs the chapter into
// the learner's copy of the course, merges it into the global data, installs its grammars, and
// reports each step to the web service. Four stages, each with its animation and label.
//
// The worker never touches a window and never waits for the user-interface thread: it posts what
// it has to say (status, progress, failures, the end of the transfer) to the dialog, which shows
// every message box itself. The package is checked and unpacked on an installer thread, step by
// step, as an outside installer would; only the merge into the global data runs on the
// user-interface thread, which owns that data. Destroying the dialog stops the transfer (its sockets shut down at once)
// and waits for the worker; status reports run on their own thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/ControlNotices.h"
#include "framework/ExpandableDialog.h"
#include "online/FtpProgressClient.h"
#include "online/OnlineSettings.h"
#include "online/StatusReporter.h"
#include "platform/ui/Font.h"

class ChapterPackage;

inline constexpr unsigned kDownloadDialogTemplate = 324;
inline constexpr int kDownloadClip = 342;

inline constexpr platform::ui::UINT MSG_DOWNLOAD_CONNECT = 0x802A;
inline constexpr platform::ui::UINT MSG_DOWNLOAD_FETCHED = 0x802B;
inline constexpr platform::ui::UINT MSG_INSTALL_DONE = 0x802C;
inline constexpr platform::ui::UINT MSG_DOWNLOAD_FINISH = 0x802D;
// The worker's reports to the dialog.
inline constexpr platform::ui::UINT MSG_DOWNLOAD_PROGRESS = 0x80A0;
inline constexpr platform::ui::UINT MSG_DOWNLOAD_STATUS = 0x80A1; // wParam: 0 connecting
inline constexpr platform::ui::UINT MSG_DOWNLOAD_FAILED = 0x80A2; // wParam: DownloadFailure
// The installer's steps, done off the user-interface thread: wParam 1 when the step succeeded.
inline constexpr platform::ui::UINT MSG_PACKAGE_CHECKED = 0x80A3;
// What the dialog receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kDownloadDialogMessages = platform::ui::joinMessages(
    kDialogMessages,
    std::array{PARLAVO_RECEIVED(MSG_DOWNLOAD_CONNECT), PARLAVO_RECEIVED(MSG_DOWNLOAD_FETCHED),
               PARLAVO_RECEIVED(MSG_INSTALL_DONE), PARLAVO_RECEIVED(MSG_DOWNLOAD_FINISH),
               PARLAVO_RECEIVED(MSG_DOWNLOAD_PROGRESS), PARLAVO_RECEIVED(MSG_DOWNLOAD_STATUS),
               PARLAVO_RECEIVED(MSG_DOWNLOAD_FAILED), PARLAVO_RECEIVED(MSG_PACKAGE_CHECKED)});
static_assert(platform::ui::firstRepeatedNumber(kDownloadDialogMessages) == nullptr);

enum class DownloadFailure {
    Login = 1,      // "DOWNLOAD_DIALOG_ERROR1"
    Folder = 2,     // "DOWNLOAD_DIALOG_ERROR2"
    Transfer = 3,   // "DOWNLOAD_DIALOG_ERROR3": the file did not arrive whole
    Package = 4,    // "DOWNLOAD_DIALOG_ERROR4": not a signed chapter package, or installed already
    Install = 5,    // "DOWNLOAD_DIALOG_ERROR5": the files could not be written
    Library = 6,    // the program's own text: a system library the install needs cannot be loaded
};

class DownloadDialog : public ExpandableDialog, private FtpProgressView {
public:
    explicit DownloadDialog(TWnd* parent);
    ~DownloadDialog() override;

    bool OnInitDialog() override;
    // Takes the part of a catalog link after "FTP=": "FTP://host/folder/file" in any letter case.
    void StartDownload(const std::string& link);
    // A download link "FTP://host/path" as its host and the lesson path under the lesson folder;
    // anything else leaves the whole link as the host and the lesson path as it was.
    static void SplitLink(const std::string& link, std::string& host, std::string& lessonPath);
    // Queues one report of the status to the web service (1 started, 2 installed, 3 nothing new).
    void ReportDownloadStatus(int status);

    int GetStage() const { return m_nStage; }
    const std::string& GetHost() const { return m_strHost; }
    const std::string& GetLessonPath() const { return m_strLessonPath; }
    const std::filesystem::path& GetDownloadFolder() const { return m_downloadFolder; }
    bool IsWorkerRunning() const { return m_bWorkerRunning; }
    // The settings in force (read at construction; tests replace them before StartDownload).
    OnlineSettings& Settings() { return m_settings; }
    StatusReporter& Reporter() { return *m_pReporter; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void DownloadThreadProc();
    void SetStage(int stage);
    void OnFetched();
    void OnPackageChecked(bool ok);
    void OnInstallDone();
    // Runs one step of the install on the installer thread; its message is posted when it ends.
    void RunInstallerStep(std::function<bool()> step, platform::ui::UINT doneMessage);
    void OnFinish();
    void OnProgressMessage();
    void OnFailure(DownloadFailure failure);
    void ShowAnimation(unsigned id, bool play);
    void Hide();
    void RemoveDownloads();

    // FtpProgressView, called on the worker thread: values are kept and one message is posted.
    void OnTransferStart(std::int32_t total) override;
    void OnTransferProgress(std::int32_t position, std::int32_t received, std::int32_t total) override;

    OnlineSettings m_settings;
    FtpProgressClient m_client;
    std::thread m_worker;
    std::thread m_installer;                    // the package's checks and unpacking, step by step
    std::atomic<bool> m_bCancel{false};        // set by a confirmed Cancel on the user-interface thread
    std::atomic<bool> m_bWorkerRunning{false};
    std::string m_strHost;
    std::string m_strLessonPath;
    std::string m_strClientId;
    std::string m_strFileName;                  // the package's plain name, once known
    std::filesystem::path m_downloadFolder;
    std::filesystem::path m_localPath;          // the package in its own folder in the download folder
    int m_packageLock = -1;                     // holds the package file until it is removed
    std::string m_strMissingLibrary;            // why the install's zip or signature library is missing
    platform::ui::FontPtr m_labelFont;          // Arial 12, the stage labels' text style
    int m_nStage = 0;
    bool m_bInstallPending = false;             // the dialog's own install is under way
    // The package from its check to its grammars; used by one thread at a time, handed over by the
    // installer's posted messages.
    std::unique_ptr<ChapterPackage> m_pPackage;

    // Progress from the worker: the latest values, and whether a message is on its way.
    std::atomic<std::int32_t> m_progressTotal{0};
    std::atomic<std::int32_t> m_progressPosition{0};
    std::atomic<std::int32_t> m_progressReceived{0};
    std::atomic<bool> m_progressRestart{false};
    std::atomic<bool> m_progressPosted{false};

    std::unique_ptr<StatusReporter> m_pReporter;
};

// A text with printf-like conversions filled with two counts: each %d, %i or %u (flags, width and a
// length letter allowed) takes the next count; "%%" is "%"; any other "%" stays as written. An
// application text is never a format string for the C library.
std::string FormatCounts(const std::string& text, long first, long second);

// The download folder: the profile value "Temp" of section "Path" when set (in the learner's
// copy when it lies below the course), else a folder of the user's own, private to the user.
std::filesystem::path DownloadFolder();
