#pragma once
// What a run stopped on the way (killed, or the machine turned off) leaves in the learner's writable
// copy of the course: the temporary files of a learner's save, of the global file's rewrite and of a
// chapter's install, hidden beside the files they were to become. Each start removes them. Another
// running copy of the program (two machines sharing the learner's home) holds the files it is
// writing, and those stay.

// Removes the temporary files nobody holds from every folder of the writable copy.
void RemoveLeftoverFiles();
