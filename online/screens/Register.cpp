#include "online/screens/Register.h"

#include "shell/ScreenRegistry.h"

void RegisterOnlineScreens() {}
