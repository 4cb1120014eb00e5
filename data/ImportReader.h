#pragma once
// Reads one exported record for a record's ParseRecord: a 4-byte little-endian length L, then L
// bytes of fields, each a single-byte text ended by a NUL, filling the L bytes exactly. Every read
// first clears its destination; a missing or unterminated field raises
// RecordImportException("Error reading data in class %s"), and Finish raises
// "Incorrect object size, class %s" when the fields do not end exactly at L + 4.

#include "data/CDATABase.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

class RecordImportException : public std::runtime_error {
public:
    // `exceptionText` is "Data read exception" or "Data size exception"; `message` the text shown
    // to the author, with the class name filled in.
    RecordImportException(const char* exceptionText, std::string message)
        : std::runtime_error(exceptionText), m_strMessage(std::move(message)) {}
    std::string m_strMessage;
};

// While one lives, the imports on this thread check numbers as an author's tool must: a field read
// as a number that is not a whole decimal number in its format's range ("%u": 0 to 4294967295, "%d":
// -2147483648 to 2147483647), or a "B" flag other than 0 or 1, raises RecordImportException naming
// the field, where the format alone would read a 0, a limit or the digits before the junk. An empty
// field reads as 0, as the format reads it.
class StrictImport {
public:
    StrictImport();
    ~StrictImport();
    StrictImport(const StrictImport&) = delete;
    StrictImport& operator=(const StrictImport&) = delete;

private:
    bool m_bPrevious;
};

class ImportReader {
public:
    ImportReader(std::span<const std::uint8_t> buffer, const CDATABase& record);

    // A number read as "%u" or "%d"; a field that is not a number gives 0.
    void Unsigned(std::uint32_t& out);
    void Signed(std::int32_t& out);
    // A text, trimmed of trailing and then leading white space.
    void Text(std::string& out);
    std::string Text();
    // A "B" flag, read as "%d".
    std::int32_t Flag();
    // Reads a field and drops it.
    void Skip();
    // A resource-name field: a "%d" flag; when it is not 0 the name is built (see BuildResourceName).
    void Name(std::string& out, ResourceKind kind, std::uint32_t id, bool secondPrefix = false);

    // Checks that the fields ended exactly at L + 4, sets the record's key to `id` and returns L + 4.
    std::uint32_t Finish(CDATABase& record, std::uint32_t id);

private:
    std::string_view nextField();
    [[noreturn]] void failRead() const;
    // Under StrictImport: refuses `field` (just read) unless it is a number from `low` to `high`.
    void checkNumber(std::string_view field, std::int64_t low, std::int64_t high, const char* format) const;

    std::span<const std::uint8_t> m_buffer;
    const CDATABase& m_record;
    std::size_t m_position = 4;
    std::size_t m_end = 0;
    int m_nField = 0; // fields read so far
};

// "SND_" or "ANI_" + the last two characters of the record's first prefix + "_" + the prefix
// (first or second) + letter + id as "%04u", e.g. SND_XY_XYS0012.
std::string BuildResourceName(const CDATABase& record, ResourceKind kind, std::uint32_t id, bool secondPrefix,
                              char letter);

// Trailing then leading white space removed, as the import trims every text.
std::string TrimText(std::string_view text);

// What is wrong with the text of an exported field under its descriptor letter, or nothing: an "I"
// field must be a decimal number that "%u" or "%d" can hold, a "B" field 0 or 1, either may be empty
// for 0 (any "S" text will do).
std::string CheckFieldText(char letter, std::string_view text);

// Frames fields as the import expects them (for the tools and the tests).
std::string FrameRecord(std::span<const std::string> fields);
