#pragma once
// The course folder is never written: it may be read-only, shared by several learners, or under
// version control. Everything the program writes below it goes to the learner's writable copy of
// the course, a folder with the same layout. The program keeps its relative Windows paths
// (".\DATA\Ann.usr"); these functions decide where each use of such a path lands:
//
//   reading   the writable copy's file when it has one, else the course folder's (readPath);
//   writing   the writable copy only (writePath); missing folders that the course has are made;
//   updating  an existing course file is first copied whole into the writable copy (updatePath);
//   listing   the union of both folders, the writable copy's entry winning (listPath);
//   deleting  and renaming touch the writable copy only; a file that only the course folder has is
//             refused with a log line (removeFile, renameFile).
//
// Each component is matched without regard to case in both folders. Paths outside the course
// folder, and every path while no course is set up (tools, most tests), map as resolvePath does and
// are read and written in place.

#include "platform/core/WindowsPath.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// $PARLAVO_DATA_HOME, else $XDG_DATA_HOME/parlavo, else ~/.local/share/parlavo; then a folder
// named after the course folder and a short hash of its real path, so that two courses never
// share a writable copy.
std::filesystem::path writableRootFor(const std::filesystem::path& courseFolder);

struct CourseFolders {
    std::filesystem::path course;   // the course folder, as its real path
    std::filesystem::path writable; // the learner's writable copy
    // Why the writable copy cannot be written (then every write fails with it); empty when it can.
    std::error_code unwritable;
};

// Sets the layer up for this process, before the program touches any file: makes the writable
// copy's folder and checks that a file can be written in it. When that fails the layer still maps
// reads, every write fails with the returned error, and nothing is written anywhere.
std::error_code openCourseFolders(const std::filesystem::path& course, const std::filesystem::path& writable);
// Back to no course (tests).
void closeCourseFolders();
std::optional<CourseFolders> courseFolders();

// Where a Windows path (relative to `base`, the working directory when empty) is found.
struct PathPlace {
    std::filesystem::path read;  // what to read: the writable copy's file if it has one
    std::filesystem::path write; // where a write goes (may not exist yet)
    bool belowCourse = false;    // the path lies below the course folder
    bool inWritableCopy = false; // the writable copy has it
    bool inCourse = false;       // the course folder has it
};
PathPlace locatePath(std::string_view windowsPath, const std::filesystem::path& base = {});

std::filesystem::path readPath(std::string_view windowsPath, const std::filesystem::path& base = {});
// For creating or replacing a file. Fails (with `error`) when the writable copy cannot be written.
bool writePath(std::string_view windowsPath, std::filesystem::path& out, std::error_code& error);
// For changing an existing file in place: a file that only the course folder has is copied into the
// writable copy first (copied, synced, renamed in), so a crash leaves the course file in use or a
// whole copy. A missing file answers as writePath does.
bool updatePath(std::string_view windowsPath, std::filesystem::path& out, std::error_code& error);

// The entries matching a pattern ("\DATA\*.usr"), as listFolder gives them, from both folders.
std::vector<FolderEntry> listPath(std::string_view windowsPattern, const std::filesystem::path& base = {});

// What was read at `from` becomes the file at `to`, written whole (a temporary file synced and
// renamed in); the copy is writable by its owner.
bool copyFile(std::string_view from, std::string_view to, std::error_code& error);
// Deletes a file of the writable copy (or outside the course). A file only the course folder has
// is refused: `error` operation_not_permitted, and a log line says so.
bool removeFile(std::string_view windowsPath, std::error_code& error);
// Renames within the writable copy and syncs the folder (a failed sync after the rename is logged,
// as the rename itself is done); a source only the course has is refused.
bool renameFile(std::string_view from, std::string_view to, std::error_code& error);
// Makes a folder in the writable copy (file_exists when either folder has it already).
bool makeFolder(std::string_view windowsPath, std::error_code& error);
// Removes an empty folder of the writable copy; a folder the course has is refused.
bool removeFolder(std::string_view windowsPath, std::error_code& error);

// The read-only attribute: a file without its owner's write permission. A file that only the
// course folder has is never read-only here, as writing it goes to the writable copy.
bool hasReadOnlyAttribute(std::string_view windowsPath);
bool setReadOnlyAttribute(std::string_view windowsPath, bool readOnly);

} // namespace platform
