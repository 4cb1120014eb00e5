// A folder library inside the course folder: its writes land in the learner's writable copy, its
// reads and listings see both, and the course's own files are never changed.
#include "resources/TLibraryFile.h"
#include "resources/TStreamFile.h"

#include "TestSupport.h"

#include "platform/core/CourseFolders.h"

#include "tests/support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string readStream(TStream& stream) {
    std::string out(stream.GetLength(), '\0');
    stream.Seek(0, 0);
    out.resize(stream.Read(out.data(), static_cast<std::uint32_t>(out.size())));
    return out;
}

class WritableLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::scratch("writable");
        testsupport::writeSampleLibrary(dir_ / "course" / "TRL" / "lib");
        copy_ = dir_ / "copy";
        fs::current_path(dir_ / "course");
        ASSERT_FALSE(platform::openCourseFolders(dir_ / "course", copy_));
        before_ = testsupport::snapshotTree(dir_ / "course");
    }
    void TearDown() override {
        const auto after = testsupport::snapshotTree(dir_ / "course");
        EXPECT_EQ(after, before_) << testsupport::treeDifferences(before_, after);
        platform::closeCourseFolders();
        fs::current_path(fs::temp_directory_path());
    }
    fs::path dir_, copy_;
    testsupport::TreeSnapshot before_;
};

} // namespace

TEST_F(WritableLibrary, WritesLandInTheCopyAndReadsSeeBoth) {
    TLibraryFile library(".\\TRL\\lib", 1);
    EXPECT_EQ(library.MakeDir("Sound\\New", 1, 0), 1);
    EXPECT_TRUE(fs::is_directory(copy_ / "TRL/lib/Sound/New"));
    EXPECT_EQ(library.MakeDir("sound\\hello", 1, 1), 0) << "a folder the course has exists";
    {
        auto created = library.CreateStream("Sound\\New\\x.bin", 1);
        ASSERT_NE(created, nullptr);
        created->Write("abc", 3);
    }
    auto reread = library.OpenStream("SOUND\\NEW\\X.BIN", 1);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(readStream(*reread), "abc");

    // A file in both places is read from the copy.
    testsupport::writeFile(copy_ / "TRL/lib/String/Title", "changed title");
    auto title = library.OpenStream("String\\Title", 1);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(readStream(*title), "changed title");

    std::vector<std::string> list;
    EXPECT_EQ(library.Enumerate("Sound", 2, &list, 1), 1);
    EXPECT_EQ(list, (std::vector<std::string>{"Sound\\Hello", "Sound\\Hello\\Hello.wav", "Sound\\Hello\\Resource.trd",
                                              "Sound\\New", "Sound\\New\\x.bin"}));
    EXPECT_EQ(library.CountEntries("Sound", 1, nullptr), 3U);

    EXPECT_EQ(library.Rename("Sound\\New\\x.bin", "Sound\\New\\y.bin", 1), 1);
    EXPECT_EQ(library.DeleteFile("Sound\\New\\y.bin", 1), 1);
    EXPECT_EQ(library.RemoveDir("Sound\\New", 1), 1);
    EXPECT_FALSE(fs::exists(copy_ / "TRL/lib/Sound/New"));
}

TEST_F(WritableLibrary, ACourseFileIsChangedInACopyAndNeverDeleted) {
    // Opened for update: copied whole first, then changed there.
    TStreamFile stream;
    ASSERT_EQ(stream.Open(".\\TRL\\lib\\String\\Title", 0x2), 1);
    stream.Seek(0, 2);
    stream.Write("!", 1);
    stream.Close();
    const auto copied = testsupport::readFile(copy_ / "TRL/lib/String/Title");
    const auto original = testsupport::readFile(dir_ / "course/TRL/lib/String/Title");
    ASSERT_EQ(copied.size(), original.size() + 1);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), copied.begin()));

    TLibraryFile library(".\\TRL\\lib", 1);
    testsupport::MessageCatcher messages;
    EXPECT_EQ(library.DeleteFile("Sound\\Hello\\Hello.wav", 1), 0) << "refused; the retry box answered Cancel";
    EXPECT_EQ(library.Rename("Sound\\Hello\\Hello.wav", "Sound\\Hello\\Other.wav", 1), 0);
    EXPECT_EQ(library.RemoveDir("Sound\\Hello", 1), 0);
    ASSERT_EQ(messages.texts.size(), 3U);
    EXPECT_NE(messages.texts[0].find("Operation not permitted"), std::string::npos) << messages.texts[0];
}
