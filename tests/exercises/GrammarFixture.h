#pragma once
// The grammar screens' tests: the course's grammar topics and categories given by the test, the
// texts and text styles the screens use, and the pages they send to the browser.
#include <memory>
#include <string>
#include <vector>

#include "data/DictionaryRecords.h"
#include "tests/exercises/ExerciseFixture.h"
#include "tests/support/LogLines.h"

namespace exercise_test {

inline const std::string kGrammarVariables = R"(ONE = "1"
TWO = "2"
THREE = "3"
ALL_GRAMMAR = "All"
ALL_TOPICS = "All topics"
Exercises = "Exercises"
GRAMMAR_EXT = "html"
GramSound = "Gram"
GrammSound = "Gramm"
GRAMMAR_PT_TITLE = "Pages"
GRAMMAR_EX_TITLE = "Exercises"
)";

// One topic: key, category, chapter, title, page reference, level.
struct Topic {
    int key;
    int category;
    const char* chapter;
    const char* title;
    const char* page;
    int level;
};

class GrammarTest : public ExerciseTest {
protected:
    explicit GrammarTest(const std::string& variables = {}) : ExerciseTest(kGrammarVariables + variables) {}
    void SetUp() override {
        ExerciseTest::SetUp();
        for (std::uint16_t id : {1, 2, 3, 4, 28, 29})
            app.GetTextManager()->AddStyle(
                std::make_unique<TTextStyle>(10, "Arial", 400, false, true, false, false, false), id);
        platform::setLogSink(&log);
        app.InitInternet();
    }
    void TearDown() override {
        platform::setLogSink(nullptr);
        ExerciseTest::TearDown();
    }
    void Categories(const std::vector<std::pair<int, const char*>>& categories) {
        DataList& list = frame.info.m_GlobalDataManager.m_dlGrammarCategories;
        for (const auto& [key, name] : categories) {
            auto record = std::make_unique<CDATAGGrammarCategories>();
            record->m_nID = record->m_nKey = static_cast<std::uint32_t>(key);
            record->m_strName = name;
            list.GetMap()->SetAt(static_cast<std::uint32_t>(key), std::move(record));
        }
        list.Sort();
    }
    void Topics(const std::vector<Topic>& topics) {
        DataList& list = frame.info.m_GlobalDataManager.m_dlGrammar;
        for (const Topic& t : topics) {
            auto record = std::make_unique<CDATAGGrammar>();
            record->m_nID = record->m_nKey = static_cast<std::uint32_t>(t.key);
            record->m_nValue1 = static_cast<std::uint32_t>(t.category);
            record->m_strChapter = t.chapter;
            record->m_strText1 = t.title;
            record->m_strPage = t.page;
            record->m_nValue2 = t.level;
            list.GetMap()->SetAt(static_cast<std::uint32_t>(t.key), std::move(record));
        }
        list.Sort();
    }
    // A page file of the data folder's HTML folder, as the course stores it.
    void Page(const std::string& name) {
        fs::create_directories(dir / "DATA" / "HTML");
        std::ofstream(dir / "DATA" / "HTML" / name) << "<html><body>" << name << "</body></html>";
    }
    std::string InHtml(const std::string& name) const { return (fs::path(GetDataPath()) / "HTML" / name).string(); }

    testsupport::LogLines log;
};

} // namespace exercise_test
