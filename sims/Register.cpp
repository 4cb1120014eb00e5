#include "sims/Register.h"

#include "shell/ScreenRegistry.h"

void RegisterSimsScreens() {}
