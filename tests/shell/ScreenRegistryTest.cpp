// The screens the frame makes: the registry table's ids, flags and backdrops, the factories by class
// name that the screen folders register, and the placeholder of a class still to come.
#include "tests/shell/ProgramFixture.h"

#include <map>
#include <memory>

#include "shell/PlaceholderCanvas.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "shell/ShellScreens.h"

using namespace shelltest;

namespace {

// Compares the registry with a written-out copy, so a change to a screen's id, class, flags,
// backdrop or place must be made in both.
TEST(ScreenTables, TheRegistryInItsOrderWithItsFlags) {
    struct Row {
        int id;
        const char* className;
        std::uint32_t flags;
        const char* backdrop;
    };
    // A class may stand under several ids with the same flags and backdrop, as CPronCanvas does
    // for 221 to 225, or with different ones, as CCanvasExercise does for 313 and 333.
    const Row rows[] = {
        {326, "CCanvasLessonsDownload", 0x4041, "BCK_KEYS"}, {339, "CCanvasNetpacksMenu", 0x4040, "BCK_KEYS"},
        {102, "CCanvasHome", 0x41, "BCK_HOME"},              {320, "CCanvasPronunc", 0x4040, "BCK_PRONUN"},
        {161, "CCanvasProgress", 0x4040, "BCK_MEDIA"},       {160, "CCanvasCustom", 0x4800, "BCK_EXTEND"},
        {167, "CCanvasGrammar", 0x24800, "BCK_EXTEND"},      {322, "CCanvasBasicMain", 0x4040, "BCK_BASIC"},
        {307, "CCanvasOnline", 0x4800, "BCK_KEYS"},          {310, "CCanvasLessonsMain", 0x800, "BCK_KEYS"},
        {146, "CCanvasVocabulary", 0x79, "BCK_EXTEND"},      {135, "CCanvasStory", 0x78, "BCK_EXTEND"},
        {337, "CCanvasConversationIntro", 0x78, "BCK_TAN33"}, {313, "CCanvasExercise", 0x60, "BCK_EXTEND"},
        {166, "CCanvasStory", 0x78, "BCK_EXTEND"},           {164, "CCanvasExercise", 0x60, "BCK_EXTEND"},
        {137, "CCanvasGameSelection", 0x60, "BCK_EXTEND"},   {177, "CCanvasGoFish", 0x818, "BCK_GOFISH_BLACK"},
        {319, "CCanvasCrossword", 0x800, "BCK_CW_BLACK"},    {201, "CCanvasCultMenu", 0x4040, "BCK_MEDIA"},
        {324, "CCanvasBasicVoc", 0x24048, "BCK_BASIC"},      {226, "CBasicVoc", 0x68, "BCK_BASIC"},
        {330, "CBasicIntro", 0x20060, "BCK_BASIC"},          {332, "CBasicCom", 0x68, "BCK_BASIC"},
        {336, "CCanvasGrammarExercise", 0x60, "BCK_EXTEND"}, {168, "CCanvasGrammarExercise", 0x60, "BCK_EXTEND"},
        {333, "CCanvasExercise", 0x68, "BCK_BASIC"},         {341, "CCanvasBasicLessonsMenu", 0x4060, "BCK_BASIC"},
        {334, "CBasicGram", 0x20060, "BCK_BASIC"},           {347, "CCanvasCredits", 0x4060, "BCK_CREDITS"},
        {221, "CPronCanvas", 0x24048, "BCK_PRONUN"},         {222, "CPronCanvas", 0x24048, "BCK_PRONUN"},
        {223, "CPronCanvas", 0x24048, "BCK_PRONUN"},         {224, "CPronCanvas", 0x24048, "BCK_PRONUN"},
        {225, "CPronCanvas", 0x24048, "BCK_PRONUN"},         {328, "CCanvasPreTest", 0x4048, "BCK_BASIC"},
        {325, "CCanvasBasicSimsMenu", 0x4059, "BCK_BASIC"},  {348, "CCanvasBasicSims", 0x4819, "BCK_BASIC"},
        {317, "CCanvasIntro", 0x60, "BCK_EXTEND"},
    };
    // Stops the test on a different count, since the loop below indexes the registry by this
    // table's length.
    ASSERT_EQ(ShellScreens().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ShellScreen& s = ShellScreens()[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(s.id, rows[i].id);
        EXPECT_STREQ(s.className, rows[i].className);
        EXPECT_EQ(s.flags, rows[i].flags);
        EXPECT_STREQ(s.backdrop, rows[i].backdrop);
    }
    // The screens the frame builds itself.
    const struct {
        // Unlike the registry, these are looked up by id and class together, and their order is
        // not checked. The id alone would not do: 321 stands for both CCanvasExtCourseMain and
        // CCanvasExtCourseSubMenu.
        int id;
        const char* className;
        std::uint32_t flags;
        // The variable that gives the screen its name, which need not match the class: 308 is a
        // CCanvasCulturalTheater named by "CCanvasTour". It is empty for the sub menu.
        const char* name;
        const char* backdrop;
    } frameRows[] = {
        {141, "CCanvasSignIn", 0x40, "CCanvasSignIn", "BCK_HOME"},
        {338, "CCanvasTour", 0x24040, "CCanvasTour1", "BCK_BASIC"},
        {170, "CCanvasConversation", 0x58, "CCanvasConversation", "BCK_TAN33"},
        {308, "CCanvasCulturalTheater", 0x4050, "CCanvasTour", "BCK_MEDIA"},
        {335, "CCanvasCulturalTheater", 0x4050, "CCanvasCulturalTheater", "BCK_MEDIA"},
        {321, "CCanvasExtCourseMain", 0x4040, "CCanvasExtCourseMain", "BCK_EXTEND"},
        {321, "CCanvasExtCourseSubMenu", 0x4800, "", "BCK_EXTEND"},
    };
    ASSERT_EQ(FrameScreens().size(), std::size(frameRows));
    for (const auto& row : frameRows) {
        SCOPED_TRACE(row.className);
        const FrameScreen* s = FindFrameScreen(static_cast<std::uint16_t>(row.id), row.className);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->flags, row.flags);
        EXPECT_STREQ(s->nameVariable, row.name);
        EXPECT_STREQ(s->backdrop, row.backdrop);
    }
    // The lookup goes by class, not by name variable: 308 has "CCanvasTour" only as the latter.
    EXPECT_EQ(FindFrameScreen(308, "CCanvasTour"), nullptr);
}

// A screen made by a test's factory: it keeps the id it was made for and reports its end. The
// program deletes the screens it still holds when the fixture ends it, after the test's stand-ins
// are gone: the count it reports to is shared, not the stand-ins' own.
class StandIn : public TCanvas {
public:
    StandIn(std::uint16_t id, std::shared_ptr<int> ended) : madeFor(id), ended_(std::move(ended)) {}
    // Runs whenever the program drops the screen, which may be after the StandIns object is gone;
    // the shared count is still alive then.
    ~StandIn() override { ++*ended_; }
    std::uint16_t madeFor;

private:
    std::shared_ptr<int> ended_;
};

// Registers stand-in factories for classes and puts the former factories back at the end.
class StandIns {
public:
    ~StandIns() {
        // An empty saved factory means that the class had none before, so its entry is removed
        // rather than filled with an empty function.
        for (auto& [name, factory] : saved_) {
            if (factory)
                shell::RegisterScreenFactory(name, factory);
            else
                shell::UnregisterScreenFactory(name);
        }
    }
    void Add(const std::string& className, std::function<std::unique_ptr<TCanvas>(std::uint16_t)> factory) {
        if (!saved_.count(className)) saved_[className] = shell::FindScreenFactory(className);
        shell::RegisterScreenFactory(className, std::move(factory));
    }
    void Add(const std::string& className) {
        // The factory holds a pointer to this object for the list of ids, so it must not be called
        // after the destructor has taken it out of the registry. The screens get their own share
        // of the count instead.
        Add(className, [this, className](std::uint16_t id) {
            made.push_back(id);
            return std::make_unique<StandIn>(id, ended_);
        });
    }
    // How many stand-ins were deleted.
    int ended() const { return *ended_; }
    // The ids in the order in which screens were made. Going back to a screen that is still held
    // adds nothing.
    std::vector<int> made;

private:
    std::shared_ptr<int> ended_ = std::make_shared<int>(0);
    std::map<std::string, shell::ScreenFactory> saved_;
};

} // namespace

TEST_F(ShellTest, RegisteredFactoriesMakeTheScreensAndTheOthersStayPlaceholders) {
    StandIns standIns;
    standIns.Add("CCanvasVocabulary");
    standIns.Add("CCanvasConversation");
    standIns.Add("CCanvasTour");
    Start<NoSpeechWaitApp>();
    const auto shown = [this] { return dynamic_cast<StandIn*>(frame().GetCurrentCanvas()); };
    Go(kIdVocabulary);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->madeFor, kIdVocabulary);
    // The constructed flag is masked out because it tells the screen's state, not its kind. What
    // is left is the registry's 0x79 for this class, with the cacheable flag added; the
    // conversation below has its 0x58 alone.
    EXPECT_EQ(shown()->GetFlags() & ~CANVAS_CONSTRUCTED_FLAG, 0x79u | CANVAS_CACHEABLE);
    Go(kIdConversation);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->madeFor, kIdConversation);
    EXPECT_EQ(shown()->GetName(), GetAppString("CCanvasConversation"));
    EXPECT_EQ(shown()->GetFlags() & ~CANVAS_CONSTRUCTED_FLAG, 0x58u);
    // A class without a factory: its placeholder.
    Go(kIdStory);
    const auto* placeholder = dynamic_cast<PlaceholderCanvas*>(frame().GetCurrentCanvas());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetClassName(), "CCanvasStory");
    // The tour is made for 338 and deleted once it is left.
    Go(kIdTour);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->madeFor, kIdTour);
    Go(kIdHome);
    // Only the tour has been deleted: the vocabulary and conversation screens were left as well
    // but are still held.
    EXPECT_EQ(standIns.ended(), 1);
    Go(kIdTour);
    // The tour appears twice because its second visit needed a new screen. The story is missing
    // from the list because a placeholder stood in for it.
    EXPECT_EQ(standIns.made, (std::vector<int>{kIdVocabulary, kIdConversation, kIdTour, kIdTour}));
}

TEST_F(ShellTest, TheMediaScreenIsMadeAgainForTheOtherMode) {
    StandIns standIns;
    standIns.Add("CCanvasCulturalTheater");
    Start();
    Go(kIdHome);
    Go(kIdTourMedia);
    Go(kIdTourMedia);
    Go(kIdCultural);
    Go(kIdTourMedia);
    // One class serves both ids. The second visit in a row to the same id reuses the screen, while
    // each change of id makes a new one: four visits, three screens.
    EXPECT_EQ(standIns.made, (std::vector<int>{kIdTourMedia, kIdCultural, kIdTourMedia}));
    // The two that were replaced are gone; the third is still the current screen.
    EXPECT_EQ(standIns.ended(), 2);
}

TEST_F(ShellTest, AScreensOwnLessonBarStateReachesTheLessonBar) {
    // Each case a class of its own, so each screen is made anew with the case's flags.
    struct Case {
        const char* className;
        int id;
        std::uint32_t flags;
        bool lessonBarShown;
        int state; // the lesson bar's state after the activation
    };
    // The first two cases show that either lesson bar flag lets the screen's 7 through. In the
    // third, CANVAS_NO_BARS wins over CANVAS_LESSON_BAR, and in the last no flag asks for the bar;
    // both end hidden with state 0.
    const Case cases[] = {
        {"CCanvasVocabulary", kIdVocabulary, CANVAS_LESSON_BAR, true, 7},
        {"CCanvasStory", kIdStory, CANVAS_LESSON_BAR_CHANGE, true, 7},
        {"CCanvasGameSelection", kIdGameSelection, CANVAS_NO_BARS | CANVAS_LESSON_BAR, false, 0},
        {"CCanvasCrossword", kIdCrossword, 0, false, 0},
    };
    class FlaggedScreen : public TCanvas {
    public:
        explicit FlaggedScreen(std::uint32_t flags) : flags_(flags) { SetLessonBarState(7); }
        // Answers with the case's flags alone, so the registry's flags for the borrowed class have
        // no part in the result.
        std::uint32_t GetFlags() const override { return flags_; }

    private:
        std::uint32_t flags_;
    };
    StandIns standIns;
    for (const Case& c : cases)
        standIns.Add(c.className, [flags = c.flags](std::uint16_t) { return std::make_unique<FlaggedScreen>(flags); });
    Start<NoSpeechWaitApp>();
    Go(kIdHome);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Set to a value that no case expects, so that both 7 and 0 prove that the activation
        // changed the state.
        frame().GetLessonBar().SetBarState(3);
        Go(c.id);
        // Without this check, a screen that failed to open would have the bar judged against the
        // wrong one.
        ASSERT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), c.id);
        EXPECT_EQ(frame().GetLessonBar().GetBarState(), c.state);
        EXPECT_EQ(ui::isWindowVisible(frame().GetLessonBar().GetSafeHwnd()), c.lessonBarShown);
    }
}
