// cfb: look into and build compound files.
//   cfb list FILE          every element: path, type, size
//   cfb cat FILE PATH      the bytes of one stream to standard output
//   cfb pack DIR FILE      a folder tree becomes storages and streams
//   cfb unpack FILE DIR    the reverse; element names that are no safe file name are refused

#include "platform/core/WholeFile.h"
#include "platform/storage/CompoundFile.h"
#include "tools/ToolMain.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::storage;

namespace {

// Gives back 1, the exit status of a failed command, so a caller can report and leave in a single
// return statement. The detail goes in brackets after the status text and is left out when empty.
int fail(const std::string& what, Status status, const std::string& detail = {}) {
    std::cerr << "cfb: " << what << ": " << statusText(status);
    if (!detail.empty()) {
        std::cerr << " (" << detail << ")";
    }
    std::cerr << "\n";
    return 1;
}

// Walks depth first and hands the path so far down as the prefix: a storage Data that holds a
// stream Info prints Data, then Data/Info. The joined form is the one cat splits again.
void list(const Storage& storage, const std::string& prefix) {
    for (const ElementInfo& info : storage.elements()) {
        const std::string path = prefix + info.name;
        if (info.type == ElementType::Storage) {
            std::cout << path << "\tstorage\t0\n";
            Storage child;
            if (storage.openStorage(info.name, child) == Status::Ok) {
                list(child, path + "/");
            }
        } else {
            std::cout << path << "\tstream\t" << info.size << "\n";
        }
    }
}

// Copies in pieces of 64 KiB (1 << 16 bytes), so the stream is not held in memory as a whole.
// Serves both cat, which writes to standard output, and unpack, which writes to files.
Status copyOut(Stream& stream, std::ostream& out) {
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t n = stream.read(buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        out.write(buffer.data(), static_cast<std::streamsize>(n));
        total += n;
    }
    // A read of 0 bytes can mean the end or an error, so the stream's own status is asked first.
    // After that the byte count must match the stream's size and the output must still be good, so
    // an output file that could not be opened also ends here as IoError.
    if (stream.lastStatus() != Status::Ok) {
        return stream.lastStatus();
    }
    return total == stream.size() && out ? Status::Ok : Status::IoError;
}

int cat(const fs::path& file, const std::string& path) {
    CompoundFile cf;
    std::string detail;
    if (const Status status = CompoundFile::open(file, OpenMode::Read, cf, &detail); status != Status::Ok) {
        return fail(file.string(), status, detail);
    }
    Storage storage = cf.root();
    std::vector<std::string> parts;
    std::string part;
    // Either slash separates, and empty pieces in front of a separator are dropped, so
    // "/Data//Info" gives the parts Data and Info.
    for (const char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    // The last piece is added without a test, so parts holds at least one entry and parts.back()
    // below is valid even for an empty path.
    parts.push_back(part);
    // All parts but the last are storages to step into; the last names the stream. For "A/B/C"
    // this opens A and B, and C is left for openStream.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Storage next;
        if (const Status status = storage.openStorage(parts[i], next); status != Status::Ok) {
            return fail(path, status);
        }
        storage = next;
    }
    Stream stream;
    if (const Status status = storage.openStream(parts.back(), stream); status != Status::Ok) {
        return fail(path, status);
    }
    if (const Status status = copyOut(stream, std::cout); status != Status::Ok) {
        return fail(path, status);
    }
    std::cout.flush();
    return 0;
}

// Recurses with the child storage as the new target. On failure `where` still holds the path of
// the entry being worked on, at whatever depth, and pack puts it in the message.
Status packFolder(const fs::path& folder, Storage& storage, std::string& where) {
    std::error_code ec;
    // With an error code the iterator does not throw when the folder cannot be opened: the loop
    // then runs zero times, and the return at the end turns ec into IoError.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        where = entry.path().string();
        // The link test has to come first, because is_directory and is_regular_file follow a link
        // and would answer for its target.
        if (entry.is_symlink()) {
            // Links could lead out of the folder being packed.
            std::cerr << "cfb: skipped " << entry.path().string() << ": a link\n";
            continue;
        }
        if (entry.is_directory()) {
            Storage child;
            if (const Status status = storage.createStorage(name, child); status != Status::Ok) {
                return status;
            }
            if (const Status status = packFolder(entry.path(), child, where); status != Status::Ok) {
                return status;
            }
        } else if (entry.is_regular_file()) {
            std::vector<std::uint8_t> bytes;
            if (platform::readWholeFile(entry.path(), bytes)) {
                return Status::IoError;
            }
            Stream stream;
            if (const Status status = storage.createStream(name, stream); status != Status::Ok) {
                return status;
            }
            if (stream.write(bytes.data(), bytes.size()) != bytes.size()) {
                return stream.lastStatus();
            }
        } else {
            std::cerr << "cfb: skipped " << entry.path().string() << ": neither a file nor a folder\n";
        }
    }
    return ec ? Status::IoError : Status::Ok;
}

int pack(const fs::path& folder, const fs::path& file) {
    if (!fs::is_directory(folder)) {
        return fail(folder.string(), Status::FileNotFound);
    }
    CompoundFile cf;
    CompoundFile::create(file, cf);
    Storage root = cf.root();
    std::string where;
    // A failure while packing returns before commit is called.
    if (const Status status = packFolder(folder, root, where); status != Status::Ok) {
        return fail(where, status);
    }
    std::string detail;
    if (const Status status = cf.commit(&detail); status != Status::Ok) {
        return fail(file.string(), status, detail);
    }
    return 0;
}

// unpack joins the name to a folder path. A name such as ".." or one holding '/' would point to
// some other folder, and a zero byte would cut the path short in the system call.
bool safeFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

Status unpackStorage(const Storage& storage, const fs::path& folder, std::string& where) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        where = folder.string();
        return Status::IoError;
    }
    // `where` is set before the name is tested, so a refused name shows up in the message as well.
    // The first failure ends the run, and what was unpacked before it stays on disk.
    for (const ElementInfo& info : storage.elements()) {
        where = (folder / info.name).string();
        if (!safeFileName(info.name)) {
            return Status::InvalidName;
        }
        if (info.type == ElementType::Storage) {
            Storage child;
            if (const Status status = storage.openStorage(info.name, child); status != Status::Ok) {
                return status;
            }
            if (const Status status = unpackStorage(child, folder / info.name, where); status != Status::Ok) {
                return status;
            }
        } else {
            Stream stream;
            if (const Status status = storage.openStream(info.name, stream); status != Status::Ok) {
                return status;
            }
            std::ofstream out(folder / info.name, std::ios::binary | std::ios::trunc);
            if (const Status status = copyOut(stream, out); status != Status::Ok) {
                return status;
            }
        }
    }
    return Status::Ok;
}

int unpack(const fs::path& file, const fs::path& folder) {
    CompoundFile cf;
    std::string detail;
    if (const Status status = CompoundFile::open(file, OpenMode::Read, cf, &detail); status != Status::Ok) {
        return fail(file.string(), status, detail);
    }
    std::string where;
    if (const Status status = unpackStorage(cf.root(), folder, where); status != Status::Ok) {
        return fail(where, status);
    }
    return 0;
}

int usage() {
    std::cerr << "usage: cfb list FILE | cfb cat FILE PATH | cfb pack DIR FILE | cfb unpack FILE DIR\n";
    return 2;
}

int run(int argc, char** argv) {
    // The program name is left out, so args[0] is the command and the sizes below count the
    // command plus its operands. A wrong number of operands falls through to usage and exit status
    // 2.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "list") {
        CompoundFile cf;
        std::string detail;
        if (const Status status = CompoundFile::open(args[1], OpenMode::Read, cf, &detail); status != Status::Ok) {
            return fail(args[1], status, detail);
        }
        list(cf.root(), "");
        return 0;
    }
    if (args.size() == 3 && args[0] == "cat") {
        return cat(args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "pack") {
        return pack(args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "unpack") {
        return unpack(args[1], args[2]);
    }
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    return tools::runTool("cfb", [&] { return run(argc, argv); });
}
