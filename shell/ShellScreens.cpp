/*
 * Holds the fixed tables of the program's screens and answers questions about them. One table
 * lists the registered screens, the other those the frame builds itself, and each row ties a
 * screen id to a class name, flags and a backdrop. The lookups are plain linear searches that
 * compare class names by content. The tables never change once built; the only state that does is
 * the flag handed out by reference for the first sign-in.
 */
#include "shell/ShellScreens.h"

#include <cstring>

#include "shell/ScreenIds.h"

namespace {

constexpr std::uint32_t kNeverEvicted = CANVAS_NEVER_EVICT;
constexpr std::uint32_t kSpeech = CANVAS_USES_SPEECH;
constexpr std::uint32_t kMovies = CANVAS_USES_QUICKTIME;
constexpr std::uint32_t kBar = CANVAS_LESSON_BAR;
constexpr std::uint32_t kCarried = CANVAS_CARRIED;
constexpr std::uint32_t kBuilt = CANVAS_CONSTRUCTED_FLAG;
constexpr std::uint32_t kChange = CANVAS_LESSON_BAR_CHANGE;
constexpr std::uint32_t kDelete = CANVAS_DELETE_ON_LEAVE;

// A row's place counts, since the frame enters the screens in this order. Several ids may share a
// class (CPronCanvas serves five, CCanvasExercise three), so a class name alone does not pick a
// row. Each row has exactly one of kCarried and kBuilt, and no row joins kDelete with
// kNeverEvicted, which would ask for a screen to be both dropped on leaving and kept.
const std::vector<ShellScreen> kScreens = {
    {kIdLessonsDownload, "CCanvasLessonsDownload", kChange | kCarried | kNeverEvicted, "BCK_KEYS"},
    {kIdNetpacksMenu, "CCanvasNetpacksMenu", kChange | kCarried, "BCK_KEYS"},
    {kIdHome, "CCanvasHome", kCarried | kNeverEvicted, "BCK_HOME"},
    {kIdPronunciationMenu, "CCanvasPronunc", kChange | kCarried, "BCK_PRONUN"},
    {kIdProgress, "CCanvasProgress", kChange | kCarried, "BCK_MEDIA"},
    {kIdSettings, "CCanvasCustom", kChange | kBuilt, "BCK_EXTEND"},
    {kIdGrammarScreen, "CCanvasGrammar", kDelete | kChange | kBuilt, "BCK_EXTEND"},
    {kIdBasicMain, "CCanvasBasicMain", kChange | kCarried, "BCK_BASIC"},
    {kIdOnline, "CCanvasOnline", kChange | kBuilt, "BCK_KEYS"},
    {kIdLessonsMain, "CCanvasLessonsMain", kBuilt, "BCK_KEYS"},
    {kIdVocabulary, "CCanvasVocabulary", kCarried | kBar | kMovies | kSpeech | kNeverEvicted, "BCK_EXTEND"},
    {kIdStory, "CCanvasStory", kCarried | kBar | kMovies | kSpeech, "BCK_EXTEND"},
    {kIdConversationIntro, "CCanvasConversationIntro", kCarried | kBar | kMovies | kSpeech, "BCK_TAN33"},
    {kIdPractice, "CCanvasExercise", kCarried | kBar, "BCK_EXTEND"},
    {kIdAction, "CCanvasStory", kCarried | kBar | kMovies | kSpeech, "BCK_EXTEND"},
    {kIdVocabularyDrill, "CCanvasExercise", kCarried | kBar, "BCK_EXTEND"},
    {kIdGameSelection, "CCanvasGameSelection", kCarried | kBar, "BCK_EXTEND"},
    {kIdGoFish, "CCanvasGoFish", kBuilt | kMovies | kSpeech, "BCK_GOFISH_BLACK"},
    {kIdCrossword, "CCanvasCrossword", kBuilt, "BCK_CW_BLACK"},
    {kIdCultMenu, "CCanvasCultMenu", kChange | kCarried, "BCK_MEDIA"},
    {kIdBasicVocMenu, "CCanvasBasicVoc", kDelete | kChange | kCarried | kSpeech, "BCK_BASIC"},
    {kIdBasicVocabulary, "CBasicVoc", kCarried | kBar | kSpeech, "BCK_BASIC"},
    {kIdBasicIntro, "CBasicIntro", kDelete | kCarried | kBar, "BCK_BASIC"},
    {kIdBasicDialogue, "CBasicCom", kCarried | kBar | kSpeech, "BCK_BASIC"},
    {kIdGrammarDrill, "CCanvasGrammarExercise", kCarried | kBar, "BCK_EXTEND"},
    {kIdGrammarExercise, "CCanvasGrammarExercise", kCarried | kBar, "BCK_EXTEND"},
    {kIdBasicDrill, "CCanvasExercise", kCarried | kBar | kSpeech, "BCK_BASIC"},
    {kIdBasicLessonsMenu, "CCanvasBasicLessonsMenu", kChange | kCarried | kBar, "BCK_BASIC"},
    {kIdBasicGrammar, "CBasicGram", kDelete | kCarried | kBar, "BCK_BASIC"},
    // The credits' red reads on no colour of the media backdrop: theirs is its pale sibling, in the
    // same palette.
    {kIdCredits, "CCanvasCredits", kChange | kCarried | kBar, "BCK_CREDITS"},
    {kIdPronunciationLesson1, "CPronCanvas", kDelete | kChange | kCarried | kSpeech, "BCK_PRONUN"},
    {kIdPronunciationLesson2, "CPronCanvas", kDelete | kChange | kCarried | kSpeech, "BCK_PRONUN"},
    {kIdPronunciationLesson3, "CPronCanvas", kDelete | kChange | kCarried | kSpeech, "BCK_PRONUN"},
    {kIdPronunciationLesson4, "CPronCanvas", kDelete | kChange | kCarried | kSpeech, "BCK_PRONUN"},
    {kIdPronunciationLesson5, "CPronCanvas", kDelete | kChange | kCarried | kSpeech, "BCK_PRONUN"},
    {kIdPreTest, "CCanvasPreTest", kChange | kCarried | kSpeech, "BCK_BASIC"},
    {kIdBasicSimsMenu, "CCanvasBasicSimsMenu", kChange | kCarried | kMovies | kSpeech | kNeverEvicted, "BCK_BASIC"},
    {kIdBasicSims, "CCanvasBasicSims", kChange | kBuilt | kMovies | kSpeech | kNeverEvicted, "BCK_BASIC"},
    {kIdGoals, "CCanvasIntro", kCarried | kBar, "BCK_EXTEND"},
};

// Neither the id nor the class is unique here: kIdExtendedCourse has a main and a sub-menu row,
// and CCanvasCulturalTheater appears under kIdTourMedia and kIdCultural. Only the pair names one
// row. The sub-menu's empty name variable means that the course text names it.
const std::vector<FrameScreen> kFrameScreens = {
    {kIdSignIn, "CCanvasSignIn", kCarried, "CCanvasSignIn", "BCK_HOME"},
    {kIdTour, "CCanvasTour", kDelete | kChange | kCarried, "CCanvasTour1", "BCK_BASIC"},
    {kIdConversation, "CCanvasConversation", kCarried | kMovies | kSpeech, "CCanvasConversation", "BCK_TAN33"},
    {kIdTourMedia, "CCanvasCulturalTheater", kChange | kCarried | kMovies, "CCanvasTour", "BCK_MEDIA"},
    {kIdCultural, "CCanvasCulturalTheater", kChange | kCarried | kMovies, "CCanvasCulturalTheater", "BCK_MEDIA"},
    {kIdExtendedCourse, "CCanvasExtCourseMain", kChange | kCarried, "CCanvasExtCourseMain", "BCK_EXTEND"},
    {kIdExtendedCourse, "CCanvasExtCourseSubMenu", kChange | kBuilt, "", "BCK_EXTEND"},
};

// Each folder that registers one of these classes takes it off the list: every screen is built.
const std::vector<const char*> kToCome = {};

} // namespace

// The tables are filled during static initialisation, so a static object of another source file
// must not call these getters from its constructor: the vector might not be built yet.
const std::vector<ShellScreen>& ShellScreens() { return kScreens; }

const std::vector<FrameScreen>& FrameScreens() { return kFrameScreens; }

// Both keys must match: kIdExtendedCourse with "CCanvasExtCourseSubMenu" passes over the main row
// and returns the last one. The pointer leads into the constant table and stays valid while the
// program runs, so the caller must not free it. `className` must not be null, because strcmp reads
// it.
const FrameScreen* FindFrameScreen(std::uint16_t id, const char* className) {
    for (const FrameScreen& s : kFrameScreens)
        if (s.id == id && std::strcmp(s.className, className) == 0) return &s;
    return nullptr;
}

// Three names cover four rows of kFrameScreens, as the cultural theater has two. A frame-built
// screen whose class moves into the registry needs its name added here.
bool IsRegistryFrameScreen(const char* className) {
    for (const char* name : {"CCanvasTour", "CCanvasConversation", "CCanvasCulturalTheater"})
        if (std::strcmp(name, className) == 0) return true;
    return false;
}

const std::vector<const char*>& ScreensToCome() { return kToCome; }

// With kToCome empty the loop has nothing to compare and the answer is false for every class.
bool IsScreenToCome(const std::string& className) {
    for (const char* name : kToCome)
        if (className == name) return true;
    return false;
}

bool& FirstSignIn() {
    // The sign-in screen has not been shown yet in this run; user-interface thread only.
    static bool first = true;
    // The caller gets the variable itself and clears it by assigning false; nothing here resets
    // it.
    return first;
}
