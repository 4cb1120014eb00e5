#pragma once
// What the learner is told about the learner's file: the texts of its boxes, from the program's
// string table, in the course's language.
#include <initializer_list>
#include <string>

#include "data/DataFileManager.h"
#include "data/LearnerLock.h"
#include "framework/StringTable.h"

namespace shell {

using framework::ProgramText;
// Why the learner's file could not be written, as the boxes put it after a colon.
std::string SaveProblemText(SaveProblem problem);
// The learner's file that another copy of the program has: the learner's name and where that copy runs.
std::string LearnerInUseText(const std::string& learner, const LockOwner& holder);
// The learner's name as the learner's file gives it (".\DATA\Ana.usr" -> "Ana").
std::string LearnerOfPath(const std::string& userPath);

} // namespace shell
