#pragma once
// A downloaded chapter: a zip package signed by the course publisher (a detached CMS signature in
// "<package>.p7s"). It is data, never a program: the package and its signature are read once, the
// signature is checked over exactly those bytes, and the chapter is unpacked from the same bytes in
// memory, so nothing can change between the check and the install.
//
// A package holds "Chapter<id>.plv" (installed into DATA), optionally "Chap<id>.trl" (into
// "DATA\Chapter Libraries") and ".bnf" grammars (into the speech database folder of the chapter:
// the course's SpeechDatabase followed by the id), all at the top of the archive, for one id that
// counts as a downloaded chapter and is not installed yet. Anything else refuses the package whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/trust/SignatureCheck.h"
#include "platform/zip/ZipArchive.h"

class ChapterPackage {
public:
    enum class Status {
        Ok,
        Unreadable,       // the package or its signature cannot be read
        NotSigned,        // the signature is missing, wrong, or not the publisher's
        BadContent,       // not a chapter package (damaged, unexpected or unsafe entries)
        AlreadyInstalled, // a chapter with this id is installed
        WriteFailed,      // the files could not be installed
    };
    struct Result {
        Status status = Status::Ok;
        std::string detail;
        explicit operator bool() const { return status == Status::Ok; }
    };

    // Whether a chapter id is installed already (the global data's downloaded chapters).
    using InstalledQuery = std::function<bool(const std::string& id)>;

    static Result Open(const std::string& packageFile, const platform::trust::Publisher& publisher,
                       const InstalledQuery& installed, std::unique_ptr<ChapterPackage>& out);

    const std::string& GetChapterId() const { return m_strChapterId; }
    // Unpacks the grammars (into the folder `speechDatabase` + id), the library, then the chapter
    // file, each all or nothing; the chapter file, which makes the chapter known, comes last.
    Result Install(const std::string& speechDatabase);
    int GetGrammarCount() const;

    // Whether the two characters after "Chapter" name a downloaded chapter, not one of the course.
    static bool IsDownloadedChapterId(const std::string& id);

private:
    ChapterPackage() = default;
    Result Extract(const std::function<std::optional<std::string>(const platform::zip::ZipEntry&)>& windowsPath);

    std::vector<std::uint8_t> m_bytes; // what was verified, and what is unpacked
    std::unique_ptr<platform::zip::ZipArchive> m_archive;
    std::string m_strChapterId;
};

const char* describe(ChapterPackage::Status status);
