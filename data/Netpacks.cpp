// Installation and removal of downloaded chapters ("Netpacks"): InfoManager's operations that merge
// a chapter file into the global data file and take it out again. The global file is never changed
// in place: the work is saved into a ".new" copy that then replaces it, the old one kept as ".bak".
// All three live in the learner's writable copy of the course; the course's own file is only read.

#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/UserRecords.h"

#include "platform/core/CourseFolders.h"
#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/core/WindowsPath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Puts the ".new" copy in place of the global file, keeping the old one as ".bak". The old file is
// copied to the backup rather than renamed, so the course never lacks its global file, whatever
// fails; the replacement itself is one rename. False when the global file was not replaced.
bool replaceWithNew(const std::string& global, const std::string& fresh, const std::string& backup) {
    std::error_code ec;
    platform::removeFile(backup, ec);
    platform::copyFile(global, backup, ec);
    if (!platform::renameFile(fresh, global, ec)) {
        LogError("%s could not replace %s: %s", fresh.c_str(), global.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// A chapter id is two characters of a file name; nothing that could lead out of the data folder.
bool isPlainChapterId(const std::string& id) {
    return !id.empty() && id.find_first_of("\\/:") == std::string::npos && id.find("..") == std::string::npos;
}

std::string trimLeft(std::string text) {
    const auto first = std::find_if(text.begin(), text.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
    return std::string(first, text.end());
}

std::string trimRight(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

} // namespace

int InfoManager::InstallNetpacks() {
    const auto recorded = [this](const std::string& fileName) {
        const std::string id = fileName.substr(7, 2);
        for (CDATABase* record : *m_GlobalDataManager.m_dlNetpacks.GetList()) {
            if (platform::cp1252::equalNoCase(static_cast<CDATANetpacks*>(record)->m_strChapter, id)) return true;
        }
        return false;
    };
    // The downloaded chapters not installed yet. Without any, the global file is neither copied
    // nor touched: a start with nothing new writes nothing.
    std::vector<std::string> pending;
    for (const auto& entry : platform::listPath(".\\Data\\*.plv")) {
        const std::string& name = entry.name;
        if (entry.isDirectory || name.size() < 9 || !platform::cp1252::equalNoCase(name.substr(0, 7), "Chapter")) {
            continue;
        }
        const bool downloaded = !isDigit(name[7]) || (name[7] == '5' && name[8] != '0');
        if (downloaded && !recorded(name)) {
            pending.push_back(name);
        }
    }
    if (pending.empty()) {
        return 0;
    }

    const std::string global = m_strGlobalPath;
    const platform::PathPlace place = platform::locatePath(global);

    std::error_code ec;
    std::uintmax_t size = fs::file_size(place.read, ec);
    if (ec) {
        size = 512000;
    }
    // The copies are written where the global file is written: the nearest folder there that exists.
    fs::path spaceOf = place.write.parent_path();
    while (!spaceOf.empty() && !fs::exists(spaceOf, ec)) {
        spaceOf = spaceOf.parent_path();
    }
    for (;;) {
        const fs::space_info space = fs::space(spaceOf.empty() ? fs::path(".") : spaceOf, ec);
        if (ec || space.available >= 2 * size) {
            break;
        }
        if (m_onDiskFull() == DiskFullChoice::Cancel) {
            return 0;
        }
    }

    const bool wasReadOnly = platform::hasReadOnlyAttribute(global);
    if (wasReadOnly && !platform::setReadOnlyAttribute(global, false)) {
        return 0;
    }
    const std::string fresh = global + ".new";
    int count = 0;
    if (platform::copyFile(global, fresh, ec)) {
        m_strGlobalPath = fresh;
        m_bNetpackSaveFailed = false;
        for (const std::string& name : pending) {
            // Looked at again: two files may name one chapter, the first then installed.
            if (!recorded(name) && InstallNetpackChapter(name)) {
                ++count;
            }
        }
        // A save that failed leaves the copy without part of the chapters: the global file stays as
        // it was and nothing counts as installed (the next start installs them again).
        if (count > 0 && (m_bNetpackSaveFailed || !replaceWithNew(global, fresh, global + ".bak"))) {
            LogMessage(global + " was not changed: the chapters could not be saved into it", 5);
            count = 0;
        }
        if (count == 0) {
            platform::removeFile(fresh, ec);
        }
        m_strGlobalPath = global;
    } else {
        LogMessage(global + " could not be copied to " + fresh + ": " + ec.message(), 5);
    }
    if (wasReadOnly) {
        platform::setReadOnlyAttribute(global, true);
    }
    return count;
}

bool InfoManager::InstallNetpackChapter(const std::string& fileName) {
    if (fileName.empty()) {
        return false;
    }
    m_strChapterPath = m_strDataFolder + "\\" + fileName;
    if (!m_ChapterDataManager.LoadAll()) {
        return false;
    }
    std::vector<std::string> texts;
    m_ChapterDataManager.GetInfoStrings({6, 8, 9, 10}, texts, true);
    const std::string id = fileName.substr(7, 2);
    MergeChapterVocabulary(id);

    auto record = std::make_unique<CDATANetpacks>();
    record->m_strName = texts.size() >= 2 ? texts[1] : std::string();
    record->m_strChapter = id;
    record->m_nChapterVersion = texts.size() >= 4 ? static_cast<std::uint32_t>(platform::crtAtoi(texts[3])) : 0;
    record->m_strCategory = texts.size() >= 6 ? texts[5] : std::string();
    record->m_strText2 = texts.size() >= 8 ? texts[7] : std::string();
    m_GlobalDataManager.m_dlNetpacks.GetList()->AddTail(std::move(record));

    const bool dictionarySaved = m_GlobalDataManager.Save(12, false);
    const bool netpacksSaved = m_GlobalDataManager.Save(4, false);
    m_bNetpackSaveFailed = m_bNetpackSaveFailed || !dictionarySaved || !netpacksSaved;
    return true;
}

void InfoManager::MergeChapterVocabulary(const std::string& chapterId) {
    SortedDataMap& words = *m_GlobalDataManager.m_dlDictionary.GetMap();
    SortedDataMap& topics = *m_GlobalDataManager.m_dlDictionaryTopics.GetMap();
    OwningObList& links = *m_GlobalDataManager.m_dlDictionaryManager.GetList();
    const SortedDataMap& vocabulary = *m_ChapterDataManager.m_dlVocabulary.GetMap();
    const SortedDataMap& headings = *m_ChapterDataManager.m_dlHeadings.GetMap();

    const auto largestKey = [](const SortedDataMap& map) {
        std::uint32_t largest = 0;
        for (POSITION p = map.GetStartPosition(); p != nullptr;) {
            std::uint32_t key = 0;
            CDATABase* record = nullptr;
            map.GetNextAssoc(p, key, record);
            largest = std::max(largest, key);
        }
        return largest;
    };
    std::uint32_t maxWord = largestKey(words);
    std::uint32_t maxTopic = largestKey(topics);
    std::uint32_t maxLink = 0;
    for (CDATABase* link : links) {
        maxLink = std::max(maxLink, link->GetKey());
    }
    if (vocabulary.IsEmpty()) {
        return;
    }
    const std::string tag = "|" + chapterId + "|";

    for (POSITION p = vocabulary.GetStartPosition(); p != nullptr;) {
        std::uint32_t vocabularyKey = 0;
        CDATABase* base = nullptr;
        vocabulary.GetNextInOrder(p, vocabularyKey, base);
        auto* entry = static_cast<CDATACVocabulary*>(base);
        if (entry == nullptr || entry->m_bInDictionary == 0) {
            continue;
        }
        CDATAGDictionary* word = nullptr;
        for (POSITION w = words.GetStartPosition(); w != nullptr && word == nullptr;) {
            std::uint32_t key = 0;
            CDATABase* candidate = nullptr;
            words.GetNextAssoc(w, key, candidate);
            auto* dictionaryWord = static_cast<CDATAGDictionary*>(candidate);
            if (platform::cp1252::equalNoCase(dictionaryWord->m_strWord1, entry->m_strText2) &&
                platform::cp1252::equalNoCase(dictionaryWord->m_strWord2, entry->m_strText4)) {
                word = dictionaryWord;
            }
        }
        bool newWord = false;
        if (word != nullptr) {
            if (!word->m_strChapters.empty() && word->m_strChapters.find(tag) == std::string::npos) {
                word->m_strChapters += chapterId + "|";
            }
        } else {
            auto created = std::make_unique<CDATAGDictionary>();
            created->m_nID = ++maxWord;
            created->m_strText1 = entry->m_strText1;
            created->m_strWord1 = entry->m_strText2;
            created->m_strText2 = entry->m_strText3;
            created->m_strWord2 = entry->m_strText4;
            created->m_strSound = entry->m_strSound;
            created->m_strChapters = tag;
            word = created.get();
            const std::uint32_t key = created->m_nID;
            words.SetAt(key, std::move(created));
            newWord = true;
        }

        std::string headingIds = trimRight(entry->m_strText5);
        std::size_t start = 0;
        while (start <= headingIds.size()) {
            const std::size_t comma = headingIds.find(',', start);
            const std::string part = headingIds.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            start = comma == std::string::npos ? headingIds.size() + 1 : comma + 1;
            const auto headingId = static_cast<std::uint32_t>(platform::crtAtol(part));
            auto* heading = static_cast<CDATACHeadings*>(headings.Lookup(headingId));
            if (heading == nullptr) {
                continue;
            }
            std::string name = trimLeft(heading->m_strText1);
            std::uint32_t explicitKey = 0;
            if (!name.empty() && name[0] == '(') {
                const std::size_t close = name.find(')');
                if (close != std::string::npos && close >= 2) {
                    explicitKey = static_cast<std::uint32_t>(platform::crtAtol(name.substr(1, close - 1)));
                    name = trimLeft(name.substr(close + 1));
                }
            }
            CDATAGDictionaryTopics* topic = nullptr;
            for (POSITION t = topics.GetStartPosition(); t != nullptr && topic == nullptr;) {
                std::uint32_t key = 0;
                CDATABase* candidate = nullptr;
                topics.GetNextAssoc(t, key, candidate);
                auto* existing = static_cast<CDATAGDictionaryTopics*>(candidate);
                if (key == explicitKey || platform::cp1252::equalNoCase(existing->m_strName, name)) {
                    topic = existing;
                }
            }
            bool newTopic = false;
            if (topic == nullptr) {
                auto created = std::make_unique<CDATAGDictionaryTopics>();
                created->m_nID = explicitKey != 0 ? explicitKey : maxTopic + 1;
                maxTopic = std::max(maxTopic, created->m_nID);
                created->m_strName = name;
                created->m_strText2 = heading->m_strHeading;
                topic = created.get();
                const std::uint32_t key = created->m_nID;
                topics.SetAt(key, std::move(created));
                newTopic = true;
            }
            if (newWord || newTopic) {
                auto link = std::make_unique<CDATAGDictionaryManager>();
                link->m_nID = ++maxLink;
                link->m_nWord = word->m_nID;
                link->m_nTopic = topic->m_nID;
                link->m_nOrder = entry->m_nOrder;
                links.AddTail(std::move(link));
            }
        }
    }
}

bool InfoManager::UninstallNetpack(const std::string& chapterId) {
    OwningObList& netpacks = *m_GlobalDataManager.m_dlNetpacks.GetList();
    // The chapter's records leave the list for the save; a removal that cannot be saved puts them
    // back where they were, so the chapter stays listed as its global file still lists it.
    std::vector<std::pair<int, std::unique_ptr<CDATABase>>> taken;
    // The dictionary tags carry the id as it was recorded, whatever the case the caller uses.
    std::string recordedId = chapterId;
    int index = 0;
    for (POSITION p = netpacks.GetHeadPosition(); p != nullptr; ++index) {
        const POSITION here = p;
        auto* record = static_cast<CDATANetpacks*>(netpacks.GetNext(p));
        if (platform::cp1252::equalNoCase(record->m_strChapter, chapterId)) {
            recordedId = record->m_strChapter;
            taken.emplace_back(index, netpacks.Detach(here));
        }
    }
    const bool removed = !taken.empty();
    bool result = false;
    if (removed) {
        const std::string global = m_strGlobalPath;
        const std::string fresh = global + ".new";
        const bool wasReadOnly = platform::hasReadOnlyAttribute(global);
        std::error_code ec;
        if (!wasReadOnly || platform::setReadOnlyAttribute(global, false)) {
            if (platform::copyFile(global, fresh, ec)) {
                m_strGlobalPath = fresh;
                m_bNetpackSaveFailed = false;
                RemoveChapterFromDictionary(recordedId);
                const bool saved = !m_bNetpackSaveFailed && m_GlobalDataManager.Save(4, false);
                // Only a copy holding every change replaces the global file.
                result = saved && replaceWithNew(global, fresh, global + ".bak");
                if (!result) {
                    LogMessage(global + " was not changed: the removal could not be saved into it", 5);
                    platform::removeFile(fresh, ec);
                }
                m_strGlobalPath = global;
            }
            if (wasReadOnly) {
                platform::setReadOnlyAttribute(global, true);
            }
        }
    }
    if (removed && !result) {
        for (auto& [at, record] : taken) netpacks.InsertBefore(netpacks.FindIndex(at), std::move(record));
        return false;
    }
    // The chapter's data file goes once no saved record names it any more.
    if (isPlainChapterId(chapterId)) {
        if (platform::confinePath(platform::resolvePath(m_strDataFolder), "Chapter" + chapterId + ".plv")) {
            std::error_code ec;
            platform::removeFile(m_strDataFolder + "\\Chapter" + chapterId + ".plv", ec);
        }
    }
    return result;
}

bool InfoManager::RemoveChapterFromDictionary(const std::string& chapterId) {
    SortedDataMap& words = *m_GlobalDataManager.m_dlDictionary.GetMap();
    OwningObList& links = *m_GlobalDataManager.m_dlDictionaryManager.GetList();
    const std::string tag = "|" + chapterId + "|";
    std::vector<std::uint32_t> emptied;
    for (POSITION p = words.GetStartPosition(); p != nullptr;) {
        std::uint32_t key = 0;
        CDATABase* base = nullptr;
        words.GetNextAssoc(p, key, base);
        auto* word = static_cast<CDATAGDictionary*>(base);
        const std::size_t at = word->m_strChapters.find(tag);
        if (at == std::string::npos) {
            continue;
        }
        // The tag's own leading "|" stays and separates the remaining tags.
        word->m_strChapters.erase(at + 1, tag.size() - 1);
        if (word->m_strChapters == "|") {
            word->m_strChapters.clear();
            emptied.push_back(key);
        }
    }
    for (std::uint32_t key : emptied) {
        const std::uint32_t wordId = static_cast<CDATAGDictionary*>(words.Lookup(key))->m_nID;
        words.RemoveAndDelete(key);
        for (POSITION p = links.GetHeadPosition(); p != nullptr;) {
            const POSITION here = p;
            if (static_cast<CDATAGDictionaryManager*>(links.GetNext(p))->m_nWord == wordId) {
                links.RemoveAndDelete(here);
            }
        }
    }
    if (!m_GlobalDataManager.Save(12, false)) {
        m_bNetpackSaveFailed = true;
    }
    return true;
}
