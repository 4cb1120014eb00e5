/*
 * Checks the dictionary's text rules on small in-memory tables, without opening a window: word
 * order, row layout, listing by direction and topic, search, sound names and the splitting of font
 * marks. Lists turns plain rows into data records and runs the listing over them, and BoldWords
 * then cuts the result down to the leading words, so a test of order doesn't depend on row layout.
 * The other tests mostly walk a table of cases, each traced by its own text or name so that a
 * failure tells which one broke.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/DataList.h"
#include "data/DictionaryRecords.h"
#include "shell/DictionaryWords.h"

namespace {

using dictionary::DictionaryRow;

// Code page 1252 texts, as the course data holds them.
const std::string kInvertedQ = "\xBF";
const std::string kEAcute = "\xC9";

// One dictionary entry, with the foreign side before the native one, as in the record's
// Text1/Word1 and Text2/Word2. An empty article or sound is allowed.
struct Word {
    std::uint32_t id;
    std::string foreignArticle, foreign, nativeArticle, native, sound;
};

// Ties a word to a topic by their ids. An order of 0 means the word has no fixed place in the
// topic, and the word id may name an entry that doesn't exist, as 99 does below.
struct Link {
    std::uint32_t word, topic;
    std::int32_t order;
};

// Holds the three tables a listing needs. They are public because tests look up records in them
// and sort the links in place.
class Lists {
public:
    Lists(const std::vector<Word>& ws, const std::vector<std::pair<std::uint32_t, std::string>>& ts,
          const std::vector<Link>& ls) {
        words.SetMode(DataList::Keyed);
        topics.SetMode(DataList::Keyed);
        // Links keep the sequence in which they are given; the topic chooser's result depends on
        // it until SortLinks has run.
        links.SetMode(DataList::Ordered);
        for (const Word& w : ws) {
            auto r = std::make_unique<CDATAGDictionary>();
            r->m_nID = w.id;
            r->m_strText1 = w.foreignArticle;
            r->m_strWord1 = w.foreign;
            r->m_strText2 = w.nativeArticle;
            r->m_strWord2 = w.native;
            r->m_strSound = w.sound;
            // The list takes the record over, so r must not be used after this.
            words.Add(std::move(r));
        }
        for (const auto& [id, title] : ts) {
            auto r = std::make_unique<CDATAGDictionaryTopics>();
            r->m_nID = id;
            r->m_strName = title;
            topics.Add(std::move(r));
        }
        // Link rows carry no id of their own, so they are numbered from 1 in the order given.
        std::uint32_t id = 1;
        for (const Link& l : ls) {
            auto r = std::make_unique<CDATAGDictionaryManager>();
            r->m_nID = id++;
            r->m_nWord = l.word;
            r->m_nTopic = l.topic;
            r->m_nOrder = l.order;
            links.Add(std::move(r));
        }
    }
    // Direction 0 puts the native word first and 1 the foreign one; topic 0 lists every word.
    std::vector<std::string> Texts(int direction, std::uint32_t topic, bool foreignIsNative = false) const {
        std::vector<std::string> out;
        for (const DictionaryRow& r : dictionary::ListWords(words, topics, links, direction, topic, foreignIsNative))
            out.push_back(r.text);
        return out;
    }
    DataList words, topics, links;
};

// The bold word of a row: what follows its "#Biu" mark.
std::vector<std::string> BoldWords(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        // The capital B matters: the second language's word is marked "#biu" and must not be found
        // here.
        const auto at = row.find("#Biu");
        if (at == std::string::npos) {
            // A row without a bold word, such as a heading, is kept in parentheses so that its
            // place can still be checked.
            out.push_back("(" + row + ")");
            continue;
        }
        // The word ends at the colon or the next mark. "#Biuhola : #biuhello" gives "hola " and
        // the loop below drops the blank; a row with neither runs to its end.
        const auto end = row.find_first_of(":#", at + 4);
        std::string word = row.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
        while (!word.empty() && word.back() == ' ') word.pop_back();
        out.push_back(word);
    }
    return out;
}

// An accented letter or ligature folds to a single letter here: ß to one s, œ to o. The literal
// "stra\xDF" "e" is split because e would otherwise be read as another hex digit.
TEST(DictionaryOrder, MarksCaseAndAccentsAreFolded) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {kInvertedQ + "Qu\xE9 hora es?", "queso", -1}, // the inverted mark is skipped, é folds to e
        {kInvertedQ + "Qu\xE9", "que", 0},
        {kEAcute + "xito", "exito", 0},
        {kEAcute + "xito", "ferry", -1},
        {"Zoo", "zapato", 1},
        {"\xA1" "Hola!", "hola", 1}, // "!" after the end of "hola"
        {"ni\xF1o", "nino", 0},
        {"stra\xDF" "e", "strase", 0},
        {"ab", "abc", -1},
        {"", "", 0},
        {"\x9C" "uvre", "ouvre", 0},
        {"[", "a", -1}, // no folding: code 91 sorts before 97
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        const int r = dictionary::CompareWords(c.a, c.b);
        // Only the sign counts, so the result is reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // Swapping the texts must flip the sign; sorting needs a comparison that agrees with
        // itself both ways.
        const int back = dictionary::CompareWords(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(DictionaryRows, TextsKeepTheirMarksAndBlanks) {
    const CDATAGDictionary* avion = nullptr;
    Lists lists({{1, "the", "airplane", "el", "avi\xF3n", "SND_VS_EN00S0001"}, {2, "", "hello", "", "hola", ""},
                 {3, "the long", "x", "a", "y", ""}},
                {}, {});
    avion = dynamic_cast<const CDATAGDictionary*>(lists.words.GetMap()->Lookup(1));
    const auto* hello = dynamic_cast<const CDATAGDictionary*>(lists.words.GetMap()->Lookup(2));
    const auto* longArticle = dynamic_cast<const CDATAGDictionary*>(lists.words.GetMap()->Lookup(3));
    // Stops the test here if a lookup failed, since the records are dereferenced below.
    ASSERT_TRUE(avion && hello && longArticle);
    // The article column is six characters wide: "el" is followed by four blanks, "the" by three.
    EXPECT_EQ(dictionary::WordRowText(*avion, 0, false), "  #bIuel    #Biuavi\xF3n :#bIuthe #biuairplane");
    EXPECT_EQ(dictionary::WordRowText(*avion, 1, false), "  #bIuthe   #Biuairplane :#bIuel #biuavi\xF3n");
    EXPECT_EQ(dictionary::WordRowText(*avion, 1, true), "  #bIuthe   #Biuairplane");
    // An empty article is two blanks, padded for an article of length 0.
    EXPECT_EQ(dictionary::WordRowText(*hello, 0, false), "  #bIu        #Biuhola : #biuhello");
    // An eight-character article overruns the column and gets no blank after it.
    EXPECT_EQ(dictionary::WordRowText(*longArticle, 1, false), "  #bIuthe long#Biux :#bIua #biuy");
    EXPECT_EQ(dictionary::TopicRowText("Viajes"), "    Viajes");
}

TEST(DictionaryRows, EveryWordAlphabeticallyInEitherDirection) {
    Lists lists({{1, "", "zoo", "", "Zoo", ""},
                 {2, "", "what time is it?", "", kInvertedQ + "Qu\xE9 hora es?", ""},
                 {3, "", "success", "", kEAcute + "xito", ""},
                 {4, "", "shoe", "el", "zapato", ""},
                 {5, "", "cheese", "el", "queso", ""},
                 {6, "", "door", "la", "puerta", ""}},
                {}, {});
    // "Qué hora es?" stands before "queso" because, after "que", a blank sorts before s. Articles
    // play no part: "puerta" with "la" precedes "queso" with "el".
    EXPECT_EQ(BoldWords(lists.Texts(0, 0)), (std::vector<std::string>{kEAcute + "xito", "puerta",
                                                                       kInvertedQ + "Qu\xE9 hora es?", "queso",
                                                                       "zapato", "Zoo"}));
    EXPECT_EQ(BoldWords(lists.Texts(1, 0)),
              (std::vector<std::string>{"cheese", "door", "shoe", "success", "what time is it?", "zoo"}));
    // With the foreign language as the native one, rows end after the foreign word.
    for (const std::string& row : lists.Texts(1, 0, true)) EXPECT_EQ(row.find(':'), std::string::npos) << row;
}

TEST(DictionaryRows, ATopicListsPlacedWordsFirstThenTheOthersAlphabetically) {
    Lists lists({{1, "", "c", "", "gamma", ""}, {2, "", "a", "", "alpha", ""}, {3, "", "b", "", "beta", ""},
                 {4, "", "d", "", "delta", ""}, {5, "", "e", "", "epsilon", ""}},
                {{7, "Letras"}, {8, ""}, {9, "Otras"}},
                {{4, 7, 0}, {1, 7, 2}, {99, 7, 1}, {3, 7, 0}, {5, 9, 0}, {2, 7, 1}, {5, 8, 0}});
    const auto rows = dictionary::ListWords(lists.words, lists.topics, lists.links, 0, 7, false);
    ASSERT_EQ(rows.size(), 5u); // the heading and four words: word 99 is not in the dictionary
    EXPECT_EQ(rows[0].kind, DictionaryRow::kHeading);
    EXPECT_EQ(rows[0].text, "    Letras");
    // The links are still unsorted: gamma (order 2) precedes alpha (order 1), as their links do in
    // the list. Beta and delta have order 0 and follow alphabetically, although delta's link comes
    // first.
    EXPECT_EQ(BoldWords(lists.Texts(0, 7)), (std::vector<std::string>{"(    Letras)", "gamma", "alpha", "beta", "delta"}));
    EXPECT_EQ(rows[1].key, 1u);
    EXPECT_TRUE(lists.Texts(0, 42).empty()); // a topic without words has no heading either

    // The chooser: one row per run of a topic's links, untitled topics left out.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& r : dictionary::ListTopics(lists.topics, lists.links)) out.push_back(r.text);
        return out;
    };
    // The links run through topics 7, 9, 7 and 8, so "Letras" appears twice, and topic 8 has an
    // empty title.
    EXPECT_EQ(titles(), (std::vector<std::string>{"    Letras", "    Otras", "    Letras"}));
    // Sorting by topic and then by order joins each topic's links into one run. The lambda holds
    // the list by reference and sees the change.
    dictionary::SortLinks(lists.links);
    EXPECT_EQ(titles(), (std::vector<std::string>{"    Letras", "    Otras"}));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order; // (topic, word) after the stable sort
    lists.links.ForEach([&](CDATABase* r) {
        const auto* l = dynamic_cast<CDATAGDictionaryManager*>(r);
        order.emplace_back(l->m_nTopic, l->m_nWord);
    });
    // Equal orders keep their earlier sequence: word 4 stays before 3 (both 0) and 99 before 2
    // (both 1).
    EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                         {7, 4}, {7, 3}, {7, 99}, {7, 2}, {7, 1}, {8, 5}, {9, 5}}));
}

TEST(DictionarySearch, FromTheSelectionThenFromTheTop) {
    const std::vector<DictionaryRow> rows = {
        {DictionaryRow::kWord, 1, "  #bIu        #Biucasa : #biuhouse"},
        {DictionaryRow::kWord, 2, "  #bIu        #Biuperro : #biudog"},
        {DictionaryRow::kWord, 3, "  #bIu        #BiuCAMA : #biubed"},
        {DictionaryRow::kWord, 4, "  #bIu        #Biusol : #biucat"},
        {DictionaryRow::kWord, 5, "  #bIu        #Biu\xE1rbol"},
    };
    struct Case {
        const char* name;
        std::string text;
        // -1 stands for no selection here, and for no match in the expected result.
        int selected;
        bool again;
        int found;
    } cases[] = {
        {"from the selection on", "ca", 1, false, 2},
        {"the selected row itself", "ca", 2, false, 2},
        {"again: the row after", "ca", 2, true, 0},
        {"only above: the second pass", "perro", 3, false, 1},
        {"text after the colon is not searched", "cat", 0, false, -1},
        {"marks are part of the row", "#B", 3, false, 3},
        {"case of the search text", "PeR", 0, false, 1},
        {"accented letters upper-cased", "\xC1RBOL", 0, false, 4},
        {"nothing selected", "sol", -1, false, 3},
        {"empty text", "", 3, false, 0},
        {"no match", "zzz", 2, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search starts at the selected row, or one below it when again is set, and goes on
        // from the top. For "ca" again from row 2, row 3 has "cat" only after its colon, row 4 has
        // nothing, and the second pass finds "casa" in row 0.
        EXPECT_EQ(dictionary::FindRow(rows, c.text, c.selected, c.again), c.found);
    }
}

TEST(DictionarySound, TheChapterLibraryIsNamedByPositionsNineAndTen) {
    struct Case {
        // The sound as stored, the name with its prefix, and the chapter, which is empty for the
        // global library.
        std::string sound, name, chapter;
    } cases[] = {
        {"SND_VS_EN00S0001", "SND_VS_EN00S0001", ""},
        {"EN00S0001", "SND_VS_EN00S0001", ""},
        {"SND_VS_EN05S0001", "SND_VS_EN05S0001", ""},     // a number other than 0: the global library
        {"SND_VS_ENA1S0001", "SND_VS_ENA1S0001", "A1"},   // letters: a downloaded chapter
        {"SND_VS_EN0AS0001", "SND_VS_EN0AS0001", "0A"},
        {"X", "SND_VS_X", ""},                             // too short to name a chapter
        {"SND_VS_EN", "SND_VS_EN", ""},
        {"", "SND_VS_", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        EXPECT_EQ(dictionary::SoundName(c.sound), c.name);
        // The positions count from 0 in the prefixed name, so SoundName must come first:
        // "EN00S0001" alone has only nine characters and no position nine.
        EXPECT_EQ(dictionary::SoundChapter(dictionary::SoundName(c.sound)), c.chapter);
    }
}

TEST(DictionaryMarks, SegmentsTakeTheFontOfTheMarkBeforeThem) {
    // Writes each segment as its text and font, a capital meaning the style is on and "-" that no
    // mark came before the text.
    auto describe = [](std::string_view row) {
        std::string out;
        for (const auto& s : dictionary::SplitMarks(row)) {
            out += "[" + s.text + "|";
            out += s.marked ? std::string(s.bold ? "B" : "b") + (s.italic ? "I" : "i") + (s.underline ? "U" : "u") : "-";
            out += "]";
        }
        return out;
    };
    // Blanks stay with the segment they follow, so the padding after "el" takes the article's
    // font.
    EXPECT_EQ(describe("  #bIuel    #Biuavi\xF3n :#bIuthe #biuairplane"),
              "[  |-][el    |bIu][avi\xF3n :|Biu][the |bIu][airplane|biu]");
    // Marks cut short at the row's end switch off what they do not name, and nothing past the
    // text is read.
    EXPECT_EQ(describe("word#B"), "[word|-]");
    EXPECT_EQ(describe("word#BI"), "[word|-]");
    // A mark with no text after it makes no segment.
    EXPECT_EQ(describe("#"), "");
    EXPECT_EQ(describe("#BIUx#"), "[x|BIU]");
    EXPECT_EQ(describe("plain"), "[plain|-]");
}

} // namespace
