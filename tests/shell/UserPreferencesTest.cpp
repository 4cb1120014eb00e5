/*
 * Checks where a learner's preferences live and what storing them writes. Kinds 0 and 1, the
 * speech sensitivity and the intro prompts, are kept with the course in the learner's record; kind
 * 2 comes from the machine's settings and kind 3 from the program's own store. The tests write
 * through the free functions, then compare the getters with those stores or with the record found
 * in what ReadBack returns. A getter answers -1 where it has no value.
 */
#include <gtest/gtest.h>

#include <regex>
#include <utility>
#include <vector>

#include "LearnerFixture.h"
#include "shell/UserPreferences.h"

namespace {

using namespace learner_test;

// The first preferences record, or null when the list is absent or empty or its head is of another
// type. The pointer is borrowed from `info`, so callers keep the InfoManager in a local while they
// use it.
const CDATAUsrPreferences* StoredPreferences(InfoManager& info) {
    const OwningObList* list = info.m_UserDataManager.m_dlPreferences.GetList();
    return list && list->GetCount() > 0 ? dynamic_cast<const CDATAUsrPreferences*>(list->GetHead()) : nullptr;
}

using UserPreferencesTest = LearnerTest;

TEST_F(UserPreferencesTest, ANewLearnerReadsTheDefaultsAndTheNameOfTheFile) {
    CDATAUsrPreferences record;
    // Both values differ from the defaults, so the checks tell a filled field from an untouched
    // one: 7 becomes 1, 9 stays.
    record.m_nSetting1 = 9;
    record.m_nSetting3 = 7;
    ASSERT_EQ(GetUserPreferences(&record), 1);
    EXPECT_EQ(record.m_strSignInName, "Ann");
    EXPECT_EQ(record.m_nSpeechLevel, 0u);
    EXPECT_EQ(record.m_nCourse, 0u);
    EXPECT_EQ(record.m_nSetting3, 1u);
    EXPECT_EQ(record.m_nIntroPrompts, 1u);
    EXPECT_EQ(record.m_nSetting1, 9u); // not the preferences' to fill
    EXPECT_EQ(GetUserCourse(), 0);
    EXPECT_EQ(GetPreference(1), 1);
    EXPECT_EQ(GetUserPreferences(nullptr), 0);
    EXPECT_FALSE(fs::exists(UserFile())); // reading writes nothing
}

TEST_F(UserPreferencesTest, WithoutCourseDataNothingIsReadOrStored) {
    frame.withInfo = false;
    CDATAUsrPreferences record;
    EXPECT_EQ(GetUserPreferences(&record), 0);
    EXPECT_EQ(record.m_strSignInName, "Test");
    EXPECT_EQ(GetUserCourse(), -1);
    EXPECT_EQ(GetUserCourseName(), "");
    EXPECT_EQ(SetUserCourse(2), 0);
    EXPECT_EQ(GetPreference(0), -1);
    EXPECT_EQ(GetPreference(1), -1);
    // The result says only whether a record was given, not whether it was stored: 1 here even
    // without course data, 0 for null. The absent file below shows that nothing was written.
    EXPECT_EQ(SetUserPreferences(new CDATAUsrPreferences), 1);
    EXPECT_EQ(SetUserPreferences(nullptr), 0);
    RecordStatistics(0, 0, "", 0);
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(UserPreferencesTest, TheCourseIsStoredAtOnceAndReplacesTheRecord) {
    // Two stores in a row, so that a count of 1 proves replacement: appending would leave 2
    // records.
    ASSERT_EQ(SetUserCourse(3), 1);
    ASSERT_EQ(SetUserCourse(4), 1);
    auto other = ReadBack();
    EXPECT_EQ(other->m_UserDataManager.m_dlPreferences.GetCount(), 1);
    const CDATAUsrPreferences* stored = StoredPreferences(*other);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_nCourse, 4u);
    EXPECT_EQ(stored->m_nIntroPrompts, 1u);
    EXPECT_EQ(GetUserCourse(), 4);
}

TEST_F(UserPreferencesTest, SpeechLevelsSendTheRejectionAndStoreTheSensitivity) {
    std::vector<std::pair<int, int>> sent;
    SetSpeechParameterSink([&](int id, int value) { sent.emplace_back(id, value); });
    struct Case {
        int level, rejection, sensitivity;
    };
    // The rejection is the level plus 35, so 5 gives 40. The sensitivity is 1, 2 or 3 for -10, 0
    // or 10; the in-between level 5 gives 1.
    for (const Case c : {Case{-10, 25, 1}, Case{0, 35, 2}, Case{10, 45, 3}, Case{5, 40, 1}}) {
        SCOPED_TRACE(c.level);
        sent.clear();
        SetSpeechLevel(c.level);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], std::make_pair(2, c.rejection));
        EXPECT_EQ(GetPreference(0), c.sensitivity);
        const auto other = ReadBack();
        const CDATAUsrPreferences* stored = StoredPreferences(*other);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->m_nSpeechLevel, static_cast<std::uint32_t>(c.sensitivity));
    }
    // The sink refers to the local `sent` and must not be called once this test has returned.
    SetSpeechParameterSink(nullptr);
}

TEST_F(UserPreferencesTest, ANegativeValueChangesNothing) {
    // This first store creates the file whose write time is compared, and its 0 differs from the
    // default 1, so a fall back to the defaults would show.
    SetPreference(1, 0);
    const auto written = fs::last_write_time(UserFile());
    for (int kind = 0; kind <= 3; ++kind) SetPreference(kind, -1);
    EXPECT_EQ(GetPreference(1), 0);
    EXPECT_EQ(fs::last_write_time(UserFile()), written);
    EXPECT_EQ(GetPreference(3), -1);
    EXPECT_EQ(GetPreference(4), -1);
}

TEST_F(UserPreferencesTest, TheBroadcastFlagIsReadFromTheMachineAndNeverWritten) {
    EXPECT_EQ(GetPreference(2), -1); // no machine settings at all
    // A value other than 0 or 1 shows that the number is passed on as it stands.
    MachineSettings("[Software\\Parlavo\\Broadcast]\n\"Enabled\"=\"7\"\n");
    EXPECT_EQ(GetPreference(2), 7);
    SetPreference(2, 1);
    EXPECT_EQ(GetPreference(2), 7);
    EXPECT_EQ(machine->getString("Software\\Parlavo\\Broadcast", "Enabled"), "7");
    // The failed write stores the learner's record as it was.
    EXPECT_TRUE(fs::exists(UserFile()));
    EXPECT_EQ(GetPreference(1), 1);
}

TEST_F(UserPreferencesTest, TheExitChoiceLivesInTheUsersSettings) {
    EXPECT_EQ(GetPreference(3), -1);
    SetPreference(3, 1);
    EXPECT_EQ(GetPreference(3), 1);
    EXPECT_EQ(app.store.getString("Software\\Quillmark\\Parlavo", "ExitDialog"), "1");
    EXPECT_EQ(AppProfileKeyPath(), "Software\\Quillmark\\Parlavo");
}

TEST_F(UserPreferencesTest, ASignInStatisticIsSavedAtOnce) {
    RecordStatistics(0, 0, "", 0);
    auto other = ReadBack();
    ASSERT_EQ(other->m_UserDataManager.m_dlStatistics.GetCount(), 1);
    const auto* entry = dynamic_cast<const CDATAUsrStatistics*>(other->m_UserDataManager.m_dlStatistics.GetList()->GetHead());
    ASSERT_NE(entry, nullptr);
    // The code is a single byte of value 1, not the digit "1".
    EXPECT_EQ(entry->m_strCode, std::string(1, '\x01'));
    EXPECT_EQ(entry->m_nAppValue, 0u);
    // Only the shape is checked; day, hour and minute need two digits, so nine o'clock must be
    // written 09.
    EXPECT_TRUE(std::regex_match(entry->m_strTime, std::regex(R"([A-Z][a-z]{2}, [A-Z][a-z]+ \d\d, \d{4}-\d\d:\d\d[AP]M)")))
        << entry->m_strTime;
}

} // namespace
