#pragma once
// The program's screens: the registered ones in the order the frame enters them (id, class, flags,
// backdrop), and the ones the frame builds itself (with the variable that names them).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Canvas.h"

// The screen flag that screens carry without anything reading it.
inline constexpr std::uint32_t CANVAS_CARRIED = 0x40;

struct ShellScreen {
    std::uint16_t id;
    const char* className;
    std::uint32_t flags;
    const char* backdrop;
};

const std::vector<ShellScreen>& ShellScreens();

// A screen the frame builds and keeps itself; `nameVariable` is the application variable whose text
// names it (empty: the course text names it).
struct FrameScreen {
    std::uint16_t id;
    const char* className;
    std::uint32_t flags;
    const char* nameVariable;
    const char* backdrop;
};

const std::vector<FrameScreen>& FrameScreens();
// The frame-built screen of that class shown for `id`; null for none.
const FrameScreen* FindFrameScreen(std::uint16_t id, const char* className);

// The frame-built screens whose class comes from the screen registry (the others are the shell's own).
bool IsRegistryFrameScreen(const char* className);

// The screen classes still to come: shown by the placeholder until their folder registers them.
// A class of the tables that is neither registered nor on this list is a fault the log reports.
const std::vector<const char*>& ScreensToCome();
bool IsScreenToCome(const std::string& className);

// Set until the sign-in screen is first shown in the run.
bool& FirstSignIn();
