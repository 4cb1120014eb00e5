#include "TestSupport.h"

#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/ExerciseRecords.h"
#include "data/GlobalRecords.h"
#include "data/ImportReader.h"
#include "data/ListCatalog.h"
#include "data/StoryRecords.h"
#include "data/UserRecords.h"

#include "platform/core/CrtRandom.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Import fields made from a descriptor: numbers 10, 11, ...; texts with blanks around them (which
// the import trims); flags 1 (so every resource name is built).
std::vector<std::string> fieldsFor(const std::string& descriptor) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < descriptor.size(); ++i) {
        switch (descriptor[i]) {
        // The position is part of the value, so two number fields that trade places between
        // storing and loading make the dumps differ. Field 0 gives 10, which the round trip
        // expects as the key.
        case 'I': fields.push_back(std::to_string(10 + i)); break;
        // The blanks are there to be lost: "  text1 " has to come out as "text1", and the round
        // trip looks for blanks left at either end.
        case 'S': fields.push_back("  text" + std::to_string(i) + " "); break;
        default: fields.push_back("1"); break;
        }
    }
    return fields;
}

// What each export column of a record class fills, read off the records themselves: per column,
// the stored fields that change when only that column changes ("-" for none), marked ":u" or ":d"
// where a number or flag is read as "%u" or "%d", and ":S" or ":P" where a flag builds a sound or
// picture name (":S2", ":P2" from the second prefix). Numbers and flags are probed with a value
// past the signed range, texts with a time ("01:02:03") that the time fields parse.
std::string importLayout(const std::string& className, const std::string& descriptor) {
    // A new record for each import keeps what one probe filled from reaching the next. The
    // prefixes are set before the import, which uses them for names, and they differ so that a
    // name tells which of the two it was built from.
    const auto importInto = [&](const std::vector<std::string>& fields) {
        auto record = makeRecord(className);
        record->m_strPrefix = "XY07";
        record->m_strExtra = "ZZ07";
        importFields(*record, fields);
        return dumpFields(*record);
    };
    // Flags start at 0 so that no resource name is built in the base record. With a flag at 1,
    // changing the id would change the sound name too, and the id column would seem to fill two
    // fields.
    std::vector<std::string> base;
    for (std::size_t i = 0; i < descriptor.size(); ++i) {
        base.push_back(descriptor[i] == 'I' ? std::to_string(100 + i)
                       : descriptor[i] == 'S' ? "s" + std::to_string(i)
                                              : "0");
    }
    try {
        const FieldDump before = importInto(base);
        std::string layout;
        for (std::size_t i = 0; i < descriptor.size(); ++i) {
            std::vector<std::string> probe = base;
            // 3000000000 fits an unsigned 32-bit number but not a signed one. Read as unsigned it
            // comes back unchanged; read as signed it stops at 2147483647, which is how the marks
            // below tell the two apart. For a flag it is just a value other than 0.
            probe[i] = descriptor[i] == 'S' ? "01:02:03" : "3000000000";
            const FieldDump after = importInto(probe);
            std::string column;
            // Fields are matched by position, which relies on both dumps listing the same fields
            // in the same order for one class.
            for (std::size_t f = 0; f < after.size(); ++f) {
                const std::string& value = after[f].second;
                if (value == before[f].second) {
                    continue;
                }
                // One column can fill several fields, which are joined with a plus sign: a start
                // time gives m_strStartTime+m_nStartFrame, the text and the number worked out from
                // it.
                column += (column.empty() ? "" : "+") + after[f].first;
                if (value == "3000000000") {
                    column += ":u";
                } else if (value == "2147483647") {
                    column += ":d";
                } else if (value.starts_with("SND_") || value.starts_with("ANI_")) {
                    column += value.starts_with("SND_") ? ":S" : ":P";
                    // ZZ07 comes from m_strExtra alone, so finding it in the name shows that the
                    // second prefix was used.
                    column += value.find("ZZ07") != std::string::npos ? "2" : "";
                }
            }
            layout += (i == 0 ? "" : " ") + (column.empty() ? std::string("-") : column);
        }
        return layout;
    } catch (const RecordImportException& e) {
        // A failed import becomes the layout text, so the caller's comparison reports it beside
        // the class name and goes on with the other classes.
        return "import fails: " + e.m_strMessage;
    }
}

} // namespace

// Takes each catalog class through import, store, load and a second store. The dumps before and
// after must agree, and so must the two byte strings, so a field that is written but not read
// back, or read in another order, shows up.
TEST(Records, EveryImportedClassRoundTripsThroughItsStoredForm) {
    RegisterDataClasses();
    std::set<std::string> seen;
    for (auto kind : {DataFileKind::Global, DataFileKind::Chapter, DataFileKind::User}) {
        for (const ListSpec& spec : ListCatalog(kind)) {
            // A class may be named by more than one list; insert returns false the second time and
            // the class is not run again.
            if (!seen.insert(spec.className).second) {
                continue;
            }
            SCOPED_TRACE(spec.className);
            auto record = makeRecord(spec.className);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CDATABase));
            // Schema 1 is also the 01 00 that follows the FF FF tag in the stored header checked
            // further down.
            EXPECT_EQ(record->GetRuntimeClass()->m_wSchema, 1u);
            record->m_strPrefix = "XY07";
            record->m_strExtra = "ZZ07";
            const std::string descriptor = spec.fieldTypes;
            // A record without a descriptor, or with "SSS", skips the import and goes through
            // storing with the values it was constructed with. "SSS" has a text as its first
            // field, so the key check below could not hold for it.
            const bool imported = !descriptor.empty() && descriptor != "SSS";
            if (imported) {
                const auto fields = fieldsFor(descriptor);
                const std::string framed = FrameRecord(fields);
                // The import returns the number of bytes it used, which must be the whole frame
                // and not just the field texts.
                EXPECT_EQ(importFields(*record, fields), framed.size());
                EXPECT_EQ(record->m_nKey, 10u) << "the key is the first field";
            }
            const FieldDump before = dumpFields(*record);
            for (const auto& [name, value] : before) {
                // The empty test has to come first, since front() and back() may not be called on
                // an empty string.
                EXPECT_TRUE(value.empty() || (value.front() != ' ' && value.back() != ' ')) << name;
            }

            const Bytes bytes = storeObject(*record);
            const std::string name = spec.className;
            // The archive's header for a class it meets for the first time: the tag FF FF, the
            // schema and the name length as two-byte numbers with the low byte first, then the
            // name without a NUL. CDATAInfo has 9 letters, so its length is 09 00. The record's
            // own data follows and begins with its version. The cast keeps one byte of the length,
            // so a class name must stay below 256 letters.
            const Bytes head = concat({{0xFF, 0xFF, 0x01, 0x00, static_cast<std::uint8_t>(name.size()), 0x00},
                                       text(name), dword(record->StoredVersion())});
            // Stops here when the data is too short, because the next line would otherwise step
            // past the end of bytes.
            ASSERT_GE(bytes.size(), head.size());
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);

            auto back = loadObject(bytes, record->GetRuntimeClass());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(dumpFields(*back), before);
            // The key is not part of the stored form: an imported record had 10 here and its copy
            // has 0. The dumps still agree, so they do not show the key either.
            EXPECT_EQ(back->m_nKey, 0u) << "records read from a file carry key 0";
            // Equal bytes on the second store show that loading lost nothing that storing writes,
            // even in something the dump leaves out.
            EXPECT_EQ(storeObject(*back), bytes);
        }
    }
    // The catalog names every record class there is.
    std::set<std::string> registered;
    // Goes the other way, from the registered classes to the catalog. The base class is left out
    // by hand because IsDerivedFrom also holds for the class itself.
    for (const CRuntimeClass* c : CRuntimeClass::RegisteredClasses()) {
        if (c != RUNTIME_CLASS(CDATABase) && c->IsDerivedFrom(RUNTIME_CLASS(CDATABase))) {
            registered.insert(c->m_lpszClassName);
        }
    }
    EXPECT_EQ(seen, registered);
    // The fixed count catches a class that disappears from the catalog and from the registration
    // at once, which the comparison of the two sets would let through. Adding a record class means
    // raising it.
    EXPECT_EQ(seen.size(), 53u);
}

// A built name holds the end of the prefix, the whole prefix, a letter and the id in four digits:
// prefix XY07 and id 4 give SND_07_XY07S0004, prefix XY and id 12 give SND_XY_XYS0012. The
// vocabulary rows show an exception: kind 2 with prefix XX31 gives P0P05, while changing either
// the kind to 1 or the prefix to XX07 brings back P0005. Any flag other than 0 builds the name,
// even -1.
TEST(Records, ImportPlacesFieldsAsEachClassSays) {
    // The expected list names just the fields a row is about; others are not compared.
    struct Case {
        const char* className;
        std::vector<std::string> fields;
        std::vector<std::pair<std::string, std::string>> expected;
        const char* prefix = "XY07";
    };
    // Times read as minutes, seconds and thirtieths. For story segments 01:02:15 gives 62 * 30 +
    // 15 = 1875; movie notes count twenty units to a thirtieth, so 01:30:15 gives (90 * 30 + 15) *
    // 20 = 54300. Text after a full time is ignored, but an empty text or one-digit parts such as
    // 0:1:2 give 0. The four vocabulary flags become bits, lowest first: 1, 0, 1, 0 gives 1 + 4 =
    // 5. A -3 read as signed into an unsigned field shows as 4294967293, which is 2 to the 32nd
    // less 3.
    const std::vector<Case> cases = {
        {"CDATAGCulturalNotes", {"5", "note", " 07 ", "second"}, {{"m_strText1", "note"}, {"m_strChapter", "07"}}},
        {"CDATAGLearningTips", {"5", "07", "tip", "x"}, {{"m_strChapter", "07"}, {"m_strText1", "tip"}}},
        {"CDATACReadingActivities", {"3", "x", "y", "2"},
         {{"m_nID", "3"}, {"m_strText1", "x"}, {"m_strText2", "y"}, {"m_nOrder", "2"}}},
        {"CDATACDragManager", {"4", "999", "5", "6", "t", "1"},
         {{"m_nStaticPromptID", "5"}, {"m_nDraggablePromptID", "6"}, {"m_strSound", "SND_07_XY07S0004"}}},
        {"CDATACVocabulary",
         {"5", "2", "1", "0", "a", "b", "c", "d", "e", "1", "0", "1", "1", "0", "1", "0", "f", "1", "2", "x"},
         {{"m_strPicture", "ANI_31_XX31P0P05"}, {"m_strSound", ""}, {"m_nFlags", "5"}, {"m_bInDictionary", "1"}},
         "XX31"},
        {"CDATACVocabulary",
         {"5", "1", "1", "0", "a", "b", "c", "d", "e", "1", "0", "1", "0", "0", "0", "0", "f", "1", "2", "x"},
         {{"m_strPicture", "ANI_31_XX31P0005"}}, "XX31"},
        {"CDATACVocabulary",
         {"5", "2", "1", "0", "a", "b", "c", "d", "e", "1", "0", "1", "0", "0", "0", "0", "f", "1", "2", "x"},
         {{"m_strPicture", "ANI_07_XX07P0005"}}, "XX07"},
        {"CDATAGCulturalMovieNotes", {"1", "2", "a", "b", "01:30:15", "0:1:2xx", "", "00:00:01"},
         {{"m_nTime1", "54300"}, {"m_nTime2", "0"}, {"m_nTime3", "0"}, {"m_nTime4", "20"}}},
        {"CDATACStoryAndAction", {"1", "2", "t", "t2", "01:02:15", "10:00:00xx", "7", "0"},
         {{"m_nStartFrame", "1875"}, {"m_nEndFrame", "18000"}, {"m_nValue", "7"}}},
        {"CDATACStoryAndAction", {"1", "2", "t", "t2", "00:00:00", "0:1:2", "7", "0"},
         {{"m_nStartFrame", "0"}, {"m_nEndFrame", "0"}}},
        {"CDATAGDictionary", {"12", "a", "w1", "b", "w2", "0", "0", "given"}, {{"m_strSound", ""}}, "XY"},
        {"CDATAGDictionary", {"12", "a", "w1", "b", "w2", "1", "0", "given"}, {{"m_strSound", "SND_XY_XYS0012"}},
         "XY"},
        {"CDATAGDictionary", {"12", "a", "w1", "b", "w2", "1", "1", " given "}, {{"m_strSound", "given"}}, "XY"},
        {"CDATAGGlobalSounds", {"3", "x", "-1"}, {{"m_strSound", "SND_07_XY07S0003"}}},
        {"CDATAGGlobalSounds", {"3", "x", "0"}, {{"m_strSound", ""}}},
        {"CDATAInfo", {"1", "  Stem ", "X", "abc"}, {{"m_strName", "Stem"}, {"m_nInfoId", "0"}}},
        {"CDATAInfo", {"1", "   ", "X", "-3"}, {{"m_strName", ""}, {"m_nInfoId", "4294967293"}}},
        {"CDATACSimSTATE",
         {"510", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "ctx", "13", "14", "15", "16", "17", "18",
          "19", "20", "21", "22", "23", "label", "movie", "26"},
         {{"m_strContext", "ctx"}, {"m_nValue12", "13"}, {"m_nValue1", "14"}, {"m_nValue11", "23"},
          {"m_nValue13", "26"}}},
    };
    for (const auto& c : cases) {
        auto record = makeRecord(c.className);
        ASSERT_NE(record, nullptr) << c.className;
        // Has to come before the import, which builds the names from it; set afterwards it would
        // change nothing in them.
        record->m_strPrefix = c.prefix;
        importFields(*record, c.fields);
        for (const auto& [name, value] : c.expected) {
            EXPECT_EQ(fieldValue(*record, name), value) << c.className << "." << name;
        }
    }
}

// Some fields are filled by the import but not written to the stored form. These checks hold both
// halves: the value is there after the import and back at its default after a store and load.
TEST(Records, SecondPrefixAndUnstoredImportFields) {
    CDATACVocabWordByWord words;
    words.m_strPrefix = "XX07";
    words.m_strExtra = "YY07";
    importFields(words, {"12", "1", "a", "b", "c", "1", "1", "x", "y", "0"});
    EXPECT_EQ(words.m_strSound, "SND_07_XX07S0012");
    EXPECT_EQ(words.m_strSound2, "SND_07_YY07S0012");

    CDATACHowDoYouSay item;
    importFields(item, {"1", "p1", "p2", "0", "0", "t", "answers01", "a", "0"});
    EXPECT_EQ(item.m_strAnswerFile, "answers01");
    EXPECT_EQ(dynamic_cast<CDATACHowDoYouSay&>(*loadObject(storeObject(item), RUNTIME_CLASS(CDATACHowDoYouSay)))
                  .m_strAnswerFile,
              "");

    CDATACStoryAndActionCharacters character;
    importFields(character, {"1", "t", "2", "0", "9"});
    EXPECT_EQ(character.m_nValue2, 9u);
    EXPECT_EQ(dynamic_cast<CDATACStoryAndActionCharacters&>(
                  *loadObject(storeObject(character), RUNTIME_CLASS(CDATACStoryAndActionCharacters)))
                  .m_nValue2,
              0u);

    // The chapter text "05" is also read as the number 5. That number is not stored, so the loaded
    // record has 0, while the title shows that the rest did come back.
    CDATAGCourseItems courseItem;
    importFields(courseItem, {"1", "2", "05", "3", "title", "4", "x", "0"});
    EXPECT_EQ(courseItem.m_nChapter, 5);
    auto back = loadObject(storeObject(courseItem), RUNTIME_CLASS(CDATAGCourseItems));
    EXPECT_EQ(static_cast<CDATAGCourseItems&>(*back).m_nChapter, 0);
    EXPECT_EQ(static_cast<CDATAGCourseItems&>(*back).m_strTitle, "title");
}

TEST(Records, BadImportRecordsRaiseTheAuthoringMessages) {
    CDATAGCourse course;
    const std::vector<std::string> fields = {"1", "t", "2", "a", "b", "c", "d", "0"};
    std::string framed = FrameRecord(fields);
    // The added byte below keeps the data as long as the raised count says, so the import fails
    // because the fields end before the count does and not because the data runs out.
    framed[0] = static_cast<char>(framed[0] + 1); // L counts one byte more than the fields
    framed += 'x';
    try {
        course.ParseRecord(std::span(reinterpret_cast<const std::uint8_t*>(framed.data()), framed.size()));
        // Reached only when ParseRecord returns, so an import that accepts the bad record fails
        // the test. The same holds for the second block.
        ADD_FAILURE();
    } catch (const RecordImportException& e) {
        // The message names the class, while what() gives just the kind of failure. A wrong size
        // and an unreadable field are told apart by both.
        EXPECT_EQ(e.m_strMessage, "Incorrect object size, class CDATAGCourse");
        EXPECT_STREQ(e.what(), "Data size exception");
    }

    CDATAInfo info;
    // The record keeps its length, so the count still fits; the last field now reads 78 and has no
    // end inside the record.
    std::string unterminated = FrameRecord(std::vector<std::string>{"1", "a", "b", "7"});
    unterminated.back() = '8'; // the last field loses its NUL
    try {
        info.ParseRecord(std::span(reinterpret_cast<const std::uint8_t*>(unterminated.data()), unterminated.size()));
        ADD_FAILURE();
    } catch (const RecordImportException& e) {
        EXPECT_EQ(e.m_strMessage, "Error reading data in class CDATAInfo");
        EXPECT_STREQ(e.what(), "Data read exception");
    }
    // The key stays 0 although the first field, which supplies it, was already read. A failed
    // import can therefore leave a record half filled but without its key.
    EXPECT_EQ(info.m_nKey, 0u);
    EXPECT_EQ(info.m_strValue, "b") << "fields read before the failure stay";

    // Two fields where the class needs four also raise the exception. The import after it uses the
    // same record and succeeds, so an earlier failure does not block a record from being filled
    // again.
    EXPECT_THROW(importFields(info, {"1", "a"}), RecordImportException);
    importFields(info, {"abc", "a", "b", "7"});
    EXPECT_EQ(info.m_nID, 0u) << "a non-number reads as 0";

    // Empty input is not an error: nothing is read and the result is 0 bytes.
    CDATANetpacks netpack;
    EXPECT_EQ(netpack.ParseRecord({}), 0u);
}

// The version is the first number after the class name. Texts are stored as a length byte and
// their characters, so 03 comes before Ann and a single 00 is an empty text.
TEST(Records, VersionOneRecordsReadAndAreWrittenAsVersionTwo) {
    // Preferences of version 1: seven fields, no course name.
    const Bytes v1 = concat({{0xFF, 0xFF, 0x01, 0x00, 0x13, 0x00}, text("CDATAUsrPreferences"), dword(1), dword(5),
                             dword(2), dword(0), dword(1), dword(1), {0x03}, text("Ann"), dword(3)});
    auto prefs = loadObject(v1, RUNTIME_CLASS(CDATAUsrPreferences));
    auto& p = static_cast<CDATAUsrPreferences&>(*prefs);
    // The record remembers the version it was read with, but storing writes the current version 2
    // all the same. The course name, which version 1 does not have, is empty after loading and
    // adds the final 00 byte.
    EXPECT_EQ(p.m_nVersion, 1u);
    EXPECT_EQ(p.m_nCourse, 3u);
    EXPECT_EQ(p.m_strSignInName, "Ann");
    EXPECT_EQ(p.m_strCourseName, "");
    EXPECT_EQ(storeObject(p), concat({{0xFF, 0xFF, 0x01, 0x00, 0x13, 0x00}, text("CDATAUsrPreferences"), dword(2),
                                      dword(5), dword(2), dword(0), dword(1), dword(1), {0x03}, text("Ann"), dword(3),
                                      {0x00}}));

    const Bytes dictV1 = concat({{0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}, text("CDATAGDictionary"), dword(1), dword(9),
                                 {1, 'a', 1, 'b', 1, 'c', 1, 'd', 1, 'e'}});
    auto word = loadObject(dictV1, RUNTIME_CLASS(CDATAGDictionary));
    // The fifth text is the sound, the last field of version 1. A reader that expected the
    // chapters as well would run past the end of this data, so the version has to be looked at
    // before that field is read.
    EXPECT_EQ(static_cast<CDATAGDictionary&>(*word).m_strSound, "e");
    EXPECT_EQ(static_cast<CDATAGDictionary&>(*word).m_strChapters, "");
    Bytes dictV2 = storeObject(*word);
    EXPECT_EQ(dictV2, concat({{0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}, text("CDATAGDictionary"), dword(2), dword(9),
                              {1, 'a', 1, 'b', 1, 'c', 1, 'd', 1, 'e', 0}}));

    // Statistics ignore the version they read: version 1 still has all seven fields.
    const Bytes statsV1 = concat({{0xFF, 0xFF, 0x01, 0x00, 0x12, 0x00}, text("CDATAUsrStatistics"), dword(1),
                                  {1, 'C'}, dword(1), dword(2), dword(3), dword(4), {1, 'T'}, {1, 'x'}});
    auto stats = loadObject(statsV1, RUNTIME_CLASS(CDATAUsrStatistics));
    // The last number and the last text are the ones checked, since a reader that stopped early or
    // skipped a field would get these wrong first.
    EXPECT_EQ(static_cast<CDATAUsrStatistics&>(*stats).m_nValue3, 4u);
    EXPECT_EQ(static_cast<CDATAUsrStatistics&>(*stats).m_strText, "x");
}

// The constructor and Reset do not leave preferences in the same state: m_nSetting3 goes from 0 to
// 1 and the sign-in name from "Test" to empty. Replacing one with the other would change what a
// user starts with.
TEST(Records, PreferencesConstructAndResetToTheirTwoSetsOfDefaults) {
    CDATAUsrPreferences p;
    EXPECT_EQ(p.m_nSetting1, 5u);
    EXPECT_EQ(p.m_nSetting3, 0u);
    EXPECT_EQ(p.m_nIntroPrompts, 1u);
    EXPECT_EQ(p.m_strSignInName, "Test");
    // Key and prefix are given values first so that clearing them can be seen; Reset covers these
    // import-side fields as well as the stored ones.
    p.m_nKey = 4;
    p.m_strPrefix = "x";
    p.Reset();
    EXPECT_EQ(p.m_nSetting3, 1u);
    EXPECT_EQ(p.m_strSignInName, "");
    EXPECT_EQ(p.m_nKey, 0u);
    EXPECT_EQ(p.m_strPrefix, "");

    CDATACVocabulary v;
    v.m_nID = 3;
    v.m_strText1 = "x";
    v.m_nKey = 3;
    v.Reset();
    EXPECT_EQ(v.m_nID, 0u);
    EXPECT_EQ(v.m_strText1, "");
    EXPECT_EQ(v.m_nKey, 0u);
}

TEST(Records, ComparisonsFollowTheirSortKeys) {
    CDATACGrammarAction a;
    CDATACGrammarAction b;
    // The item is compared as a character and without regard to case: 65 is A and 97 is a, so they
    // tie. In the second key abc comes before ABD, whereas a comparison by character codes would
    // put the capitals first.
    a.m_nItem = 65;
    b.m_nItem = 97;
    a.m_strText3 = "abc";
    b.m_strText3 = "ABD";
    EXPECT_LT(a.Compare(&b), 0) << "A and a tie; the second key decides without regard to case";
    // 321 is 0x141, and its low byte 0x41 is again A. It still ties with 97, so just the low byte
    // of the item counts.
    a.m_nItem = 321;
    b.m_strText3 = "ABC";
    EXPECT_EQ(a.Compare(&b), 0);
    a.m_nItem = 0;
    EXPECT_LT(a.Compare(&b), 0) << "an item of 0 is an empty key";

    CDATAGAllChaptersActivities x;
    CDATAGAllChaptersActivities y;
    x.m_strChapter = "ab";
    y.m_strChapter = "AB";
    x.m_nCategory = y.m_nCategory = 0x141;
    // x has no order, so its id 66 stands in. y has the order 65, which is used in place of its id
    // 99; were the id used, y would come out higher and the sign would turn round.
    x.m_nID = 66;
    y.m_nOrder = 65;
    y.m_nID = 99;
    EXPECT_GT(x.Compare(&y), 0) << "equal chapter and category; id 66 (B) after order 65 (A)";

    CDATANetpacks n1;
    CDATANetpacks n2;
    n1.m_strCategory = "Travel";
    n2.m_strCategory = "travel";
    n1.m_strText2 = "x";
    n2.m_strText2 = "X";
    EXPECT_EQ(n1.Compare(&n2), 0) << "every key without regard to case";

    CDATAGCourse c1;
    CDATAGCourse c2;
    EXPECT_EQ(c1.Compare(&c2), 0) << "a class without sort keys compares equal";
    CDATAGGenericNotes g1;
    EXPECT_EQ(g1.Compare(&c1), 0) << "a record of another class gives no keys";

    // Hands out 0, 1, 2 and so on, which makes the random comparison below repeatable.
    struct FixedRand : platform::RandSource {
        int value = 0;
        int next() override { return value++; }
    } source;
    // The source is a local object, so the previous one must be put back before the test ends;
    // otherwise later draws would go through a dangling pointer.
    auto* previous = platform::setRandSource(&source);
    CDATACQuestions q;
    // Questions compare by a random draw and not by their fields, so even a record against itself
    // need not give 0. The draw 0 gives -1 and the draw 1 gives 0. Each comparison uses up one
    // number, so the order of these two lines matters.
    EXPECT_EQ(q.Compare(&q), -1);
    EXPECT_EQ(q.Compare(&q), 0);
    platform::setRandSource(previous);
}

TEST(Records, PositionIndexLookups) {
    CDATACHeadings h;
    // The index belongs to the class and not to the record, as the static GetIndex shows, so
    // entries left by other code have to be cleared before the empty case can be checked.
    h.ClearIndex();
    EXPECT_EQ(h.LookupIndex(1, 2), 0) << "never filled";
    h.SetIndexEntry(1, 4);
    h.SetIndexEntry(2, 1);
    // The result is the place of the first key less the place of the second: 4 - 1 = 3. A missing
    // second key counts as place 0 and gives 4, but a missing first key gives 0 at once and not 0
    // - 1.
    EXPECT_EQ(h.LookupIndex(1, 2), 3);
    EXPECT_EQ(h.LookupIndex(7, 2), 0) << "key1 missing";
    EXPECT_EQ(h.LookupIndex(1, 7), 4) << "key2 missing counts 0";
    EXPECT_EQ(CDATACHeadings::GetIndex(2), 1u);
    // A missing key gives the same 0 as a key stored at place 0, so a caller cannot tell the two
    // apart from this value.
    EXPECT_EQ(CDATACHeadings::GetIndex(9), 0u);
    h.ClearIndex();
    EXPECT_EQ(CDATACHeadings::GetIndex(1), 0u);

    // A class without an index can still be asked; it answers 0 and does not fail.
    CDATAGCourse course;
    EXPECT_FALSE(course.HasIndex());
    EXPECT_EQ(course.LookupIndex(1, 2), 0);
}

// The export layout of every imported class. A class whose import follows its stored field list
// changes here when that list is reordered, retyped or extended.
TEST(Records, EachExportColumnFillsTheSameFields) {
    // A dash means that no stored field changed, which has more than one cause. The column may be
    // dropped, may fill a field that is not stored, such as m_strAnswerFile, or may count only
    // while another flag is set: the last dictionary column gives the sound name when the flag
    // before it is 1, and that flag is 0 in the base record. Probing that flag copies the text, so
    // its m_strSound has no mark. The m_nFlags columns have none either, because each sets a bit
    // and does not keep the number.
    const std::map<std::string, std::string> expected = {
        {"CDATAInfo", "m_nID:u m_strName m_strValue m_nInfoId:d"},
        {"CDATAGCourse", "m_nID:u m_strTitle m_nValue1:d m_strText1 m_strText2 - - -"},
        {"CDATAGCourseItems", "m_nID:u m_nCourse:d m_strChapter m_nOrder:d m_strTitle m_nValue1:d - -"},
        {"CDATAGCulturalNotes", "m_nID:u m_strText1 m_strChapter m_strText2"},
        {"CDATAGCulturalMovies", "m_nID:u m_strText1 m_strTitle"},
        {"CDATAGCulturalMovieNotes", "m_nID:u m_nMovie:u m_strText1 m_strText2 m_nTime1 m_nTime2 m_nTime3 m_nTime4"},
        {"CDATAGCrossword", "m_nID:u m_strChapter m_strForeignWord m_strNativeWord"},
        {"CDATAGLearningTips", "m_nID:u m_strChapter m_strText1 m_strText2"},
        {"CDATAGActivitiesManager",
         "m_nID:u m_strText1 m_strText2 m_strText3 m_strText4 m_strText5 m_nValue1:u m_nMovie1:u m_nMovie2:u"},
        {"CDATAGGenericNotes", "m_nID:u m_strText1 m_strText2"},
        {"CDATAGForeignAlphabet", "m_nID:u m_strText1"},
        {"CDATAGNativeAlphabet", "m_nID:u m_strText1"},
        {"CDATAGDictionary", "m_nID:u m_strText1 m_strWord1 m_strText2 m_strWord2 m_strSound:S m_strSound -"},
        {"CDATAGDictionaryTopics", "m_nID:u m_strName m_strText2"},
        {"CDATAGDictionaryManager", "m_nID:u m_nWord:u m_nTopic:u m_nOrder:d"},
        {"CDATAGGrammar", "m_nID:u m_nValue1:u m_strChapter m_strText1 m_strText2 m_strPage m_strText3 m_nValue2:d"},
        {"CDATAGGrammarCategories", "m_nID:u m_strName"},
        {"CDATAGGlobalSounds", "m_nID:u m_strText1 m_strSound:S"},
        {"CDATAGTalents", "m_nID:u m_strText1"},
        {"CDATAGActivitiesImplementation", "m_nID:u m_strText1 m_strText2 m_strText3"},
        {"CDATAGActivityCategory", "m_nID:u m_strCategory m_strText2 m_strText3 m_strText4"},
        {"CDATAGAllChaptersActivities",
         "m_nID:u m_nActivityType:u m_nCategory:u m_strChapter m_strText2 m_strText3 m_nOrder:d m_nValue1:d"},
        {"CDATACActivitiesManager",
         "m_nID:u m_nActivityType:u m_nCategory:u m_strText1 m_strText2 m_nOrder:d m_nValue:d"},
        {"CDATACGrammarManager", "m_nID:u m_nValue1:u m_nValue2:u"},
        {"CDATACHeadings", "m_nID:u m_strText1 m_nOrder:d m_strHeading"},
        {"CDATACVocabulary",
         "m_nID:u m_nKind:u m_nHeadingID:u m_nOrder:d m_strText1 m_strText2 m_strText3 m_strText4 m_strText5 "
         "m_bInDictionary:d m_strSound:S m_strPicture:P m_nFlags m_nFlags m_nFlags m_nFlags m_strText6 "
         "m_nValue1:u m_nValue2:u -"},
        {"CDATACHearInContext", "m_nID:u m_nVocabularyID:u m_nSegmentID:u"},
        {"CDATACStoryAndActionCharacters", "m_nID:u m_strText1 m_nValue:u m_strPicture:P -"},
        {"CDATACStoryAndAction",
         "m_nID:u m_nActivityID:u m_strText m_strText2 m_strStartTime+m_nStartFrame m_strEndTime+m_nEndFrame "
         "m_nValue:u m_nOrder:d"},
        {"CDATACWordByWord", "m_nID:u m_nSegmentID:u m_strText1 m_strWord m_strGloss"},
        {"CDATACHowDoYouSay",
         "m_nID:u m_strPhrase1 m_strPhrase2 m_strPicture:P m_strSound:S m_strText - m_strAnswer m_strSound2:S2"},
        {"CDATACFeedBack", "m_nID:u m_strText1 m_strText2"},
        {"CDATACBlanks", "m_nID:u m_nValue1:u m_nValue2:u m_strText m_nValue3:d"},
        {"CDATACQuestions", "m_nID:u m_nGroup:u m_strSound:S m_strText1 m_strText2 m_strText3 - m_strSound2:S2"},
        {"CDATACReadingActivities", "m_nID:u m_strText1 m_strText2 m_nOrder:d"},
        {"CDATACGrammarAction",
         "m_nID:u m_nItem:u m_nValue:u m_strText1 m_bFlag1:d m_bFlag2:d m_strText2 m_bFlag3:d m_bFlag4:d "
         "m_strText3 m_strText4 m_bFlag5:d m_strSentence m_bFlag6:d m_strText5 m_strText6 m_bFlag7:d"},
        {"CDATACDragAndMatch", "m_nID:u m_nActivityID:u m_strSound:S m_strText"},
        {"CDATACStaticPrompts", "m_nID:u m_nExerciseID:u m_strText1 m_strSound:S m_strPicture:P m_strText2"},
        {"CDATACDraggablePrompts", "m_nID:u m_nExerciseID:u m_strText1 m_strPicture:P m_strText2"},
        {"CDATACDragManager", "m_nID:u - m_nStaticPromptID:u m_nDraggablePromptID:u m_strText m_strSound:S"},
        {"CDATACSimAOSRC", "m_nSimID:d m_nValue1:d m_nSourceID:d m_nValue2:d m_nX:d m_nY:d m_strText"},
        {"CDATACSimAOACT",
         "m_nSimID:d m_nValue:d m_nStateID:d m_nSourceID:d m_nAction:d m_nFirstFrame:d m_nLastFrame:d"},
        {"CDATACSimSTATE",
         "m_nSimID:d m_nValue2:d m_iSTATE_ID:d m_nUtteranceID:d m_nMaxRetries:d m_nNoResponseState:d "
         "m_nWrongResponseState:d m_nStateType:d m_nNextState:d m_nBackgroundID:d m_nContextType:d m_strContext "
         "m_nValue12:d m_nValue1:d m_nValue3:d m_nValue4:d m_nValue5:d m_nValue6:d m_nValue7:d m_nValue8:d "
         "m_nValue9:d m_nValue10:d m_nValue11:d m_strLabel m_strMovie m_nValue13:d"},
        {"CDATACSimTRANS",
         "m_nSimID:d m_nValue:d m_nStateID:d m_strText m_aKeys[0].m_nValue:d m_aKeys[0].m_nState:d "
         "m_aKeys[1].m_nValue:d m_aKeys[1].m_nState:d m_aKeys[2].m_nValue:d m_aKeys[2].m_nState:d "
         "m_aKeys[3].m_nValue:d m_aKeys[3].m_nState:d m_aKeys[4].m_nValue:d m_aKeys[4].m_nState:d "
         "m_aKeys[5].m_nValue:d m_aKeys[5].m_nState:d m_aKeys[6].m_nValue:d m_aKeys[6].m_nState:d "
         "m_aKeys[7].m_nValue:d m_aKeys[7].m_nState:d m_aKeys[8].m_nValue:d m_aKeys[8].m_nState:d "
         "m_aKeys[9].m_nValue:d m_aKeys[9].m_nState:d"},
        {"CDATACSimUTTER",
         "m_nSimID:d m_nValue2:d m_nUtteranceID:d m_nValue5:d m_nMovieStart:d m_nMovieLength:d m_nMovieValue1:d "
         "m_nMovieValue2:d m_strText0 m_nValue8:d m_strLine m_strText1 m_strText2 m_strText3 m_strText4 "
         "m_strTranslation m_nValue1:d m_nValue3:d m_nValue4:d m_nValue6:d m_nValue7:d m_strResponse1 "
         "m_strResponse2 m_strResponse3 m_strResponse4 m_strResponse5"},
        {"CDATACIntroduction", "m_nID:u m_strCaption m_nValue:d m_strText1 m_strText2 m_strText3 m_strSound:S - - -"},
        {"CDATACDialogManager",
         "m_nID:u m_nActivityID:u m_nQuestionID:u m_nAnswerID:u m_nAnswerID2:u m_bFlag:d m_strSound:S "
         "m_strPicture:P m_strText1 m_strText2 m_nValue5:d m_nValue6:d - - -"},
        {"CDATACVocabWordByWord",
         "m_nID:u m_nValue:u m_strText1 m_strText2 m_strText3 m_strSound:S m_strSound2:S2 - - -"},
        {"CDATACMatchItExersizes",
         "m_nID:u m_nValue1:u m_strSound:S m_strText1 m_strText2 m_strPicture:P m_strText3 m_nValue2:d m_strText4 "
         "m_strText5 m_nValue3:d m_strSound2:S2 m_strText6 m_strText7 m_strPicture2:P2 m_strText8 m_strText9 "
         "m_strText10 - - -"},
    };
    RegisterDataClasses();
    std::set<std::string> seen;
    for (auto kind : {DataFileKind::Global, DataFileKind::Chapter}) {
        for (const ListSpec& spec : ListCatalog(kind)) {
            const std::string descriptor = spec.fieldTypes;
            // The empty descriptor is tested first, so a class without an import never enters
            // seen. The count at the end relies on that.
            if (descriptor.empty() || !seen.insert(spec.className).second) {
                continue;
            }
            const auto want = expected.find(spec.className);
            const std::string layout = importLayout(spec.className, descriptor);
            // A class that is not in the table fails with its real layout in the message, which
            // shows the row it lacks.
            EXPECT_EQ(layout, want == expected.end() ? "<not in the table>" : want->second) << spec.className;
        }
    }
    // The loop finds imported classes without a row; this finds rows whose class is no longer
    // imported.
    EXPECT_EQ(seen.size(), expected.size());
}
