#include "data/UserDataManager.h"

#include "data/InfoManager.h"

UserDataManager::UserDataManager(InfoManager* owner) : DataFileManager(owner) {
    // A learner whose file was damaged keeps working: the file is kept aside, then written whole.
    m_bRepairsDamagedFile = true;
    for (const ListSpec& spec : ListCatalog(DataFileKind::User)) {
        RegisterGroup(spec.group, spec.groupName);
    }
    PrepareList(m_dlProgress, DataFileKind::User, "Progress");
    PrepareList(m_dlStatistics, DataFileKind::User, "Statistics");
    PrepareList(m_dlPreferences, DataFileKind::User, "Preferences");
}

UserDataManager::~UserDataManager() = default;

bool UserDataManager::Save(std::uint32_t group, bool keepOpen) {
    const std::string path = m_pInfoManager != nullptr ? m_pInfoManager->m_strUserPath : std::string();
    // A file found damaged is written whole again, so every group goes in, changed or not.
    const bool whole = RewritesWhole(path);
    if (group == 35) {
        if (!m_bProgressDirty && !whole) {
            return true;
        }
        // The flag stays set when the write fails, so the results are written by a later save
        // (the sign-out or the exit) instead of being lost.
        m_nProgressPending = 0;
        const bool ok = WriteGroup(path, 35, keepOpen);
        m_bProgressDirty = !ok;
        m_bProgressUncommitted = ok && keepOpen;
        return ok;
    }
    if (group == 36) {
        if (!m_bStatisticsDirty && !whole) {
            return true;
        }
        m_nStatisticsPending = 0;
        const bool ok = WriteGroup(path, 36, keepOpen);
        m_bStatisticsDirty = !ok;
        m_bStatisticsUncommitted = ok && keepOpen;
        return ok;
    }
    if (group == 37) {
        return WriteGroup(path, 37, keepOpen);
    }
    return true;
}

bool UserDataManager::WriteGroup(const std::string& path, std::uint32_t group, bool keepOpen) {
    // The first group of a save opens the file: the lock is looked at once per save.
    if (!m_File.IsOpen() && !MayWrite(path)) return false;
    return SaveActivityInternal(path, group, keepOpen);
}

LearnerLock::Outcome UserDataManager::TakeLock(const std::string& path) {
    const LearnerLock::Outcome outcome = m_lock.Take(path);
    if (outcome == LearnerLock::Outcome::NotTaken && m_pInfoManager != nullptr)
        m_pInfoManager->LogMessage(path + " - could not be marked as in use by this copy (" + m_lock.Problem() +
                                       "); it is used without its lock",
                                   5);
    return outcome;
}

bool UserDataManager::MayWrite(const std::string& path) {
    if (path.empty()) return true; // the save itself says there is no file
    std::error_code error;
    const std::string lockFile = LearnerLock::LockFileOf(path, error);
    if (m_lock.Holds(path)) {
        if (m_lock.StillOurs()) return true;
        // Another copy took the file over (and may have let go of it since, after saving its own
        // results in it): what this copy has in memory is no longer what the file holds.
        m_strOtherCopyHad = lockFile;
        m_lock.Release();
        if (m_pInfoManager != nullptr)
            m_pInfoManager->LogMessage(path + " - another copy of the program took this learner's file over; this copy "
                                              "no longer writes it, so that what that copy saved is not written over, "
                                              "until the learner's file is read again",
                                       5);
    }
    if (!lockFile.empty() && lockFile == m_strOtherCopyHad) {
        RefuseSave(SaveProblem::InUse,
                   path + " - another copy of the program has had this learner's file since this copy read it; not written");
        return false;
    }
    if (TakeLock(path) != LearnerLock::Outcome::InUse) return true;
    // The other copy may save in the file before it lets go: never written over from here.
    m_strOtherCopyHad = lockFile;
    const LockOwner& other = m_lock.Holder();
    RefuseSave(SaveProblem::InUse, path + " - in use by another copy of the program (" +
                                       (other.host.empty() ? std::string("another computer") : other.host) +
                                       ", process " + std::to_string(other.pid) + "); not written");
    return false;
}

bool UserDataManager::Load(std::uint32_t group, bool keepOpen) {
    // The learner's file read again (a load reads every group, the results first): what another
    // copy saved in it is in memory now, and the next save may write it.
    if (group == 35) m_strOtherCopyHad.clear();
    return LoadActivityInternal(m_pInfoManager != nullptr ? m_pInfoManager->m_strUserPath : std::string(), group,
                                keepOpen);
}

void UserDataManager::AfterSaveAll(bool ok) {
    if (!ok) {
        m_bProgressDirty = m_bProgressDirty || m_bProgressUncommitted;
        m_bStatisticsDirty = m_bStatisticsDirty || m_bStatisticsUncommitted;
    }
    m_bProgressUncommitted = false;
    m_bStatisticsUncommitted = false;
    if (m_fnSaveOutcome && m_pInfoManager != nullptr && !m_pInfoManager->m_strUserPath.empty()) m_fnSaveOutcome(ok);
}

void UserDataManager::ClearAll() {
    DataFileManager::ClearAll();
    m_bStatisticsDirty = false;
    m_bProgressDirty = false;
    m_nStatisticsPending = 0;
    m_nProgressPending = 0;
}

void UserDataManager::AddProgress(const ProgressResult& result) {
    ++m_nProgressPending;
    auto record = std::make_unique<CDATAUsrProgress>();
    record->m_strLesson = result.m_strLesson;
    record->m_nCourse = result.m_nCourse;
    record->m_nSection = result.m_nSection;
    record->m_nActivity = result.m_nActivity;
    record->m_nScore = result.m_nScore;
    record->m_strDateTime = result.m_strDateTime;
    record->m_nItem = result.m_nItem;
    bool merged = false;
    for (CDATABase* base : *m_dlProgress.GetList()) {
        auto* existing = static_cast<CDATAUsrProgress*>(base);
        if (existing->m_strLesson == record->m_strLesson && existing->m_nCourse == record->m_nCourse &&
            existing->m_nSection == record->m_nSection && existing->m_nActivity == record->m_nActivity &&
            existing->m_nItem == record->m_nItem) {
            existing->m_nScore = record->m_nScore;
            existing->m_strDateTime = record->m_strDateTime;
            merged = true;
            break;
        }
    }
    if (!merged) {
        m_dlProgress.GetList()->AddTail(std::move(record));
    }
    m_bProgressDirty = true;
    if (m_nProgressPending >= 3 || result.m_bForce) {
        SaveAll();
        // Save(35) keeps the flag set when the write failed; the count starts again either way.
        m_nProgressPending = 0;
    }
}

void UserDataManager::AddStatistics(const StatisticsResult& result) {
    ++m_nStatisticsPending;
    auto record = std::make_unique<CDATAUsrStatistics>();
    record->m_strCode = result.m_strCode;
    record->m_nAppValue = result.m_nAppValue;
    record->m_nValue1 = result.m_nValue1;
    record->m_nValue2 = result.m_nValue2;
    record->m_strTime = result.m_strTime;
    record->m_strText = result.m_strText;
    record->m_nValue3 = result.m_nValue3;
    m_dlStatistics.GetList()->AddTail(std::move(record));
    m_bStatisticsDirty = true;
    if (m_nStatisticsPending >= 50 || result.m_bForce) {
        SaveAll();
        m_nStatisticsPending = 0;
    }
}

bool UserDataManager::AddPreferences(std::unique_ptr<CDATAUsrPreferences> preferences) {
    m_dlPreferences.GetList()->AddTail(std::move(preferences));
    return SaveAll();
}
