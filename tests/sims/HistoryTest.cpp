// The playback history: what each step keeps, the recordings it names and deletes, and replay.
#include "SimsTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace simstest;

namespace {

// The recordings live in the working directory: each test works in a folder of its own.
class History : public testing::Test {
protected:
    // The folder is named after the test, so tests do not see each other's recordings, and it is
    // emptied first because several checks depend on a file being absent.
    void SetUp() override {
        previous = std::filesystem::current_path();
        dir = std::filesystem::path(PARLAVO_TEST_TMP) / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override { std::filesystem::current_path(previous); }
    // Only the existence of the file matters to these tests, so four bytes do. The temporary
    // stream closes it at once.
    static void Touch(int index) { std::ofstream(SimsStateList::FormatWaveName(index)) << "RIFF"; }
    static bool Exists(int index) { return std::filesystem::exists(SimsStateList::FormatWaveName(index)); }
    static SRCodeStruct Code(const char* action) {
        SRCodeStruct code;
        std::strcpy(code.m_szAction, action);
        return code;
    }
    // RecordStep takes the code and the slot by reference and overwrites them during playback. The
    // local copies here keep that away from tests that only record.
    void Record(SimsStateList& list, const char* action, int slot) {
        SRCodeStruct code = Code(action);
        list.RecordStep({}, code, 900, slot, 0, 0);
    }

    std::filesystem::path previous;
    std::filesystem::path dir;
};

} // namespace

TEST_F(History, WaveNamesAreBlankPaddedToThreePlaces) {
    EXPECT_EQ(SimsStateList::FormatWaveName(7), "sim  7.wav");
    EXPECT_EQ(SimsStateList::FormatWaveName(123), "sim123.wav");
}

TEST_F(History, ARecordInsideTheHistoryDropsTheLaterStepsAndTheirRecordings) {
    SimsStateList list;
    // The restart entry takes index 0, so the answers start at index 1.
    list.AddRestartEntry();
    Record(list, "2", 0);
    Record(list, "3", 1);
    ASSERT_EQ(list.GetSize(), 3);
    for (int i = 1; i <= 3; ++i) Touch(i);
    // Recording at index 1 of three entries replaces that one and drops the one after it: two
    // entries stay and the index moves to 2. Recordings 2 and 3 go, but 1 stays because it belongs
    // to the new answer.
    list.SetPlayIndex(1);
    Record(list, "9", 2);
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(std::string(list.GetAt(1).m_stSRCode.m_szAction), "9");
    EXPECT_EQ(list.GetPlayIndex(), 2);
    EXPECT_FALSE(Exists(3));
    EXPECT_FALSE(Exists(2));
    EXPECT_TRUE(Exists(1)) << "just recorded for this answer";

    // The line that follows goes to the latest answer, only at the end of the history.
    list.SetLastTexts("Hello", "Hola");
    EXPECT_EQ(list.GetAt(1).m_strText, "Hello");
    // Index 1 is not the end of a history of two, so the texts are ignored.
    list.SetPlayIndex(1);
    list.SetLastTexts("Later", "Luego");
    EXPECT_EQ(list.GetAt(1).m_strText, "Hello");

    // Clearing also deletes the recordings of the entries that were left.
    list.ClearHistory();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_FALSE(Exists(1));
}

TEST_F(History, PlaybackHandsBackTheRecordedAnswersInOrder) {
    SimsStateList list;
    list.AddRestartEntry();
    Record(list, "4", 0);
    Record(list, "5", 2);
    list.SetPlayBackMode(true);
    // Skips the restart entry, which holds no answer.
    list.SetPlayIndex(1);
    for (const auto& [action, slot] : std::vector<std::pair<std::string, int>>{{"4", 0}, {"5", 2}}) {
        EXPECT_EQ(list.GetCurrentAnswer(), slot);
        // Placeholders that playback must replace: the code and the slot come back with the
        // recorded values, and the call moves on to the next step.
        SRCodeStruct code = Code("Fake Action");
        int answerSlot = -1;
        list.RecordStep({}, code, 900, answerSlot, 0, 0);
        EXPECT_EQ(std::string(code.m_szAction), action);
        EXPECT_EQ(answerSlot, slot);
    }
    EXPECT_EQ(list.GetSize(), 3) << "nothing recorded while replaying";
    // Two replayed steps took the index from 1 to 3, the size of the history, so playback ends
    // here.
    list.EndPlayBackAtEnd();
    EXPECT_FALSE(list.GetPlayBackMode());
}
