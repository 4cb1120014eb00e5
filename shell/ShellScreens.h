#pragma once
// The program's registered screens, in the order the frame enters them: id, class, flags, backdrop.
#include <cstdint>
#include <vector>

struct ShellScreen {
    std::uint16_t id;
    const char* className;
    std::uint32_t flags;
    const char* backdrop;
};

const std::vector<ShellScreen>& ShellScreens();

// Set until the sign-in screen is first shown in the run.
bool& FirstSignIn();
