// speech-eval OUTDIR [--routine] [--jobs N] [--engine] [--part dev|held] [--faults] [--every N] [--only TEXT]
//             [--files LIST]
// The recognizer's full evaluation: generates the spoken evaluation set into OUTDIR (or the routine
// test's slice with --routine), recognises every file and prints the figures per part, voice group
// and condition. OUTDIR/results.tsv gets one line per file with what the score was made from.
// --engine goes through the engine interface instead of the phrase decoder; --faults lists every
// miss and false accept; --every N keeps every N-th file (a quick trial), --only the files whose
// name holds TEXT, --files the files named in LIST, one name a line (the misses of an earlier run).
#include "SpokenSet.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

using namespace speechtest;

int main(int argc, char** argv) {
    std::string dir;
    std::string part;
    std::string only; // files whose name holds this text
    std::set<std::string> files; // only these file names
    std::size_t every = 1;
    bool routine = false;
    bool engine = false;
    bool faults = false;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency() / 2);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--routine") {
            routine = true;
        } else if (a == "--engine") {
            engine = true;
        } else if (a == "--faults") {
            faults = true;
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--every" && i + 1 < argc) {
            every = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--files" && i + 1 < argc) {
            std::ifstream list(argv[++i]);
            for (std::string name; std::getline(list, name);) {
                files.insert(name);
            }
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--part" && i + 1 < argc) {
            part = argv[++i];
        } else if (dir.empty() && a[0] != '-') {
            dir = a;
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: speech-eval OUTDIR [--routine] [--jobs N] [--engine] [--part dev|held] [--faults] [--every N] "
                     "[--only TEXT] [--files LIST]\n");
        return 2;
    }
    auto items = makeSpokenSet(dir, routine);
    if (items.empty()) {
        std::fprintf(stderr, "speech-eval: the evaluation set could not be made in %s\n", dir.c_str());
        return 1;
    }
    if (!part.empty()) {
        std::erase_if(items, [&](const SpokenItem& s) { return s.part != part; });
    }
    if (every > 1) {
        std::vector<SpokenItem> kept;
        for (std::size_t i = 0; i < items.size(); i += every) {
            kept.push_back(items[i]);
        }
        items = std::move(kept);
    }
    if (!files.empty()) {
        std::erase_if(items, [&](const SpokenItem& s) {
            return !files.contains(std::filesystem::path(s.file).filename().string());
        });
    }
    if (!only.empty()) {
        std::erase_if(items, [&](const SpokenItem& s) { return s.file.find(only) == std::string::npos; });
    }
    if (engine) {
        recogniseThroughEngine(items, jobs);
    } else {
        recogniseDirect(items, jobs);
    }
    std::ofstream results(std::filesystem::path(dir) / "results.tsv");
    results << "file\tpart\tgroup\tcondition\tkind\tdetail\texpected\theard\tscore\thypothesis\tdecoy\tgap\twordgap\t"
               "worstword\tframes\tms\tsegments\tphrasems\tdecoyms\n";
    for (const auto& s : items) {
        const auto& d = s.diagnostics;
        results << std::filesystem::path(s.file).filename().string() << '\t' << s.part << '\t' << s.group << '\t'
                << s.condition << '\t' << s.kind << '\t' << s.detail << '\t' << s.expected << '\t' << s.heard << '\t'
                << s.score << '\t' << d.hypothesis << '\t' << (d.decoyWon ? 1 : 0) << '\t' << d.gap << '\t'
                << d.wordGap << '\t' << d.worstWordGap << '\t' << d.frames << '\t' << d.milliseconds << '\t'
                << d.segments << '\t' << d.plainMs << '\t' << d.checkMs << '\n';
    }
    const auto figures = tally(items);
    std::fputs(report(items, figures, faults).c_str(), stdout);
    return 0;
}
