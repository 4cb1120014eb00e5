// A speech database's "database.ini" and "additions.dict", read from any text: settings or a
// refusal that says why.
#include "platform/speech/SpeechDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The two files' texts, parted by the first zero byte.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    const std::string_view ini = all.substr(0, cut);
    const std::string_view additions = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    platform::speech::DatabaseSettings settings;
    std::string detail;
    const std::int32_t code =
        platform::speech::parseDatabaseSettings(ini, "database.ini", additions, "/nonexistent", settings, detail);
    if (code != platform::speech::kAsrOk && detail.empty()) {
        std::abort();
    }
    if (code == platform::speech::kAsrOk && settings.formats.empty()) {
        std::abort(); // an accepted database offers at least one format
    }
    return 0;
}
