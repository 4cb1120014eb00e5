#pragma once
// Fuzz input read as course data is written: one record a line, its fields apart by '|'. A field
// gives a text as it stands or a number as the course data stores one (any 32 bits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzfields {

struct Record {
    std::vector<std::string> fields;
    std::string text(std::size_t i) const { return i < fields.size() ? fields[i] : std::string(); }
    std::uint32_t number(std::size_t i) const {
        return i < fields.size() ? static_cast<std::uint32_t>(std::strtoll(fields[i].c_str(), nullptr, 10)) : 0;
    }
};

// At most `most` records, so that a long input stays quick.
inline std::vector<Record> records(const std::uint8_t* data, std::size_t size, std::size_t most = 64) {
    std::vector<Record> out;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= all.size() && out.size() < most) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        Record r;
        const std::string_view line = all.substr(start, end - start);
        std::size_t from = 0;
        for (;;) {
            const std::size_t bar = line.find('|', from);
            r.fields.emplace_back(line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
            if (bar == std::string_view::npos) break;
            from = bar + 1;
        }
        out.push_back(std::move(r));
        start = end + 1;
    }
    return out;
}

} // namespace fuzzfields
