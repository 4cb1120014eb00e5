#pragma once
// Modules the program loads on first use (the movie decoder, the speech recognizer): looked for
// beside the program, else where the build made them (for the build's own tests and tools).

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The module file beside the program, then `buildPath` when one is given.
std::vector<std::filesystem::path> moduleCandidates(const char* fileName, const char* buildPath);

// Opens the first of `candidates` that exists and returns its handle (kept open for the life of the
// process), or null with `error` saying why, naming the module as `what`.
void* openModule(const std::vector<std::filesystem::path>& candidates, const std::string& what, std::string& error);

} // namespace platform
