/*
 * Checks a downloaded chapter package and puts its files in place, in two separate steps. Open
 * verifies the signature over the bytes it read, opens the archive, finds the one chapter id,
 * refuses foreign entries and tests the contents; only then does the caller get an object. Install
 * calls Extract once for each kind of file, choosing the entries with the same name tests that
 * Open used, so each entry let in has a place to go. Failures come back as a Result with a status
 * and a detail text for the log.
 */
#include "online/ChapterPackage.h"

#include "platform/core/CourseFolders.h"
#include "platform/core/TextCase.h"
#include "platform/core/WholeFile.h"

#include <cctype>
#include <map>

namespace zip = platform::zip;
namespace cp = platform::cp1252;

namespace {

using Result = ChapterPackage::Result;
using Status = ChapterPackage::Status;

Result fail(Status status, std::string detail) { return Result{status, std::move(detail)}; }

bool hasSuffix(const std::string& name, const char* suffix) {
    const std::string s = suffix;
    // The name must be longer than the suffix, so ".bnf" alone is no grammar.
    return name.size() > s.size() && cp::equalNoCase(name.substr(name.size() - s.size()), s);
}

bool hasPrefix(const std::string& name, const char* prefix) {
    const std::string p = prefix;
    return name.size() >= p.size() && cp::equalNoCase(name.substr(0, p.size()), p);
}

// "Chapter" + two letters or digits + ".plv": the id, else nothing.
std::optional<std::string> chapterFileId(const std::string& name) {
    // 13 is 7 for "Chapter", 2 for the id and 4 for ".plv": "Chapter51.plv" gives "51". The id
    // keeps the case it has in the name.
    if (name.size() != 13 || !hasPrefix(name, "Chapter") || !hasSuffix(name, ".plv")) return std::nullopt;
    const std::string id = name.substr(7, 2);
    for (char c : id) {
        // The cast matters: isalnum is undefined for the negative values a plain char can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return id;
}

bool isLibraryOf(const std::string& name, const std::string& id) {
    // 10 is 4 + 2 + 4, as in "Chap51.trl". The library must carry the id of the package's own
    // chapter, in either case.
    return name.size() == 10 && hasPrefix(name, "Chap") && hasSuffix(name, ".trl") && cp::equalNoCase(name.substr(4, 2), id);
}

// A grammar's name: letters, digits, "_" and "-" before ".bnf".
bool isGrammar(const std::string& name) {
    if (!hasSuffix(name, ".bnf")) return false;
    // Stops before the four characters of the suffix. The allowed characters leave out dots and
    // slashes, so a grammar's name cannot add a folder to the path Install builds from it.
    for (std::size_t i = 0; i + 4 < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

} // namespace

const char* describe(ChapterPackage::Status status) {
    switch (status) {
    case Status::Ok: return "ok";
    case Status::Unreadable: return "the package cannot be read";
    case Status::NotSigned: return "the package is not signed by the course publisher";
    case Status::BadContent: return "the package is not a chapter package";
    case Status::AlreadyInstalled: return "the chapter is installed already";
    case Status::WriteFailed: return "the chapter's files could not be installed";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

bool ChapterPackage::IsDownloadedChapterId(const std::string& id) {
    if (id.size() != 2) return false;
    const bool digit = std::isdigit(static_cast<unsigned char>(id[0])) != 0;
    // An id that starts with a letter counts as downloaded; of those that start with a digit, only
    // the ones with 5 and then anything but 0. So "A1", "51" and "5B" pass, while "50" and "12"
    // belong to the course.
    return !digit || (id[0] == '5' && id[1] != '0');
}

ChapterPackage::Result ChapterPackage::Open(const std::string& packageFile, const platform::trust::Publisher& publisher,
                                            const InstalledQuery& installed, std::unique_ptr<ChapterPackage>& out) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<ChapterPackage> package(new ChapterPackage());
    std::vector<std::uint8_t> signature;
    if (const std::error_code error = platform::readWholeFile(packageFile, package->m_bytes)) {
        return fail(Status::Unreadable, packageFile + " " + platform::readErrorText(error));
    }
    if (const std::error_code error = platform::readWholeFile(packageFile + ".p7s", signature)) {
        // A signature file that cannot be read counts as no signature, whatever the reason;
        // Unreadable is used for the package itself.
        return fail(Status::NotSigned, packageFile + ".p7s " + platform::readErrorText(error));
    }
    // Comes before the archive is opened, so the zip reader is given no bytes the publisher has
    // not signed.
    const auto verdict = platform::trust::verifyDetachedSignature(package->m_bytes, signature, publisher);
    if (!verdict) {
        return fail(Status::NotSigned, std::string(platform::trust::describe(verdict.status)) + " " + verdict.detail);
    }
    // A chapter package is small; the limits keep a signed but runaway archive off the disk.
    const zip::ZipLimits limits{256, std::uint64_t(512) << 20, std::uint64_t(1) << 30};
    if (auto opened = zip::ZipArchive::openMemory(package->m_bytes, package->m_archive, limits); !opened) {
        return fail(Status::BadContent, std::string(zip::describe(opened.status)) + " " + opened.detail);
    }
    std::string id;
    for (const auto& entry : package->m_archive->entries()) {
        if (const auto chapter = chapterFileId(entry.name); chapter && !entry.isFolder) {
            // Refused even when both names carry the same id, as "Chapter51.plv" and
            // "chapter51.PLV" would.
            if (!id.empty()) return fail(Status::BadContent, "two chapter files");
            id = *chapter;
        }
    }
    if (id.empty()) return fail(Status::BadContent, "no chapter file");
    if (!IsDownloadedChapterId(id)) return fail(Status::BadContent, "chapter " + id + " belongs to the course");
    // A second pass, because a library's name can be judged only once the id is known. Folder
    // entries are refused as well.
    for (const auto& entry : package->m_archive->entries()) {
        const bool expected = !entry.isFolder && (chapterFileId(entry.name) || isLibraryOf(entry.name, id) || isGrammar(entry.name));
        if (!expected) return fail(Status::BadContent, "unexpected entry \"" + entry.name + "\"");
    }
    // An empty query skips this test.
    if (installed && installed(id)) return fail(Status::AlreadyInstalled, "chapter " + id);
    package->m_strChapterId = id;
    // The whole archive reads back with good CRCs before anything is written.
    if (auto tested = package->m_archive->test(); !tested) {
        return fail(Status::BadContent, std::string(zip::describe(tested.status)) + " " + tested.detail);
    }
    // The caller's pointer is touched only here, so after a failure it still holds what it held
    // before.
    out = std::move(package);
    return {};
}

// Unpacks the entries for which `windowsPath` names a place; an entry answered with nothing is
// left out. Needs the archive that Open made.
ChapterPackage::Result ChapterPackage::Extract(
    const std::function<std::optional<std::string>(const zip::ZipEntry&)>& windowsPath) {
    // Every place is known before the first byte is written.
    std::map<std::uint64_t, std::filesystem::path> targets;
    for (const auto& entry : m_archive->entries()) {
        const auto path = windowsPath(entry);
        if (!path) continue;
        std::filesystem::path target;
        std::error_code error;
        // One path that cannot be prepared ends the call before the archive unpacks anything.
        if (!platform::writePath(*path, target, error)) return fail(Status::WriteFailed, *path + ": " + error.message());
        // Kept by the entry's index, which the callback below uses to find the place again.
        targets[entry.index] = target;
    }
    const auto result = m_archive->extract(
        [&](const zip::ZipEntry& entry) -> std::optional<std::filesystem::path> {
            const auto it = targets.find(entry.index);
            if (it == targets.end()) return std::nullopt;
            return it->second;
        },
        true);
    if (!result) return fail(Status::WriteFailed, std::string(zip::describe(result.status)) + " " + result.detail);
    return {};
}

ChapterPackage::Result ChapterPackage::Install(const std::string& speechDatabase) {
    // With an empty name the grammars' path would begin at the id, as in "51\x.bnf". A package
    // without grammars needs no database and goes on.
    if (GetGrammarCount() > 0 && speechDatabase.empty()) return fail(Status::WriteFailed, "no speech database is named");
    // The chapter file goes in last: until it is there, nothing lists or registers the chapter, so
    // an install stopped on the way leaves a chapter that is not installed and is downloaded again
    // (which writes over the files the stopped one put in place; its unfinished temporary files go
    // at the next start), never one without its library or grammars.
    const auto grammars = Extract([&](const zip::ZipEntry& entry) -> std::optional<std::string> {
        if (!isGrammar(entry.name)) return std::nullopt;
        // The id follows the database name with nothing between them: "Speech" and "51" give the
        // folder "Speech51".
        return speechDatabase + m_strChapterId + "\\" + entry.name;
    });
    if (!grammars) return grammars;
    const auto library = Extract([&](const zip::ZipEntry& entry) -> std::optional<std::string> {
        if (!isLibraryOf(entry.name, m_strChapterId)) return std::nullopt;
        return ".\\DATA\\Chapter Libraries\\" + entry.name;
    });
    if (!library) return library;
    return Extract([&](const zip::ZipEntry& entry) -> std::optional<std::string> {
        if (!chapterFileId(entry.name)) return std::nullopt;
        return ".\\DATA\\" + entry.name;
    });
}

int ChapterPackage::GetGrammarCount() const {
    int count = 0;
    for (const auto& entry : m_archive->entries()) count += isGrammar(entry.name) ? 1 : 0;
    return count;
}
