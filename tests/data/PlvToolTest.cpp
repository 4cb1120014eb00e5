// The plv tool, run as the course builder runs it.
#include "data/InfoManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status;
    std::string output;
};

ToolRun plv(const std::string& arguments) {
    const std::string command = std::string(PARLAVO_BINARY_DIR) + "/tools/plv/plv " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.output += buffer.data();
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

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
    write(src / "Info.tsv", "# comments and empty lines are skipped\n\n1\tStem\tEN\t0\n2\tLanguage\tEnglish\t3\n");
    write(src / "ChapterActivitiesManager.tsv", "1\t4\t2\tListen\t\t1\t0\n");
    write(src / "Headings.tsv", "1\tFood\t0\tFood\n");
    write(src / "Vocabulary.tsv",
          "11\t1\t1\t0\tthe\tbread, -s\tel\tpan\t1\t1\t1\t1\t1\t0\t0\t0\t\t0\t0\t\n"
          "12\t1\t1\t0\t\tmilk (n)\t\tleche\t1\t1\t0\t0\t0\t0\t0\t0\t\t0\t0\t\n");
    write(src / "HowDoYouSay.tsv", "301\tbread\tpan\t0\t1\t\tEN01HDS01\t\t1\n");
    write(src / "TXT/EN01HDS.txt", "301\nbread\nsome bread\n;\n");
    write(src / "TXT/EN01HSBN.txt", "01\n: \"bread\"\n| \"some bread\"\n;\n");
    const fs::path out = m_dir / "DATA/Chapter01.PLV";
    fs::create_directories(out.parent_path());
    const ToolRun import = plv("import --prefix EN01 --extra SP01 --authoring " + src.string() + " --grammars " +
                           (m_dir / "Speech").string() + " " + src.string() + " " + out.string());
    ASSERT_EQ(import.status, 0) << import.output;

    std::ifstream vocabulary(m_dir / "Speech/EN01VCBN.bnf");
    const std::string bnf((std::istreambuf_iterator<char>(vocabulary)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bnf, "!grammar EN01VCBN;\n!language \"American English GI\";\n!start <EN01VCBN>;\n<EN01VCBN>\n"
                   ": \"the bread\"\n| \"milk \";\n") << "the cut part ends the line; a removed (part) may leave a blank";
    std::ifstream hds(m_dir / "Speech/EN01HSBN01.bnf");
    const std::string hdsText((std::istreambuf_iterator<char>(hds)), std::istreambuf_iterator<char>());
    EXPECT_NE(hdsText.find("<EN01HSBN01>\n: \"bread\"\n| \"some bread\"\n;\n"), std::string::npos) << hdsText;

    const ToolRun dump = plv("dump " + out.string());
    ASSERT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("m_strSound = \"SND_01_EN01S0011\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("m_strAnswer = \"bread\\nsome bread\\n\""), std::string::npos);
    EXPECT_NE(dump.output.find("m_nFlags = 1"), std::string::npos);

    const ToolRun check = plv("check --strict " + out.string());
    EXPECT_EQ(check.status, 0) << check.output;
}

// A chapter without how-do-you-say items gets no grammar for them, but the empty list is stored:
// loading the file finds every stream it reads.
TEST_F(PlvTool, ChapterWithoutHowDoYouSayStoresTheEmptyList) {
    const fs::path src = m_dir / "src";
    write(src / "Info.tsv", "1\tStem\tEN\t0\n");
    write(src / "Headings.tsv", "1\tFood\t0\tFood\n");
    write(src / "Vocabulary.tsv", "11\t1\t1\t0\tthe\tbread\tel\tpan\t1\t1\t1\t1\t1\t0\t0\t0\t\t0\t0\t\n");
    const fs::path out = m_dir / "DATA/Chapter02.PLV";
    fs::create_directories(out.parent_path());
    const ToolRun import = plv("import --authoring " + src.string() + " --grammars " + (m_dir / "Speech").string() +
                               " " + src.string() + " " + out.string());
    ASSERT_EQ(import.status, 0) << import.output;
    EXPECT_TRUE(fs::exists(m_dir / "Speech/EN02VCBN.bnf"));
    EXPECT_FALSE(fs::exists(m_dir / "Speech/EN02HSBN.bnf"));

    const ToolRun dump = plv("dump " + out.string());
    ASSERT_EQ(dump.status, 0) << dump.output;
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
    EXPECT_NE(import.output.find("Courses.tsv:2: 2 fields, the list Courses takes 8 (ISISSSSB)"), std::string::npos)
        << import.output;
    EXPECT_NE(import.output.find("Talents.tsv:2: key 1 is already used by line 1"), std::string::npos);
    EXPECT_NE(import.output.find("Nonsense.tsv: no list of that name"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir / "global.plv"));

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
        for (int i = 0; i < 500; ++i) {
            author.m_UserDataManager.AddStatistics(statistics);
        }
    }
    fs::resize_file(file, fs::file_size(file) - 1000); // its last stream now runs past the end
    for (const char* command : {"dump", "check"}) {
        const ToolRun run = plv(std::string(command) + " " + file.string());
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find("is damaged"), std::string::npos) << command << ": " << run.output;
        EXPECT_NE(run.output.find("Stream Statistics is damaged"), std::string::npos) << run.output;
    }
}
