// The authoring side of the data managers: checks of the imported lists, the sorts that fix their
// display order, the how-do-you-say answers read from text files, and the speech grammar files.
//
// A grammar file ("<name>.bnf", read by the speech layer) is text with "\n" line ends:
//   !grammar <name>;
//   !language "<language>";          (Info 3 of the chapter; any English becomes "American English GI")
//   !start <<name>>;
//   <<name>>
//   : "phrase one"| "phrase two"| "phrase three"
//   ;
// The body is one rule: the alternatives, each a phrase in double quotes, joined by "|". The
// vocabulary grammar writes them one after another on one line (a line break follows only a phrase
// that was cut at ", -"); the how-do-you-say grammars copy their rule lines from the authoring
// text as they stand (each followed by "\n"), so those bodies may also hold <rule> references and
// further rules exactly as the author wrote them. An empty vocabulary grammar has the body ": ".
// Parenthesised parts of the course texts are removed from the phrases, which can leave a blank
// inside the quotes ("milk (n)" gives "milk "): readers take the words between the quotes.
// Names are the chapter's grammar name (GetGrammarName) plus a level or block suffix: EN01VCBN,
// EN51VCBNa/b/c, EN01HSBN01.

#include "data/ChapterDataManager.h"
#include "data/ChapterRecords.h"
#include "data/GlobalDataManager.h"
#include "data/GlobalRecords.h"
#include "data/DictionaryRecords.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "data/UserRecords.h"

#include "platform/core/CrtRandom.h"
#include "platform/core/TextCase.h"
#include "platform/core/TimeText.h"
#include "platform/core/WholeFile.h"
#include "platform/core/WindowsPath.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace {

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Longer results are cut to 1023 characters without a sign, so use this for messages and short
    // names, not for course texts of unknown length.
    char buffer[1024];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The shift leaves the low six bits of the seed 0, so clock values one apart give seeds 64 apart.
void reseed() { platform::crtSrand(static_cast<std::uint32_t>(platform::crtTime() << 6)); }

// Records of `list` with m_nID and m_strChapter: each chapter at most once, chapters 01 to 30 present.
template <class Record>
bool checkChapterCoverage(const DataList& list, const char* repeated, const char* missing, std::string& messages) {
    // Maps each chapter to the ID of the first record that uses it. With records 4, 9 and 12 all
    // on chapter "05", both 9 and 12 are reported against 4.
    std::map<std::string, std::uint32_t> seen;
    const std::size_t before = messages.size();
    for (CDATABase* base : *list.GetList()) {
        auto* record = static_cast<Record*>(base);
        const auto it = seen.find(record->m_strChapter);
        if (it != seen.end()) {
            messages += format(repeated, record->m_nID, record->m_strChapter.c_str(), it->second);
        } else {
            seen.emplace(record->m_strChapter, record->m_nID);
        }
    }
    for (int chapter = 1; chapter <= 30; ++chapter) {
        // Chapters are compared as text, so a record with "5" does not cover chapter 5; it must
        // hold "05".
        if (seen.count(format("%02d", chapter)) == 0) {
            messages += format(missing, chapter);
        }
    }
    // Judges by growth, not emptiness, so text the caller already had in messages does not count
    // as a failure.
    return messages.size() == before;
}

// Removes every "(...)" part and trims; false when a "(" has no ")" after it.
bool removeParenthesised(std::string& word) {
    // Each pass removes one part, from the first "(" to the nearest ")" after it. "milk (n) (pl)"
    // becomes "milk  (pl)" and then "milk". Trimming follows a removal, so a word without "("
    // keeps its outer blanks. On false, parts removed by earlier passes stay removed.
    for (;;) {
        const std::size_t open = word.find('(');
        if (open == std::string::npos) {
            return true;
        }
        const std::size_t close = word.find(')', open);
        if (close == std::string::npos) {
            return false;
        }
        word.erase(open, close - open + 1);
        const auto first = word.find_first_not_of(" \t\r\n\v\f");
        const auto last = word.find_last_not_of(" \t\r\n\v\f");
        // When nothing but blanks is left, as after "(n)", there is no first character to cut
        // from, and the word becomes empty.
        word = first == std::string::npos ? std::string() : word.substr(first, last - first + 1);
    }
}

// Reads the text lines of a regular file, ends of line removed.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& path) : m_bOpen(!platform::readWholeFile(path, m_text)) {}
    bool IsOpen() const { return m_bOpen; }
    // False at the end of the file.
    bool Next(std::string& line) {
        if (m_nAt >= m_text.size()) {
            // Callers rely on this clearing: the loops that read IDs and suffixes stop on an empty
            // line, so the end of the file stops them as a blank line does.
            line.clear();
            return false;
        }
        // A last line without a line end is still delivered, and a final "\n" adds no empty line.
        // For "a\nb" the second call ends at 3 and moves m_nAt to 4, past the size, so the third
        // returns false.
        const std::size_t end = std::min(m_text.find('\n', m_nAt), m_text.size());
        line.assign(m_text, m_nAt, end - m_nAt);
        m_nAt = end + 1;
        ++m_nLine;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }
    // The number of the line Next gave last.
    int Line() const { return m_nLine; }

private:
    // Must stay declared before m_bOpen: members are initialised in this order, and the
    // initialiser of m_bOpen reads the file into m_text.
    std::string m_text;
    bool m_bOpen;
    std::size_t m_nAt = 0;
    int m_nLine = 0;
};

} // namespace

// For the crossword group this also edits the data, removing bracketed parts and repeated records;
// its messages are logged but leave the result true unless the list is empty. In the other groups
// handled here a message goes with a false result. Groups without a case pass.
bool GlobalDataManager::CheckActivityListsValid(std::uint32_t group) {
    std::string messages;
    bool result = true;
    switch (group) {
    case 5:
        if (m_dlCulturalNotes.GetCount() == 0) {
            messages = "CulturalNotes list empty\n";
            result = false;
        } else {
            result = checkChapterCoverage<CDATAGCulturalNotes>(
                m_dlCulturalNotes, "CulturalNotes record %u refers to chapter %s which's already been used by record %u\n",
                "There is no CulturalNote for chapter %d\n", messages);
        }
        break;
    case 8:
        if (m_dlLearningTips.GetCount() == 0) {
            messages = "LearningTips list empty\n";
            result = false;
        } else {
            result = checkChapterCoverage<CDATAGLearningTips>(
                m_dlLearningTips, "LearningTips record %u refers to chapter %s which's already been used by record %u\n",
                "There is no LearningTip for chapter %d\n", messages);
        }
        break;
    case 7: {
        OwningObList& list = *m_dlCrossword.GetList();
        if (list.IsEmpty()) {
            messages = "Crossword list empty";
            result = false;
            break;
        }
        // This pass has to come before the comparison below, so that "milk (n)" and "milk" count
        // as the same word.
        for (CDATABase* base : list) {
            auto* record = static_cast<CDATAGCrossword*>(base);
            if (!removeParenthesised(record->m_strForeignWord)) {
                messages += format("Crossword record %u, ForeignWord does not have matching closing parenthesis\n",
                                   record->m_nID);
            }
            if (!removeParenthesised(record->m_strNativeWord)) {
                messages += format("Crossword record %u, NativeWord does not have matching closing parenthesis\n",
                                   record->m_nID);
            }
        }
        // Compares each record with those after it and keeps the earlier one. Two records clash
        // when the chapter matches and either the foreign or the native word does, ignoring case.
        for (POSITION p = list.GetHeadPosition(); p != nullptr;) {
            auto* first = static_cast<CDATAGCrossword*>(list.GetNext(p));
            for (POSITION q = p; q != nullptr;) {
                // GetNext moves q on, so the position of the record under test is kept here for
                // the removal; q already points past it and stays usable.
                const POSITION here = q;
                auto* later = static_cast<CDATAGCrossword*>(list.GetNext(q));
                if (platform::cp1252::equalNoCase(first->m_strChapter, later->m_strChapter) &&
                    (platform::cp1252::equalNoCase(first->m_strForeignWord, later->m_strForeignWord) ||
                     platform::cp1252::equalNoCase(first->m_strNativeWord, later->m_strNativeWord))) {
                    // Must be built before the removal, which deletes the record it quotes.
                    messages += format("Crossword records %u and %u from Chapter %s have either native or foreign "
                                       "words the same. Removing record %u\n",
                                       first->m_nID, later->m_nID, later->m_strChapter.c_str(), later->m_nID);
                    // The outer loop's next position may be the very node about to go. With
                    // records 1, 2 and 3, while first is 1 and p stands on 2, removing 2 moves p
                    // to 3.
                    if (here == p) {
                        p = q;
                    }
                    list.RemoveAndDelete(here);
                }
            }
        }
        break;
    }
    case 9:
        if (m_dlGlobalTableOfContents.GetCount() == 0) {
            messages = "GlobalTableOfContents list empty\n";
            result = false;
            break;
        }
        for (CDATABase* base : *m_dlGlobalTableOfContents.GetList()) {
            auto* record = static_cast<CDATAGActivitiesManager*>(base);
            // Both movie numbers are demanded just for entries whose text contains "Chapter";
            // other headings and those with "Chapter 00" may lack them.
            if (record->m_strText1.find("Chapter") != std::string::npos &&
                record->m_strText1.find("Chapter 00") == std::string::npos &&
                (record->m_nMovie1 == 0 || record->m_nMovie2 == 0)) {
                messages += format("GlobalTableOfContents Chapter record %u does not have all movie IDs filled\n",
                                   record->m_nID);
                result = false;
            }
        }
        break;
    case 13: {
        if (m_dlGrammar.GetCount() == 0) {
            messages = "Grammar list empty\n";
            result = false;
            break;
        }
        std::set<std::string> chapters;
        // A set is enough, because several grammar records may share a chapter; only missing
        // chapters are reported, unlike the coverage check for groups 5 and 8.
        m_dlGrammar.ForEach([&](CDATABase* r) { chapters.insert(static_cast<CDATAGGrammar*>(r)->m_strChapter); });
        for (int chapter = 1; chapter <= 30; ++chapter) {
            if (chapters.count(format("%02d", chapter)) == 0) {
                messages += format("There is no Grammar entry for chapter %d\n", chapter);
                result = false;
            }
        }
        break;
    }
    default: break;
    }
    if (!messages.empty() && m_pInfoManager != nullptr) {
        m_pInfoManager->LogMessage("CheckActivityListsValid:\n" + messages, 1);
    }
    return result;
}

// Sorts the member lists in place, through their addresses. The seed is set anew inside the loop,
// so no list starts from a random sequence that an earlier one may have advanced.
void GlobalDataManager::SortLists() {
    for (DataList* list : {&m_dlCourseItems, &m_dlNetpacks, &m_dlAllChaptersActivities}) {
        reseed();
        list->Sort();
    }
}

// Stricter than the global version: any message turns the result false. It also changes data,
// since group 18 drops the activities with a negative order and group 22 fills in the answers.
bool ChapterDataManager::CheckActivityListsValid(std::uint32_t group) {
    std::string messages;
    bool result = true;
    if (group == 18) {
        if (m_dlChapterActivitiesManager.GetCount() == 0) {
            messages = "ChapterActivitiesManager empty\n";
            result = false;
        } else {
            SortedDataMap& map = *m_dlChapterActivitiesManager.GetMap();
            // Keys are gathered first and removed afterwards, so that the map does not change
            // under the position that walks it.
            std::vector<std::uint32_t> negative;
            for (POSITION p = map.GetStartPosition(); p != nullptr;) {
                std::uint32_t key = 0;
                CDATABase* record = nullptr;
                map.GetNextAssoc(p, key, record);
                if (static_cast<CDATACActivitiesManager*>(record)->m_nOrder < 0) {
                    negative.push_back(key);
                }
            }
            for (std::uint32_t key : negative) {
                map.RemoveAndDelete(key);
            }
        }
    } else if (group == 20) {
        if (m_dlChapterActivitiesManager.GetCount() == 0 || m_dlVocabulary.GetCount() == 0) {
            messages = "ChapterActivitiesManager or Vocabulary empty";
            result = false;
        } else {
            m_dlVocabulary.ForEach([&](CDATABase* base) {
                auto* entry = static_cast<CDATACVocabulary*>(base);
                // The mask ignores the bit of value 4: flags 4 pass, while 6 leaves 2 and is
                // reported.
                if (entry->m_nKind == 2 && (entry->m_nFlags & ~4u) != 0) {
                    messages += format("Expanded Vocabulary record %u is marked for exercise(s)\n", entry->m_nID);
                }
            });
        }
    } else if (group == 22) {
        // FillHDSText logs its own messages, so none are added here and its result stands as
        // returned.
        result = FillHDSText();
    }
    if (!messages.empty()) {
        if (m_pInfoManager != nullptr) {
            m_pInfoManager->LogMessage("CheckActivityListsValid:\n" + messages, 0);
        }
        result = false;
    }
    return result;
}

// m_dlHowDoYouSay is not among these lists; FillHDSText matches it against the answer file in the
// order it has.
void ChapterDataManager::SortLists() {
    for (DataList* list : {&m_dlChapterActivitiesManager, &m_dlStoryAndAction, &m_dlReadingActivities, &m_dlHeadings,
                           &m_dlVocabulary, &m_dlDialogManager, &m_dlGrammarAction}) {
        reseed();
        list->Sort();
    }
}

// The answer file is a run of blocks in the order of the records: a line with the two-digit ID,
// the answer lines, then a line ";". The lines "01", "Hello", ";" give record 1 the answer
// "Hello\n". The file is named by the first record alone.
bool ChapterDataManager::FillHDSText() {
    std::string messages;
    bool result = true;
    OwningObList& items = *m_dlHowDoYouSay.GetList();
    if (items.IsEmpty()) {
        messages = "Empty HDS list\n";
        result = false;
    } else {
        auto* first = static_cast<CDATACHowDoYouSay*>(items.GetHead());
        // The last two characters are cut off below, so three is the least that leaves a name:
        // "EN01HSBN01" leads to EN01HSBN.txt.
        if (first->m_strAnswerFile.size() < 3) {
            messages = "Filename for HowDoYouSay is empty or has wrong format\n";
            result = false;
        } else {
            const std::string fileName = first->m_strAnswerFile.substr(0, first->m_strAnswerFile.size() - 2);
            // Serves the messages only; the file that is opened is the confined path.
            const std::string path = m_pInfoManager->m_strAuthoringRoot + "TXT\\" + fileName + ".txt";
            const auto confined = AuthoringTextPath(fileName);
            LineReader reader(confined.value_or(std::filesystem::path()));
            if (!confined) {
                messages = format("AnswerText file name %s for HowDoYouSay record %d leaves the TXT folder\n",
                                  fileName.c_str(), static_cast<int>(first->m_nID));
                result = false;
            } else if (!reader.IsOpen()) {
                messages = format("AnswerText file %s for HowDoYouSay record %d  could not be opened %d\n", path.c_str(),
                                  static_cast<int>(first->m_nID), static_cast<int>(CFileException::fileNotFound));
                result = false;
            } else {
                std::string line;
                bool more = reader.Next(line);
                for (POSITION p = items.GetHeadPosition(); p != nullptr && !line.empty();) {
                    auto* item = static_cast<CDATACHowDoYouSay*>(items.GetNext(p));
                    const std::string id = format("%02d", static_cast<int>(item->m_nID));
                    if (!platform::cp1252::equalNoCase(line, id)) {
                        messages += format("AnswerText ID for HDS record %s doesn't match ID %s from AnswerText file %s\n",
                                           id.c_str(), line.c_str(), fileName.c_str());
                        result = false;
                    } else {
                        item->m_strAnswer.clear();
                        std::string answer;
                        // The read comes first in the condition, so more tells the two ends apart:
                        // true when ";" closed the answer, false when the file ran out. Lines read
                        // before an early end are kept.
                        while ((more = reader.Next(answer)) && answer != ";") {
                            item->m_strAnswer += answer + "\n";
                        }
                    }
                    if (!more) {
                        break;
                    }
                    more = reader.Next(line);
                }
            }
        }
    }
    if (!messages.empty() && m_pInfoManager != nullptr) {
        m_pInfoManager->LogMessage("FillHDSText:\n" + messages, 0);
    }
    return result;
}

// The configured folder wins, then "Generated" under the authoring root. An empty result means
// there is nowhere to write grammars, and OpenBNFFile then declines without a message.
std::string ChapterDataManager::GrammarFolder() const {
    if (m_pInfoManager == nullptr) {
        return {};
    }
    if (!m_pInfoManager->m_strGrammarFolder.empty()) {
        return m_pInfoManager->m_strGrammarFolder;
    }
    // The parts are joined as plain text, so the authoring root must end in a separator; the TXT
    // paths depend on the same.
    return m_pInfoManager->m_strAuthoringRoot.empty() ? std::string() : m_pInfoManager->m_strAuthoringRoot + "Generated\\";
}

// Takes the name with its suffix but without the extension. An empty result means the name was
// refused, which callers must test before opening.
std::optional<std::filesystem::path> ChapterDataManager::GrammarFilePath(const std::string& name) const {
    // The name comes from course texts: it may only name a file inside the grammar folder.
    return platform::confinePath(platform::resolvePath(GrammarFolder()), name + ".bnf");
}

std::optional<std::filesystem::path> ChapterDataManager::AuthoringTextPath(const std::string& name) const {
    const std::string root = m_pInfoManager != nullptr ? m_pInfoManager->m_strAuthoringRoot : std::string();
    return platform::confinePath(platform::resolvePath(root + "TXT"), name + ".txt");
}

// Finds names that the reading and writing methods would refuse, without opening a file, and pairs
// each with the record it comes from. That record is null when no Info number 0 is found, so
// callers must allow for it.
std::vector<ChapterDataManager::NameProblem> ChapterDataManager::CheckAuthoringNames() {
    std::vector<NameProblem> problems;
    std::string name;
    GetGrammarName(name, 20);
    // The grammar folder matters only when one is set, and the TXT folder only when there are
    // how-do-you-say records.
    const bool escapes = (!GrammarFolder().empty() && !GrammarFilePath(name)) ||
                         (m_dlHowDoYouSay.GetCount() > 0 && !AuthoringTextPath(name));
    if (!name.empty() && escapes) {
        // Every grammar name starts with the text of Info number 0.
        std::vector<SaveGroupEntry> entries;
        GetGroupLists(1, true, entries);
        const CDATABase* stem = nullptr;
        if (!entries.empty() && entries.back().m_pList->GetList() != nullptr) {
            for (CDATABase* record : *entries.back().m_pList->GetList()) {
                if (stem == nullptr && static_cast<CDATAInfo*>(record)->m_nInfoId == 0) {
                    stem = record;
                }
            }
        }
        problems.push_back({stem, "the grammar name " + name + " leaves its folder"});
    }
    if (!m_dlHowDoYouSay.GetList()->IsEmpty()) {
        const auto* first = static_cast<const CDATACHowDoYouSay*>(m_dlHowDoYouSay.GetList()->GetHead());
        const std::string& file = first->m_strAnswerFile;
        // Uses the same cut and the same minimum length as FillHDSText, which reports the shorter
        // names itself.
        if (file.size() >= 3 && !AuthoringTextPath(file.substr(0, file.size() - 2))) {
            problems.push_back({first, "the answer file " + file.substr(0, file.size() - 2) + " leaves the TXT folder"});
        }
    }
    return problems;
}

// On true the file is open with its header written, and the caller adds the body and the closing
// ";" and hands it to CloseBNFFile. On false file is null and there is nothing to close. A null
// suffix leaves the chapter's name as it is.
bool ChapterDataManager::OpenBNFFile(std::FILE*& file, std::uint32_t group, const char* suffix) {
    file = nullptr;
    if (m_pInfoManager == nullptr) {
        return false;
    }
    const std::string folder = GrammarFolder();
    if (folder.empty()) {
        return false;
    }
    std::error_code ec;
    // The error is not examined here: if the folder could not be made, fopen below fails and that
    // is logged.
    std::filesystem::create_directories(platform::resolvePath(folder), ec);
    std::string name;
    GetGrammarName(name, group);
    std::vector<std::string> language;
    GetInfoStrings({3}, language, true);
    // Exactly two strings are expected from the Info lookup, and the language is taken from the
    // second.
    if (name.empty() || language.size() != 2) {
        return false;
    }
    if (suffix != nullptr) {
        name += suffix;
    }
    const std::string path = folder + name + ".bnf";
    const auto confined = GrammarFilePath(name);
    if (!confined) {
        m_pInfoManager->LogMessage("OpenBNFFile:\n" + format("BNF File name %s leaves the folder %s\n", name.c_str(),
                                                              folder.c_str()),
                                   0);
        return false;
    }
    // Opening empties an existing grammar, so the name, language and path checks all come before
    // it. Binary mode keeps the line ends as "\n".
    file = std::fopen(confined->c_str(), "wbe");
    if (file == nullptr) {
        m_pInfoManager->LogMessage(
            "OpenBNFFile:\n" + format("BNF File %s could not be created %d\n", path.c_str(),
                                      static_cast<int>(CFileException::CauseFromErrno(errno))),
            0);
        return false;
    }
    const std::string languageName =
        language[1].find("English") != std::string::npos ? "American English GI" : language[1];
    std::fprintf(file, "!grammar %s;\n!language \"%s\";\n!start <%s>;\n<%s>\n", name.c_str(), languageName.c_str(),
                 name.c_str(), name.c_str());
    return true;
}

bool ChapterDataManager::CloseBNFFile(std::FILE* file) {
    // A full disk shows only here: what fputs could not write is a grammar cut short.
    const bool written = std::ferror(file) == 0;
    // fclose stands first so that it runs even after a failed write; otherwise the file would stay
    // open. It can fail by itself, as it writes out what is still buffered. The error state had to
    // be read earlier, because the stream is gone afterwards.
    if (std::fclose(file) != 0 || !written) {
        if (m_pInfoManager != nullptr) {
            m_pInfoManager->LogMessage("CloseBNFFile:\nA BNF file could not be written in full\n", 0);
        }
        return false;
    }
    return true;
}

// Null means all groups, but only 20 and 22 write anything here. A grammar that OpenBNFFile
// declines is skipped without making the result false, so a chapter with no grammar folder still
// succeeds. A file that could not be written in full does count as a failure.
bool ChapterDataManager::SaveActivitiesAdditional(const std::vector<std::uint32_t>* groups) {
    bool result = true;
    for (std::uint32_t group : groups != nullptr ? *groups : GroupIds()) {
        if (group == 20) {
            const std::string path = m_pInfoManager != nullptr ? m_pInfoManager->m_strChapterPath : std::string();
            int levels = 1;
            const std::size_t at = path.find("Chapter");
            if (at != std::string::npos && at + 7 < path.size()) {
                const char c = path[at + 7];
                // The character after "Chapter" decides the number of files. 0 to 3 gives one
                // file, as for "Chapter01"; anything else gives three, as for "Chapter51", with
                // the suffixes a, b and c.
                if (c < '0' || c > '9' || c > '3') {
                    levels = 3;
                }
            }
            for (int level = 0; level < levels; ++level) {
                const char suffixText[2] = {static_cast<char>('a' + level), 0};
                std::FILE* file = nullptr;
                if (!OpenBNFFile(file, 20, levels == 1 ? nullptr : suffixText)) {
                    continue;
                }
                // Also records whether a phrase was written: it turns into "| " after the first
                // one, so if it is still ": " after the loop, the empty body is written.
                std::string separator = ": ";
                m_dlVocabulary.ForEach([&](CDATABase* base) {
                    auto* entry = static_cast<CDATACVocabulary*>(base);
                    std::string line;
                    bool mayWrite = true;
                    if (!entry->m_strText1.empty()) {
                        line = separator + "\"" + entry->m_strText1 + " " + entry->m_strText2 + "\"\n";
                    } else {
                        line = separator + "\"" + entry->m_strText2 + "\"\n";
                        // With both texts empty the line would hold just a pair of quotes, so it
                        // is logged instead of written.
                        mayWrite = !entry->m_strText2.empty();
                    }
                    CleanPhrase(line);
                    // Cuts the phrase at the mark and puts back the closing quote and line end
                    // lost with the rest: a line holding "to go, -es" ends up with "to go".
                    for (const char* cut : {", -", ",-"}) {
                        const std::size_t where = line.find(cut, 1);
                        if (where != std::string::npos) {
                            line = line.substr(0, where) + "\"\n";
                        }
                    }
                    // A single file takes every kind. With three, a takes kinds 1 and 4, b takes 2
                    // and c takes 3; any other kind goes into none. Testing this before mayWrite
                    // means an empty entry is logged only for the level it belongs to.
                    const bool belongs = levels == 1 || (level == 0 && (entry->m_nKind == 1 || entry->m_nKind == 4)) ||
                                         (level == 1 && entry->m_nKind == 2) || (level == 2 && entry->m_nKind == 3);
                    if (!belongs) {
                        return;
                    }
                    if (mayWrite) {
                        std::fputs(line.c_str(), file);
                        separator = "| ";
                    } else if (m_pInfoManager != nullptr) {
                        m_pInfoManager->LogMessage("Empty line cannot be written to BNF file", 0);
                    }
                });
                if (separator == ": ") {
                    std::fputs(": \n", file);
                }
                std::fputs(";\n", file);
                // The close comes before the && so that it happens even when an earlier file has
                // already failed.
                result = CloseBNFFile(file) && result;
            }
        } else if (group == 22) {
            std::string name;
            GetGrammarName(name, 22);
            const std::string path =
                (m_pInfoManager != nullptr ? m_pInfoManager->m_strAuthoringRoot : std::string()) + "TXT\\" + name + ".txt";
            const auto confined = AuthoringTextPath(name);
            LineReader reader(confined.value_or(std::filesystem::path()));
            if (!reader.IsOpen()) {
                if (m_pInfoManager != nullptr) {
                    m_pInfoManager->LogMessage(
                        "SaveActivitiesAdditional:\n" +
                            format("BNF Text file %s could not be opened %d\n", path.c_str(),
                                   static_cast<int>(CFileException::fileNotFound)),
                        0);
                }
                result = false;
                break;
            }
            // The text file is a run of blocks: a suffix line, the rule lines, then ";". With the
            // name EN01HSBN, a block headed "01" becomes EN01HSBN01.bnf. An empty suffix line or
            // the end of the file finishes the run.
            std::string suffix;
            reader.Next(suffix);
            while (!suffix.empty()) {
                std::FILE* file = nullptr;
                if (!GrammarFolder().empty() && !GrammarFilePath(name + suffix)) {
                    // Its rule lines are read and dropped below; the import fails on this message.
                    if (m_pInfoManager != nullptr) {
                        m_pInfoManager->LogMessage(
                            "SaveActivitiesAdditional:\n" + format("%s line %d: the grammar name %s leaves its folder\n",
                                                                   path.c_str(), reader.Line(), (name + suffix).c_str()),
                            0);
                    }
                    result = false;
                }
                // Once result is false no further grammar is opened, yet the loop reads on, so
                // later names that leave the folder are reported as well.
                const bool opened = result && OpenBNFFile(file, 22, suffix.c_str());
                std::string line;
                bool more = true;
                // Lines are consumed up to ";" even when no file is open; otherwise the next
                // suffix would be read from the middle of this block.
                while ((more = reader.Next(line)) && line != ";") {
                    if (opened) {
                        std::fputs((line + "\n").c_str(), file);
                    }
                }
                if (opened) {
                    // The loop above swallowed the ";" that ended the block, so it is written
                    // here. A block cut off by the end of the text file is closed the same way.
                    std::fputs(";\n", file);
                    result = CloseBNFFile(file) && result;
                }
                if (!more) {
                    break;
                }
                reader.Next(suffix);
            }
        }
        // The first group that fails ends the run, and the groups after it are not written.
        if (!result) {
            break;
        }
    }
    return result;
}
