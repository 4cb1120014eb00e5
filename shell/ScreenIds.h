#pragma once
// The program's screen ids: the screens of the frame's registry, the screens the frame builds and
// serves itself, and the other values a navigation may carry (bar steps, back, help, exit). Every
// screen that navigates posts one of these; a bare number in a navigation is a fault.

enum ScreenId : int {
    // Registered screens, by the class that shows them.
    kIdHome = 102,                 // CCanvasHome
    kIdStory = 135,                // CCanvasStory, the story
    kIdGameSelection = 137,        // CCanvasGameSelection
    kIdVocabulary = 146,           // CCanvasVocabulary
    kIdSettings = 160,             // CCanvasCustom
    kIdProgress = 161,             // CCanvasProgress
    kIdVocabularyDrill = 164,      // CCanvasExercise, vocabulary activities
    kIdAction = 166,               // CCanvasStory, the action
    kIdGrammarScreen = 167,        // CCanvasGrammar
    kIdGrammarExercise = 168,      // CCanvasGrammarExercise
    kIdGoFish = 177,               // CCanvasGoFish
    kIdCultMenu = 201,             // CCanvasCultMenu
    kIdPronunciationLesson1 = 221, // CPronCanvas, one id per pronunciation lesson
    kIdPronunciationLesson2 = 222,
    kIdPronunciationLesson3 = 223,
    kIdPronunciationLesson4 = 224,
    kIdPronunciationLesson5 = 225,
    kIdBasicVocabulary = 226,      // CBasicVoc
    kIdOnline = 307,               // CCanvasOnline
    kIdLessonsMain = 310,          // CCanvasLessonsMain
    kIdPractice = 313,             // CCanvasExercise, dialogue activities
    kIdGoals = 317,                // CCanvasIntro
    kIdCrossword = 319,            // CCanvasCrossword
    kIdPronunciationMenu = 320,    // CCanvasPronunc
    kIdBasicMain = 322,            // CCanvasBasicMain
    kIdBasicVocMenu = 324,         // CCanvasBasicVoc
    kIdBasicSimsMenu = 325,        // CCanvasBasicSimsMenu
    kIdLessonsDownload = 326,      // CCanvasLessonsDownload
    kIdPreTest = 328,              // CCanvasPreTest
    kIdBasicIntro = 330,           // CBasicIntro
    kIdBasicDialogue = 332,        // CBasicCom
    kIdBasicDrill = 333,           // CCanvasExercise, every activity of a basic lesson
    kIdBasicGrammar = 334,         // CBasicGram
    kIdGrammarDrill = 336,         // CCanvasGrammarExercise, the drill
    kIdConversationIntro = 337,    // CCanvasConversationIntro
    kIdNetpacksMenu = 339,         // CCanvasNetpacksMenu
    kIdBasicLessonsMenu = 341,     // CCanvasBasicLessonsMenu
    kIdCredits = 347,              // CCanvasCredits
    kIdBasicSims = 348,            // CCanvasBasicSims

    // Screens the frame builds and shows itself.
    kIdSignIn = 141,
    kIdConversation = 170,
    kIdTourMedia = 308,      // the media screen in tour mode
    kIdExtendedCourse = 321, // the extended course: its chapters when the learner has a course
    kIdCultural = 335,       // the media screen in cultural mode
    kIdTour = 338,
    kIdDictionary = 345,
    kIdExtendedMain = 346, // the extended course's own menu, whatever the learner's course

    // Values that change no screen of their own.
    kIdHelp = 311,
    kIdLessonPrev4 = 315,
    kIdLessonNext4 = 316,
    kIdExit = 323,
    kIdLessonTitle = 327, // the lesson bar's section title cell
    kIdBarTitle = 340,    // a bar's own title cell
    kIdLessonNext5 = 342,
    kIdLessonPrev5 = 343,
    kIdBack = 344,
};
