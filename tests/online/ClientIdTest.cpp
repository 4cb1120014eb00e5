// The client GUID: made once per user, kept in the settings store across runs, replaced when the
// stored one is "0" or missing.
#include "framework/InternetClientInfo.h"
#include "platform/core/RegistryStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ClientId, MadeOnceAndKeptAcrossRuns) {
    const fs::path file = fs::path(PARLAVO_TEST_TMP) / "ClientId.reg";
    fs::remove(file);
    std::string first;
    {
        platform::RegistryStore store(file);
        InternetClientInfo info(store, "online.example");
        first = info.GetClientId();
        EXPECT_EQ(first.size(), 36u);
        EXPECT_EQ(store.getString(kClientInfoKey, "GUID"), first);
        EXPECT_EQ(info.GetServerHost(), "online.example");
        EXPECT_EQ(info.GetExportPort(), 99);
    }
    platform::RegistryStore again(file); // the next run reads the file anew
    EXPECT_EQ(InternetClientInfo(again, "h").GetClientId(), first);
    EXPECT_NE(InternetClientInfo::CreateUuidText(), first);
}

TEST(ClientId, ZeroOrMissingIsReplaced) {
    for (const bool missing : {false, true}) {
        platform::RegistryStore store;
        store.createKey(kClientInfoKey);
        if (!missing) store.setString(kClientInfoKey, "GUID", "0");
        const std::string id = InternetClientInfo(store, "h").GetClientId();
        EXPECT_NE(id, "0");
        EXPECT_EQ(store.getString(kClientInfoKey, "GUID"), id);
    }
}

// A store that cannot be written leaves this run with a fresh id.
TEST(ClientId, UnwritableStoreGivesAFreshIdForThisRun) {
    platform::RegistryStore store(fs::path(PARLAVO_TEST_TMP) / "missing-folder" / "x.reg", true);
    const std::string id = InternetClientInfo(store, "h").GetClientId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_FALSE(store.getString(kClientInfoKey, "GUID"));
}

} // namespace
