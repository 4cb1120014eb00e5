#pragma once
// Tests a zip archive and unpacks all of it into a folder (platform/zip does the work, with its
// checks: an archive naming anything outside the folder, or holding links or devices, is refused
// whole, and a damaged one leaves nothing behind).
#include <string>

#include "platform/zip/ZipArchive.h"

class TUnzip {
public:
    // 1 when every entry reads whole with a good CRC, else 0.
    int TestArchive(const std::string& archivePath);
    // Unpacks into m_strTargetFolder, which must exist; option 1 replaces existing files, any other
    // value leaves them. 1 on success, else 0 (nothing written).
    int ExtractAll(const std::string& archivePath, int option);

    std::string m_strTargetFolder; // empty at construction; the user sets it
    // What an archive of this use may hold, checked before anything is written; each user sets
    // the limits of what it unpacks.
    platform::zip::ZipLimits m_limits;
};
