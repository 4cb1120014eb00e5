#pragma once
// What the walks of the simulations share: a run on the sample course that listens (the recognizer's
// libraries keep caches the leak checker is told of), shots and spoken answers in the test's folder.
#include "tests/app/ProgramRun.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace apptest {

class SimsWalk : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng") || !testsupport::haveProgram("sox"))
            GTEST_SKIP() << "no espeak-ng or sox";
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
        setLibraryFolder(kCourse / "TRL");
    }
    // The script line that saves a shot into the test's folder.
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // A phrase spoken by espeak-ng into the test's folder.
    std::string Spoken(const std::string& name, const std::string& phrase, const Voice& voice = {}) const {
        const fs::path file = dir_ / name;
        EXPECT_TRUE(speakToWave(file, phrase, voice));
        return file.string();
    }
    // For each showing of the basic simulation screen in the log, in order, the answers counted when
    // it was left: its last "SIM:  TotalAnswers:  N" line (0 when it counted none). A check of any
    // such line would pass on one logged midway.
    static std::vector<int> TotalAnswersByScene(const std::string& log) {
        static const std::string kShown = "CBSIMS : OnCanvasSetActive", kCounted = "SIM:  TotalAnswers:  ";
        std::vector<int> totals;
        for (std::size_t at = log.find(kShown); at != std::string::npos;) {
            const std::size_t next = log.find(kShown, at + 1);
            int total = 0;
            for (std::size_t line = log.find(kCounted, at); line < next; line = log.find(kCounted, line + 1))
                total = std::atoi(log.c_str() + line + kCounted.size());
            totals.push_back(total);
            at = next;
        }
        return totals;
    }
    // Waits for the learner's turn in a state of the basic simulation's run (counted from 1).
    static std::string Turn(int run, int state, bool voice, int seconds = 40) {
        return "wait-log run " + std::to_string(run) + ": the learner's turn in state " + std::to_string(state) +
               (voice ? ", by voice " : ", by click ") + std::to_string(seconds) + "\n";
    }
};

} // namespace apptest
