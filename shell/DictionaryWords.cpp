/*
 * Turns the dictionary's records into rows of marked text and finds rows again. ListWords and
 * ListTopics walk the links in their stored order, so SortLinks has to run first where a topic's
 * places or its links standing together matter. The marks WordRowText writes are read back by
 * SplitMarks, and the first ":" in a row ends the part FindRow searches. The functions keep no
 * state between calls; rows hold their own text and refer to records by id.
 */
#include "shell/DictionaryWords.h"

#include <algorithm>

#include "data/DataList.h"
#include "data/DictionaryRecords.h"
#include "platform/core/TextCase.h"

namespace dictionary {

namespace {

// One byte becomes one byte, so a key is as long as the word it comes from, less an opening mark.
// Byte 201, an accented capital E, becomes 'e'; a byte that no range names comes back unchanged.
unsigned char fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
    if ((c >= 192 && c <= 196) || (c >= 224 && c <= 228)) return 'a';
    if (c == 199 || c == 231) return 'c';
    if ((c >= 200 && c <= 203) || (c >= 232 && c <= 235)) return 'e';
    if ((c >= 204 && c <= 207) || (c >= 236 && c <= 239)) return 'i';
    if (c == 209 || c == 241) return 'n';
    if (c == 156 || (c >= 210 && c <= 214) || (c >= 242 && c <= 246)) return 'o';
    if ((c >= 217 && c <= 220) || (c >= 249 && c <= 252)) return 'u';
    if (c == 223) return 's';
    return c;
}

// Removes one mark at most; the view still points into the caller's text.
std::string_view skipOpeningMark(std::string_view word) {
    if (!word.empty() && (static_cast<unsigned char>(word.front()) == 191 || static_cast<unsigned char>(word.front()) == 161))
        word.remove_prefix(1);
    return word;
}

// The article or prefix and the blanks that line the words up after it.
std::string articleColumn(const std::string& article) {
    // "der" gets three blanks to make six characters, an article of six or more gets none, and an
    // empty one becomes eight blanks.
    std::string out = article.empty() ? std::string("  ") : article;
    if (article.size() < 6) out.append(6 - article.size(), ' ');
    return out;
}

// Null when the list has no map, the key is not found or the record is of another type; callers
// have to check.
const CDATAGDictionary* word(const DataList& words, std::uint32_t key) {
    const SortedDataMap* map = words.GetMap();
    return map ? dynamic_cast<const CDATAGDictionary*>(map->Lookup(key)) : nullptr;
}

std::string topicTitle(const DataList& topics, std::uint32_t id) {
    const SortedDataMap* map = topics.GetMap();
    const auto* topic = map ? dynamic_cast<const CDATAGDictionaryTopics*>(map->Lookup(id)) : nullptr;
    return topic ? topic->m_strName : std::string();
}

// Records of another type in the list are passed over.
template <class Fn>
void forEachLink(const DataList& links, Fn&& fn) {
    links.ForEach([&](CDATABase* record) {
        if (const auto* link = dynamic_cast<const CDATAGDictionaryManager*>(record)) fn(*link);
    });
}

} // namespace

// The text a word sorts by: byte by byte (unsigned, a shorter text first) it orders as the words do.
std::string SortKey(std::string_view word) {
    word = skipOpeningMark(word);
    std::string key(word.size(), '\0');
    for (std::size_t i = 0; i < word.size(); ++i) key[i] = static_cast<char>(fold(static_cast<unsigned char>(word[i])));
    return key;
}

int CompareWords(std::string_view a, std::string_view b) { return SortKey(a).compare(SortKey(b)); }

// With the foreign word first, "der", "Haus" and a native "house" without an article give "
// #bIuder   #BiuHaus : #biuhouse": article in italics, headword in bold, translation plain. The "
// :" matters to FindRow, which looks only at what stands before it.
std::string WordRowText(const CDATAGDictionary& word, int direction, bool foreignIsNative) {
    const std::string& foreignArticle = word.m_strText1;
    const std::string& foreignWord = word.m_strWord1;
    const std::string& nativeArticle = word.m_strText2;
    const std::string& nativeWord = word.m_strWord2;
    std::string row = "  #bIu";
    if (direction == 0) {
        row += articleColumn(nativeArticle) + "#Biu" + nativeWord + " :";
        if (!foreignArticle.empty()) row += "#bIu" + foreignArticle;
        row += " #biu" + foreignWord;
        return row;
    }
    row += articleColumn(foreignArticle) + "#Biu" + foreignWord;
    // Here the row ends without a ":", so FindRow searches the whole of it. The flag has no effect
    // in direction 0.
    if (foreignIsNative) return row;
    row += " :";
    if (!nativeArticle.empty()) row += "#bIu" + nativeArticle;
    row += " #biu" + nativeWord;
    return row;
}

std::string TopicRowText(const std::string& title) { return "    " + title; }

std::vector<DictionaryRow> ListWords(const DataList& words, const DataList& topics, const DataList& links,
                                     int direction, std::uint32_t topic, bool foreignIsNative) {
    std::vector<DictionaryRow> rows;
    std::vector<std::pair<std::string, const CDATAGDictionary*>> sorted;
    // The key is worked out once per word here rather than at each comparison of the sort.
    auto toSort = [&](const CDATAGDictionary* w) {
        sorted.emplace_back(SortKey(direction == 0 ? w->m_strWord2 : w->m_strWord1), w);
    };
    if (topic == 0) {
        words.ForEach([&](CDATABase* record) {
            if (const auto* w = dynamic_cast<const CDATAGDictionary*>(record)) toSort(w);
        });
    } else {
        // The heading is added at the topic's first link, even if that link's word is not found; a
        // topic without links gives no rows at all.
        bool first = true;
        forEachLink(links, [&](const CDATAGDictionaryManager& link) {
            if (link.m_nTopic != topic) return;
            if (first) {
                rows.push_back({DictionaryRow::kHeading, 0, TopicRowText(topicTitle(topics, topic))});
                first = false;
            }
            const CDATAGDictionary* w = word(words, link.m_nWord);
            if (!w) return;
            // Places from 1 up go straight into the rows in link order, which is the order of
            // places only after SortLinks. The other words wait in the sorted list and follow
            // them.
            if (link.m_nOrder >= 1)
                rows.push_back({DictionaryRow::kWord, w->m_nID, WordRowText(*w, direction, foreignIsNative)});
            else
                toSort(w);
        });
    }
    // Equal words keep their arrival order, as an insertion before the first greater word does.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.reserve(rows.size() + sorted.size());
    for (const auto& [key, w] : sorted)
        rows.push_back({DictionaryRow::kWord, w->m_nID, WordRowText(*w, direction, foreignIsNative)});
    return rows;
}

std::vector<DictionaryRow> ListTopics(const DataList& topics, const DataList& links) {
    std::vector<DictionaryRow> rows;
    // Needed beside the previous id, because a first link with topic 0 would otherwise look like a
    // repeat.
    bool any = false;
    std::uint32_t previous = 0;
    forEachLink(links, [&](const CDATAGDictionaryManager& link) {
        // Only neighbouring links are compared: topics 3, 3, 5, 3 give rows for 3, 5 and 3, but
        // after SortLinks just 3 and 5.
        if (any && link.m_nTopic == previous) return;
        any = true;
        previous = link.m_nTopic;
        const std::string title = topicTitle(topics, link.m_nTopic);
        if (!title.empty()) rows.push_back({DictionaryRow::kTopic, link.m_nTopic, TopicRowText(title)});
    });
    return rows;
}

// Only the pointers change places between the list's slots. Each record is written back exactly
// once, so the list goes on owning the same records. The pointers are all copied out first because
// the second pass overwrites the slots.
void SortLinks(DataList& links) {
    OwningObList* list = links.GetList();
    if (!list) return;
    struct Entry {
        std::uint32_t topic;
        std::int32_t order;
        CDATABase* record;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(list->GetCount()));
    for (CDATABase* record : *list) {
        const auto* link = dynamic_cast<const CDATAGDictionaryManager*>(record);
        // A record that is not a link sorts as topic 0, place 0, and so keeps a slot instead of
        // being lost.
        entries.push_back({link ? link->m_nTopic : 0, link ? link->m_nOrder : 0, record});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.topic != b.topic ? a.topic < b.topic : a.order < b.order;
    });
    std::size_t i = 0;
    for (POSITION p = list->GetHeadPosition(); p != nullptr; list->GetNext(p)) list->SlotAt(p) = entries[i++].record;
}

int FindRow(const std::vector<DictionaryRow>& rows, std::string_view text, int selected, bool again) {
    if (text.empty()) return 0;
    const std::string wanted = platform::cp1252::toUpper(text);
    const int count = static_cast<int>(rows.size());
    auto matches = [&](int i) {
        std::string_view row = rows[static_cast<std::size_t>(i)].text;
        // Without a ":" find gives npos and the whole row is kept.
        row = row.substr(0, row.find(':'));
        return platform::cp1252::toUpper(row).find(wanted) != std::string::npos;
    };
    // With five rows and row 2 selected the order is 2, 3, 4, 0, 1, and for again 3, 4, 0, 1,
    // which leaves the selected row out. Without a selection the first loop covers every row and
    // the second does nothing.
    const int from = selected < 0 ? 0 : selected + (again ? 1 : 0);
    for (int i = from; i < count; ++i)
        if (matches(i)) return i;
    for (int i = 0; i < selected && i < count; ++i)
        if (matches(i)) return i;
    return -1;
}

std::string SoundName(const std::string& sound) {
    return sound.find("SND_VS_") == std::string::npos ? "SND_VS_" + sound : sound;
}

// "SND_VS_" takes positions 0 to 6, so the two characters lie at 9 and 10 and a name needs at
// least 11.
std::string SoundChapter(const std::string& soundName) {
    if (soundName.size() < 11) return {};
    const std::string code = soundName.substr(9, 2);
    if (code == "00") return {};
    int value = 0;
    for (char c : code) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    // Only leading digits count: "12" and "1A" read as numbers other than 0 and give an empty
    // name, while "A1" reads as 0 and is returned as the chapter.
    return value != 0 ? std::string() : code;
}

// "  #bIuder   #BiuHaus :" gives "  " in the list font, "der   " in italics and "Haus :" in bold.
// Marks with no text between them leave no segment; the last one counts.
std::vector<MarkedSegment> SplitMarks(std::string_view row) {
    std::vector<MarkedSegment> out;
    MarkedSegment font;
    std::size_t start = 0;
    // A mark cut short at the end puts start past the row's size; the test then ends the loop
    // before substr could throw.
    while (start <= row.size()) {
        const std::size_t mark = row.find('#', start);
        const std::size_t end = mark == std::string_view::npos ? row.size() : mark;
        MarkedSegment segment = font;
        segment.text = std::string(row.substr(start, end - start));
        if (!segment.text.empty()) out.push_back(std::move(segment));
        if (mark == std::string_view::npos) break;
        // A mark cut short by the row's end switches off what it does not name.
        auto letter = [&](std::size_t k) { return mark + k < row.size() ? row[mark + k] : '\0'; };
        font.marked = true;
        font.bold = letter(1) == 'B';
        font.italic = letter(2) == 'I';
        font.underline = letter(3) == 'U';
        start = mark + 4;
    }
    return out;
}

} // namespace dictionary
