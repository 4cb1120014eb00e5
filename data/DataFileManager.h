#pragma once
// The base of the three data managers: a set of data lists registered in save groups, each group
// stored as one stream (named after the group) of the manager's compound file, plus a cache of
// the file's Info texts.

#include "data/CompoundFile.h"
#include "data/DataList.h"
#include "data/ListCatalog.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class InfoManager;

// What kept the last save off the disk, in the terms the learner is told.
enum class SaveProblem {
    None,
    NoRoom,     // the disk (or the learner's share of it) is full
    NotAllowed, // the folder or the file may not be written
    InUse,      // another copy of the program has the learner's file
    Other,
};

struct SaveGroup {
    std::string m_strName;
    std::vector<SaveGroupEntry> m_entries;
};

class DataFileManager {
public:
    explicit DataFileManager(InfoManager* owner);
    DataFileManager(const DataFileManager&) = delete;
    DataFileManager& operator=(const DataFileManager&) = delete;

    // The virtual operations in their order.
    virtual ~DataFileManager();
    virtual bool Save(std::uint32_t group, bool keepOpen) = 0;
    virtual bool Load(std::uint32_t group, bool keepOpen) = 0;
    virtual bool CheckActivityListsValid(std::uint32_t group) = 0;
    virtual void SortLists() = 0;
    virtual void ClearAll();
    virtual bool SaveAdditional(const std::vector<std::uint32_t>* groups);

    void RegisterGroup(std::uint32_t group, const std::string& name);
    void AddListToGroup(std::uint32_t group, DataList* list, const std::string& listName);
    // Sets the list up from the catalog entry of that name (class, owner, mode, name, descriptor)
    // and adds it to its group.
    void PrepareList(DataList& list, DataFileKind kind, const char* listName);
    bool GetGroupLists(std::uint32_t group, bool useListNames, std::vector<SaveGroupEntry>& out);
    void ClearGroup(std::uint32_t group);

    // All registered groups when `groups` is null.
    bool SaveAll(const std::vector<std::uint32_t>* groups = nullptr);
    bool LoadAll(const std::vector<std::uint32_t>* groups = nullptr);

    bool SaveActivityInternal(const std::string& path, std::uint32_t group, bool keepOpen);
    bool LoadActivityInternal(const std::string& path, std::uint32_t group, bool keepOpen);

    // (name, value) of the Info records with each Info number; numbers 0, 1 and 3 to 10 come from
    // the cache when `useCache` is set.
    void GetInfoStrings(const std::vector<std::uint32_t>& ids, std::vector<std::string>& out, bool useCache);
    void RefreshInfoStrings(DataList* infoList);
    std::unique_ptr<DataList> CreateInfoList();

    const std::vector<std::uint32_t>& GroupIds() const { return m_aGroupIds; }
    // What made the last load of a file stop part way (the file or one of its streams is there but
    // cannot be read); empty when nothing did.
    const std::string& DamageFound() const;
    // Why the last save failed, as the system said it ("No space left on device"); empty when it
    // succeeded.
    const std::string& LastSaveFailure() const { return m_strSaveFailure; }
    SaveProblem LastSaveProblem() const { return m_saveProblem; }
    // Whether the next save of `path` writes the file whole, every group included.
    bool RewritesWhole(const std::string& path) const;
    const SaveGroup* FindGroup(std::uint32_t group) const;
    // The list of that name in any group (the Info list included once created), or null.
    DataList* FindList(const std::string& listName);

    std::array<std::string, 22> m_strInfoCache;
    CompoundFile m_File;
    InfoManager* m_pInfoManager;

protected:
    void LogFileError(const char* heading, const std::string& text);
    // Set by a manager whose file must stay usable after damage (the learner's): a file found
    // damaged is kept aside as a copy (its name with ".damaged") before the next save writes it
    // whole again. Otherwise a damaged file stays as it is and saving to it fails.
    bool m_bRepairsDamagedFile = false;
    // Set by a manager whose file the learner's writable copy of the course may hold in place of the
    // course's own (the global file, which installs rewrite there): a copy that a whole load finds
    // damaged is kept aside (its name with ".damaged") and the file read again, from the copy's
    // backup (its name with ".bak") when that reads whole, else from the course's own file.
    bool m_bRestoresLearnerCopy = false;
    // Called at the end of SaveAll with its result (the file is closed and committed by then).
    virtual void AfterSaveAll(bool ok) { (void)ok; }
    // A save refused before anything was written: logged, and kept as the last save's failure.
    void RefuseSave(SaveProblem problem, const std::string& why);

private:
    // What a damaged learner's copy is read again from next.
    enum class Restore { FromBackup, FromCourse, Done };
    // Clears the groups and loads them in order, up to the first that fails; the file is closed after.
    bool LoadGroups(const std::vector<std::uint32_t>& ids);
    // Puts the next source in place of the damaged learner's copy the last load read; false when that
    // load's damage is not a learner's copy's, or nothing is left to read it again from.
    bool RestoreLearnerCopy(Restore& next);
    bool OpenForSaving(const std::string& path, std::string& errors);
    // Closes (committing) the file and forgets the damage it had once written whole.
    bool CommitFile();
    void NoteDamage(const std::string& path, const std::string& what);

    std::string m_strDamagedPath;
    std::string m_strDamage;
    std::string m_strSaveFailure;
    SaveProblem m_saveProblem = SaveProblem::None;
    // The file the last load read; the damage belongs to it only when it is the damaged one.
    std::string m_strLoadedPath;
    bool m_bDamagedKeptAside = false;
    bool m_bWritingWhole = false;
    std::map<std::uint32_t, std::unique_ptr<SaveGroup>> m_mapGroups;
    std::vector<std::uint32_t> m_aGroupIds;
    std::unique_ptr<DataList> m_pInfoList;
};
