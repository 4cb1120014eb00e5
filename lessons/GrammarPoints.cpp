/*
 * Reads a chapter's grammar records into per-point headers and fixed sentence slots, and holds
 * small helpers for times and marked text. Load works in stages that depend on each other: it
 * filters records by point number, sizes the vectors, fills the headers, and only then takes
 * sentences, because each header says how many its point may have. The helpers keep no state and
 * can be called without a loaded list.
 */
#include "lessons/GrammarPoints.h"

#include <algorithm>

#include "data/DataList.h"
#include "data/ExerciseRecords.h"
#include "framework/Utility.h"
#include "platform/core/Log.h"

namespace {

// "page;title;movie;count"
void SplitHeader(const std::string& header, std::string& page, std::string& title, std::string& movie, int& count) {
    // A short header leaves the later fields empty: "p;t" gives "p" and "t", then an empty movie
    // and a count of 0.
    std::string parts[3];
    std::size_t from = 0;
    for (std::string& part : parts) {
        const std::size_t at = header.find(';', from);
        if (at == std::string::npos) {
            part = header.substr(std::min(from, header.size()));
            // One past the end marks the header as used up. The min above keeps substr in range on
            // the next turn, and the last line reads the mark as "no count".
            from = header.size() + 1;
            continue;
        }
        part = header.substr(from, at - from);
        from = at + 1;
    }
    page = parts[0];
    title = parts[1];
    movie = parts[2];
    count = from <= header.size() ? StringToInt(header.substr(from)) : 0;
}

// Gives 0 when fewer than two characters are left, so a time cut short loses only its later
// fields.
int Digits(const std::string& text, std::size_t at) {
    if (at + 2 > text.size()) return 0;
    return StringToInt(text.substr(at, 2));
}

} // namespace

bool GrammarPoints::IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

GrammarPoints::Result GrammarPoints::Load(const DataList* list) {
    *this = GrammarPoints{};
    // The pointers refer to the list's own records, so erasing from this vector leaves the list as
    // it was.
    std::vector<const CDATACGrammarAction*> records;
    if (list)
        list->ForEach([&](CDATABase* r) {
            if (const auto* g = dynamic_cast<const CDATACGrammarAction*>(r)) records.push_back(g);
        });
    if (records.empty()) return Result::NoData;
    // Points are numbered from 1 and each has records of its own, so a point number past the
    // list's length is damaged data: its record is left out rather than sizing the points by it.
    const std::size_t count = records.size();
    std::erase_if(records, [count](const CDATACGrammarAction* r) {
        if (r->m_nItem <= count) return false;
        LogError("CBasicGram: record %u has the point number %u, more than the list's %zu records; it is left out",
                 r->m_nID, r->m_nItem, count);
        return true;
    });
    // The chapter holds the points up to the last one with a header; a record of a point past it
    // would add a tab without a title or page of its own.
    std::uint32_t lastHeader = 0;
    // Stays 0 when no record has a header; then only records numbered 0 pass the next filter.
    for (const CDATACGrammarAction* r : records)
        if (!r->m_strSentence.empty()) lastHeader = std::max(lastHeader, r->m_nItem);
    std::erase_if(records, [lastHeader](const CDATACGrammarAction* r) {
        if (r->m_nItem <= lastHeader) return false;
        LogError("CBasicGram: record %u has the point number %u, a point the chapter does not hold (its last is %u); "
                 "it is left out",
                 r->m_nID, r->m_nItem, lastHeader);
        return true;
    });
    if (records.empty()) return Result::NoData;
    // Taken from the last record kept, in list order, so it relies on the records being listed by
    // rising point number. The filters above bound it by the list's length.
    points = static_cast<int>(records.back()->m_nItem);
    if (points == 0) {
        LogInfo("Total number of movies is 0");
        return Result::NoPoints;
    }
    page.assign(static_cast<std::size_t>(points), {});
    title.assign(static_cast<std::size_t>(points), {});
    movie.assign(static_cast<std::size_t>(points), {});
    sentences.assign(static_cast<std::size_t>(points), 0);
    std::uint32_t previous = 0;
    // Each pass takes the next header whose number is above the previous one, so a second header
    // of the same point is passed over. A pass that finds none leaves empty names and a count of
    // 0.
    for (int i = 0; i < points; ++i) {
        for (const CDATACGrammarAction* r : records) {
            if (r->m_strSentence.empty() || r->m_nItem <= previous) continue;
            const auto at = static_cast<std::size_t>(i);
            SplitHeader(r->m_strSentence, page[at], title[at], movie[at], sentences[at]);
            // Only the name is cleared when it is refused; the point keeps its title and its
            // sentences.
            for (std::string* name : {&page[at], &movie[at]}) {
                if (!name->empty() && !IsPlainName(*name)) {
                    LogError("CBasicGram: \"%s\" of point %d is not a plain file name", name->c_str(), i + 1);
                    name->clear();
                }
            }
            previous = r->m_nItem;
            break;
        }
    }
    for (int i = 0; i < points; ++i) {
        int taken = 0;
        for (const CDATACGrammarAction* r : records) {
            // Counts only sentences that got a slot, so a refused record does not use up the
            // header's number.
            if (taken >= sentences[static_cast<std::size_t>(i)]) break;
            if (r->m_nItem != static_cast<std::uint32_t>(i + 1) || r->m_bFlag5 == 0) continue;
            // The slot arrays have a fixed size, so this must come before the index is worked out;
            // sentence number 0 would otherwise give an index one too low.
            if (i >= kMaxPoints || r->m_nValue < 1 || r->m_nValue > static_cast<std::uint32_t>(kSlotsPerPoint)) {
                LogError("CBasicGram: sentence %u of point %d has no slot", r->m_nValue, i + 1);
                continue;
            }
            // Sentence 3 of the second point (i = 1) goes to 20 * 1 + 3 - 1 = 22.
            const std::size_t slot = static_cast<std::size_t>(kSlotsPerPoint * i) + r->m_nValue - 1;
            sentence[slot] = r->m_strText2;
            listText[slot] = r->m_strText1;
            hasSound[slot] = r->m_bFlag4 != 0;
            listed[slot] = false;
            filled[slot] = true;
            ++taken;
        }
    }
    return Result::Loaded;
}

// "00:01:10:15" is 70 seconds, as 15 / 30 is 0 in whole numbers; at a default rate of 15 with
// header rate 0 the result is frame 1050.
std::int64_t GrammarPoints::TimeToFrame(const std::string& time, int defaultRate, std::int32_t headerRate) {
    if (time.empty()) return 0;
    const std::int64_t hours = Digits(time, 0), minutes = Digits(time, 3), seconds = Digits(time, 6),
                       frames = Digits(time, 9);
    const std::int64_t total = seconds + frames / 30 + (hours * 60 + minutes) * 60;
    // In 64 bits: a rate field of -1 (100000 frames a second) times hours of time passes 2^31.
    std::int64_t rate = defaultRate;
    // Both forms divide in whole numbers: -6666 gives 100000 / 6666 = 15 frames a second, and 66
    // gives 1000 / 66 = 15.
    if (headerRate < 0)
        rate = -100000 / static_cast<std::int64_t>(headerRate);
    else if (headerRate > 0)
        rate = 1000 / headerRate;
    return total * rate;
}

std::string GrammarPoints::Focus(const std::string& text, int& start, int& end) {
    start = end = -1;
    const std::size_t first = text.find('*');
    if (first == std::string::npos) return text;
    std::string rest = text;
    rest.erase(first, 1);
    // Searching from the same index is right because the erase has moved the next character there;
    // "**" therefore gives an empty span.
    const std::size_t second = rest.find('*', first);
    if (second != std::string::npos) {
        rest.erase(second, 1);
        end = static_cast<int>(second);
    } else {
        end = static_cast<int>(rest.size());
    }
    start = static_cast<int>(first);
    return rest;
}
