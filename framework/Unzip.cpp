/*
 * Both calls resolve the archive's path for reading, leave the work to the zip layer under
 * m_limits, log a failure with its status and detail, and turn the result into 1 or 0. ExtractAll
 * also needs m_strTargetFolder set beforehand; TestArchive does not look at it.
 */
#include "framework/Unzip.h"

#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/zip/ZipArchive.h"

namespace zip = platform::zip;

int TUnzip::TestArchive(const std::string& archivePath) {
    const zip::ZipResult result = zip::testArchive(platform::readPath(archivePath), m_limits);
    if (!result) LogError("TUnzip: %s: %s (%s)", archivePath.c_str(), zip::describe(result.status), result.detail.c_str());
    return result ? 1 : 0;
}

int TUnzip::ExtractAll(const std::string& archivePath, int option) {
    // A folder below the course is written in the learner's copy; one the course has is made there.
    const platform::PathPlace place = platform::locatePath(m_strTargetFolder);
    if (place.belowCourse && !place.inWritableCopy && place.inCourse) {
        std::error_code ec;
        platform::makeFolder(m_strTargetFolder, ec);
    }
    // Existing files are replaced for option 1 only; 0, 2 or a negative value pass false.
    const zip::ZipResult result = zip::extractArchive(platform::readPath(archivePath), place.write, option == 1, m_limits);
    if (!result) LogError("TUnzip: %s: %s (%s)", archivePath.c_str(), zip::describe(result.status), result.detail.c_str());
    return result ? 1 : 0;
}
