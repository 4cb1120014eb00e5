/*
 * Fills the table from the variables file in the data folder and logs the start, the end and the
 * time taken.
 */
#include "shell/AppVariableTable.h"

#include <filesystem>

#include "framework/FrameworkApp.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

void AppVariableTable::Load() {
    const std::uint64_t start = platform::tickCount64();
    LogInfo("Text File Start %d", static_cast<int>(start));
    const std::filesystem::path file = std::filesystem::path(::GetDataPath()) / "App.plv";
    // Neither problem reaches the caller, only the log. TITLE is looked up only after a successful
    // read.
    if (!framework::LoadAppVariablesFile(*this, file))
        LogError("App.plv could not be read: %s", file.c_str());
    else if (GetString("TITLE").empty())
        LogError("App.plv gives no TITLE, under which the program's settings are found: %s", file.c_str());
    const std::uint64_t end = platform::tickCount64();
    LogInfo("Text File Complete %d", static_cast<int>(end));
    LogInfo("Text File Total Time %d", static_cast<int>(end - start));
}
