#pragma once
// What the dictionary window shows, apart from its windows: the order of words, the rows of a word
// list or of the topic chooser with their small mark-up, the search over the rows, and where a
// word's sound lies. Rows are built from the global data's Dictionary, DictionaryTopics and
// DictionaryManager lists.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDATAGDictionary;
class DataList;

namespace dictionary {

// Program-wide choices, kept between openings of the window.
struct DictionaryState {
    int direction = 0; // 0 native word first, 1 foreign word first
    std::uint32_t topic = 0; // 0 every word alphabetically, else the topic shown
    bool topicsSorted = false;
};

struct DictionaryRow {
    enum Kind { kWord, kTopic, kHeading };
    Kind kind = kWord;
    std::uint32_t key = 0; // the word's or the topic's id; 0 for a heading
    std::string text;
};

// Two words in the dictionary's order: a leading inverted question or exclamation mark skipped,
// letters folded to lower case without their accents (code page 1252); <0, 0 or >0.
int CompareWords(std::string_view a, std::string_view b);

// A word row's text with its marks ("#" and three letters: B bold, I italic, U underline; any other
// letter switches the attribute off). The foreign word is the first headword, the native one the
// second.
std::string WordRowText(const CDATAGDictionary& word, int direction, bool foreignIsNative);
// A topic row (chooser or heading): four blanks and the title.
std::string TopicRowText(const std::string& title);

// The rows of every word (topic 0) or of one topic: a heading, the words with an explicit place in
// list order, then the others alphabetically (native word in direction 0, foreign word in 1). Links
// to words that are not in the dictionary are skipped.
std::vector<DictionaryRow> ListWords(const DataList& words, const DataList& topics, const DataList& links,
                                     int direction, std::uint32_t topic, bool foreignIsNative);
// The topics in the order their links first appear, one row per run of links of a topic; topics
// without a title are not offered.
std::vector<DictionaryRow> ListTopics(const DataList& topics, const DataList& links);
// Puts the links in order of topic, then place (stable, in place).
void SortLinks(DataList& links);

// The row a search for `text` selects: from the selected row (the one after it for `again`) to the
// end, then from the top to the row before the selected one; a row matches when its upper-cased
// text before its first ":" (marks and blanks included) contains the upper-cased search text. An
// empty text selects row 0; -1 when nothing matches.
int FindRow(const std::vector<DictionaryRow>& rows, std::string_view text, int selected, bool again);

// The sound's resource name: "SND_VS_" put in front unless the name holds it.
std::string SoundName(const std::string& sound);
// The chapter whose library holds the sound, named by the characters at positions 9 and 10 of the
// resource name: empty when the sound is in the course's global library ("00", a number other than
// 0, or a name too short to name a chapter).
std::string SoundChapter(const std::string& soundName);

// The segments of a row's mark-up: each runs up to the next mark, which sets the font of the next.
struct MarkedSegment {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool marked = false; // false: the list's own font (text before the first mark)
};
std::vector<MarkedSegment> SplitMarks(std::string_view row);

} // namespace dictionary
