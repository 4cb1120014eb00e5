// The sign-in screen as a learner meets it: the program started as the README runs it, a new learner
// typed in and signed in, and in a second run on the same data the learner found again and signed in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/app/ProgramRun.h"
#include "tests/support/Xvfb.h"

namespace {

using namespace apptest;

constexpr ui::Pixel kHeader = 0xFF00464B;    // the column headers (teal)
constexpr ui::Pixel kPromotion = 0xFFFFFFCC; // the promotion page's background

class SignInWalk : public ProgramRun {
protected:
    // The two runs of the walk, with `display` the program's environment; the screenshots by name.
    std::map<std::string, ui::Bitmap> Walk(const std::string& display) {
        setLibraryFolder(kCourse / "TRL");
        auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
        const fs::path first = dir_ / "first.txt";
        std::ofstream(first) << "wait-screen 141 60\n" << shot("signin-empty.png")
                             << click(kNewUserX, kSignInButtonsY) << "wait-log List rect is\n"
                             << "type ana\n" << shot("signin-typing.png") << "key Return\n"
                             << "wait-screen 102 20\n" << shot("home.png") << "quit\n";
        EXPECT_EQ(run("--script " + first.string(), display), 0) << log();
        const fs::path second = dir_ / "second.txt";
        std::ofstream(second) << "wait-screen 141 60\n" << shot("signin-again.png") << signInAgain()
                              << shot("home-again.png") << "quit\n";
        EXPECT_EQ(run("--script " + second.string(), display), 0) << log();
        EXPECT_NE(log().find("KOBAL: sign in opening user"), std::string::npos) << log();

        std::map<std::string, ui::Bitmap> shots;
        for (const char* name : {"signin-empty.png", "signin-typing.png", "home.png", "signin-again.png", "home-again.png"}) {
            auto picture = ui::loadPng(dir_ / name);
            EXPECT_TRUE(picture) << name;
            if (!picture) continue;
            EXPECT_EQ(picture->width(), 1024) << name;
            shots.emplace(name, std::move(*picture));
        }
        return shots;
    }
    // The learner's file in the run's writable copy of the course.
    int LearnerFiles(const std::string& name) const {
        int found = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
            found += e.path().filename() == name;
        return found;
    }
    void Check(const std::map<std::string, ui::Bitmap>& shots) {
        ASSERT_EQ(shots.size(), 5u);
        const ui::Bitmap& empty = shots.at("signin-empty.png");
        const ui::Bitmap& typing = shots.at("signin-typing.png");
        const ui::Bitmap& again = shots.at("signin-again.png");
        // The column headers, the empty list and the promotion page below it.
        for (const ui::Bitmap* b : {&empty, &typing, &again}) {
            EXPECT_TRUE(is(b->at(300, 317), kHeader));
            EXPECT_TRUE(is(b->at(512, 450), kWhite));
            EXPECT_TRUE(is(b->at(600, 700), kPromotion));
        }
        EXPECT_EQ(countNot(empty, kWhite, 80, 335, 940, 520), 0) << "no learners yet";
        // The name typed into the new row's editor; the other columns of the new row.
        EXPECT_GT(countNot(typing, kWhite, 80, 337, 390, 355), 30);
        EXPECT_GT(countNot(typing, kWhite, 410, 337, 660, 355), 30);
        // The second run: the learner's row chosen (its selection colour across the row).
        EXPECT_FALSE(is(again.at(300, kFirstLearnerY), kWhite));
        EXPECT_FALSE(is(again.at(900, kFirstLearnerY), kWhite));
        EXPECT_EQ(again.at(300, kFirstLearnerY), again.at(900, kFirstLearnerY));
        // Home, with the active bar's titles in white, both times.
        for (const char* home : {"home.png", "home-again.png"})
            EXPECT_GT(countWhite(shots.at(home), 2, 22, 473, 40), 100) << home;
        EXPECT_EQ(LearnerFiles("Ana.usr"), 1);
    }
};

TEST_F(SignInWalk, ANewLearnerSignsInAndIsFoundAgainInTheNextRun) { Check(Walk("PARLAVO_UI=headless")); }

TEST_F(SignInWalk, TheSameWalkUnderADisplay) {
    if (!testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    testsupport::Xvfb xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.ready());
    Check(Walk(xvfb.programEnvironment()));
}

} // namespace
