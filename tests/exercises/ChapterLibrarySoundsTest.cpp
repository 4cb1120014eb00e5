// The program on the sample course with chapter 50 open: the word sounds of the see-it-say-it
// speakers and of the multiple choice (its speakers and the question played half a second after an
// item shows) are looked up in the chapter's own library when the lesson is a downloaded one, and
// in the screen's library otherwise.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ExerciseFixture.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ExMultipleChoice.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "framework/FrameworkApp.h"
#include "resources/TResourceManager.h"
#include "shell/ScreenIds.h"
#include "tests/shell/ProgramFixture.h"

namespace {

namespace ui = platform::ui;

// The frame keeps each prompt with the library current when it was asked for; nothing is played.
class LibraryPromptFrame : public CMainFrame {
public:
    TSound* PlayPrompt(const std::string& name, int /*tag*/, bool /*noWait*/, bool /*reportMissing*/) override {
        TResourceManager* manager = GetResourceManager();
        played.emplace_back(name, manager ? manager->GetCurrentPath() : std::string());
        return nullptr;
    }
    std::vector<std::pair<std::string, std::string>> played;
};

class LibraryPromptApp : public shelltest::NoSpeechWaitApp {
protected:
    std::unique_ptr<CMainFrame> MakeFrame() override { return std::make_unique<LibraryPromptFrame>(); }
};

class ChapterLibrarySounds : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        registered = std::make_unique<exercise_test::RegisteredExerciseScreens>();
        Start<LibraryPromptApp>();
        ASSERT_TRUE(frame().OpenChapter("50"));
        // The chapter's library as the resource manager names it once current.
        TResourceManager* manager = GetResourceManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->SetCurrentLibrary(frame().GetChapterLibraryName(), 64), 0);
        chapterLibrary = manager->GetCurrentPath();
        ASSERT_FALSE(chapterLibrary.empty());
    }
    void TearDown() override {
        if (screen) {
            screen->ActivateCanvas(false);
            screen.reset();
        }
        ShellTest::TearDown();
        registered.reset();
    }
    LibraryPromptFrame& prompts() { return static_cast<LibraryPromptFrame&>(frame()); }
    // The drill screen showing its row `row` (the rows of chapter 50: two headings, then the
    // activities; see-it-say-it is row 4, multiple choice row 5).
    CExerciseBase* Show(int row) {
        if (!screen) {
            screen = std::make_unique<CCanvasExercise>();
            screen->SetCanvasId(kIdBasicDrill);
            EXPECT_TRUE(screen->Create("CCanvasExercise", "BCK_MEDIA"));
            ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
            screen->ActivateCanvas(true);
            desk.pumpPending();
        }
        ui::postMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(row), 0);
        desk.pumpPending();
        prompts().played.clear();
        return screen->GetActivity();
    }
    // The library each sound was looked up in: the chapter's ("chapter") or another ("screen").
    std::vector<std::pair<std::string, std::string>> Played() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [name, library] : prompts().played)
            out.emplace_back(name, library == chapterLibrary ? "chapter" : "screen");
        return out;
    }

    std::unique_ptr<exercise_test::RegisteredExerciseScreens> registered;
    std::unique_ptr<CCanvasExercise> screen;
    std::string chapterLibrary;
};

TEST_F(ChapterLibrarySounds, DownloadedLessonsPlayWordSoundsFromTheChaptersLibrary) {
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        GetMainApp()->m_nCourseMode = mode;
        const std::string where = mode == 2 ? "chapter" : "screen";

        auto* say = dynamic_cast<CExSeeItSayIt*>(Show(4));
        ASSERT_NE(say, nullptr);
        ASSERT_FALSE(say->GetItems().empty());
        const DialogItem& shown = say->GetItems()[0];
        say->OnExerciseCommand(CExSeeItSayIt::kFirstSpeakerId, 0);
        desk.pumpPending();
        EXPECT_EQ(Played(), (std::vector<std::pair<std::string, std::string>>{{shown.answers[0].answer->m_strSound, where}}));

        auto* choice = dynamic_cast<CExMultipleChoice*>(Show(5));
        ASSERT_NE(choice, nullptr);
        ASSERT_FALSE(choice->GetItems().empty());
        const DialogItem& asked = choice->GetItems()[0];
        // The question half a second after the item shows, then its speaker and an answer's.
        ui::sendMessage(choice->GetSafeHwnd(), ui::WM_TIMER, CExMultipleChoice::kQuestionTimer, 0);
        choice->OnExerciseCommand(CExMultipleChoice::kFirstSpeakerId, 0);
        choice->OnExerciseCommand(CExMultipleChoice::kFirstSpeakerId + 1, 0);
        desk.pumpPending();
        EXPECT_EQ(Played(), (std::vector<std::pair<std::string, std::string>>{
                                {asked.sound, where}, {asked.sound, where}, {asked.answers[0].answer->m_strSound, where}}));
    }
}

} // namespace
