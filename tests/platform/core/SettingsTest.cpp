#include "platform/core/AtomicFile.h"
#include "platform/core/IniDocument.h"
#include "platform/core/PrivateProfile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::IniDocument;
using platform::RegistryStore;

namespace {

fs::path freshFolder() {
    const fs::path folder =
        fs::path(PARLAVO_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

constexpr const char* kIni =
    "; program settings\r\n"
    "stray=before any section\r\n"
    "[Init]\r\n"
    "Accuracy = 300 \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Hex=0x1F\r\n"
    "Negative=-12\r\n"
    "Word=abc\r\n"
    "Empty=\r\n"
    "accuracy=999\r\n"
    "\r\n"
    "[features]\r\n"
    "TestForMMX=1\r\n"
    "[INIT]\r\n"
    "Late=yes\r\n";

TEST(IniDocument, ReadsLikeTheProfileFunctions) {
    const IniDocument doc = IniDocument::parse(kIni);
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Init", "Accuracy", "300"},
        {"init", "ACCURACY", "300"},          // names without regard to case; the first key counts
        {"Init", "Quoted", "  spaced  "},     // one pair of quotes comes off, inner blanks stay
        {"Init", "Single", "x"},
        {"Init", "Half", "\"open"},
        {"Init", "Empty", ""},
        {"Init", "Late", std::nullopt},       // only the first section of a name counts
        {"Features", "TestForMMX", "1"},
        {"Init", "stray", std::nullopt},
        {"Missing", "Accuracy", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doc.get(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    EXPECT_EQ(doc.getInt("Init", "Accuracy", 5), 300);
    EXPECT_EQ(doc.getInt("Init", "Hex", 5), 31);
    EXPECT_EQ(doc.getInt("Init", "Negative", 5), -12);
    EXPECT_EQ(doc.getInt("Init", "Word", 5), 0);     // present but not a number
    EXPECT_EQ(doc.getInt("Init", "Nothing", 5), 5);
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"Init", "features"}));
    EXPECT_EQ(doc.keys("INIT"), (std::vector<std::string>{"Accuracy", "Quoted", "Single", "Half", "Hex",
                                                          "Negative", "Word", "Empty"}));
}

TEST(IniDocument, ChangesKeepEverythingElse) {
    IniDocument doc = IniDocument::parse(kIni);
    EXPECT_TRUE(doc.set("INIT", "accuracy", "250"));
    EXPECT_TRUE(doc.set("Features", "New", "v"));
    EXPECT_TRUE(doc.set("Path", "TRL", "D:\\Libraries"));
    EXPECT_TRUE(doc.removeKey("init", "Word"));
    EXPECT_FALSE(doc.removeKey("init", "Word"));
    const std::string text = doc.serialize();
    EXPECT_NE(text.find("; program settings\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Init]\r\naccuracy=250\r\nQuoted="), std::string::npos);
    EXPECT_NE(text.find("TestForMMX=1\r\nNew=v\r\n[INIT]"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n[Path]\r\nTRL=D:\\Libraries\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Word"), std::string::npos);
    EXPECT_EQ(IniDocument::parse(text).get("path", "trl"), "D:\\Libraries");

    EXPECT_TRUE(doc.removeSection("init"));
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"features", "Path"}));
}

TEST(IniDocument, RefusesTextsTheFileCannotHold) {
    IniDocument doc;
    EXPECT_FALSE(doc.set("Init", "Key", "two\nlines"));
    EXPECT_FALSE(doc.set("Init", "a=b", "v"));
    EXPECT_FALSE(doc.set("In]it", "Key", "v"));
    EXPECT_FALSE(doc.set("", "Key", "v"));
    EXPECT_FALSE(doc.set("Init", " ", "v"));
    EXPECT_FALSE(doc.set("Init", ";Key", "v"));
    EXPECT_EQ(doc.serialize(), "");
}

TEST(IniDocument, KeepsTheFilesEncoding) {
    // A file made on Windows (cp1252 bytes) stays cp1252; a UTF-8 file stays UTF-8.
    IniDocument windows = IniDocument::parse("[Users]\nLast=Jos\xE9\n");
    EXPECT_FALSE(windows.isUtf8());
    EXPECT_EQ(windows.get("Users", "Last"), "Jos\xE9");
    windows.set("Users", "Next", "Ni\xF1o");
    EXPECT_EQ(windows.serialize(), "[Users]\nLast=Jos\xE9\nNext=Ni\xF1o\n");

    IniDocument utf8 = IniDocument::parse("\xEF\xBB\xBF[Users]\nLast=Jos\xC3\xA9\n");
    EXPECT_TRUE(utf8.isUtf8());
    EXPECT_EQ(utf8.get("users", "last"), "Jos\xE9");
    utf8.set("Users", "Next", "Ni\xF1o");
    EXPECT_EQ(utf8.serialize(), "\xEF\xBB\xBF[Users]\nLast=Jos\xC3\xA9\nNext=Ni\xC3\xB1o\n");
}

TEST(PrivateProfile, ReadsAndWritesFiles) {
    const fs::path file = freshFolder() / "sub" / "PARLAVO.INI";
    EXPECT_EQ(platform::getPrivateProfileString(file, "Init", "AGCSupport", "None"), "None");
    EXPECT_TRUE(platform::writePrivateProfileString(file, "Init", "AGCSupport", "Yes"));
    EXPECT_TRUE(platform::writePrivateProfileInt(file, "Init", "Accuracy", 300));
    EXPECT_EQ(platform::getPrivateProfileString(file, "INIT", "agcsupport", "None"), "Yes");
    EXPECT_EQ(platform::getPrivateProfileInt(file, "Init", "Accuracy", 0), 300);
    EXPECT_EQ(readFile(file), "[Init]\nAGCSupport=Yes\nAccuracy=300\n");

    // A change made by someone else is seen at the next call.
    writeFile(file, "[Init]\nAccuracy=280\n");
    EXPECT_EQ(platform::getPrivateProfileInt(file, "Init", "Accuracy", 0), 280);
    EXPECT_TRUE(platform::deletePrivateProfileKey(file, "Init", "Accuracy"));
    EXPECT_TRUE(platform::deletePrivateProfileKey(file, "Init", "Accuracy"));
    EXPECT_TRUE(platform::writePrivateProfileString(file, "Other", "k", "v"));
    EXPECT_EQ(platform::getPrivateProfileSectionNames(file), (std::vector<std::string>{"Init", "Other"}));
    EXPECT_TRUE(platform::deletePrivateProfileSection(file, "init"));
    EXPECT_EQ(platform::getPrivateProfileKeyNames(file, "other"), std::vector<std::string>{"k"});
    EXPECT_EQ(readFile(file), "[Other]\nk=v\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(PrivateProfile, FailedWriteLeavesFileAlone) {
    const fs::path folder = freshFolder();
    const fs::path file = folder / "locked" / "x.ini";
    fs::create_directories(file.parent_path());
    writeFile(file, "[A]\nk=1\n");
    EXPECT_FALSE(platform::writePrivateProfileString(file, "A", "k", "line\nbreak"));
    // A path whose folder is a file cannot be written.
    writeFile(folder / "plain", "");
    EXPECT_FALSE(platform::writePrivateProfileString(folder / "plain" / "x.ini", "A", "k", "2"));
    EXPECT_EQ(readFile(file), "[A]\nk=1\n");
    // A file that is there but cannot be read is never replaced.
    fs::create_directories(folder / "dir.ini");
    EXPECT_FALSE(platform::writePrivateProfileString(folder / "dir.ini", "A", "k", "2"));
    EXPECT_TRUE(fs::is_directory(folder / "dir.ini"));
}

TEST(PrivateProfile, ThreadsChangingOneFileLoseNothing) {
    const fs::path file = freshFolder() / "shared.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&file, t] {
            for (int i = 0; i < 10; ++i) {
                platform::writePrivateProfileInt(file, "T" + std::to_string(t), "K" + std::to_string(i), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(platform::getPrivateProfileKeyNames(file, "T" + std::to_string(t)).size(), 10u);
    }
}

TEST(PrivateProfile, UserFolderFollowsXdgConfigHome) {
    const fs::path folder = freshFolder();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(platform::userSettingsFolder(), folder / "parlavo");
    setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored, as the standard says
    setenv("HOME", "/home/learner", 1);
    EXPECT_EQ(platform::userSettingsFolder(), fs::path("/home/learner/.config/parlavo"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::userSettingsFolder(), fs::path("/home/learner/.config/parlavo"));
}

TEST(RegistryStore, KeysValuesAndEnumeration) {
    RegistryStore store;
    const char* app = "Software\\Quillmark\\Parlavo";
    EXPECT_FALSE(store.keyExists(app));
    EXPECT_TRUE(store.setString("Software\\Quillmark\\Parlavo\\Path", "TRL", "D:\\Libraries"));
    EXPECT_TRUE(store.setDword("software\\quillmark\\parlavo\\Settings", "Count", 42));
    EXPECT_TRUE(store.setString(app, "", "default"));
    EXPECT_TRUE(store.setString(app, "CURRENT_USER", "Jos\xE9"));
    EXPECT_TRUE(store.createKey("Software\\Quillmark\\Parlavo\\Empty"));

    EXPECT_TRUE(store.keyExists("SOFTWARE\\QUILLMARK\\PARLAVO\\PATH"));
    EXPECT_EQ(store.getString("software\\quillmark\\parlavo\\path", "trl"), "D:\\Libraries");
    EXPECT_EQ(store.getDword("Software\\Quillmark\\Parlavo\\Settings", "count"), 42u);
    EXPECT_EQ(store.getString("Software\\Quillmark\\Parlavo\\Settings", "Count"), std::nullopt); // other type
    EXPECT_EQ(store.valueType(app, ""), RegistryStore::ValueType::String);
    EXPECT_EQ(store.subkeys(app), (std::vector<std::string>{"Empty", "Path", "Settings"}));
    EXPECT_EQ(store.valueNames(app), (std::vector<std::string>{"", "CURRENT_USER"}));
    EXPECT_TRUE(store.subkeys("Nowhere").empty());

    // A value changes its type in place; names keep their first spelling.
    EXPECT_TRUE(store.setDword(app, "current_user", 7));
    EXPECT_EQ(store.valueNames(app), (std::vector<std::string>{"", "CURRENT_USER"}));
    EXPECT_EQ(store.getDword(app, "CURRENT_USER"), 7u);

    EXPECT_TRUE(store.deleteValue(app, ""));
    EXPECT_FALSE(store.deleteValue(app, ""));
    EXPECT_TRUE(store.deleteKey("Software\\Quillmark"));
    EXPECT_FALSE(store.keyExists("Software\\Quillmark\\Parlavo\\Path"));
    EXPECT_TRUE(store.keyExists("Software"));
    EXPECT_FALSE(store.deleteKey("Software\\Quillmark"));
    EXPECT_FALSE(store.setString("", "x", "y"));
}

TEST(RegistryStore, PersistsEveryChangeAndReloads) {
    const fs::path file = freshFolder() / "parlavo" / "registry.reg";
    {
        RegistryStore store(file);
        store.setString("Software\\Quillmark\\Parlavo\\ClientInfo", "GUID", "a\"b\\c\nd \xE9");
        store.setDword("Software\\Quillmark\\Parlavo", "Broadcast", 0xFFFFFFFFu);
        store.createKey("Software\\Promotions\\Offer1");
    }
    const std::string text = readFile(file);
    EXPECT_NE(text.find("[Software\\Quillmark\\Parlavo]\n\"Broadcast\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(text.find("\"GUID\"=\"a\\\"b\\\\c\\nd \xC3\xA9\"\n"), std::string::npos);

    RegistryStore again(file);
    EXPECT_EQ(again.getString("Software\\Quillmark\\Parlavo\\ClientInfo", "GUID"), "a\"b\\c\nd \xE9");
    EXPECT_EQ(again.getDword("Software\\Quillmark\\Parlavo", "Broadcast"), 0xFFFFFFFFu);
    EXPECT_EQ(again.subkeys("Software\\Promotions"), std::vector<std::string>{"Offer1"});
    EXPECT_EQ(again.toText(), text);
}

TEST(RegistryStore, ReadOnlyAndUnwritableStoresChangeNothing) {
    const fs::path folder = freshFolder();
    writeFile(folder / "machine.reg", "[Software\\Havelstone Software\\KVB]\n\"Broadcast\"=dword:00000001\n");
    RegistryStore machine(folder / "machine.reg", true);
    EXPECT_EQ(machine.getDword("Software\\Havelstone Software\\KVB", "Broadcast"), 1u);
    EXPECT_FALSE(machine.setDword("Software\\Havelstone Software\\KVB", "Broadcast", 0));
    EXPECT_FALSE(machine.deleteKey("Software"));
    EXPECT_EQ(machine.getDword("Software\\Havelstone Software\\KVB", "Broadcast"), 1u);

    writeFile(folder / "plain", "");
    RegistryStore broken(folder / "plain" / "registry.reg");
    EXPECT_FALSE(broken.setString("A", "b", "c"));
    EXPECT_FALSE(broken.keyExists("A")); // the change was taken back

    fs::create_directories(folder / "dir.reg"); // there, but not readable as a file
    RegistryStore unreadable(folder / "dir.reg");
    EXPECT_FALSE(unreadable.setString("A", "b", "c"));
}

TEST(RegistryStore, ToleratesDamagedText) {
    RegistryStore store;
    store.loadText("garbage\n\"orphan\"=\"x\"\n[A\\B]\n\"ok\"=\"1\"\n\"bad\"=dword:xyz\n\"long\"=dword:123456789\n"
                   "\"open\"=\"never closed\n\"after\"=\"quote\"junk\n[]\n\"lost\"=\"y\"\n[A]\n@=dword:00000010\n");
    EXPECT_EQ(store.valueNames("A\\B"), std::vector<std::string>{"ok"});
    EXPECT_EQ(store.getDword("A", ""), 16u);
    EXPECT_EQ(store.subkeys(""), std::vector<std::string>{"A"});
}

TEST(AtomicFile, ReplacesWholeFile) {
    const fs::path file = freshFolder() / "a" / "b.bin";
    std::error_code error;
    ASSERT_TRUE(platform::writeFileAtomically(file, std::string("first\0x", 7), error));
    ASSERT_TRUE(platform::writeFileAtomically(file, "second", error));
    std::string bytes;
    ASSERT_FALSE(platform::readWholeFile(file, bytes));
    EXPECT_EQ(bytes, "second");
}

} // namespace
