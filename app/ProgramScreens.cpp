#include "app/ProgramScreens.h"

#include "exercises/Register.h"
#include "lessons/Register.h"
#include "online/screens/Register.h"
#include "shell/Register.h"
#include "sims/Register.h"

void RegisterProgramScreens() {
    RegisterShellScreens();
    RegisterSimsScreens();
    RegisterExerciseScreens();
    RegisterLessonScreens();
    RegisterOnlineScreens();
}
