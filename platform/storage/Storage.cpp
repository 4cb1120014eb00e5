#include "platform/storage/Storage.h"

#include "platform/storage/CfbModel.h"
#include "platform/storage/ElementName.h"

#include <chrono>

namespace platform::storage {

namespace {

std::uint64_t fileTimeNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100) +
           kFileTimeUnixEpoch;
}

void markRemoved(detail::Node& node) {
    node.removed = true;
    for (const auto& child : node.children()) {
        markRemoved(*child);
    }
}

} // namespace

ElementInfo Storage::info() const {
    return node_ ? node_->info() : ElementInfo{};
}

std::vector<ElementInfo> Storage::elements() const {
    std::vector<ElementInfo> out;
    if (node_) {
        out.reserve(node_->children().size());
        for (const auto& child : node_->children()) {
            out.push_back(child->info());
        }
    }
    return out;
}

Status Storage::child(std::string_view name, std::shared_ptr<detail::Node>& out) const {
    if (!node_) {
        return Status::NotOpen;
    }
    std::u16string wide;
    if (!utf8ToUtf16(name, wide)) {
        return Status::InvalidName;
    }
    const std::ptrdiff_t index = node_->find(wide);
    if (index < 0) {
        return Status::NotFound;
    }
    out = node_->children()[static_cast<std::size_t>(index)];
    return Status::Ok;
}

Status Storage::find(std::string_view name, ElementInfo* info) const {
    std::shared_ptr<detail::Node> node;
    const Status status = child(name, node);
    if (status == Status::Ok && info) {
        *info = node->info();
    }
    return status;
}

Status Storage::openStream(std::string_view name, Stream& out) const {
    std::shared_ptr<detail::Node> node;
    if (const Status status = child(name, node); status != Status::Ok) {
        return status;
    }
    if (node->type != ElementType::Stream) {
        return Status::NotFound;
    }
    // Checking the chain now turns a damaged stream into an open error instead of short reads.
    if (!node->content->inMemory()) {
        const std::vector<std::uint32_t>* chain = nullptr;
        if (const Status status = node->content->chain(chain); status != Status::Ok) {
            return status;
        }
    }
    out = Stream(file_, std::move(node));
    return Status::Ok;
}

Status Storage::openStorage(std::string_view name, Storage& out) const {
    std::shared_ptr<detail::Node> node;
    if (const Status status = child(name, node); status != Status::Ok) {
        return status;
    }
    if (node->type != ElementType::Storage) {
        return Status::NotFound;
    }
    out = Storage(file_, std::move(node));
    return Status::Ok;
}

Status Storage::checkWritable() const {
    if (!node_) {
        return Status::NotOpen;
    }
    if (file_->mode != detail::FileMode::Update || node_->removed) {
        return Status::ReadOnly;
    }
    return Status::Ok;
}

Status Storage::createStream(std::string_view name, Stream& out) {
    if (const Status status = checkWritable(); status != Status::Ok) {
        return status;
    }
    std::u16string wide;
    if (!utf8ToUtf16(name, wide) || !isValidElementName(wide)) {
        return Status::InvalidName;
    }
    const std::ptrdiff_t index = node_->find(wide);
    if (index >= 0) {
        const auto& existing = node_->children()[static_cast<std::size_t>(index)];
        if (existing->type != ElementType::Stream) {
            return Status::AlreadyExists;
        }
        // Replace: handles still open on the old stream keep its old bytes.
        markRemoved(*existing);
        node_->children().erase(node_->children().begin() + index);
    }
    auto node = std::make_shared<detail::Node>();
    node->name = std::move(wide);
    node->type = ElementType::Stream;
    node->content = std::make_shared<detail::StreamContent>();
    node_->insert(node);
    node_->modificationTime = fileTimeNow();
    out = Stream(file_, std::move(node));
    return Status::Ok;
}

Status Storage::createStorage(std::string_view name, Storage& out) {
    if (const Status status = checkWritable(); status != Status::Ok) {
        return status;
    }
    std::u16string wide;
    if (!utf8ToUtf16(name, wide) || !isValidElementName(wide)) {
        return Status::InvalidName;
    }
    const std::ptrdiff_t index = node_->find(wide);
    if (index >= 0) {
        const auto& existing = node_->children()[static_cast<std::size_t>(index)];
        if (existing->type != ElementType::Storage) {
            return Status::AlreadyExists;
        }
        out = Storage(file_, existing);
        return Status::Ok;
    }
    if (node_->depth + 1 > detail::kMaxDepth) {
        return Status::TooLarge;
    }
    auto node = std::make_shared<detail::Node>();
    node->name = std::move(wide);
    node->type = ElementType::Storage;
    node->depth = node_->depth + 1;
    node->creationTime = node->modificationTime = fileTimeNow();
    node_->insert(node);
    node_->modificationTime = node->modificationTime;
    out = Storage(file_, std::move(node));
    return Status::Ok;
}

Status Storage::remove(std::string_view name) {
    if (const Status status = checkWritable(); status != Status::Ok) {
        return status;
    }
    std::u16string wide;
    if (!utf8ToUtf16(name, wide)) {
        return Status::InvalidName;
    }
    const std::ptrdiff_t index = node_->find(wide);
    if (index < 0) {
        return Status::NotFound;
    }
    markRemoved(*node_->children()[static_cast<std::size_t>(index)]);
    node_->children().erase(node_->children().begin() + index);
    node_->modificationTime = fileTimeNow();
    return Status::Ok;
}

} // namespace platform::storage
