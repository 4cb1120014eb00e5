#pragma once
// A file left as a crash or a full disk leaves it, for tests of what reads it next.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace testsupport {

using FileDamage = std::function<void(const std::filesystem::path&)>;

// Its first half only.
inline void cutInHalf(const std::filesystem::path& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}
// Its size kept, every byte zero.
inline void zeroed(const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
}
inline void untouched(const std::filesystem::path&) {}
inline void removed(const std::filesystem::path& file) { std::filesystem::remove(file); }

} // namespace testsupport
