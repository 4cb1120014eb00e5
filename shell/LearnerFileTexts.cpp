/*
 * Picks string-table texts for a failed save or a learner's file held elsewhere, and cuts the
 * learner's name out of a path.
 */
#include "shell/LearnerFileTexts.h"

#include "framework/StringTable.h"
#include "shell/MainApp.h"

namespace shell {

std::string SaveProblemText(SaveProblem problem) {
    switch (problem) {
    case SaveProblem::NoRoom: return ProgramText(kIdsDiskFull);
    case SaveProblem::NotAllowed: return ProgramText(kIdsNotAllowed);
    case SaveProblem::InUse: return ProgramText(kIdsFileInUse);
    default: return ProgramText(kIdsNotWritten);
    }
}

std::string LearnerInUseText(const std::string& learner, const LockOwner& holder) {
    const LockOwner self = LearnerLock::ThisProcess();
    std::string where;
    // A matching host name is not enough when the holder also gives a machine: that must match
    // too.
    if (holder.host.empty())
        where = ProgramText(kIdsOnAnotherComputer);
    else if (holder.host == self.host && (holder.machine.empty() || holder.machine == self.machine))
        where = ProgramText(kIdsOnThisComputer);
    else
        where = ProgramText(kIdsOnComputer, {holder.host});
    return ProgramText(kIdsLearnerInUse, {learner, where});
}

std::string LearnerOfPath(const std::string& userPath) {
    // Without a separator, npos + 1 wraps to 0 and the whole string is kept.
    std::string name = userPath.substr(userPath.find_last_of("\\/") + 1);
    // Only the last extension goes ("Ana.b.usr" gives "Ana.b"); a leading dot stays.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

} // namespace shell
