#pragma once
// The screen classes the program can make, by class name. Each screen folder adds its classes from
// its registration function at start-up (RegisterSimsScreens, RegisterExerciseScreens, ...), so the
// frame builds a registered screen without naming its class; the frame's registry table keeps each
// screen's id, flags and backdrop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCanvas;

namespace shell {

// Makes a screen of one class; `id` is the screen id it is made for (one class may serve several).
using ScreenFactory = std::function<std::unique_ptr<TCanvas>(std::uint16_t id)>;

// Adds or replaces the factory of a class.
void RegisterScreenFactory(const std::string& className, ScreenFactory factory);
// The factory of a class, or an empty one when no folder registered it.
ScreenFactory FindScreenFactory(const std::string& className);
// Forgets a class's factory (tests that stand one in put the former one back this way).
void UnregisterScreenFactory(const std::string& className);

} // namespace shell
