#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/ui/Font.h"

using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The "file" line a list of fonts found holds for `path` as it is now.
std::string fileLine(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return "file\t" + path.string() + "\t" + std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtim.tv_sec) + "\t" +
           std::to_string(st.st_mtim.tv_nsec) + "\n";
}

// Each test is a start, or several, of a program whose cache and data folders are its own.
class FontFolders : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(PARLAVO_TEST_TMP) / ("FontFolders." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data" / "fonts");
        for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "FONTCONFIG_FILE"})
            if (const char* value = std::getenv(name)) saved_[name] = value;
        setCacheHome(dir_ / "cache");
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        forgetFontFolderLookups();
    }
    void TearDown() override {
        for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "FONTCONFIG_FILE"}) {
            if (saved_.count(name)) ::setenv(name, saved_[name].c_str(), 1);
            else ::unsetenv(name);
        }
        forgetFontFolderLookups();
        fs::remove_all(dir_);
    }
    void setCacheHome(const fs::path& path) {
        cacheHome_ = path;
        ::setenv("XDG_CACHE_HOME", path.c_str(), 1);
    }
    fs::path kept() const { return cacheHome_ / "parlavo" / "font-folders"; }

    // Resolves `face` as a new start would, saying whether the font folders were read for it.
    FontFile newStart(const char* face, bool& foldersRead, bool bold = false, bool italic = false) {
        forgetFontFolderLookups();
        const int before = fontFolderReads();
        const FontFile found = resolveFontFile(face, bold, italic);
        foldersRead = fontFolderReads() != before;
        return found;
    }

    fs::path dir_;
    fs::path cacheHome_;
    std::map<std::string, std::string> saved_;
};

} // namespace

// The faces of the first start, found anew in the font folders, are found by the next start without
// reading them, the same files and families; a face the folders lack still comes from the system's
// full configuration.
TEST_F(FontFolders, ANextStartFindsTheSameFacesWithoutReadingTheFolders) {
    struct Face {
        const char* name;
        bool bold;
        bool italic;
    };
    const Face faces[] = {{"Arial", false, false},   {"Arial", true, false},       {"Times New Roman", false, true},
                          {"Courier New", true, true}, {"Liberation Serif", true, false}, {"IndexFont", false, false},
                          {"DejaVu Sans", false, false}};
    std::vector<FontFile> first;
    const int before = fontFolderReads();
    for (const Face& f : faces) first.push_back(resolveFontFile(f.name, f.bold, f.italic));
    EXPECT_EQ(fontFolderReads(), before + 1);
    ASSERT_TRUE(fs::exists(kept()));

    forgetFontFolderLookups();
    const int second = fontFolderReads();
    for (std::size_t i = 0; i < std::size(faces); ++i) {
        const Face& f = faces[i];
        const FontFile found = resolveFontFile(f.name, f.bold, f.italic);
        EXPECT_FALSE(found.file.empty()) << f.name;
        EXPECT_EQ(found, first[i]) << f.name;
        EXPECT_EQ(found, resolveFontFile(f.name, f.bold, f.italic, FontLookup::FullConfiguration)) << f.name;
    }
    EXPECT_EQ(fontFolderReads(), second) << readText(kept());
}

// A list of fonts found that no longer holds, or that cannot be read, is not used: the folders are
// read again, the right file comes back, and a list that holds is kept for the start after.
TEST_F(FontFolders, AListThatNoLongerHoldsIsReadAgainFromTheFolders) {
    bool read = false;
    const FontFile real = newStart("Arial", read);
    ASSERT_TRUE(read);
    ASSERT_FALSE(real.file.empty());
    // A fresh list is made to name a copy of the regular face's file, which then goes, grows or is
    // touched; or the list is damaged; or a font folder changes.
    const fs::path copy = dir_ / "copy.ttf";
    const auto listNamingCopy = [&] {
        fs::remove_all(kept());
        ASSERT_EQ(newStart("Arial", read), real);
        fs::copy_file(real.file, copy, fs::copy_options::overwrite_existing);
        std::string text = readText(kept());
        const std::size_t line = text.find("file\t" + real.file + "\t");
        ASSERT_NE(line, std::string::npos) << text;
        text.erase(line, text.find('\n', line) + 1 - line);
        replaceAll(text, "\t" + real.file + "\t", "\t" + copy.string() + "\t");
        text.insert(text.find("face\t"), fileLine(copy));
        writeText(kept(), text);
        // A list that holds is used as it stands.
        ASSERT_EQ(newStart("Arial", read).file, copy.string());
        ASSERT_FALSE(read);
    };

    const auto cutLast = [&](const std::string& tail) {
        std::string text = readText(kept());
        ASSERT_GE(text.size(), tail.size());
        ASSERT_EQ(text.substr(text.size() - tail.size()), tail);
        writeText(kept(), text.substr(0, text.size() - tail.size()));
    };
    const auto touch = [&](const fs::path& path) {
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the file is gone", [&] { fs::remove(copy); }},
        {"the file's size changed", [&] { std::ofstream(copy, std::ios::app) << 'x'; }},
        {"the file's time changed", [&] { touch(copy); }},
        {"a font folder changed", [&] { writeText(dir_ / "data" / "fonts" / "new.ttf", "new"); }},
        {"a font folder's time changed", [&] { touch(dir_ / "data" / "fonts"); }},
        {"the list is cut short", [&] { cutLast("end\n"); }},
        {"the list's last line is cut", [&] { cutLast("\n"); }},
        {"a face names a file the list does not stamp",
         [&] {
             std::string text = readText(kept());
             replaceAll(text, fileLine(copy), "");
             writeText(kept(), text);
         }},
        {"the list is garbage", [&] { writeText(kept(), std::string("\0\xff\tface\n", 8)); }},
        {"the list is of another version",
         [&] {
             std::string text = readText(kept());
             replaceAll(text, "parlavo font folders 1\n", "parlavo font folders 2\n");
             writeText(kept(), text);
         }},
        {"the list is a folder",
         [&] {
             fs::remove(kept());
             fs::create_directories(kept() / "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listNamingCopy();
        c.change();
        const FontFile found = newStart("Arial", read);
        EXPECT_TRUE(read);
        EXPECT_EQ(found, real);
        if (!fs::is_directory(kept())) {
            // Found anew, kept anew: the start after reads nothing.
            EXPECT_EQ(newStart("Arial", read), real);
            EXPECT_FALSE(read);
        }
    }
}

// A cache folder that cannot be written is no error: every start reads the folders.
TEST_F(FontFolders, ACacheFolderThatCannotBeWrittenLeavesTheFolderLookups) {
    writeText(dir_ / "plain", "not a folder");
    setCacheHome(dir_ / "plain" / "cache");
    bool read = false;
    const FontFile first = newStart("Times New Roman", read, true);
    EXPECT_TRUE(read);
    EXPECT_EQ(first.family, "Liberation Serif");
    EXPECT_EQ(newStart("Times New Roman", read, true), first);
    EXPECT_TRUE(read);
}

// A configuration chosen through the environment may name other folders: the list kept is neither
// used nor read then.
TEST_F(FontFolders, AConfigurationChosenThroughTheEnvironmentBypassesTheList) {
    bool read = false;
    const FontFile real = newStart("Courier New", read);
    ASSERT_TRUE(read);
    std::string text = readText(kept());
    replaceAll(text, "\tLiberation Mono\n", "\tElsewhere Mono\n");
    writeText(kept(), text);
    EXPECT_EQ(newStart("Courier New", read).family, "Elsewhere Mono"); // the list is used as it stands
    ::setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1);
    EXPECT_EQ(newStart("Courier New", read), real);
    EXPECT_FALSE(read);
}
