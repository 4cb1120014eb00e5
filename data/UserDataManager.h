#pragma once
// The signed-in learner's data (progress, statistics, preferences) in the learner's ".usr" file.
// Writes are batched: progress at every third change, statistics at every fiftieth, preferences at
// once; a caller can force a write.

#include "data/DataFileManager.h"
#include "data/LearnerLock.h"
#include "data/UserRecords.h"

#include <functional>

struct ProgressResult {
    std::string m_strLesson;
    std::uint32_t m_nCourse = 0;
    std::uint32_t m_nSection = 0;
    std::uint32_t m_nActivity = 0;
    std::uint32_t m_nScore = 0;
    std::string m_strDateTime;
    std::uint32_t m_nItem = 0;
    bool m_bForce = false;
};

struct StatisticsResult {
    std::string m_strCode;
    std::uint32_t m_nAppValue = 0;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nValue2 = 0;
    std::string m_strTime;
    std::string m_strText;
    std::uint32_t m_nValue3 = 0;
    bool m_bForce = false;
};

class UserDataManager : public DataFileManager {
public:
    explicit UserDataManager(InfoManager* owner);
    ~UserDataManager() override;

    // Group 35 and 36 are written only when dirty; 37 always.
    bool Save(std::uint32_t group, bool keepOpen) override;
    bool Load(std::uint32_t group, bool keepOpen) override;
    bool CheckActivityListsValid(std::uint32_t) override { return false; }
    void SortLists() override {}
    void ClearAll() override;

    void AddProgress(const ProgressResult& result);
    void AddStatistics(const StatisticsResult& result);
    // Takes the record, appends it and writes the file; the write's result.
    bool AddPreferences(std::unique_ptr<CDATAUsrPreferences> preferences);

    // The learner's file is written by one copy of the program at a time (LearnerLock). The sign-in
    // takes the lock of the learner's file (letting go of any other); a write takes it too when
    // it is not held yet. A write that finds another copy holding the file, or finds that another
    // copy took it over, is refused, and so is every later write of that file until it is read
    // again (Load): the other copy may have saved results in it that this copy never read.
    LearnerLock::Outcome TakeLock(const std::string& path);
    void ReleaseLock() { m_lock.Release(); }
    const LearnerLock& Lock() const { return m_lock; }
    // Tells the other computers sharing the folder that this copy still has the learner's file.
    void RenewLock() { m_lock.Renew(); }
    // Whether results are in memory that the learner's file does not have yet.
    bool HasUnsavedResults() const { return m_bProgressDirty || m_bStatisticsDirty; }

    bool m_bStatisticsDirty = false;
    bool m_bProgressDirty = false;
    DataList m_dlProgress;
    DataList m_dlStatistics;
    DataList m_dlPreferences;
    std::int32_t m_nStatisticsPending = 0;
    std::int32_t m_nProgressPending = 0;
    // Told the outcome of each write of a signed-in learner's file (true when it was saved), so
    // that the program can tell the learner when results could not be saved.
    std::function<void(bool saved)> m_fnSaveOutcome;

protected:
    void AfterSaveAll(bool ok) override;

private:
    // Whether this copy may write the learner's file at `path` now (a refused save is noted).
    bool MayWrite(const std::string& path);
    bool WriteGroup(const std::string& path, std::uint32_t group, bool keepOpen);

    LearnerLock m_lock;
    // The lock file of the learner's file that another copy had since this copy read it (empty: none).
    std::string m_strOtherCopyHad;
    // Groups written into the open file but not yet committed: dirty again if the commit fails.
    bool m_bProgressUncommitted = false;
    bool m_bStatisticsUncommitted = false;
};
