/*
 * Gives the rest of the program the signed-in learner's preferences, a few registry settings, the
 * speech level and the statistics log. The learner's data hangs off the main frame's InfoManager,
 * so without a frame the getters report failure and nothing is stored. Preferences are changed by
 * copying the current record, altering one field and handing the copy to SetUserPreferences, which
 * replaces the stored one. Registry settings go through the application's profile stores instead,
 * and speech parameters go to an installed sink or else to the speech server.
 */
#include "shell/UserPreferences.h"

#include <memory>

#include "data/InfoManager.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/TimeText.h"
#include "shell/MainApp.h"
#include "speech/KWSpeechServer.h"

namespace {

constexpr int kRejectionParameter = 2;

SpeechParameterSink& speechSink() {
    static SpeechParameterSink sink; // user-interface thread only
    return sink;
}

// An installed sink takes the parameter alone and the server is not told as well. With neither a
// sink nor a server the value is dropped.
void sendSpeechParameter(int id, int value) {
    if (speechSink()) {
        speechSink()(id, value);
        return;
    }
    TFrameworkApp* app = GetFrameworkApp();
    if (CKWSpeechServer* server = app ? app->GetSpeechServer() : nullptr) server->SetParameter(id, value);
}

// The number a settings value holds: a decimal text, or a number stored as such.
int settingsNumber(platform::RegistryStore& store, const std::string& key, const std::string& name) {
    // Text wins when both forms can be read. The -1 for a missing value matches what GetPreference
    // returns for an unknown one, and SetPreference ignores negatives.
    if (auto text = store.getString(key, name)) return platform::crtAtoi(*text);
    if (auto number = store.getDword(key, name)) return static_cast<int>(*number);
    return -1;
}

std::string userNameFromPath(const std::string& path) {
    // ".\DATA\" before the name, ".usr" after it.
    if (path.size() <= 11) return {};
    // The prefix has 7 characters and the extension 4, together 11. The 15 characters of
    // ".\DATA\Anna.usr" give substr(7, 4), "Anna"; a path of 11 or fewer has no room for a name.
    return path.substr(7, path.size() - 11);
}

} // namespace

InfoManager* GetUserInfoManager() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

// Fills the caller's record with copies, so it stays valid after SetUserPreferences deletes the
// stored one. Returns 0 only for a null record or a missing InfoManager; a learner without stored
// preferences gets the defaults below and still 1.
int GetUserPreferences(CDATAUsrPreferences* record) {
    InfoManager* info = GetUserInfoManager();
    if (!record || !info) return 0;
    const OwningObList* list = info->m_UserDataManager.m_dlPreferences.GetList();
    // A head of another type casts to null and is treated like an empty list.
    const auto* first = list && list->GetCount() > 0 ? dynamic_cast<const CDATAUsrPreferences*>(list->GetHead()) : nullptr;
    if (first) {
        record->m_nVersion = first->m_nVersion;
        record->m_nSpeechLevel = first->m_nSpeechLevel;
        record->m_nSetting2 = first->m_nSetting2;
        record->m_nCourse = first->m_nCourse;
        record->m_nSetting3 = first->m_nSetting3;
        record->m_nIntroPrompts = first->m_nIntroPrompts;
        record->m_strCourseName = first->m_strCourseName;
    } else {
        record->m_nVersion = 0;
        record->m_nSpeechLevel = 0;
        record->m_nSetting2 = 0;
        record->m_nCourse = 0;
        record->m_nSetting3 = 1;
        record->m_nIntroPrompts = 1;
        record->m_strCourseName.clear();
    }
    // The name comes from the loaded file's path, not from the stored record, in both cases above.
    record->m_strSignInName = userNameFromPath(info->m_strUserPath);
    return 1;
}

// Takes ownership of the record whatever happens, so callers pass a released pointer and must not
// touch it afterwards. Without an InfoManager the record is deleted, yet the result is 1; only a
// null record gives 0.
int SetUserPreferences(CDATAUsrPreferences* record) {
    std::unique_ptr<CDATAUsrPreferences> owned(record);
    if (!owned) return 0;
    InfoManager* info = GetUserInfoManager();
    if (!info) return 1;
    UserDataManager& user = info->m_UserDataManager;
    // GetUserPreferences reads the head of this list, so the old head is removed before the new
    // record is added.
    if (OwningObList* list = user.m_dlPreferences.GetList(); list && list->GetCount() > 0)
        list->RemoveAndDelete(list->GetHeadPosition());
    user.AddPreferences(std::move(owned));
    return 1;
}

// Gives -1 when there is no learner data to ask, but 0 when the learner simply has no stored
// preferences.
int GetUserCourse() {
    CDATAUsrPreferences record;
    return GetUserPreferences(&record) ? static_cast<int>(record.m_nCourse) : -1;
}

std::string GetUserCourseName() {
    CDATAUsrPreferences record;
    return GetUserPreferences(&record) ? record.m_strCourseName : std::string();
}

int SetUserCourse(int course) {
    // Starts from the current record so that the other fields survive the replacement.
    auto record = std::make_unique<CDATAUsrPreferences>();
    if (!GetUserPreferences(record.get())) return 0;
    record->m_nCourse = static_cast<std::uint32_t>(course);
    SetUserPreferences(record.release());
    return 1;
}

// Kinds 0 and 1 come from the learner's record, 2 from the machine's store and 3 from the
// application's profile store, so the last two work without a learner. -1 stands for unknown.
int GetPreference(int kind) {
    CDATAUsrPreferences record;
    const bool filled = GetUserPreferences(&record) != 0;
    switch (kind) {
    case 0: return filled ? static_cast<int>(record.m_nSpeechLevel) : -1;
    case 1: return filled ? static_cast<int>(record.m_nIntroPrompts) : -1;
    case 2: {
        TFrameworkApp* app = GetFrameworkApp();
        platform::RegistryStore* machine = app ? app->GetMachineProfileStore() : nullptr;
        if (!machine) return -1;
        return settingsNumber(*machine, GetAppString("BRODCAST_KEY"), GetAppString("BRODCAST_VAL"));
    }
    case 3: {
        TFrameworkApp* app = GetFrameworkApp();
        if (!app) return -1;
        return settingsNumber(app->GetProfileStore(), AppProfileKeyPath(), GetAppString("EXITDLG_KEY"));
    }
    default: return -1;
    }
}

void SetPreference(int kind, int value) {
    // Passing back the -1 of GetPreference therefore changes nothing.
    if (value < 0) return;
    auto record = std::make_unique<CDATAUsrPreferences>();
    const bool filled = GetUserPreferences(record.get()) != 0;
    switch (kind) {
    case 0: record->m_nSpeechLevel = static_cast<std::uint32_t>(value); break;
    case 1: record->m_nIntroPrompts = static_cast<std::uint32_t>(value); break;
    case 2: {
        // The machine's settings are read-only here: the write fails and the learner's record is
        // stored as it is, as after any failed registry write.
        TFrameworkApp* app = GetFrameworkApp();
        platform::RegistryStore* machine = app ? app->GetMachineProfileStore() : nullptr;
        if (machine && machine->setString(GetAppString("BRODCAST_KEY"), GetAppString("BRODCAST_VAL"), std::to_string(value)))
            return;
        break;
    }
    case 3: WriteAppProfileString(GetAppString("EXITDLG_KEY"), std::to_string(value)); break;
    default: break;
    }
    // Kinds that leave the record untouched also arrive here and store it as read. For a learner
    // with no preferences yet, that writes the defaults as a real record.
    if (filled) SetUserPreferences(record.release());
}

void SetSpeechParameterSink(SpeechParameterSink sink) { speechSink() = std::move(sink); }

// The engine gets the level shifted by 35, while the record keeps only a class: level 0 sends 35
// and stores 2, level 10 sends 45 and stores 3, level 5 sends 40 and stores 1. The level itself
// cannot be read back from GetPreference(0).
void SetSpeechLevel(int level) {
    sendSpeechParameter(kRejectionParameter, level + 35);
    int sensitivity = 1;
    if (level == 0) sensitivity = 2;
    if (level == 10) sensitivity = 3;
    SetPreference(0, sensitivity);
}

void RecordStatistics(int first, int second, const std::string& text, int third) {
    InfoManager* info = GetUserInfoManager();
    if (!info) return;
    const CMainApp* app = GetMainApp();
    StatisticsResult result;
    // The code is a string of one character whose value is the number itself, not its digits;
    // without an application it is character 1.
    result.m_strCode = std::string(1, static_cast<char>(app ? app->m_nStatisticsCode : 1));
    result.m_nAppValue = 0;
    result.m_nValue1 = static_cast<std::uint32_t>(first);
    result.m_nValue2 = static_cast<std::uint32_t>(second);
    result.m_strTime = platform::formatTime("%a, %B %d, %Y-%I:%M%p", platform::currentLocalTime());
    result.m_strText = text;
    result.m_nValue3 = static_cast<std::uint32_t>(third);
    result.m_bForce = true;
    info->m_UserDataManager.AddStatistics(result);
}

// The middle part is the application's registry key, else the one in the variables table, else the
// fixed name, so it is never empty.
std::string AppProfileKeyPath() {
    TFrameworkApp* app = GetFrameworkApp();
    std::string key = app ? app->GetRegistryKey() : std::string();
    if (key.empty()) {
        NamedValueTable* table = GetAppVariables();
        key = table && !table->GetRegistryKey().empty() ? table->GetRegistryKey() : std::string("Quillmark");
    }
    return GetAppString("SOFTWARE") + "\\" + key + "\\" + (app ? app->GetAppName() : std::string());
}

std::string GetAppProfileString(const std::string& valueName) {
    TFrameworkApp* app = GetFrameworkApp();
    if (!app) return {};
    // A missing value reads as an empty string, so callers cannot tell it from one stored empty.
    return app->GetProfileStore().getString(AppProfileKeyPath(), valueName).value_or(std::string());
}

bool WriteAppProfileString(const std::string& valueName, const std::string& value) {
    TFrameworkApp* app = GetFrameworkApp();
    // Without an application the failure is returned but not logged.
    if (!app) return false;
    if (app->GetProfileStore().setString(AppProfileKeyPath(), valueName, value)) return true;
    LogError("The setting %s could not be written", valueName.c_str());
    return false;
}
