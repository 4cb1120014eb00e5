#include "lessons/Register.h"

#include "shell/ScreenRegistry.h"

void RegisterLessonScreens() {}
