// The fill-in-the-blank questions from chapter data: each record "key|activity|text" (a gap between
// brackets holds its alternatives apart by ';'), laid out on pages as the activity lays them out,
// each gap's alternatives and right answer read, the reading text "text|tip" cut into pages, and
// typed answers compared.
#include <algorithm>

#include "exercises/activities/FIBLayout.h"
#include "tests/fuzz/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = fuzzfields::records(data, size, 32);
    fib::FIBMetrics metrics;
    // Widths of 0 and above 99 ask the font, as the dialog's table does.
    for (std::size_t i = 0; i < 256; ++i) {
        metrics.staticWidths[i] = static_cast<int>((i * 7) % 120);
        metrics.editWidths[i] = static_cast<int>((i * 5) % 110);
    }
    metrics.textHeight = 16;
    metrics.extent = [](unsigned char c) { return 4 + c % 9; };
    metrics.measureHeight = [](std::string_view text, int width) {
        return 16 * (1 + static_cast<int>(text.size()) * 7 / std::max(width, 1));
    };
    std::vector<fib::FIBQuestion> questions;
    std::vector<fib::ReadingRecord> reading;
    for (const fuzzfields::Record& r : records) {
        questions.push_back({static_cast<int>(r.number(0) % 1200), 1, r.text(2)});
        reading.push_back({r.text(2), r.text(3)});
        const std::vector<std::string> alternatives = fib::GapAlternatives(r.text(2));
        fib::RightAnswer(r.text(2));
        fib::AnswerMatches(r.text(3), r.text(2));
        fib::ShuffleAlternatives(alternatives);
        fib::SplitWords(metrics, r.text(2), static_cast<int>(r.number(1) % 500) - 10, (r.number(1) & 1) != 0);
    }
    for (const int type : {8, 9, 10, 11}) {
        fib::FIBLayoutInput in;
        in.area = {10, 10, 600, 400};
        in.type = type;
        in.activityKey = 1;
        in.allQuestions = type == 10;
        in.speakerArt = fib::ButtonArt{20, 20};
        if (type != 11) in.dropDownArt = fib::ButtonArt{16, 16};
        const fib::FIBLayoutResult result = fib::LayOutQuestions(metrics, in, questions);
        for (const fib::FIBLayoutPiece& piece : result.pieces)
            if (piece.page < 0 || piece.page > result.lastPage) __builtin_trap();
    }
    fib::BuildReadingPages(metrics, {10, 10, 600, 200}, reading);
    return 0;
}
