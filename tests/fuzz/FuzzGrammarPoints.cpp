// The basic grammar's points from chapter data: each record "item|value|flag4|flag5|header|list
// text|sentence", the header "page;title;movie;count", read as the grammar lesson reads them; and
// a movie time at a header rate, and a sentence's focus marks.
#include "data/DataList.h"
#include "data/ExerciseRecords.h"
#include "lessons/GrammarPoints.h"
#include "tests/fuzz/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DataList list;
    list.SetMode(DataList::Ordered);
    const auto records = fuzzfields::records(data, size);
    for (const fuzzfields::Record& r : records) {
        auto record = std::make_unique<CDATACGrammarAction>();
        record->m_nItem = r.number(0);
        record->m_nValue = r.number(1);
        record->m_bFlag4 = static_cast<std::int32_t>(r.number(2));
        record->m_bFlag5 = static_cast<std::int32_t>(r.number(3));
        record->m_strSentence = r.text(4);
        record->m_strText1 = r.text(5);
        record->m_strText2 = r.text(6);
        list.Add(std::move(record));
    }
    GrammarPoints points;
    points.Load(&list);
    for (const fuzzfields::Record& r : records) {
        GrammarPoints::TimeToFrame(r.text(4), 15, static_cast<std::int32_t>(r.number(1)));
        int start = 0, end = 0;
        const std::string focused = GrammarPoints::Focus(r.text(6), start, end);
        if (start > end || end > static_cast<int>(focused.size())) __builtin_trap();
        GrammarPoints::IsPlainName(r.text(5));
    }
    return 0;
}
