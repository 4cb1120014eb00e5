/*
 * Collects the learner's identity and results into one text, writes it to a file and sends the
 * same text through a modal dialog. Export calls BuildExportFile first and goes online only when
 * the file was written, then reads the reply: a refusal ends it, otherwise a course name in the
 * reply goes into the preferences. BuildExportText works on its arguments alone, so the format can
 * be tried without a learner or a connection. The members keep the last built export for the
 * getters.
 */
#include "online/screens/PLVOnlineExport.h"

#include <charconv>
#include <memory>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "online/InternetIdentity.h"
#include "online/OnlineSettings.h"
#include "online/screens/DataTransferDialog.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/core/TimeText.h"
#include "platform/ui/WindowSystem.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

// A line break in a name would start a line of its own in the export.
std::string oneLine(std::string text) {
    // Characters are replaced one for one, so "A\r\nB" becomes "A", two blanks and "B".
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool writeExportFile(const std::string& text, std::error_code& error) {
    std::filesystem::path target;
    // A failure here leaves its reason in `error`, which the caller logs; in the chain below
    // commit is reached only when begin and write have both succeeded.
    if (!platform::writePath("Progress.txt", target, error)) return false;
    platform::ReplacementFile file;
    // The learner's results are the learner's own.
    return file.begin(target, error) && file.write(text.data(), text.size(), error) && file.commit(error, 0600);
}

} // namespace

std::string CPLVOnlineExport::LanguageOf(const std::string& program) {
    // An empty program has no first letter to read; it is given '\0' and so falls to "English".
    switch (program.empty() ? '\0' : program.front()) {
    case 'F': return "French";
    case 'G': return "German";
    case 'S': return "Spanish";
    default: return "English";
    }
}

std::string CPLVOnlineExport::BuildExportText(const Identity& identity, const std::vector<const CDATAUsrProgress*>& results) {
    std::string text = "[USER]\r\nVERSION=8.0\r\nSIGNINNAME=" + oneLine(identity.signInName) +
                       "\r\nCLIENTID=" + oneLine(identity.clientId) + "\r\nPROGRAMID=PV" + identity.program +
                       "\r\nLANGUAGE=" + LanguageOf(identity.program) + "\r\nLOCALTIME=" + identity.localTime +
                       "\r\n[/USER]\r\n[PROGRESS]\r\n";
    // One line per result; a learner may have thousands, so the text grows in place.
    text.reserve(text.size() + results.size() * (40 + identity.localTime.size()) + 32);
    // Writes the value as signed, so 0xFFFFFFFF comes out as "-1". Sixteen characters hold even
    // "-2147483648", which has eleven, so the conversion cannot run out of room. The blank after
    // each number separates it from the next field.
    auto number = [&text](std::uint32_t value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int32_t>(value)).ptr;
        text.append(digits, end);
        text += ' ';
    };
    for (const CDATAUsrProgress* r : results) {
        // A result for lesson "A1" with section 2, activity 3, score 85 and course 1 gives "A1 2 3
        // 85 1 " and then its date; a null entry gives no line.
        if (!r) continue;
        text += r->m_strLesson;
        text += ' ';
        number(r->m_nSection);
        number(r->m_nActivity);
        number(r->m_nScore);
        number(r->m_nCourse);
        // A result without a date of its own takes the time of the export, so the last field is
        // filled whenever localTime is.
        text += r->m_strDateTime.empty() ? identity.localTime : r->m_strDateTime;
        text += "\r\n";
    }
    text += "[/PROGRESS]\r\n[END]\r\n\r\n";
    return text;
}

int CPLVOnlineExport::BuildExportFile() {
    m_strExport.clear();
    Identity identity;
    CDATAUsrPreferences preferences;
    GetUserPreferences(&preferences);
    // Without a signed-in learner the export speaks for "Test".
    identity.signInName = preferences.m_strSignInName.empty() ? std::string("Test") : preferences.m_strSignInName;
    std::vector<const CDATAUsrProgress*> results;
    if (InfoManager* info = GetUserInfoManager()) {
        std::vector<std::string> texts;
        info->m_GlobalDataManager.GetInfoStrings({0, 3}, texts, true);
        // With fewer than two strings the program stays empty: the text then says PROGRAMID=PV and
        // LANGUAGE=English.
        if (texts.size() >= 2) identity.program = texts[1];
        info->m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
            // The pointers are borrowed from the learner's records, so the text has to be built
            // before those records change or go away.
            if (const auto* result = dynamic_cast<const CDATAUsrProgress*>(record)) results.push_back(result);
        });
    }
    identity.clientId = CurrentInternetIdentity(ReadOnlineSettings()).clientId;
    identity.localTime = platform::formatTime("%m/%d/%Y %H:%M", platform::currentLocalTime());
    // Set before the file is written, so the getters describe this export even when writing fails.
    m_strSignInName = identity.signInName;
    m_strClientId = identity.clientId;
    m_strExport = BuildExportText(identity, results);

    std::error_code error;
    if (!writeExportFile(m_strExport, error)) {
        LogError("CPLVOnlineExport: Progress.txt cannot be written: %s", error.message().c_str());
        TFrameWindow* frame = GetFrameWindow();
        ui::messageBox(frame ? frame->GetSafeHwnd() : ui::HWND{}, "Error creating the Export file.",
                       GetAppString("TITLE"), ui::MB_OK);
        return 0;
    }
    return 1;
}

int CPLVOnlineExport::Export() {
    if (!BuildExportFile()) return 0;
    const OnlineSettings settings = ReadOnlineSettings();
    // Owned by the main window, which takes no clicks while the transfer runs.
    DataTransferDialog dialog(GetFrameWindow());
    dialog.SetHost(CurrentInternetIdentity(settings).serverHost);
    dialog.SetPort(settings.exportPort);
    dialog.SetConnectTimeout(static_cast<int>(settings.transferLimits.connectTimeoutMs));
    dialog.SetRequest(m_strExport);
    dialog.SetAutoClose(true);
    // DoModal returns only when the dialog has ended; any answer but IDOK means there is no reply
    // to look at.
    if (dialog.DoModal() != ui::IDOK) return 0;
    const std::string& reply = dialog.GetReply();
    // Checked before the course name, so that nothing from a refused export reaches the
    // preferences.
    if (ReplyIsFailure(reply)) {
        LogError("CPLVOnlineExport: the service refused the export: %s", reply.c_str());
        return 0;
    }
    if (const std::string name = CourseNameOf(reply); !name.empty()) StoreCourseName(name);
    return 1;
}

void CPLVOnlineExport::StoreCourseName(const std::string& name) {
    InfoManager* info = GetUserInfoManager();
    if (!info || info->m_strUserPath.empty()) return;
    auto preferences = std::make_unique<CDATAUsrPreferences>();
    // The present preferences are read first because the whole record is stored again: starting
    // from a blank one would lose the learner's other settings. When they cannot be read, nothing
    // is stored.
    if (!GetUserPreferences(preferences.get())) return;
    preferences->m_strCourseName = name;
    // release gives up ownership here; until this point the unique_ptr frees the record on an
    // early return.
    SetUserPreferences(preferences.release());
}
