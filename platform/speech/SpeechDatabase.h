#pragma once
// A speech database: a folder holding the engine's settings ("database.ini"), dictionary additions
// ("additions.dict") and the ".bnf" grammars its contexts are read from. Opening it loads the
// acoustic model; its recognizers share that one decoder, one utterance at a time.
//
//   [Database]
//   Language=American English GI   ; asrDbGetInfo item 0
//   Environment=Desktop            ; item 4
//   Model=                         ; acoustic model folder; empty: the system's US-English model
//   Dictionary=                    ; pronunciation dictionary; empty: the model's
//   Formats=16000,22050,11025      ; rates of the mono 16-bit PCM formats offered, best first
//
// "additions.dict" lines are a word and its phones ("maria M AA R IY AH"); "#" starts a comment.

#include "platform/speech/AsrTypes.h"
#include "platform/speech/PhraseDecoder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::speech {

inline constexpr const char* kSystemModel = "/usr/share/pocketsphinx/model/en-us/en-us";
inline constexpr const char* kSystemDictionary = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";

struct DatabaseSettings {
    std::string language = "American English GI";
    std::string environment = "Desktop";
    std::vector<WaveFormat> formats;
    DecoderConfig decoder;
};

// Reads the settings of the database folder; 0 or an error code with `detail`. A missing file is
// as good as an empty one; a file that cannot be read (a folder of that name) is an error.
std::int32_t readDatabaseSettings(const std::filesystem::path& folder, DatabaseSettings& settings, std::string& detail);
// The same from the texts of "database.ini" (called `iniName` in messages) and "additions.dict";
// the model and dictionary they name are taken in `folder`.
std::int32_t parseDatabaseSettings(std::string_view iniText, const std::string& iniName, std::string_view additionsText,
                                   const std::filesystem::path& folder, DatabaseSettings& settings,
                                   std::string& detail);

class SpeechDatabase {
public:
    // 0 or an error code with `detail`. `previous`, a database closed before, gives its decoder
    // when its settings load the same model, dictionary and additions: a close and reopen of one
    // database loads the acoustic model once. It is freed otherwise, before the new model loads.
    static std::int32_t open(const std::string& path, std::unique_ptr<SpeechDatabase>& out, std::string& detail,
                             std::unique_ptr<SpeechDatabase> previous = nullptr);

    const std::string& path() const { return m_path; }
    const std::filesystem::path& folder() const { return m_folder; }
    const DatabaseSettings& settings() const { return m_settings; }

    // The decoder, for as long as the returned lock is held.
    PhraseDecoder& decoder() { return *m_decoder; }
    std::mutex& decoderLock() { return m_decoderLock; }

private:
    std::string m_path;
    std::filesystem::path m_folder;
    DatabaseSettings m_settings;
    std::mutex m_decoderLock; // guards m_decoder: recognizers' workers and context opens share it
    std::unique_ptr<PhraseDecoder> m_decoder;
};

} // namespace platform::speech
