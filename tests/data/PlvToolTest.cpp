// The plv tool, run as the course builder runs it.
#include "data/InfoManager.h"
#include "platform/storage/CompoundFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using ToolRun = testsupport::Outcome;

// `environment` goes before the command ("NAME=value ...").
ToolRun plv(const std::string& arguments, const std::string& environment = "") {
    // The command goes through a shell and only the tool's path is quoted here, so callers must
    // quote arguments with special characters themselves. Error output is merged in, which lets
    // the tests look for messages in one text.
    return testsupport::runCapturing(environment + " " + testsupport::shellQuote(PARLAVO_BINARY_DIR "/tools/plv/plv") + " " +
                                     arguments + " 2>&1");
}

// Binary mode keeps tabs, line ends and byte-order marks exactly as given. The stream is a
// temporary that closes at the end of its statement, so the tool finds a complete file.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text, so a test that expects old content also fails
// when the file is gone.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test an empty folder named after it. The folder is cleared at the start and not at
// the end, so the files of a failed test can still be looked at.
class PlvTool : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(PARLAVO_TEST_TMP) / (std::string("PlvTool.") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    fs::path m_dir;
};

} // namespace

TEST_F(PlvTool, ImportsAChapterWithItsGrammarsAndDumpsIt) {
    const fs::path src = m_dir / "src";
    // The stem is the first part of the grammar names, followed by the number from the output
    // file's name: EN with Chapter01.PLV gives EN01VCBN.
    write(src / "Info.tsv", "# comments and empty lines are skipped\n\n1\tStem\tEN\t0\n2\tLanguage\tEnglish\t3\n");
    write(src / "ChapterActivitiesManager.tsv", "1\t4\t2\tListen\t\t1\t0\n");
    write(src / "Headings.tsv", "1\tFood\t0\tFood\n");
    // These two words test how spoken text is made. "the" and "bread, -s" become "the bread", cut
    // at the comma, while "milk (n)" loses the bracketed part but keeps the blank before it.
    write(src / "Vocabulary.tsv",
          "11\t1\t1\t0\tthe\tbread, -s\tel\tpan\t1\t1\t1\t1\t1\t0\t0\t0\t\t0\t0\t\n"
          "12\t1\t1\t0\t\tmilk (n)\t\tleche\t1\t1\t0\t0\t0\t0\t0\t0\t\t0\t0\t\n");
    // The answer file is named with two digits more than the file on disk: EN01HDS01 is looked up
    // in TXT/EN01HDS.txt, under the item's number 301.
    write(src / "HowDoYouSay.tsv", "301\tbread\tpan\t0\t1\t\tEN01HDS01\t\t1\n");
    // A block starts with the item's number and ends at the semicolon. The lines between become
    // the answer, each with its line end.
    write(src / "TXT/EN01HDS.txt", "301\nbread\nsome bread\n;\n");
    // The block's heading is added to the file's name, so block 01 of EN01HSBN becomes the grammar
    // EN01HSBN01 in a file of its own.
    write(src / "TXT/EN01HSBN.txt", "01\n: \"bread\"\n| \"some bread\"\n;\n");
    const fs::path out = m_dir / "DATA/Chapter01.PLV";
    // The test makes the folder for the chapter file, but leaves the Speech folder to the tool.
    fs::create_directories(out.parent_path());
    const ToolRun import = plv("import --prefix EN01VS --extra EN01VSN --authoring " + src.string() + " --grammars " +
                           (m_dir / "Speech").string() + " " + src.string() + " " + out.string());
    ASSERT_EQ(import.status, 0) << import.output;

    std::ifstream vocabulary(m_dir / "Speech/EN01VCBN.bnf");
    const std::string bnf((std::istreambuf_iterator<char>(vocabulary)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bnf, "!grammar EN01VCBN;\n!language \"American English GI\";\n!start <EN01VCBN>;\n<EN01VCBN>\n"
                   ": \"the bread\"\n| \"milk \";\n") << "the cut part ends the line; a removed (part) may leave a blank";
    std::ifstream hds(m_dir / "Speech/EN01HSBN01.bnf");
    const std::string hdsText((std::istreambuf_iterator<char>(hds)), std::istreambuf_iterator<char>());
    // Looks for the rule alone, so the header lines of this grammar are not tied down here.
    EXPECT_NE(hdsText.find("<EN01HSBN01>\n: \"bread\"\n| \"some bread\"\n;\n"), std::string::npos) << hdsText;

    const ToolRun dump = plv("dump " + out.string());
    ASSERT_EQ(dump.status, 0) << dump.output;
    // Names as the word screens look them up: the word, its picture, and a second-prefix sound.
    for (const char* name : {"SND_VS_EN01VSS0011\"", "ANI_VS_EN01VSP0011\"", "SND_VS_EN01VSNS0301\""}) {
        // Names are built from a prefix, S for the sound or P for the picture, and the id in four
        // digits: word 11 gives EN01VSS0011. Item 301 takes the --extra prefix and gives
        // EN01VSNS0301. The closing quote in the pattern makes sure the name ends there.
        EXPECT_NE(dump.output.find(name), std::string::npos) << name << "\n" << dump.output;
    }
    // The dump writes line ends as \n, so the pattern holds a backslash and an n, not a real line
    // break.
    EXPECT_NE(dump.output.find("m_strAnswer = \"bread\\nsome bread\\n\""), std::string::npos);
    EXPECT_NE(dump.output.find("m_nFlags = 1"), std::string::npos);

    const ToolRun check = plv("check --strict " + out.string());
    EXPECT_EQ(check.status, 0) << check.output;
}

// A chapter without how-do-you-say items gets no grammar for them, but the empty list is stored:
// loading the file finds every stream it reads.
TEST_F(PlvTool, ChapterWithoutHowDoYouSayStoresTheEmptyList) {
    // Neither HowDoYouSay.tsv nor a TXT folder is written, so the tool must cope with both being
    // absent.
    const fs::path src = m_dir / "src";
    write(src / "Info.tsv", "1\tStem\tEN\t0\n");
    write(src / "Headings.tsv", "1\tFood\t0\tFood\n");
    write(src / "Vocabulary.tsv", "11\t1\t1\t0\tthe\tbread\tel\tpan\t1\t1\t1\t1\t1\t0\t0\t0\t\t0\t0\t\n");
    const fs::path out = m_dir / "DATA/Chapter02.PLV";
    fs::create_directories(out.parent_path());
    const ToolRun import = plv("import --authoring " + src.string() + " --grammars " + (m_dir / "Speech").string() +
                               " " + src.string() + " " + out.string());
    ASSERT_EQ(import.status, 0) << import.output;
    // The vocabulary grammar shows that grammars were written at all. Without it, the missing
    // how-do-you-say grammar below would prove nothing.
    EXPECT_TRUE(fs::exists(m_dir / "Speech/EN02VCBN.bnf"));
    EXPECT_FALSE(fs::exists(m_dir / "Speech/EN02HSBN.bnf"));

    const ToolRun dump = plv("dump " + out.string());
    ASSERT_EQ(dump.status, 0) << dump.output;
    // The dump reports an absent stream with these words, so a list that was left out differs from
    // one stored with no entries.
    EXPECT_EQ(dump.output.find("doesn't exist"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("list \"HowDoYouSay\": 0"), std::string::npos) << dump.output;
}

TEST_F(PlvTool, ImportErrorsNameTableAndLine) {
    const fs::path src = m_dir / "src";
    write(src / "Courses.tsv", "1\tBasics\t0\t\t\t\t\t0\n2\ttoo few\n");
    write(src / "Talents.tsv", "1\tx\n1\ty\n");
    write(src / "Nonsense.tsv", "1\n");
    const ToolRun import = plv("import " + src.string() + " " + (m_dir / "global.plv").string());
    EXPECT_EQ(import.status, 1);
    // The type string has one letter per field, and its length is the number of fields: ISISSSSB
    // is 8.
    EXPECT_NE(import.output.find("Courses.tsv:2: 2 fields, the list Courses takes 8 (ISISSSSB)"), std::string::npos)
        << import.output;
    // All three tables are reported from one run, so the import must go on checking after the
    // first error.
    EXPECT_NE(import.output.find("Talents.tsv:2: key 1 is already used by line 1"), std::string::npos);
    EXPECT_NE(import.output.find("Nonsense.tsv: no list of that name"), std::string::npos);
    // One bad table is enough to keep the output from being written.
    EXPECT_FALSE(fs::exists(m_dir / "global.plv"));

    // Status 2 means the command line itself was wrong, status 1 that a proper command failed.
    EXPECT_EQ(plv("").status, 2);
    const ToolRun bad = plv("dump " + (m_dir / "missing.plv").string());
    EXPECT_EQ(bad.status, 1);
}

TEST_F(PlvTool, DumpAndCheckSayWhenAFileIsDamaged) {
    const fs::path file = m_dir / "Ann.usr";
    {
        InfoManager author("");
        author.m_strUserPath = file.string();
        StatisticsResult statistics;
        statistics.m_strCode = "SIGNIN";
        // Enough records to make the Statistics stream longer than the 1000 bytes cut off below.
        // Nothing saves them explicitly: AddStatistics has to reach the disk by itself, and the
        // manager is gone before the file is cut.
        for (int i = 0; i < 500; ++i) {
            author.m_UserDataManager.AddStatistics(statistics);
        }
    }
    fs::resize_file(file, fs::file_size(file) - 1000); // its last stream now runs past the end
    for (const char* command : {"dump", "check"}) {
        const ToolRun run = plv(std::string(command) + " " + file.string());
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find("is damaged"), std::string::npos) << command << ": " << run.output;
        // The message has to name the stream, so a general complaint about the file is not enough.
        EXPECT_NE(run.output.find("Stream Statistics is damaged"), std::string::npos) << run.output;
    }
}

TEST_F(PlvTool, ImportRefusesBadNumbersFlagsRowsAndTables) {
    const fs::path src = m_dir / "src";
    // Courses: ISISSSSB, read as %u, text, %d, texts, and three fields the class skips.
    write(src / "Courses.tsv", "99999999999999999999\tA\t0\t\t\t\t\t0\n"
                               "4294967296\tA\t0\t\t\t\t\t0\n"
                               "0x10\tA\t0\t\t\t\t\t0\n"
                               "abc\tA\t0\t\t\t\t\t0\n"
                               "12abc\tA\t0\t\t\t\t\t0\n"
                               "-1\tA\t0\t\t\t\t\t0\n"
                               "7\tA\t2147483648\t\t\t\t\t0\n"
                               "8\tA\t0\t\t\t\t\t2\n"
                               "\t\t\t\t\t\t\t\n"
                               "10\tgood\t-5\t\t\t\t\t1\n"
                               "11\tunset number and flag\t\t\t\t\t\t\n");
    // The literal is split because a 1 directly after \xBF would be read as another hex digit.
    write(src / "Talents.tsv", "\xEF\xBB\xBF" "1\tx\n");
    // A folder with a table's name must be reported, not skipped or read as an empty table.
    fs::create_directories(src / "CourseItems.tsv");
    const fs::path out = m_dir / "global.plv";
    write(out, "the old file");
    const ToolRun import = plv("import " + src.string() + " " + out.string());
    EXPECT_EQ(import.status, 1);
    const std::string expected[] = {
        "Courses.tsv:1: field 1 \"99999999999999999999\" is out of range (-2147483648 to 4294967295), read as %u or %d",
        "Courses.tsv:2: field 1 \"4294967296\" is out of range",
        "Courses.tsv:3: field 1 \"0x10\" is not a number",
        "Courses.tsv:4: field 1 \"abc\" is not a number",
        "Courses.tsv:5: field 1 \"12abc\" is not a number",
        "Courses.tsv:6: field 1 \"-1\" is out of range (0 to 4294967295), read as %u, class CDATAGCourse",
        "Courses.tsv:7: field 3 \"2147483648\" is out of range (-2147483648 to 2147483647), read as %d",
        "Courses.tsv:8: field 8 \"2\" is out of range (0 to 1), read as a yes/no flag",
        "Courses.tsv:9: a row of empty fields",
        "Talents.tsv:1: starts with a UTF-8 byte-order mark",
        "CourseItems.tsv: the table is a directory",
    };
    for (const std::string& e : expected) {
        EXPECT_TRUE(contains(import.output, e)) << e << "\n" << import.output;
    }
    EXPECT_FALSE(contains(import.output, "Courses.tsv:10")) << import.output;
    EXPECT_FALSE(contains(import.output, "Courses.tsv:11")) << "an empty number or flag is 0\n" << import.output;
    // The output is not touched while the tables have errors, even when it held no real data file.
    EXPECT_EQ(readAll(out), "the old file");
}

TEST_F(PlvTool, AuthoringNamesStayInTheirFolders) {
    // Each case puts a path into one name that the tool turns into a file name, and keeps the
    // other names harmless. The error may be just the start of the message, since it is searched
    // for as a part.
    struct Case {
        const char* name;
        const char* stem;
        const char* answerFile;
        const char* grammarText; // the how-do-you-say grammar source
        const char* error;
    } cases[] = {
        {"stem with ..", "../../../outside/PWN", "EN01HDS01", "01\n: \"bread\"\n;\n",
         "Info.tsv:1: the grammar name ../../../outside/PWN01VCBN leaves its folder"},
        {"stem with backslashes", "..\\..\\..\\outside\\PWN", "EN01HDS01", "01\n: \"bread\"\n;\n",
         "Info.tsv:1: the grammar name ..\\..\\..\\outside\\PWN01VCBN leaves its folder"},
        {"absolute stem", "/tmp/PWN", "EN01HDS01", "01\n: \"bread\"\n;\n", "Info.tsv:1: the grammar name /tmp/PWN01"},
        {"answer file", "EN", "..\\..\\outside\\EN01HDS01", "01\n: \"bread\"\n;\n",
         "HowDoYouSay.tsv:1: the answer file ..\\..\\outside\\EN01HDS leaves the TXT folder"},
        {"grammar block suffix", "EN", "EN01HDS01", "/../../../outside/PWN\n: \"bread\"\n;\n",
         "EN01HSBN.txt line 1: the grammar name EN01HSBN/../../../outside/PWN leaves its folder"},
    };
    int number = 0;
    for (const Case& c : cases) {
        // A folder per case, so that files from one case cannot satisfy or spoil the checks of the
        // next.
        const fs::path dir = m_dir / std::to_string(++number);
        const fs::path src = dir / "authoring" / "src";
        write(src / "Info.tsv", std::string("1\tStem\t") + c.stem + "\t0\n2\tLanguage\tEnglish\t3\n");
        write(src / "Headings.tsv", "1\tFood\t0\tFood\n");
        write(src / "Vocabulary.tsv", "11\t1\t1\t0\tthe\tbread\tel\tpan\t1\t1\t1\t1\t1\t0\t0\t0\t\t0\t0\t\n");
        write(src / "HowDoYouSay.tsv", std::string("301\tbread\tpan\t0\t1\t\t") + c.answerFile + "\t\t1\n");
        write(src / "TXT/EN01HDS.txt", "301\nbread\n;\n");
        write(src / "TXT/EN01HSBN.txt", c.grammarText);
        const fs::path out = dir / "DATA/Chapter01.PLV";
        fs::create_directories(out.parent_path());
        const ToolRun import = plv("import --authoring " + src.string() + " --grammars " + (dir / "Speech").string() +
                                   " " + src.string() + " " + out.string());
        EXPECT_EQ(import.status, 1) << c.name << "\n" << import.output;
        // Backslashes must count as separators too, also on systems where they are ordinary
        // characters in a file name.
        EXPECT_TRUE(contains(import.output, c.error)) << c.name << "\n" << import.output;
        EXPECT_FALSE(fs::exists(dir / "outside")) << c.name;
        // Joining a folder with an absolute name yields the absolute name alone, so a stem of
        // /tmp/PWN would otherwise write here.
        EXPECT_FALSE(fs::exists("/tmp/PWN01VCBN.bnf")) << c.name;
        // The chapter is held back as well: a refused name fails the whole import, not just its
        // grammar.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

TEST_F(PlvTool, ImportReplacesOutWholeOrNotAtAll) {
    const fs::path src = m_dir / "src";
    write(src / "Courses.tsv", "1\tBasics\t0\t\t\t\t\t0\n");
    // A folder where OUT belongs is refused, not removed.
    fs::create_directories(m_dir / "folder.plv");
    // Replacing a folder would lose what is in it, so the import must stop even though its tables
    // are correct.
    const ToolRun folder = plv("import " + src.string() + " " + (m_dir / "folder.plv").string());
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(contains(folder.output, "is a folder")) << folder.output;
    EXPECT_TRUE(fs::is_directory(m_dir / "folder.plv"));

    // Whatever OUT held before (here not even a compound file), a new file replaces it.
    const fs::path out = m_dir / "global.plv";
    write(out, "not a data file");
    // The old content is not opened as a data file first, or this text would make the import fail.
    ASSERT_EQ(plv("import " + src.string() + " " + out.string()).status, 0);
    const ToolRun dump = plv("dump " + out.string());
    ASSERT_EQ(dump.status, 0) << dump.output;
    EXPECT_TRUE(contains(dump.output, "m_strTitle = \"Basics\"")) << dump.output;
}

// Every write-side call of the import fails in turn, as a full disk would make it: the import
// then fails and OUT is the old file to the byte, or the import succeeds with the new file.
TEST_F(PlvTool, ImportKeepsTheOldFileWholeAtEveryFailingWrite) {
    const fs::path oldSrc = m_dir / "old";
    const fs::path src = m_dir / "new";
    write(oldSrc / "Courses.tsv", "1\tOld\t0\t\t\t\t\t0\n");
    std::string courses;
    // 300 long titles make the new file much bigger than the old one, which gives the loop below
    // more writes to fail.
    for (int i = 1; i <= 300; ++i) {
        courses += std::to_string(i) + "\tNew course with a longer title " + std::to_string(i) + "\t0\t\t\t\t\t0\n";
    }
    write(src / "Courses.tsv", courses);
    const fs::path out = m_dir / "global.plv";
    ASSERT_EQ(plv("import " + oldSrc.string() + " " + out.string()).status, 0);
    const std::string oldBytes = readAll(out);
    const fs::path fresh = m_dir / "fresh.plv";
    // The same import into another file, without faults, is the reference for what a complete new
    // file contains.
    ASSERT_EQ(plv("import " + src.string() + " " + fresh.string()).status, 0);
    // The dump begins with the name of the file, which differs between the two files, so it is cut
    // off before comparing.
    const std::string newDump = plv("dump " + fresh.string()).output.substr(fresh.string().size());

    const fs::path report = m_dir / "fired.txt";
    int failedWrites = 0;
    // Fails call 1, then call 2, and so on until a run has fewer calls than the number asked for.
    // The limit of 1000 merely stops a loop that would not end.
    for (int call = 1; call < 1000; ++call) {
        fs::copy_file(m_dir / "global.plv", m_dir / "before.plv", fs::copy_options::overwrite_existing);
        // The report has to go before each run, since its existence is what shows that this run's
        // fault took place.
        fs::remove(report);
        const ToolRun run = plv("import " + src.string() + " " + out.string(),
                                "PARLAVO_FAIL_CALL=" + std::to_string(call) + " PARLAVO_FAIL_REPORT=" + report.string() +
                                    " " + testsupport::preloading(PARLAVO_FAIL_SHIM));
        if (!fs::exists(report)) {
            // Past the last call: the import ran without a fault.
            EXPECT_EQ(run.status, 0) << run.output;
            // Guards against a loop that ends at once because the calls were not being counted.
            EXPECT_GT(call, 5);
            break;
        }
        const std::string fired = readAll(report);
        const std::string dump = plv("dump " + out.string()).output;
        // The length is tested first because substr throws when it starts past the end, as it
        // could after a failed dump.
        const bool isNew = dump.size() > out.string().size() && dump.substr(out.string().size()) == newDump;
        // Success with anything but the new content would mean that a failed call went unnoticed.
        if (run.status == 0) {
            EXPECT_TRUE(isNew) << "call " << call << " (" << fired << ") made no error, yet OUT is not the new file";
        } else if (fired.starts_with("write") || fired.starts_with("pwrite")) {
            ++failedWrites;
            // Failed writes of data come before the output is replaced, so here nothing but the
            // old bytes will do.
            EXPECT_EQ(readAll(out), oldBytes) << "call " << call << " (" << fired << ")\n" << run.output;
        } else {
            // A failure after the rename (syncing the folder) may leave the new file: whole either way.
            EXPECT_TRUE(readAll(out) == oldBytes || isNew) << "call " << call << " (" << fired << ")\n" << run.output;
        }
        // Puts the old file back, so that the next call number again starts from it and "old" and
        // "new" stay distinguishable.
        if (isNew) {
            fs::copy_file(m_dir / "before.plv", out, fs::copy_options::overwrite_existing);
        }
    }
    EXPECT_GT(failedWrites, 0) << "no write of the data file was ever failed";
}

TEST_F(PlvTool, DumpRefusesWhatIsNotADataFile) {
    const fs::path dir = m_dir;
    write(dir / "empty.plv", "");
    write(dir / "text.plv", "Info\tStem\tEN\n");
    // Built from a length and a character, because a plain literal would end at its first zero
    // byte.
    write(dir / "zeroed.plv", std::string(4096, '\0'));
    {
        platform::storage::CompoundFile other;
        // A sound compound file with a foreign stream in it: the container opens, so the tool has
        // to judge by the contents.
        ASSERT_EQ(platform::storage::CompoundFile::create(dir / "library.trl", other), platform::storage::Status::Ok);
        platform::storage::Stream stream;
        ASSERT_EQ(other.root().createStream("ResourceNames.h", stream), platform::storage::Status::Ok);
        // 12 is the length of the text with its line end and without the closing zero.
        stream.write("#define X 1\n", 12);
        // The commit puts the stream into the file. The block then closes it before the tool reads
        // it.
        ASSERT_EQ(other.commit(), platform::storage::Status::Ok);
    }
    for (const char* name : {"empty.plv", "text.plv", "zeroed.plv", "library.trl", "missing.plv"}) {
        const ToolRun dump = plv("dump " + (dir / name).string());
        EXPECT_EQ(dump.status, 1) << name << "\n" << dump.output;
        // A recognised file is announced by a line ending in "data file". The refusal contains
        // "not a data file" too, so it must carry on after those words to pass here.
        EXPECT_FALSE(contains(dump.output, "data file\n")) << name << "\n" << dump.output;
        EXPECT_EQ(plv("check " + (dir / name).string()).status, 1) << name;
    }
    EXPECT_TRUE(contains(plv("dump " + (dir / "library.trl").string()).output, "not a data file"));
}

// The tools take a learner's file by the name the program gave it on disk.
TEST_F(PlvTool, DumpAndCheckTakeTheFileNamesTheProgramWrites) {
    {
        InfoManager program("");
        // The literal is split after \xD1 because the a that follows would be read as another hex
        // digit.
        program.m_strUserPath = (m_dir / "\xD1" "and\xFA.usr").string(); // the learner "Ñandú", in the code page
        auto preferences = std::make_unique<CDATAUsrPreferences>();
        preferences->m_strSignInName = "\xD1" "and\xFA";
        // Adding the preferences writes the learner's file, with no separate save, as the check
        // for its existence below shows.
        ASSERT_TRUE(program.m_UserDataManager.AddPreferences(std::move(preferences)));
    }
    // The same name in UTF-8. The program is given code page bytes but must create the file under
    // this name, where D1 is Ñ and FA is ú.
    const fs::path file = m_dir / "Ñandú.usr";
    ASSERT_TRUE(fs::exists(file));
    // The single quotes are needed because the helper passes arguments to the shell as they are.
    const ToolRun dump = plv("dump '" + file.string() + "'");
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_TRUE(contains(dump.output, "learner data file")) << dump.output;
    // The sign-in name is stored in the code page and must come out of the dump as UTF-8.
    EXPECT_TRUE(contains(dump.output, "\"Ñandú\"")) << dump.output;
    EXPECT_EQ(plv("check '" + file.string() + "'").status, 0);
    // A name the code page cannot hold names no file of the program's.
    const ToolRun other = plv("dump '" + (m_dir / "Ωmega.usr").string() + "'");
    EXPECT_EQ(other.status, 1);
    // Omega has no place in code page 1252, so the tool must say so and not report a file that is
    // merely missing.
    EXPECT_TRUE(contains(other.output, "code page 1252 lacks")) << other.output;
}
