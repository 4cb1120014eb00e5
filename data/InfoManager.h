#pragma once
// The one owner of the course and learner data: the global, chapter and user data managers, the
// paths of their files, the data debug log "InfoManagerDebug.txt", and the installation of
// downloaded chapters ("Netpacks").

#include "data/ChapterDataManager.h"
#include "data/GlobalDataManager.h"
#include "data/UserDataManager.h"

#include <cstdio>
#include <functional>
#include <string>

class InfoManager {
public:
    // What the learner answers when the disk has too little room for an installation.
    enum class DiskFullChoice { Retry, Cancel };

    // `debugLogName` empty: no debug log file (tools and tests); entries still reach the log.
    explicit InfoManager(std::string debugLogName = "InfoManagerDebug.txt");
    InfoManager(const InfoManager&) = delete;
    InfoManager& operator=(const InfoManager&) = delete;
    ~InfoManager();

    // Appends one entry (category heading, date and time, text) to the debug log and copies it to
    // the framework log (cut to 251 characters and "..." when 256 or longer).
    void LogMessage(const std::string& text, int category);
    // The data folder, "\" and the learner's file name; empty when the name is not a plain file
    // name (a separator, a drive, "..", or a character file names cannot hold).
    std::string GetUserFilePath(const std::string& fileName) const;

    // Merges every newly downloaded chapter file of the data folder into the global data file;
    // the number of chapters installed.
    int InstallNetpacks();
    // Removes the chapter's record and dictionary tags and deletes its file; TRUE when the global
    // data file was rewritten.
    bool UninstallNetpack(const std::string& chapterId);
    bool InstallNetpackChapter(const std::string& fileName);
    void MergeChapterVocabulary(const std::string& chapterId);
    bool RemoveChapterFromDictionary(const std::string& chapterId);

    // Asked when the disk is too full for an installation; the default answers Cancel. The shell
    // installs its Retry/Cancel message box here.
    std::function<DiskFullChoice()> m_onDiskFull;
    // Sees every LogMessage entry's text and category (the tools print them; tests read them).
    std::function<void(const std::string& text, int category)> m_onLogMessage;

    UserDataManager m_UserDataManager;
    GlobalDataManager m_GlobalDataManager;
    ChapterDataManager m_ChapterDataManager;
    std::string m_strDataFolder = ".\\DATA";
    std::string m_strUserPath;
    std::string m_strGlobalPath;
    std::string m_strChapterPath;
    std::string m_strDebugLogName;
    std::string m_strAuthoringRoot;
    // Where the authoring tools write grammar files; empty: the authoring root's "Generated\".
    std::string m_strGrammarFolder;

private:
    // A save of the running installation or removal failed: the ".new" copy is not put in place.
    bool m_bNetpackSaveFailed = false;
    std::FILE* m_DebugLog = nullptr;
};
