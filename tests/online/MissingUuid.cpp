// The client id built to load a libuuid that is not there (see CMakeLists.txt): no id can be made,
// which is logged with the library named; the run goes on with "0", nothing but "0" is stored, and a
// GUID stored by an earlier run is still the client id.
#include "framework/InternetClientInfo.h"
#include "platform/core/RegistryStore.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(MissingUuid, NoIdIsMadeAndAStoredOneStillHolds) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a GUID stored" : "none stored");
        platform::RegistryStore store;
        if (stored) {
            store.createKey(kClientInfoKey);
            store.setString(kClientInfoKey, "GUID", "4f1c3b2a-0000-4000-8000-00000000abcd");
        }
        testsupport::LogCapture log;
        const std::string id = InternetClientInfo(store, "h").GetClientId();
        EXPECT_EQ(id, stored ? "4f1c3b2a-0000-4000-8000-00000000abcd" : "0");
        EXPECT_EQ(store.getString(kClientInfoKey, "GUID"), id);
        EXPECT_TRUE(log.Contains("Error: InternetManger: No UUID Address!!\n")) << log.Text();
        EXPECT_TRUE(log.Contains("InternetManger: " PARLAVO_UUID_LIBRARY " cannot be loaded: ")) << log.Text();
        EXPECT_FALSE(log.Contains("RPC_S_OK")) << log.Text();
        EXPECT_FALSE(log.Contains("Cannot place GUID")) << log.Text();
    }
}
