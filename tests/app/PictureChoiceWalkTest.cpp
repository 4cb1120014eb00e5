// The see-it-say-it and multiple-choice activities in the program on the sample course, reached as a
// learner reaches them: basic lesson 50 stepped to its drill, the see-it-say-it row chosen and three
// pictures answered by voice (the right phrase, a wrong one of the grammar, and silence cut short by
// NEXT while listening), then the multiple-choice row answered by clicks; the scores are recorded
// and shown, and after a restart the learner's file holds both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <fstream>
#include <string>
#include <vector>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace picture_choice_walk {

constexpr int kHubLessonsX = 648, kHubLessonsY = 440;
constexpr int kUnitSaludosX = 605, kUnitSaludosY = 371;
// A place in the 632 x 426 reference of an activity, scaled to the activity area from (220, 130) of the
// 1024 layout.
constexpr ui::Rect InArea(int left, int top, int right, int bottom) {
    return {220 + left * 794 / 632, 130 + top * 590 / 426, 220 + right * 794 / 632, 130 + bottom * 590 / 426};
}
// The score box of multiple choice, and of see it say it under its counter.
constexpr ui::Rect kScoreBox = InArea(300, 15, 420, 35);
constexpr ui::Rect kSayScoreBox = InArea(420, 40, 600, 60);
// See it say it's record panel (the record button and the gauge), and a strip along its lower edge
// inside its frame; the activity's background.
constexpr ui::Rect kRecordPanel{246, 161, 722, 211};
constexpr ui::Rect kRecordPanelFoot{250, 203, 716, 208};
constexpr ui::Pixel kActivityGround = 0xFFF0E6CD; // "EXERCISE_BACKGROUND"
constexpr ui::Pixel kScoreFill = 0xFFFFCC00; // "YELLOW_FLYOVER_TEXT"

class PictureChoiceWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    fs::path Spoken(const std::string& name, const std::string& phrase) const {
        const fs::path file = dir_ / name;
        EXPECT_TRUE(speakToWave(file, phrase)) << phrase;
        return file;
    }
    // A second of silence: nothing of any grammar is heard in it.
    fs::path Silence() const {
        const fs::path file = dir_ / "silence.wav";
        const std::uint32_t rate = 16000, bytes = rate * 2;
        std::ofstream out(file, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        u32(36 + bytes);
        out << "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        out << "data";
        u32(bytes);
        const std::vector<char> zeros(bytes, 0);
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        return file;
    }
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // From the start to lesson 50's drill (333), stepped there by the lesson bar as a learner does.
    // Without the grammar of the letter "a" the vocabulary pages (226) say so in a box on the way.
    static std::string ReachDrill(bool grammarMissing = false) {
        auto step = [](int screen, const std::string& answer = "") {
            return click(kRightArrowX, kLessonBarY) + answer + "wait-screen " + std::to_string(screen) + " 30\n";
        };
        const std::string box = grammarMissing ? "wait-log the message box \"Grammar file not found 30\nkey Return\n" : "";
        return reachHome() + "clock 1773483630\n" + "navigate 322\nwait-screen 322 30\n" + click(kHubLessonsX, kHubLessonsY) +
               "wait-screen 341 30\n" + click(kUnitSaludosX, kUnitSaludosY) + "wait-screen 330 30\n" + step(226, box) + step(332) +
               step(334) + step(333);
    }
    std::string Script() const {
        return ReachDrill() +
               "# see it, say it\n"
               "click-control 4\nwait-log Exercise type 28: item 0 shown\n" + Shot("say.png") +
               "speak " + Spoken("hello.wav", "hello").string() + "\nclick-control 111\n" +
               "wait-log Exercise type 28: item 0 answered right 30\n" + Shot("say-right.png") +
               "wait-log Exercise type 28: item 1 shown\n"
               "speak " + Spoken("night.wav", "good night").string() + "\nclick-control 111\n" +
               "wait-log Exercise type 28: item 1 answered wrong 30\n" + Shot("say-wrong.png") +
               "wait-log Exercise type 28: item 2 shown\nspeak " + Silence().string() + "\nclick-control 111\nwait-log CExSeeItSayIt ==> SRStart  Error: 0 30\n"
               "click-control Siguiente\nwait-log Exercise type 28 finished 30\n" + Shot("say-score.png") +
               "# multiple choice, the first answer row of each item\n"
               "click-control 5\nwait-log Exercise type 30: item 0 shown\n" + Shot("choice.png") +
               "click-control 116\nwait-log Exercise type 30: item 0 answered\n" + Shot("choice-0.png") +
               "wait-log Exercise type 30: item 1 shown\n"
               "click-control 116\nwait-log Exercise type 30: item 1 answered\n" + Shot("choice-1.png") +
               "wait-log Exercise type 30: item 2 shown\n"
               "click-control 116\nwait-log Exercise type 30 finished 30\n" + Shot("choice-score.png") + "log walked\nquit\n";
    }
};

TEST_P(PictureChoiceWalk, BasicLessonFiftyAnswersByVoiceAndByClick) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << Script();
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // One right answer of three said; silence is never judged.
    EXPECT_NE(text.find("Exercise type 28 finished: 1 of 3 right, 33 %"), std::string::npos) << text;
    EXPECT_EQ(text.find("Exercise type 28: item 2 answered"), std::string::npos);
    // The clicks: the percentage of the right ones among three.
    int right = 0;
    for (const char* item : {"0", "1", "2"})
        if (text.find(std::string("Exercise type 30: item ") + item + " answered right") != std::string::npos) ++right;
    EXPECT_NE(text.find("Exercise type 30 finished: " + std::to_string(right) + " of 3 right, " +
                        std::to_string(right * 100 / 3) + " %"),
              std::string::npos)
        << text;

    for (const auto& [name, box] : {std::pair{"say-score.png", kSayScoreBox}, std::pair{"choice-score.png", kScoreBox}}) {
        const ui::Bitmap shot = loadShot(name);
        EXPECT_GT(testsupport::countColour(shot, kScoreFill, box), box.width() * box.height() / 4) << name;
    }
    EXPECT_EQ(testsupport::countColour(loadShot("say.png"), kScoreFill, kSayScoreBox), 0);
    // Nothing covers the record panel: neither the message line under it (the activity's ground over
    // its lower edge) nor the score box shown at the end.
    for (const char* name : {"say.png", "say-wrong.png", "say-score.png"}) {
        const ui::Bitmap shot = loadShot(name);
        EXPECT_EQ(testsupport::countColour(shot, kActivityGround, kRecordPanelFoot), 0) << name;
        EXPECT_EQ(testsupport::countColour(shot, kScoreFill, kRecordPanel), 0) << name;
    }

    // After a restart the learner's file holds both results in section 8, ordinal 0, lesson 50.
    const fs::path again = dir_ / "again.txt";
    std::ofstream(again) << signInAgain() << "navigate 161\nwait-screen 161 30\n" << Shot("progress.png") << "log again\nquit\n";
    ASSERT_EQ(run("--script " + again.string(), display), 0) << log();
    fs::path file;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
        if (e.path().filename() == "Ana.usr") file = e.path();
    ASSERT_FALSE(file.empty());
    InfoManager info("");
    info.m_strUserPath = file.string();
    ASSERT_TRUE(info.m_UserDataManager.LoadAll());
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>> results;
    info.m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
        if (const auto* r = dynamic_cast<const CDATAUsrProgress*>(record); r && r->m_nSection == 8)
            results.emplace_back(r->m_nActivity, r->m_nItem, r->m_nScore, r->m_strLesson);
    });
    std::sort(results.begin(), results.end());
    using Result = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>;
    EXPECT_EQ(results, (std::vector<Result>{{28, 0, 33, "50"}, {30, 0, static_cast<std::uint32_t>(right * 100 / 3), "50"}}));
    // The progress screen opens on the lesson and reports both activities with their percentages
    // under their category, after the lesson's vocabulary activities, which are not done.
    const std::string again_log = log();
    const std::string choice = std::to_string(right * 100 / 3);
    std::string last;
    std::size_t at = 0;
    for (const std::string& row : {std::string("== Vocabulario"), std::string("Escuchar y elegir"), std::string("Ver y decir"),
                                   std::string("== Diálogo"), std::string("Véalo y dígalo: 33%"),
                                   "Opción múltiple: " + std::string(choice.size() < 2 ? " " : "") + choice + "%"}) {
        const std::size_t found = again_log.find("Progress report of lesson 50: " + row + "\n", at);
        EXPECT_NE(found, std::string::npos) << row << " after " << last << "\n" << again_log;
        if (found != std::string::npos) at = found;
        last = row;
    }
    EXPECT_EQ(again_log.find("[done]"), std::string::npos);
}

// A phrase of another activity (the café's order) said to the first picture, whose grammar holds
// other words: whatever the recognizer makes of it, the answer is not scored right, and the
// activity goes on: NEXT shows the next picture, which listens and judges again.
TEST_P(PictureChoiceWalk, APhraseOfAnotherActivityIsNotScoredRightAndTheRunGoesOn) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    const fs::path script = dir_ / "outside.txt";
    std::ofstream(script) << ReachDrill() << "click-control 4\nwait-log Exercise type 28: item 0 shown\n"
                          << "speak " << Spoken("coffee.wav", "A coffee, please").string() << "\nclick-control 111\n"
                          << "wait-log CExSeeItSayIt::OnSRDone 30\n" << Shot("outside.png")
                          << "click-control Siguiente\nwait-log Exercise type 28: item 1 shown\n"
                          << "speak " << Spoken("night.wav", "good night").string() << "\nclick-control 111\n"
                          << "wait-log Exercise type 28: item 1 answered wrong 30\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    EXPECT_EQ(text.find("Exercise type 28: item 0 answered right"), std::string::npos) << text;
}

// Chapter 01 of the travel course: the practice screen's multiple choice plays its first question's
// word half a second after it shows, from the library that holds the word sounds.
TEST_P(PictureChoiceWalk, ChapterOnesPracticeChoicePlaysItsQuestion) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;
    constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
    auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
    const fs::path script = dir_ / "practice.txt";
    std::ofstream(script) << reachHome() << "navigate 321\nwait-screen 321 30\n" << click(kTravelRadioX, kRadioY)
                          << click(kContinueX, kContinueY) << "wait-log ILB: adding a list item\n"
                          << click(kFirstChapterX, kFirstChapterY) << "wait-screen 317 30\n" << step(146) << step(164)
                          << step(135) << step(166) << step(313)
                          << "click-control 2\nwait-log Exercise type 30: item 0 shown\n"
                          << "wait-log Exercise type 30: play SND_VS_EN01VSS0042\n" << Shot("313-choice.png")
                          << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    // Its rows: the question and its answers, the first item of the chapter's rows.
    EXPECT_GT(testsupport::countDark(loadShot("313-choice.png"), ui::Rect{280, 215, 880, 260}), 50);
}

// A damaged copy of the course: the first see-it-say-it word (hello) names a picture and a sound its
// libraries do not hold, and the grammar of its letter is gone. The item shows the missing picture's
// mark, its speaker tells the learner the sound is missing, the record button tells that the grammar
// is missing and cannot listen, NEXT goes on to the next picture, which listens, and the learner
// leaves for home.
TEST_F(PictureChoiceWalk, ADamagedLessonShowsWhatItHasAndLetsTheLearnerLeave) {
    const fs::path course = dir_ / "course";
    fs::copy(kCourse, course, fs::copy_options::recursive);
    const fs::path data = course / "DATA" / "CHAPTER50.PLV";
    std::string bytes;
    {
        std::ifstream in(data, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names keep their length: the file's layout stays as it was.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"ANI_VS_EN50VSP0011", "ANI_VS_EN50VSP0099"},
                                   std::pair<std::string, std::string>{"SND_VS_EN50VSS0011", "SND_VS_EN50VSS0099"}}) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
        EXPECT_EQ(bytes.find(from), std::string::npos) << from << " once";
    }
    std::ofstream(data, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(fs::remove(course / "Speech" / "EN50VCBNa.bnf"));

    const fs::path script = dir_ / "damaged.txt";
    std::ofstream(script) << ReachDrill(true) << "click-control 4\nwait-log Exercise type 28: item 0 shown\n" << Shot("damaged.png")
                          // The rows as the fixed clock deals them: hello is the first; its speaker's box is
                          // answered, the next rows' speakers play.
                          << "click-control 121\nkey Return\nclick-control 122\nclick-control 123\n"
                          << "click-control 111\n" << Shot("damaged-record.png") << "key Return\nwait-log Speech Rec Not Started\n"
                          << "click-control Siguiente\nwait-log Exercise type 28: item 1 shown\n"
                          << "speak " << Silence().string() << "\nclick-control 111\nwait-log CExSeeItSayIt ==> SRStart  Error: 0 30\n"
                          << clickGlobal(kHome) << "wait-screen 102 30\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), "PARLAVO_UI=headless", course), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // Three boxes: the missing grammar on the vocabulary pages, the one missing sound among the
    // speakers, and the missing grammar again when recording.
    std::size_t boxes = 0;
    for (std::size_t at = 0; (at = text.find("the message box \"", at)) != std::string::npos; ++at) ++boxes;
    EXPECT_EQ(boxes, 3u) << text;
    EXPECT_NE(text.find("the message box \"Sound not found:  SND_VS_EN50VSS0099\""), std::string::npos) << text;
    EXPECT_NE(text.find("the message box \"Grammar file not found asrCtxOpen Error Code: 6\""), std::string::npos) << text;
    EXPECT_NE(text.find("Speech Rec Not Started -- Err: 6"), std::string::npos) << text;
    EXPECT_NE(text.find("Exercise type 28: play SND_VS_EN50VSS0013"), std::string::npos) << text;
    // In the picture's place the program's picture for a missing one (a red cross); the picture of
    // the next item is found again.
    EXPECT_NE(text.find("TPicture::SetResource [ANI_VS_EN50VSP0099]\nError: TPicture:: No Animation Resource"), std::string::npos);
    EXPECT_GT(countRed(loadShot("damaged.png"), ui::Rect{250, 245, 550, 570}), 5000);
}

INSTANTIATE_TEST_SUITE_P(Display, PictureChoiceWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace picture_choice_walk
