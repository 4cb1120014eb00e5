#include "data/ImportReader.h"

#include "data/CDATABase.h"

#include "platform/core/CrtParse.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string className(const CDATABase& record) { return record.GetRuntimeClass()->m_lpszClassName; }

thread_local bool t_strictImport = false;

// The value of an optionally signed run of decimal digits with blanks around it, 0 for an empty
// field (what the formats read there, and how tables leave a number or flag unset); nothing for any
// other text. Values past the 64-bit range are held at its limits (every format's range is inside).
std::optional<std::int64_t> decimalValue(std::string_view text) {
    const std::string trimmed = TrimText(text);
    if (trimmed.empty()) {
        return 0;
    }
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX - 9 : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Empty when `text` is a decimal number from `low` to `high`, else what is wrong with it.
std::string numberProblem(std::string_view text, std::int64_t low, std::int64_t high) {
    const auto value = decimalValue(text);
    if (!value) {
        return "is not a number";
    }
    if (*value < low || *value > high) {
        return "is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    }
    return {};
}

} // namespace

std::string CheckFieldText(char letter, std::string_view text) {
    if (letter == 'I') {
        const std::string problem = numberProblem(text, INT32_MIN, UINT32_MAX);
        return problem.empty() ? problem : problem + ", read as %u or %d";
    }
    if (letter == 'B') {
        const std::string problem = numberProblem(text, 0, 1);
        return problem.empty() ? problem : problem + ", read as a yes/no flag (0 or 1)";
    }
    return {};
}

StrictImport::StrictImport() : m_bPrevious(t_strictImport) { t_strictImport = true; }

StrictImport::~StrictImport() { t_strictImport = m_bPrevious; }

std::string TrimText(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

std::string BuildResourceName(const CDATABase& record, ResourceKind kind, std::uint32_t id, bool secondPrefix,
                              char letter) {
    const std::string& first = record.m_strPrefix;
    const std::string right2 = first.size() > 2 ? first.substr(first.size() - 2) : first;
    char number[16];
    std::snprintf(number, sizeof number, "%04u", id);
    return std::string(kind == ResourceKind::Sound ? "SND_" : "ANI_") + right2 + "_" +
           (secondPrefix ? record.m_strExtra : first) + letter + number;
}

std::string FrameRecord(std::span<const std::string> fields) {
    std::string body;
    for (const auto& f : fields) {
        body += f;
        body += '\0';
    }
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string framed(4, '\0');
    for (int i = 0; i < 4; ++i) {
        framed[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return framed + body;
}

ImportReader::ImportReader(std::span<const std::uint8_t> buffer, const CDATABase& record)
    : m_buffer(buffer), m_record(record) {
    if (buffer.size() < 4) {
        failRead();
    }
    const std::uint32_t length = buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (static_cast<std::uint32_t>(buffer[3]) << 24);
    m_end = static_cast<std::size_t>(length) + 4;
}

void ImportReader::failRead() const {
    throw RecordImportException("Data read exception", "Error reading data in class " + className(m_record));
}

std::string_view ImportReader::nextField() {
    // The field's NUL must lie before the record's end (and inside what we were given).
    const std::size_t limit = std::min(m_end, m_buffer.size());
    if (m_position >= limit) {
        failRead();
    }
    const auto* start = m_buffer.data() + m_position;
    const void* nul = std::memchr(start, 0, limit - m_position);
    if (nul == nullptr) {
        failRead();
    }
    const std::size_t length = static_cast<const std::uint8_t*>(nul) - start;
    m_position += length + 1;
    ++m_nField;
    return std::string_view(reinterpret_cast<const char*>(start), length);
}

void ImportReader::checkNumber(std::string_view field, std::int64_t low, std::int64_t high, const char* format) const {
    if (!t_strictImport) {
        return;
    }
    const std::string problem = numberProblem(field, low, high);
    if (!problem.empty()) {
        throw RecordImportException("Data read exception", "field " + std::to_string(m_nField) + " \"" +
                                                               std::string(field) + "\" " + problem + ", read as " +
                                                               format + ", class " + className(m_record));
    }
}

void ImportReader::Unsigned(std::uint32_t& out) {
    out = 0;
    const std::string_view field = nextField();
    checkNumber(field, 0, UINT32_MAX, "%u");
    out = platform::crtStrtoul(field);
}

void ImportReader::Signed(std::int32_t& out) {
    out = 0;
    const std::string_view field = nextField();
    checkNumber(field, INT32_MIN, INT32_MAX, "%d");
    out = platform::crtStrtol(field);
}

void ImportReader::Text(std::string& out) {
    out.clear();
    out = TrimText(nextField());
}

std::string ImportReader::Text() {
    std::string out;
    Text(out);
    return out;
}

std::int32_t ImportReader::Flag() {
    const std::string_view field = nextField();
    checkNumber(field, 0, 1, "a yes/no flag (0 or 1)");
    return platform::crtStrtol(field);
}

void ImportReader::Skip() { nextField(); }

void ImportReader::Name(std::string& out, ResourceKind kind, std::uint32_t id, bool secondPrefix) {
    out.clear();
    if (Flag() != 0) {
        out = BuildResourceName(m_record, kind, id, secondPrefix, kind == ResourceKind::Sound ? 'S' : 'P');
    }
}

std::uint32_t ImportReader::Finish(CDATABase& record, std::uint32_t id) {
    if (m_position != m_end) {
        throw RecordImportException("Data size exception", "Incorrect object size, class " + className(m_record));
    }
    record.m_nKey = id;
    return static_cast<std::uint32_t>(m_end);
}
