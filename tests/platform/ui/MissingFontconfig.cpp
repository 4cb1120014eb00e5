// The font code built to load a fontconfig that is not there (see CMakeLists.txt): a system without
// it still finds the faces an earlier start kept, draws any other face in the nearest kept one (as
// fontconfig substitutes), says so once with the library named, and never crashes; without a kept
// list no face is found, and the library is named as the reason.
#include "platform/ui/Font.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

// "PATH SECONDS NANOSECONDS" of a folder or "PATH -" when it is not there, and "PATH SIZE SECONDS
// NANOSECONDS" of a file, as the kept list writes them.
std::string stamped(const fs::path& path, bool folder) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path.string() + "\t-";
    return path.string() + (folder ? "" : "\t" + std::to_string(st.st_size)) + "\t" + std::to_string(st.st_mtim.tv_sec) + "\t" +
           std::to_string(st.st_mtim.tv_nsec);
}

fs::path systemFontFile(const std::string& name) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/share/fonts", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name) return it->path();
    return {};
}

} // namespace

TEST(MissingFontconfig, OnlyTheFacesKeptFromAnEarlierStartAreFoundAndTheLibraryIsNamedOnce) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "MissingFontconfig";
    fs::remove_all(dir);
    fs::create_directories(dir / "cache" / "parlavo");
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("HOME", dir.c_str(), 1);
    const fs::path regular = systemFontFile("LiberationSans-Regular.ttf");
    ASSERT_FALSE(regular.empty()) << "the Liberation fonts the program uses are not installed";
    {
        // The list a start with fontconfig kept: the regular face of Liberation Sans only.
        std::ofstream list(dir / "cache" / "parlavo" / "font-folders");
        list << "parlavo font folders 1\n";
        for (const fs::path& folder : {fs::path("/usr/share/fonts"), fs::path("/usr/local/share/fonts"), dir / "data" / "fonts", dir / ".fonts"})
            list << "folder\t" << stamped(folder, true) << "\n";
        list << "file\t" << stamped(regular, false) << "\n"
             << "face\tLiberation Sans\t0\t0\t" << regular.string() << "\tLiberation Sans\nend\n";
    }
    testsupport::LogCapture log;

    EXPECT_EQ(resolveFontFile("Arial", false, false), (FontFile{regular.string(), "Liberation Sans"}));
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfFaceName = "Arial";
    const FontPtr font = Font::create(lf);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->glyph('A').width, 0);
    EXPECT_EQ(log.Text(), "") << "the kept face needs no fontconfig";

    // Every other face, and any face asked of the full configuration, is the kept one.
    const FontFile kept{regular.string(), "Liberation Sans"};
    lf.lfWeight = FW_BOLD;
    const FontPtr bold = Font::create(lf);
    ASSERT_NE(bold, nullptr);
    EXPECT_GT(bold->glyph('A').width, 0);
    EXPECT_EQ(resolveFontFile("Times New Roman", false, true), kept);
    EXPECT_EQ(resolveFontFile("Arial", false, false, FontLookup::FullConfiguration), kept);
    forgetFontFolderLookups();
    EXPECT_EQ(resolveFontFile("Courier New", true, false), kept);
    const std::string said = "Fonts: " PARLAVO_FONTCONFIG_LIBRARY " cannot be loaded: ";
    const std::string text = log.Text();
    const std::size_t first = text.find(said);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(said, first + 1), std::string::npos) << "said more than once:\n" << text;
    EXPECT_EQ(fontLookupProblem().rfind(PARLAVO_FONTCONFIG_LIBRARY " cannot be loaded: ", 0), 0u) << fontLookupProblem();

    // No list kept: no face at all.
    fs::remove(dir / "cache" / "parlavo" / "font-folders");
    forgetFontFolderLookups();
    EXPECT_EQ(resolveFontFile("Arial", false, false), FontFile{});
    lf.lfHeight = -17;
    EXPECT_EQ(Font::create(lf), nullptr);
    fs::remove_all(dir);
}
