/*
 * Opens a zip archive through the libzip function table, checks its whole directory, then tests or
 * unpacks its entries. Both ways of opening end in finishOpen, which fills the entry list that
 * test and extract later walk; no archive is handed out unless its directory passed. Both send
 * entry data through readEntry, which pushes blocks into a sink and checks the length on the way.
 * Extract works in two passes: it writes temporary files first and renames them afterwards,
 * sharing one list of pending files with the helpers that close or undo them.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/FileOps.h"
#include "platform/zip/ZipLibrary.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::zip {

// Owns the open archive: destroying it discards the libzip handle without writing changes. The
// function table is only referenced, since it lives as long as the process.
struct ZipArchive::Handle {
    const ZipLibrary& zip;
    zip_t* archive = nullptr;
    Handle(const ZipLibrary& library, zip_t* opened) : zip(library), archive(opened) {}
    ~Handle() {
        if (archive) zip.discard(archive);
    }
};

namespace {

ZipResult fail(ZipStatus status, std::string detail) { return ZipResult{status, std::move(detail)}; }

// Turns a bare libzip code into text. The text is copied into a string before error_fini, because
// the error object owns the memory it points to.
std::string libzipMessage(const ZipLibrary& zip, int code) {
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    std::string text = zip.error_strerror(&error);
    zip.error_fini(&error);
    return text;
}

// A drive letter ("C:") at the start of a name.
bool hasDrive(const std::string& name) {
    // The cast keeps bytes above 127 from reaching isalpha as negative values, which it does not
    // accept.
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// The kind of file an entry made on a Unix system stands for; other systems store no kind.
bool isSpecialEntry(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index, std::string& kind) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as no special kind, and `kind` is left untouched
    // whenever the answer is false.
    if (zip.file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX) {
        return false;
    }
    // Unix archives keep the file mode in the upper 16 bits: attributes 0xA1FF0000 give 0xA1FF,
    // octal 0120777, a symbolic link. Folders, regular files and modes without a type fall through
    // to false.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(mode)) kind = "a symbolic link";
    else if (S_ISCHR(mode) || S_ISBLK(mode)) kind = "a device";
    else if (S_ISFIFO(mode)) kind = "a pipe";
    else if (S_ISSOCK(mode)) kind = "a socket";
    else return false;
    return true;
}

// The folders to make so that `folder` exists: its missing ancestors, outermost first. False when an
// existing one is not a folder. (No archive can plant a link on the way: link entries are refused.)
bool missingFolders(const fs::path& folder, std::vector<fs::path>& toMake, std::string& detail) {
    // Walks upward until a folder exists. With only /a present, /a/b/c yields /a/b, then /a/b/c,
    // because each ancestor is inserted at the front. The walk also ends at the root, which is its
    // own parent, or at the empty parent of a relative path.
    std::error_code ec;
    for (fs::path walk = folder; !walk.empty(); walk = walk.parent_path()) {
        const auto status = fs::status(walk, ec);
        if (status.type() == fs::file_type::directory) break;
        if (status.type() != fs::file_type::not_found) {
            detail = walk.string() + " is not a folder";
            return false;
        }
        toMake.insert(toMake.begin(), walk);
        if (walk == walk.parent_path()) break;
    }
    return true;
}

// A temporary file beside the target, written whole and synced before it is renamed in. It stays
// open, and so locked, until then (`fd`), so that no clean-up of another running copy takes it for
// the leftover of an unpack that was stopped; past kHeldOpen files the rest are closed once written.
struct PendingFile {
    fs::path temporary;
    fs::path target;
    int fd = -1;
};
constexpr std::size_t kHeldOpen = 256;

} // namespace

const char* describe(ZipStatus status) {
    switch (status) {
    case ZipStatus::Ok: return "ok";
    case ZipStatus::CannotOpen: return "the archive cannot be opened";
    case ZipStatus::Damaged: return "the archive is damaged";
    case ZipStatus::UnsafeName: return "the archive names a file outside its folder";
    case ZipStatus::UnsafeEntry: return "the archive holds an entry that is not a plain file";
    case ZipStatus::TooLarge: return "the archive is too large";
    case ZipStatus::NoFolder: return "the target folder does not exist";
    case ZipStatus::WriteFailed: return "a file could not be written";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

// Splits the name at slashes and joins the useful parts again: "a\.\b//c" becomes "a/b/c" and
// "docs/" becomes "docs". Any ".." part refuses the name, even where it would stay inside, as in
// "a/../b". Backslashes must be turned first, or "..\x" would pass as one harmless part.
std::optional<std::string> mapEntryName(const std::string& name) {
    std::string mapped = name;
    for (char& c : mapped) {
        if (c == '\\') c = '/';
    }
    if (mapped.empty() || mapped.front() == '/' || hasDrive(mapped)) {
        return std::nullopt;
    }
    std::string out;
    std::size_t start = 0;
    // The last part ends at the string's size, so `start` then becomes size + 1 and the loop
    // stops. A trailing slash gives one final empty part, which is skipped.
    while (start <= mapped.size()) {
        std::size_t end = mapped.find('/', start);
        if (end == std::string::npos) end = mapped.size();
        const std::string part = mapped.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            out += (out.empty() ? "" : "/") + part;
        }
        start = end + 1;
    }
    // Names such as "." or "./" have no part left and would stand for the target folder itself.
    if (out.empty()) return std::nullopt;
    return out;
}

bool libraryAvailable(std::string* why) { return zipLibrary(why) != nullptr; }

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, ZipLimits limits) : m_handle(std::move(handle)), m_limits(limits) {}
// Defined here because destroying the unique_ptr needs the complete Handle type.
ZipArchive::~ZipArchive() = default;

ZipResult ZipArchive::open(const fs::path& file, std::unique_ptr<ZipArchive>& out, const ZipLimits& limits) {
    std::string why;
    const ZipLibrary* zip = zipLibrary(&why);
    if (!zip) return fail(ZipStatus::CannotOpen, file.string() + ": " + why);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(ZipStatus::CannotOpen, file.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so the kind is checked on the descriptor itself.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ZipStatus::CannotOpen, file.string() + ": not a file");
    }
    int code = 0;
    zip_t* archive = zip->fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        ::close(fd);
        // The descriptor passes to libzip only when fdopen succeeds; on failure it is still ours
        // to close.
        return fail(ZipStatus::Damaged, file.string() + ": " + libzipMessage(*zip, code));
    }
    auto handle = std::make_unique<Handle>(*zip, archive);
    return finishOpen(std::move(handle), out, limits);
}

ZipResult ZipArchive::openMemory(std::span<const std::uint8_t> bytes, std::unique_ptr<ZipArchive>& out, const ZipLimits& limits) {
    std::string why;
    const ZipLibrary* zip = zipLibrary(&why);
    if (!zip) return fail(ZipStatus::CannotOpen, why);
    zip_error_t error;
    zip->error_init(&error);
    // The 0 tells libzip not to free the buffer: the bytes stay the caller's.
    zip_source_t* source = zip->source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        const std::string text = zip->error_strerror(&error);
        zip->error_fini(&error);
        return fail(ZipStatus::Damaged, text);
    }
    zip_t* archive = zip->open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        const std::string text = zip->error_strerror(&error);
        zip->error_fini(&error);
        // A successful open takes over the source, so it is freed here only because the open
        // failed.
        zip->source_free(source);
        return fail(ZipStatus::Damaged, text);
    }
    zip->error_fini(&error);
    auto handle = std::make_unique<Handle>(*zip, archive);
    return finishOpen(std::move(handle), out, limits);
}

// Checks every directory entry and sets `out` only at the end, so a refused archive leaves the
// caller's pointer unchanged. The handle is owned throughout, and an early return discards the
// archive.
ZipResult ZipArchive::finishOpen(std::unique_ptr<Handle> handle, std::unique_ptr<ZipArchive>& out, const ZipLimits& limits) {
    const ZipLibrary& zip = handle->zip;
    zip_t* archive = handle->archive;
    const zip_int64_t count = zip.get_num_entries(archive, 0);
    if (count < 0) {
        return fail(ZipStatus::Damaged, "no directory");
    }
    // The cast is sound only after the negative count has been turned away above.
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        return fail(ZipStatus::TooLarge, std::to_string(count) + " entries");
    }
    std::unique_ptr<ZipArchive> result(new ZipArchive(std::move(handle), limits));
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip.stat_init(&st);
        // Without a name or a size the later checks would have nothing valid to work on.
        if (zip.stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            return fail(ZipStatus::Damaged, "entry " + std::to_string(i));
        }
        const std::string raw = st.name;
        std::string kind;
        if (isSpecialEntry(zip, archive, static_cast<zip_uint64_t>(i), kind)) {
            return fail(ZipStatus::UnsafeEntry, raw + " is " + kind);
        }
        const auto mapped = mapEntryName(raw);
        if (!mapped) {
            return fail(ZipStatus::UnsafeName, "\"" + raw + "\"");
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            return fail(ZipStatus::Damaged, raw + " is encrypted");
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip.compression_method_supported(st.comp_method, 0)) {
            return fail(ZipStatus::Damaged, raw + ": unsupported compression");
        }
        if (st.size > limits.maxEntrySize) {
            return fail(ZipStatus::TooLarge, raw + ": " + std::to_string(st.size) + " bytes");
        }
        // Checked after each addition, so the sum cannot wrap with the default limits: at most 4
        // GiB so far plus an entry of at most 1 GiB.
        total += st.size;
        if (total > limits.maxTotalSize) {
            return fail(ZipStatus::TooLarge, std::to_string(total) + " bytes in all");
        }
        // The raw name decides, since mapping drops the trailing slash. It cannot be empty here,
        // because mapEntryName refuses an empty name.
        const char last = raw.back();
        result->m_entries.push_back(ZipEntry{static_cast<std::uint64_t>(i), *mapped, st.size, last == '/' || last == '\\'});
    }
    out = std::move(result);
    return {};
}

// Passes the uncompressed data to `sink` in blocks of up to 64 KiB. A sink that returns false
// stops the reading, and errno then supplies the message. An empty entry never calls the sink.
ZipResult ZipArchive::readEntry(const ZipEntry& entry, const std::function<bool(const std::uint8_t*, std::size_t)>& sink) {
    const ZipLibrary& zip = m_handle->zip;
    zip_file_t* file = zip.fopen_index(m_handle->archive, entry.index, 0);
    if (!file) {
        return fail(ZipStatus::Damaged, entry.name + ": " + zip.strerror(m_handle->archive));
    }
    std::uint8_t buffer[65536];
    std::uint64_t read = 0;
    ZipResult result;
    for (;;) {
        const zip_int64_t n = zip.fread(file, buffer, sizeof buffer);
        if (n < 0) {
            result = fail(ZipStatus::Damaged, entry.name + ": " + zip.file_strerror(file));
            break;
        }
        // Reading goes on until libzip reports the end, because it compares the CRC there;
        // stopping at the expected size could miss a mismatch.
        if (n == 0) break;
        read += static_cast<std::uint64_t>(n);
        // The directory's size is what the limits were checked against; data beyond it is damage.
        if (read > entry.size) {
            result = fail(ZipStatus::Damaged, entry.name + ": longer than its directory says");
            break;
        }
        if (!sink(buffer, static_cast<std::size_t>(n))) {
            result = fail(ZipStatus::WriteFailed, entry.name + ": " + std::strerror(errno));
            break;
        }
    }
    // Only a clean end is compared, so an earlier error keeps its own message.
    if (result && read != entry.size) {
        result = fail(ZipStatus::Damaged, entry.name + ": shorter than its directory says");
    }
    zip.fclose(file);
    return result;
}

ZipResult ZipArchive::test() {
    for (const ZipEntry& entry : m_entries) {
        if (auto result = readEntry(entry, [](const std::uint8_t*, std::size_t) { return true; }); !result) {
            return result;
        }
    }
    return {};
}

ZipResult ZipArchive::extract(const ZipDestination& destination, bool replace) {
    std::vector<PendingFile> pending;
    std::vector<fs::path> madeFolders;
    FileOps& ops = fileOps();
    // Closes what is still open and returns the first errno, or 0. Setting each descriptor to -1
    // makes a repeated call harmless.
    auto closeAll = [&] {
        int failed = 0;
        for (auto& file : pending) {
            if (file.fd >= 0 && ops.close(file.fd) != 0 && failed == 0) failed = errno;
            file.fd = -1;
        }
        return failed;
    };
    // Temporary files are unlinked before their descriptors close, so they stay locked until their
    // names are gone. Folders go in reverse order, children before parents.
    auto undo = [&] {
        for (const auto& file : pending) ops.unlink(file.temporary.c_str());
        closeAll();
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) {
            std::error_code ec;
            fs::remove(*it, ec); // only when still empty
        }
    };
    // Folders are made under their final names at once, so they are recorded for undo. EEXIST is
    // accepted, as a folder may have appeared since missingFolders looked.
    auto makeFolders = [&](const fs::path& folder, std::string& detail) {
        std::vector<fs::path> toMake;
        if (!missingFolders(folder, toMake, detail)) return false;
        for (const auto& path : toMake) {
            if (ops.mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                detail = path.string() + ": " + std::strerror(errno);
                return false;
            }
            madeFolders.push_back(path);
        }
        return true;
    };

    for (const ZipEntry& entry : m_entries) {
        const auto target = destination(entry);
        if (!target) continue;
        std::string detail;
        if (entry.isFolder) {
            if (!makeFolders(*target, detail)) {
                undo();
                return fail(ZipStatus::WriteFailed, detail);
            }
            continue;
        }
        if (!makeFolders(target->parent_path(), detail)) {
            undo();
            return fail(ZipStatus::WriteFailed, detail);
        }
        std::error_code ec;
        // symlink_status does not follow a link, so a link at the target counts as not a plain
        // file.
        const auto status = fs::symlink_status(*target, ec);
        if (!ec && status.type() != fs::file_type::not_found) {
            if (status.type() != fs::file_type::regular) {
                undo();
                return fail(ZipStatus::WriteFailed, target->string() + " is not a plain file");
            }
            if (!replace) continue;
        }
        // Beside the target under the temporary pattern of every file this program commits, which
        // a start-up clean-up knows; an earlier unpack's leftover of the same file goes first.
        fs::path temporary;
        std::error_code error;
        const int fd = openTemporaryFileBeside(*target, temporary, error);
        if (fd < 0) {
            undo();
            return fail(ZipStatus::WriteFailed, target->string() + ": " + error.message());
        }
        // Recorded before any data is written, so undo also covers a file that fails halfway.
        pending.push_back({temporary, *target, fd});
        ZipResult result = readEntry(entry, [&](const std::uint8_t* bytes, std::size_t n) { return writeAll(fd, bytes, n); });
        if (result && ops.fsync(fd) != 0) {
            result = fail(ZipStatus::WriteFailed, temporary.string() + ": " + std::strerror(errno));
        }
        if (result && pending.size() > kHeldOpen) {
            // Cleared before the close, so undo cannot close the same descriptor again. The 257th
            // pending file is the first closed here.
            pending.back().fd = -1;
            if (ops.close(fd) != 0) result = fail(ZipStatus::WriteFailed, temporary.string() + ": " + std::strerror(errno));
        }
        if (!result) {
            undo();
            return result;
        }
    }
    // Every entry is whole on the disk: only now do the files take their names.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (ops.rename(pending[i].temporary.c_str(), pending[i].target.c_str()) != 0) {
            const std::string why = pending[i].target.string() + ": " + std::strerror(errno);
            // Starts at i, since earlier temporaries have already taken their final names. The
            // message is built first because these calls may change errno.
            for (std::size_t j = i; j < pending.size(); ++j) ops.unlink(pending[j].temporary.c_str());
            closeAll();
            return fail(ZipStatus::WriteFailed, why);
        }
    }
    // Each file was synced before its rename; a close that fails now is still told.
    if (const int failed = closeAll(); failed != 0) {
        return fail(ZipStatus::WriteFailed, std::string("closing an unpacked file: ") + std::strerror(failed));
    }
    std::vector<fs::path> folders;
    for (const auto& file : pending) folders.push_back(file.target.parent_path());
    // Sorting puts equal folders side by side, which unique needs: three files in two folders give
    // two syncs.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& folder : folders) syncFolder(folder);
    return {};
}

ZipResult ZipArchive::extractAll(const fs::path& folder, bool replace) {
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (ec || status.type() != fs::file_type::directory) {
        return fail(ZipStatus::NoFolder, folder.string());
    }
    // Mapped names are relative, so joining appends them; an absolute name would replace `top`.
    const fs::path top = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    return extract([&](const ZipEntry& entry) -> std::optional<fs::path> { return top / fs::path(entry.name); }, replace);
}

ZipResult testArchive(const fs::path& file, const ZipLimits& limits) {
    std::unique_ptr<ZipArchive> archive;
    if (auto result = ZipArchive::open(file, archive, limits); !result) return result;
    return archive->test();
}

ZipResult extractArchive(const fs::path& file, const fs::path& folder, bool replace, const ZipLimits& limits) {
    std::error_code ec;
    // Checked before opening, so a missing folder is reported even when the archive is damaged
    // too.
    if (!fs::is_directory(folder, ec)) {
        return fail(ZipStatus::NoFolder, folder.string());
    }
    std::unique_ptr<ZipArchive> archive;
    if (auto result = ZipArchive::open(file, archive, limits); !result) return result;
    return archive->extractAll(folder, replace);
}

} // namespace platform::zip
