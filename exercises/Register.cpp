#include "exercises/Register.h"

#include "shell/ScreenRegistry.h"

void RegisterExerciseScreens() {}
