#pragma once
// Whether an opened resource library can serve resources at all: a folder, or a compound file that
// opens whole, holding the index "ResourceNames.h" (an index naming nothing is an empty library).
// Opening a library never fails on its contents, so callers that must tell the user ask here.

#include <optional>
#include <string>

class TLibrary;

namespace resources {

// A line naming the library and what is wrong with it; nothing when it is usable.
std::optional<std::string> libraryProblem(TLibrary& library);

} // namespace resources
