/*
 * Fills two lookup tables at start-up: the shell's registry, which finds a screen factory by class
 * name, and the activity table, which finds a dialog maker by type number. No screen or dialog is
 * created here; each lambda runs when its entry is asked for and hands ownership to the caller
 * through a unique_ptr. The texts the screens depend on are added to the required variables at the
 * end.
 */
#include "exercises/Register.h"

#include "exercises/ActivityTable.h"
#include "exercises/CanvasExercise.h"
#include "exercises/CanvasGrammar.h"
#include "exercises/CanvasGrammarExercise.h"
#include "exercises/CanvasPreTest.h"
#include "exercises/activities/ExDragAndMatch.h"
#include "exercises/activities/ExHowDoYouSay.h"
#include "exercises/activities/ExFillInTheBlank.h"
#include "exercises/activities/ExMultipleChoice.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "exercises/activities/ExSeeNSay.h"
#include "exercises/activities/PLVListenAndClick.h"
#include "exercises/games/CanvasCrossword.h"
#include "exercises/games/CanvasGameSelection.h"
#include "exercises/games/CanvasGoFish.h"
#include "shell/CourseCheck.h"
#include "shell/ScreenRegistry.h"

void RegisterExerciseScreens() {
    // The string is the lookup key, and the factory ignores its 16-bit argument.
    shell::RegisterScreenFactory("CCanvasExercise", [](std::uint16_t) { return std::make_unique<CCanvasExercise>(); });
    // The picture and choice activities.
    SetActivityDialogMaker(CExSeeItSayIt::kType, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
        // The key and the pre-test flag come from the request, so one maker serves both ordinary
        // exercises and pre-tests.
        return std::make_unique<CExSeeItSayIt>(r.screen, r.key, r.preTest);
    });
    SetActivityDialogMaker(CExMultipleChoice::kType, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
        return std::make_unique<CExMultipleChoice>(r.screen, r.key, r.preTest);
    });

    // Listen and click, how do you say, see and say.
    SetActivityDialogMaker(4, [](const ActivityRequest& r) { return std::make_unique<CPLVListenAndClick>(r.screen); });
    // Like types 4 and 12, this maker passes on the screen alone; the request's key and pre-test
    // flag are not used.
    SetActivityDialogMaker(5, [](const ActivityRequest& r) { return std::make_unique<CExSeeNSay>(r.screen); });
    SetActivityDialogMaker(12, [](const ActivityRequest& r) { return std::make_unique<CExHowDoYouSay>(r.screen); });

    // Drag and match: the screen's activity area sizes its layout; section 8 as the exercise screen records.
    for (int type = 13; type <= 17; ++type) {
        // The lambda captures nothing and reads the type from the request, so the same body serves
        // 13 to 17. The written return type is needed because the local pointer is to the derived
        // class.
        SetActivityDialogMaker(type, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
            auto dialog = std::make_unique<CExDragAndMatch>(r.activityArea, r.screen);
            // The constructor takes only the area and the screen, so the key and type must be set
            // before the dialog is handed over.
            dialog->SetActivity(r.key, r.type, 8);
            return dialog;
        });
    }

    // Fill in the blank.
    for (int type = CExFillInTheBlank::kFirstType; type <= CExFillInTheBlank::kLastType; ++type)
        SetActivityDialogMaker(type, [](const ActivityRequest& r) { return CExFillInTheBlank::Make(r); });

    // The crossword game.
    shell::RegisterScreenFactory("CCanvasCrossword", [](std::uint16_t) { return std::make_unique<CCanvasCrossword>(); });

    // The grammar reference, the grammar exercises and the pre-test.
    shell::RegisterScreenFactory("CCanvasGrammar", [](std::uint16_t) { return std::make_unique<CCanvasGrammar>(); });
    shell::RegisterScreenFactory("CCanvasGrammarExercise",
                                 [](std::uint16_t) { return std::make_unique<CCanvasGrammarExercise>(); });
    // This is the pre-test's own screen, separate from the pre-test flag that some activity
    // dialogs receive.
    shell::RegisterScreenFactory("CCanvasPreTest", [](std::uint16_t) { return std::make_unique<CCanvasPreTest>(); });

    // The game selection and the card game.
    shell::RegisterScreenFactory("CCanvasGameSelection", [](std::uint16_t) { return std::make_unique<CCanvasGameSelection>(); });
    shell::RegisterScreenFactory("CCanvasGoFish", [](std::uint16_t) { return std::make_unique<CCanvasGoFish>(); });

    // The texts their message boxes show.
    AddRequiredAppVariables({"BLANK_PICTURE", "FISH_VERIFY_EXIT", "FISH_WRONG_ANSWER_HINT", "NO_LOAD_ART"});
}
