#include "shell/ShellScreens.h"

namespace {
const std::vector<ShellScreen> kScreens = {
    {326, "CCanvasLessonsDownload", 0x4041, "BCK_KEYS"},
    {339, "CCanvasNetpacksMenu", 0x4040, "BCK_KEYS"},
    {102, "CCanvasHome", 0x41, "BCK_HOME"},
    {320, "CCanvasPronunc", 0x4040, "BCK_PRONUN"},
    {161, "CCanvasProgress", 0x4040, "BCK_MEDIA"},
    {160, "CCanvasCustom", 0x4800, "BCK_EXTEND"},
    {167, "CCanvasGrammar", 0x24800, "BCK_EXTEND"},
    {322, "CCanvasBasicMain", 0x4040, "BCK_BASIC"},
    {307, "CCanvasOnline", 0x4800, "BCK_KEYS"},
    {310, "CCanvasLessonsMain", 0x800, "BCK_KEYS"},
    {146, "CCanvasVocabulary", 0x79, "BCK_EXTEND"},
    {135, "CCanvasStory", 0x78, "BCK_EXTEND"},
    {337, "CCanvasConversationIntro", 0x78, "BCK_TAN33"},
    {313, "CCanvasExercise", 0x60, "BCK_EXTEND"},
    {166, "CCanvasStory", 0x78, "BCK_EXTEND"},
    {164, "CCanvasExercise", 0x60, "BCK_EXTEND"},
    {137, "CCanvasGameSelection", 0x60, "BCK_EXTEND"},
    {177, "CCanvasGoFish", 0x818, "BCK_GOFISH_BLACK"},
    {319, "CCanvasCrossword", 0x800, "BCK_CW_BLACK"},
    {201, "CCanvasCultMenu", 0x4040, "BCK_MEDIA"},
    {324, "CCanvasBasicVoc", 0x24048, "BCK_BASIC"},
    {226, "CBasicVoc", 0x68, "BCK_BASIC"},
    {330, "CBasicIntro", 0x20060, "BCK_BASIC"},
    {332, "CBasicCom", 0x68, "BCK_BASIC"},
    {336, "CCanvasGrammarExercise", 0x60, "BCK_EXTEND"},
    {168, "CCanvasGrammarExercise", 0x60, "BCK_EXTEND"},
    {333, "CCanvasExercise", 0x68, "BCK_BASIC"},
    {341, "CCanvasBasicLessonsMenu", 0x4060, "BCK_BASIC"},
    {334, "CBasicGram", 0x20060, "BCK_BASIC"},
    {347, "CCanvasCredits", 0x4060, "BCK_MEDIA"},
    {221, "CPronCanvas", 0x24048, "BCK_PRONUN"},
    {222, "CPronCanvas", 0x24048, "BCK_PRONUN"},
    {223, "CPronCanvas", 0x24048, "BCK_PRONUN"},
    {224, "CPronCanvas", 0x24048, "BCK_PRONUN"},
    {225, "CPronCanvas", 0x24048, "BCK_PRONUN"},
    {328, "CCanvasPreTest", 0x4048, "BCK_BASIC"},
    {325, "CCanvasBasicSimsMenu", 0x4059, "BCK_BASIC"},
    {348, "CCanvasBasicSims", 0x4819, "BCK_BASIC"},
    {317, "CCanvasIntro", 0x60, "BCK_EXTEND"},
};

} // namespace

const std::vector<ShellScreen>& ShellScreens() { return kScreens; }

bool& FirstSignIn() {
    // The sign-in screen has not been shown yet in this run; user-interface thread only.
    static bool first = true;
    return first;
}
