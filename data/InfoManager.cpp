#include "data/InfoManager.h"

#include "platform/core/Log.h"
#include "platform/core/TimeText.h"
#include "platform/core/CourseFolders.h"

#include <algorithm>
#include <filesystem>

InfoManager::InfoManager(std::string debugLogName)
    : m_UserDataManager(nullptr), m_GlobalDataManager(nullptr), m_ChapterDataManager(nullptr),
      m_strDebugLogName(std::move(debugLogName)) {
    m_UserDataManager.m_pInfoManager = this;
    m_GlobalDataManager.m_pInfoManager = this;
    m_ChapterDataManager.m_pInfoManager = this;
    m_UserDataManager.ClearAll();
    m_GlobalDataManager.ClearAll();
    m_ChapterDataManager.ClearAll();
    m_onDiskFull = [] { return DiskFullChoice::Cancel; };
    // Appended to across runs, never shortened; when it cannot be opened only the file copy is lost.
    // It lies in the working directory, the course folder, so it is kept in the learner's copy.
    std::filesystem::path log;
    std::error_code ec;
    if (!m_strDebugLogName.empty() && platform::updatePath(m_strDebugLogName, log, ec)) {
        m_DebugLog = std::fopen(log.c_str(), "abe");
    }
}

InfoManager::~InfoManager() {
    if (m_DebugLog != nullptr) {
        std::fclose(m_DebugLog);
    }
}

void InfoManager::LogMessage(const std::string& text, int category) {
    std::string heading;
    switch (category) {
    case 0: heading = "Chapter " + m_strChapterPath + ":\n"; break;
    case 1: heading = "Global " + m_strGlobalPath + ":\n"; break;
    case 2: heading = "InfoManager:\n"; break;
    case 3: heading = "Data Initialization:\n"; break;
    case 4: heading = "Data Conversion:\n"; break;
    case 5: heading = "Base File Operation:\n"; break;
    case 6: heading = "Simulations:\n"; break;
    default: heading = "Other:\n"; break;
    }
    if (m_onLogMessage) {
        m_onLogMessage(text, category);
    }
    const std::string entry =
        heading + platform::formatTime("%m/%d/%Y %I:%M:%S %p", platform::currentLocalTime()) + "\n" + text + "\n\n";
    if (m_DebugLog != nullptr) {
        std::fwrite(entry.data(), 1, entry.size(), m_DebugLog);
        std::fflush(m_DebugLog);
    }
    LogInfo("%s", entry.size() >= 256 ? (entry.substr(0, 251) + "...").c_str() : entry.c_str());
}

std::string InfoManager::GetUserFilePath(const std::string& fileName) const {
    const bool plain = !fileName.empty() && fileName != "." && fileName != ".." &&
                       fileName.find_first_of("\\/:*?\"<>|") == std::string::npos &&
                       fileName.find("..") == std::string::npos &&
                       std::none_of(fileName.begin(), fileName.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return plain ? m_strDataFolder + "\\" + fileName : std::string();
}
