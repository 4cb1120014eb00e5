/*
 * Saves and loads groups of lists as streams of a compound file, and brings a damaged file back
 * into use. Groups are registered first and lists added to them; SaveAll and LoadAll then walk the
 * groups while m_File stays open between them, and close it at the end. A load that finds damage
 * notes the path and the reason, and that note steers what follows: LoadAll may put another file
 * in place and load again, and a save may keep a copy aside before it writes the file whole.
 * Failures come back as false, with their text logged through the owner.
 */
#include "data/DataFileManager.h"

#include "data/InfoManager.h"
#include "data/UserRecords.h"

#include "platform/core/CourseFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

// Group 0 has an empty name; SaveActivityInternal and LoadActivityInternal return true for it at
// once, so its lists do not reach a file through them.
DataFileManager::DataFileManager(InfoManager* owner) : m_pInfoManager(owner) { RegisterGroup(0, ""); }

DataFileManager::~DataFileManager() { m_File.Close(); }

// Register a number once, and before its lists are added: a second call replaces the group with an
// empty one and enters the number in m_aGroupIds again.
void DataFileManager::RegisterGroup(std::uint32_t group, const std::string& name) {
    auto saveGroup = std::make_unique<SaveGroup>();
    saveGroup->m_strName = name;
    m_mapGroups[group] = std::move(saveGroup);
    m_aGroupIds.push_back(group);
}

// Keeps the bare pointer, so the list must outlive its entry. A group that is not registered is
// ignored.
void DataFileManager::AddListToGroup(std::uint32_t group, DataList* list, const std::string& listName) {
    const auto it = m_mapGroups.find(group);
    if (it != m_mapGroups.end()) {
        it->second->m_entries.push_back({list, listName});
    }
}

void DataFileManager::PrepareList(DataList& list, DataFileKind kind, const char* listName) {
    const ListSpec* spec = FindListSpec(kind, listName);
    list.m_pRecordClass = spec->RecordClass();
    list.m_pOwner = this;
    list.SetMode(spec->mode);
    list.m_strName = spec->listName;
    list.m_strFieldTypes = spec->fieldTypes;
    AddListToGroup(spec->group, &list, spec->listName);
}

const SaveGroup* DataFileManager::FindGroup(std::uint32_t group) const {
    const auto it = m_mapGroups.find(group);
    return it != m_mapGroups.end() ? it->second.get() : nullptr;
}

// Searches in the order of registration and returns the first match. Looking into group 1 can
// create its Info list on the way, through GetGroupLists.
DataList* DataFileManager::FindList(const std::string& listName) {
    for (std::uint32_t id : m_aGroupIds) {
        std::vector<SaveGroupEntry> entries;
        GetGroupLists(id, true, entries);
        for (const auto& entry : entries) {
            if (entry.m_strName == listName) {
                return entry.m_pList;
            }
        }
    }
    return nullptr;
}

std::unique_ptr<DataList> DataFileManager::CreateInfoList() {
    auto list = std::make_unique<DataList>();
    list->m_pRecordClass = RUNTIME_CLASS(CDATAInfo);
    list->SetMode(DataList::Ordered);
    list->m_strFieldTypes = "ISSI";
    return list;
}

// With useListNames each entry carries its list's own name; without it each carries the group's
// name, which is the name of the stream, so the lists of a group share one stream. False means the
// group is not registered; a registered group without lists gives true and an empty out, except
// group 1.
bool DataFileManager::GetGroupLists(std::uint32_t group, bool useListNames, std::vector<SaveGroupEntry>& out) {
    out.clear();
    const auto it = m_mapGroups.find(group);
    if (it == m_mapGroups.end()) {
        return false;
    }
    SaveGroup& saveGroup = *it->second;
    // An empty group 1 gets a default Info list, owned by m_pInfoList, so that callers find one
    // even if none was added.
    if (group == 1 && saveGroup.m_entries.empty()) {
        m_pInfoList = CreateInfoList();
        saveGroup.m_entries.push_back({m_pInfoList.get(), "Info"});
    }
    for (const auto& entry : saveGroup.m_entries) {
        out.push_back({entry.m_pList, useListNames ? entry.m_strName : saveGroup.m_strName});
    }
    return true;
}

void DataFileManager::ClearGroup(std::uint32_t group) {
    std::vector<SaveGroupEntry> entries;
    GetGroupLists(group, true, entries);
    for (const auto& entry : entries) {
        if (entry.m_pList != nullptr) {
            entry.m_pList->RemoveAll();
        }
    }
}

void DataFileManager::ClearAll() {
    for (std::uint32_t group : m_aGroupIds) {
        ClearGroup(group);
    }
}

bool DataFileManager::SaveAdditional(const std::vector<std::uint32_t>*) { return true; }

void DataFileManager::LogFileError(const char* heading, const std::string& text) {
    if (m_pInfoManager != nullptr) {
        m_pInfoManager->LogMessage(std::string(heading) + text, 5);
    }
}

namespace {

std::string openErrorText(const std::string& path, std::uint32_t code) {
    switch (code) {
    case ERROR_NOT_COMPOUND_FILE: return path + " - not a compound file";
    case ERROR_FILE_READ_ONLY: return path + " - read-only file";
    case ERROR_FILE_MISSING: return path + " - file doesn't exist";
    // The other codes are errno values. The ERROR_ codes start at 0x20000001, far above them, so
    // one number can carry either kind.
    default: return path + " - " + std::strerror(static_cast<int>(code));
    }
}

// The system's own words at the end of an error text ("PATH: rename: No space left on device").
std::string systemReason(const std::string& errors) {
    // Trailing blanks go first, so an empty reason is not cut out: "Problems writing stream X: "
    // loses its space, no mark matches any more, and the whole text is returned.
    std::string text = errors;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::size_t cut = 0;
    for (const char* mark : {": ", " - "}) {
        const std::size_t at = text.rfind(mark);
        // The later of the two marks wins. A ": " skips two characters and a " - " three, so
        // "a.plv - read-only file" is cut at 5 + 3 = 8 and gives "read-only file".
        if (at != std::string::npos) cut = std::max(cut, at + 2 + (mark[0] == ' ' ? 1 : 0));
    }
    return text.substr(std::min(cut, text.size()));
}

// The name a damaged file is kept aside under: its own with ".damaged", numbered from the second.
std::string asideName(const std::string& path) {
    std::string aside;
    std::error_code ec;
    // The empty name forces the first pass, and the loop ends at the first name not in use: with
    // global.plv.damaged present, n reaches 2 and the result is global.plv.damaged2.
    for (int n = 1; aside.empty() || std::filesystem::exists(platform::readPath(aside), ec); ++n) {
        aside = path + ".damaged" + (n > 1 ? std::to_string(n) : std::string());
    }
    return aside;
}

// The file a load of `path` read: the learner's copy's where it has one, which is what was damaged.
std::string fileRead(const std::string& path) {
    const platform::PathPlace place = platform::locatePath(path);
    return place.belowCourse && place.inWritableCopy ? place.read.string() : path;
}

SaveProblem problemOfError(std::uint32_t code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT: return SaveProblem::NoRoom;
    case ERROR_FILE_READ_ONLY:
    case EACCES:
    case EPERM:
    case EROFS: return SaveProblem::NotAllowed;
    default: return SaveProblem::Other;
    }
}

SaveProblem problemOfCommit(platform::storage::Status status) {
    using platform::storage::Status;
    switch (status) {
    case Status::NoSpace: return SaveProblem::NoRoom;
    case Status::AccessDenied:
    case Status::ReadOnly: return SaveProblem::NotAllowed;
    default: return SaveProblem::Other;
    }
}

} // namespace

void DataFileManager::RefuseSave(SaveProblem problem, const std::string& why) {
    m_saveProblem = problem;
    m_strSaveFailure = why;
    LogFileError("SaveActivityInternal:\n", why);
}

// Writes the group's lists one after another into its stream. If m_File is already open it is used
// as it stands, whatever path says; keepOpen leaves the commit to the caller.
bool DataFileManager::SaveActivityInternal(const std::string& path, std::uint32_t group, bool keepOpen) {
    if (group == 0) {
        return true;
    }
    std::vector<SaveGroupEntry> entries;
    GetGroupLists(group, false, entries);
    std::string errors;
    bool result = true;
    // Stays Other unless the opening or the commit tells a nearer cause.
    SaveProblem problem = SaveProblem::Other;
    if (path.empty() || entries.empty()) {
        errors = "No data lists for file " + path;
        result = false;
    } else {
        if (!m_File.IsOpen() && !OpenForSaving(path, errors)) {
            problem = problemOfError(m_File.GetLastError());
            result = false;
        }
        if (m_File.IsOpen()) {
            for (const auto& entry : entries) {
                if (!m_File.OpenStream(entry.m_strName, false)) {
                    // A list that could not be written is a failed save, though the others go on.
                    errors += "Problems creating/opening stream " + entry.m_strName;
                    result = false;
                    continue;
                }
                if (!m_File.SerializeList(entry, false)) {
                    errors += "Problems writing stream " + entry.m_strName + ": " + m_File.LastSerializeError();
                    result = false;
                    // The lists share one stream, so anything written after a half-written list
                    // could not be found again when reading in turn.
                    break;
                }
            }
            if (!keepOpen && !CommitFile()) {
                errors += m_File.LastCommitError();
                problem = problemOfCommit(m_File.LastCommitStatus());
                result = false;
            }
        }
    }
    m_strSaveFailure = result ? std::string() : systemReason(errors);
    m_saveProblem = result ? SaveProblem::None : problem;
    // A save can succeed and still have something to log, such as the copy of a damaged file kept
    // aside.
    if (!result || !errors.empty()) {
        LogFileError("SaveActivityInternal:\n", errors);
    }
    return result;
}

// Opens m_File for writing: the existing file or a new one as a rule, but an empty one when path
// is noted as damaged and m_bRepairsDamagedFile is set. The errors text may be filled even when
// the result is true.
bool DataFileManager::OpenForSaving(const std::string& path, std::string& errors) {
    m_bWritingWhole = false;
    if (!m_bRepairsDamagedFile || m_strDamagedPath != path) {
        if (m_File.Open(path, CompoundFile::kModeWrite, true)) {
            return true;
        }
        errors = openErrorText(path, m_File.GetLastError());
        return false;
    }
    // The file could not be read whole. Before anything is written over it, a copy goes aside;
    // then it is written whole again, without what could not be read.
    if (!m_bDamagedKeptAside) {
        const std::string aside = asideName(path);
        std::error_code ec;
        const bool present = std::filesystem::exists(platform::readPath(path), ec);
        // A failed copy ends the save, as writing on would lose what the damaged file still holds.
        if (present && !platform::copyFile(path, aside, ec)) {
            errors = path + " is damaged and could not be kept aside as " + aside + " (" + ec.message() +
                     "); it was not written over";
            return false;
        }
        // Remembered so that another save after a failed one does not make a second copy;
        // NoteDamage resets it for new damage.
        m_bDamagedKeptAside = true;
        if (present) {
            errors = path + " was damaged: a copy was kept as " + aside + " and the file is written whole again";
        }
    }
    // The new file starts without streams, so groups not saved before the commit will be missing
    // from it. RewritesWhole lets a caller find this out beforehand.
    if (!m_File.Create(path)) {
        errors += openErrorText(path, m_File.GetLastError());
        return false;
    }
    m_bWritingWhole = true;
    return true;
}

bool DataFileManager::CommitFile() {
    const bool committed = m_File.Close();
    // Only a committed rewrite ends the damage. After a failed commit the note stays, and the next
    // save writes the file whole again.
    if (committed && m_bWritingWhole) {
        m_strDamagedPath.clear();
        m_strDamage.clear();
        m_bDamagedKeptAside = false;
    }
    m_bWritingWhole = false;
    return committed;
}

bool DataFileManager::RewritesWhole(const std::string& path) const {
    return (m_bRepairsDamagedFile && m_strDamagedPath == path) || (m_bWritingWhole && m_File.IsOpen());
}

const std::string& DataFileManager::DamageFound() const {
    static const std::string none;
    // Damage noted for a path other than the last one loaded is not reported. The empty text is
    // static so that the returned reference stays valid.
    return m_strDamagedPath == m_strLoadedPath ? m_strDamage : none;
}

void DataFileManager::NoteDamage(const std::string& path, const std::string& what) {
    m_bDamagedKeptAside = false;
    m_strDamagedPath = path;
    m_strDamage = what;
}

// Reads the group's lists in turn from its stream; LoadGroups clears them beforehand. The errors
// text gathers everything worth logging, while damage holds only what shows the file itself to be
// broken.
bool DataFileManager::LoadActivityInternal(const std::string& path, std::uint32_t group, bool keepOpen) {
    if (group == 0) {
        return true;
    }
    std::vector<SaveGroupEntry> entries;
    GetGroupLists(group, false, entries);
    std::string errors;
    std::string damage;
    bool result = true;
    m_strLoadedPath = path;
    if (path.empty() || entries.empty()) {
        errors = "No data lists for file " + path;
        result = false;
    } else {
        if (!m_File.IsOpen()) {
            m_bWritingWhole = false;
            if (m_File.Open(path, CompoundFile::kModeRead, false)) {
                if (m_strDamagedPath == path) {
                    m_strDamagedPath.clear(); // read again from the start; damage is noted anew
                    m_strDamage.clear();
                }
            } else {
                errors = openErrorText(path, m_File.GetLastError());
                result = false;
                // A missing or forbidden file is a failed load but no damage, so nothing is
                // repaired on its account.
                if (m_File.GetLastError() == ERROR_NOT_COMPOUND_FILE) {
                    damage = errors;
                }
            }
        }
        if (m_File.IsOpen()) {
            for (const auto& entry : entries) {
                if (!m_File.HasStream(entry.m_strName)) {
                    const std::string why = m_File.StreamDamage(entry.m_strName);
                    // A stream the file does not list is logged but does not fail the load: the
                    // next entry is tried and the result stays as it was.
                    if (why.empty()) {
                        errors += "Stream " + entry.m_strName + " doesn't exist";
                        continue;
                    }
                    damage = "Stream " + entry.m_strName + " is damaged: " + why;
                    errors += damage;
                    result = false;
                    break;
                }
                result = m_File.SerializeList(entry, true);
                if (entry.m_pList != nullptr && entry.m_pList->DuplicateKeysOnLastRead() > 0) {
                    errors += "List " + entry.m_pList->m_strName + " in stream " + entry.m_strName + " holds " +
                              std::to_string(entry.m_pList->DuplicateKeysOnLastRead()) +
                              " records under keys used before; the later ones were kept";
                }
                if (!result) {
                    damage = "Problems reading stream " + entry.m_strName + ": " + m_File.LastSerializeError();
                    errors += damage;
                    break;
                }
            }
            if (!keepOpen) {
                m_File.Close();
            }
        }
    }
    if (!damage.empty()) {
        // RestoreLearnerCopy and OpenForSaving act on this note later.
        NoteDamage(path, damage);
        errors += "\n" + fileRead(path) + " is damaged: it could not be read whole";
        if (m_bRepairsDamagedFile) {
            errors += "; a copy is kept aside before it is written again";
        }
    }
    if (!result || !errors.empty()) {
        LogFileError("LoadActivityInternal:\n", errors);
    }
    return result;
}

bool DataFileManager::SaveAll(const std::vector<std::uint32_t>* groups) {
    SortLists();
    SaveAdditional(groups);
    bool result = true;
    // Without a selection the registered groups are saved in the order of registration, up to the
    // first failure. The true keeps the file open, so that the groups share one commit after the
    // loop.
    for (std::uint32_t group : groups != nullptr ? *groups : m_aGroupIds) {
        result = Save(group, true);
        if (!result) {
            break;
        }
    }
    if (m_File.IsOpen() && !CommitFile()) {
        // The groups' own saves ended before this commit, so its failure text and cause have to be
        // set here.
        LogFileError("SaveActivityInternal:\n", m_File.LastCommitError());
        m_strSaveFailure = systemReason(m_File.LastCommitError());
        m_saveProblem = problemOfCommit(m_File.LastCommitStatus());
        result = false;
    }
    AfterSaveAll(result);
    return result;
}

bool DataFileManager::LoadGroups(const std::vector<std::uint32_t>& ids) {
    // The groups are all cleared before the first is read, so a failed load leaves no old records
    // in those not reached, and a repeated load does not add to half-read lists.
    for (std::uint32_t group : ids) {
        ClearGroup(group);
    }
    bool result = true;
    for (std::uint32_t group : ids) {
        result = Load(group, true);
        if (!result) {
            break;
        }
    }
    if (m_File.IsOpen()) {
        m_File.Close();
    }
    return result;
}

bool DataFileManager::LoadAll(const std::vector<std::uint32_t>* groups) {
    const std::vector<std::uint32_t> ids = groups != nullptr ? *groups : m_aGroupIds;
    bool result = LoadGroups(ids);
    // Only a full load repairs. RestoreLearnerCopy moves next forward, so there are at most three
    // loads: the damaged copy, its backup, and the course's own file.
    if (groups == nullptr && m_bRestoresLearnerCopy) {
        Restore next = Restore::FromBackup;
        while (!result && RestoreLearnerCopy(next)) {
            result = LoadGroups(ids);
        }
    }
    // The Info list is the last entry of group 1. Its cached texts are rebuilt after a failed load
    // too, so that they match what the list now holds.
    if (groups == nullptr && m_mapGroups.count(1) != 0 && !m_mapGroups[1]->m_entries.empty()) {
        RefreshInfoStrings(m_mapGroups[1]->m_entries.back().m_pList);
    }
    return result;
}

// Puts another file where the damaged learner's copy was, and returns true when a new load is
// worth trying. The step is carried from call to call in next: FromBackup, then FromCourse if a
// backup was put in place, then Done.
bool DataFileManager::RestoreLearnerCopy(Restore& next) {
    const std::string path = m_strLoadedPath;
    const platform::PathPlace place = platform::locatePath(path);
    const auto folders = platform::courseFolders();
    // A load that failed without damage, or damage in the course's own file, is not handled here.
    if (next == Restore::Done || DamageFound().empty() || !place.belowCourse || !place.inWritableCopy || !folders) {
        return false;
    }
    // Named in the log as below the copy ("DATA/global.plv"): the copy's folder is logged at start.
    const std::string name = place.write.lexically_relative(folders->writable).string();
    const std::string backup = path + ".bak";
    std::error_code ec;
    if (next == Restore::FromBackup) {
        // Installs write the copy whole or not at all: what is damaged was damaged on the disk (a
        // crash, a full disk). It goes aside as it is; the copy's backup, or else the course's own
        // file, is read in its place.
        const std::string aside = asideName(path);
        // Once the copy is renamed, path has no learner's copy and resolves to the course's own
        // file, unless the backup fills the place.
        if (!platform::renameFile(path, aside, ec)) {
            LogFileError("LoadAll:\n", "The learner's copy " + name + " is damaged and could not be kept aside (" +
                                           ec.message() + "); it stays as it is");
            return false;
        }
        const std::string asideLeaf = platform::locatePath(aside).write.filename().string();
        if (platform::locatePath(backup).inWritableCopy && platform::copyFile(backup, path, ec)) {
            LogFileError("LoadAll:\n", "Repaired the learner's copy " + name + " from its backup " + name +
                                           ".bak; the damaged one is kept as " + asideLeaf);
            next = Restore::FromCourse;
        } else {
            // The error code tells the two cases apart: without a backup the test above stops
            // before copyFile, so no copy error is set.
            LogFileError("LoadAll:\n", "Repaired the learner's copy " + name + " from the course's own file (" +
                                           (ec ? "its backup could not be copied: " + ec.message()
                                               : std::string("it has no backup")) +
                                           "); the damaged one is kept as " + asideLeaf);
            next = Restore::Done;
        }
        return true;
    }
    // The backup put in place is damaged too: it goes (the backup itself stays as it is), and the
    // course's own file is read.
    next = Restore::Done;
    // Removed instead of kept aside, because the backup still holds the same content.
    if (!platform::removeFile(path, ec)) {
        LogFileError("LoadAll:\n", "The learner's copy " + name + " read from its backup is damaged and could not be removed (" +
                                       ec.message() + ")");
        return false;
    }
    LogFileError("LoadAll:\n", "Repaired the learner's copy " + name + " from the course's own file: its backup " +
                                   name + ".bak is damaged too");
    return true;
}

// Appends name and value for each matching record, in the order of ids. A number without a record
// adds nothing, so fewer strings than twice the ids can come back; a number served from the cache
// adds its pair even when that is empty.
void DataFileManager::GetInfoStrings(const std::vector<std::uint32_t>& ids, std::vector<std::string>& out,
                                     bool useCache) {
    out.clear();
    for (std::uint32_t id : ids) {
        // Number n has slots 2n and 2n + 1, so 10 uses 20 and 21. Number 2 is left out because its
        // pair holds Info 3.
        if (useCache && (id == 0 || id == 1 || (id >= 3 && id <= 10))) {
            out.push_back(m_strInfoCache[2 * id]);
            out.push_back(m_strInfoCache[2 * id + 1]);
            continue;
        }
        const auto it = m_mapGroups.find(1);
        if (it == m_mapGroups.end() || it->second->m_entries.empty()) {
            continue;
        }
        const OwningObList* list = it->second->m_entries.back().m_pList->GetList();
        if (list == nullptr) {
            continue;
        }
        for (CDATABase* record : *list) {
            auto* info = static_cast<CDATAInfo*>(record);
            if (static_cast<std::uint32_t>(info->m_nInfoId) == id) {
                out.push_back(info->m_strName);
                out.push_back(info->m_strValue);
            }
        }
    }
}

void DataFileManager::RefreshInfoStrings(DataList* infoList) {
    const auto it = m_mapGroups.find(1);
    if (infoList == nullptr || it == m_mapGroups.end()) {
        return;
    }
    auto& entries = it->second->m_entries;
    if (entries.empty() || entries.back().m_pList != infoList) {
        if (!entries.empty()) {
            // The default list belongs to this manager and is freed when another takes its place;
            // a list owned elsewhere is only dropped from the group.
            if (entries.back().m_pList == m_pInfoList.get()) {
                m_pInfoList.reset();
            }
            entries.pop_back();
        }
        entries.push_back({infoList, "Info"});
    }
    // Each Info number fills its own pair of slots from its first record, so a missing number
    // leaves its pair empty instead of moving every later number into the wrong slots. Pair 2
    // holds Info 3, as it always has.
    for (auto& text : m_strInfoCache) {
        text.clear();
    }
    // The index is the pair and the value its Info number: pairs 2 and 3 both read Info 3, and
    // pair 10 reads Info 10.
    const std::uint32_t slotIds[11] = {0, 1, 3, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::uint32_t pair = 0; pair < 11; ++pair) {
        std::vector<std::string> texts;
        // The cache is bypassed, since it is what is being filled.
        GetInfoStrings({slotIds[pair]}, texts, false);
        if (texts.size() >= 2) {
            m_strInfoCache[2 * pair] = texts[0];
            m_strInfoCache[2 * pair + 1] = texts[1];
        }
    }
}
