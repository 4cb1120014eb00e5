#include "platform/storage/CompoundFile.h"

#include "platform/storage/CfbModel.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::storage {

namespace {

// A file without any write permission bit is the read-only attribute of this system; it counts
// even for a user (root) whom the system would let write anyway.
bool isReadOnly(const struct stat& st, const std::filesystem::path& path) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

} // namespace

Status CompoundFile::open(const std::filesystem::path& path, OpenMode mode, CompoundFile& out, std::string* detail) {
    return openFrom(path, mode, path, out, detail);
}

Status CompoundFile::openCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                              CompoundFile& out, std::string* detail) {
    return openFrom(source, OpenMode::Update, target, out, detail);
}

Status CompoundFile::openFrom(const std::filesystem::path& path, OpenMode mode, const std::filesystem::path& target,
                              CompoundFile& out, std::string* detail) {
    out.close();
    std::shared_ptr<SourceFile> source;
    if (const Status status = SourceFile::open(path, source, detail); status != Status::Ok) {
        return status;
    }
    if (mode == OpenMode::Update) {
        struct stat st {};
        const bool readOnly = target == path ? ::fstat(source->descriptor(), &st) != 0 || isReadOnly(st, path)
                                             : ::stat(target.c_str(), &st) == 0 && isReadOnly(st, target);
        if (readOnly) {
            if (detail) {
                *detail = target.string() + ": read-only file";
            }
            return Status::ReadOnly;
        }
    }
    auto impl = std::make_shared<detail::FileImpl>();
    impl->path = path;
    impl->target = target;
    impl->mode = mode == OpenMode::Update ? detail::FileMode::Update : detail::FileMode::Read;
    std::string why;
    if (const Status status = detail::parseCompoundFile(std::move(source), impl->layout, impl->root, &why);
        status != Status::Ok) {
        if (detail) {
            *detail = path.string() + ": " + why;
        }
        return status;
    }
    out.file_ = std::move(impl);
    return Status::Ok;
}

Status CompoundFile::create(const std::filesystem::path& path, CompoundFile& out, std::string* detail) {
    out.close();
    auto impl = std::make_shared<detail::FileImpl>();
    impl->path = path;
    impl->target = path;
    impl->mode = detail::FileMode::Update;
    impl->root = std::make_shared<detail::Node>();
    impl->root->name = u"Root Entry";
    impl->root->type = ElementType::Root;
    out.file_ = std::move(impl);
    return Status::Ok;
}

Status CompoundFile::probe(const std::filesystem::path& path) {
    std::shared_ptr<SourceFile> source;
    if (const Status status = SourceFile::open(path, source, nullptr); status != Status::Ok) {
        return status;
    }
    std::uint8_t signature[sizeof(detail::kSignature)] = {};
    if (source->readAt(0, signature, sizeof(signature)) != Status::Ok ||
        std::memcmp(signature, detail::kSignature, sizeof(signature)) != 0) {
        return Status::NotCompoundFile;
    }
    return Status::Ok;
}

bool CompoundFile::isWritable() const {
    return file_ && file_->mode == detail::FileMode::Update;
}

const std::filesystem::path& CompoundFile::path() const {
    static const std::filesystem::path kNone;
    return file_ ? file_->path : kNone;
}

Storage CompoundFile::root() const {
    return file_ ? Storage(file_, file_->root) : Storage();
}

Status CompoundFile::commit(std::string* detail) {
    if (!file_) {
        return Status::NotOpen;
    }
    if (file_->mode != detail::FileMode::Update) {
        return Status::ReadOnly;
    }
    return detail::writeCompoundFile(*file_->root, file_->target, detail);
}

} // namespace platform::storage
