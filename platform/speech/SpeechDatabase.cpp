#include "platform/speech/SpeechDatabase.h"

#include "platform/core/CourseFolders.h"
#include "platform/core/WholeFile.h"

#include <sstream>

namespace platform::speech {
namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string lower(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::filesystem::path inFolder(const std::filesystem::path& folder, const std::string& name) {
    return readPath(name, folder);
}

// The text of one of the database's files: empty when it does not exist.
bool readSettingsFile(const std::filesystem::path& file, std::string& text, std::string& detail) {
    const std::error_code failed = readWholeFile(file, text);
    if (failed && failed != std::errc::no_such_file_or_directory) {
        detail = file.string() + " " + readErrorText(failed);
        return false;
    }
    return true;
}

} // namespace

std::int32_t readDatabaseSettings(const std::filesystem::path& folder, DatabaseSettings& settings, std::string& detail) {
    const std::filesystem::path ini = inFolder(folder, "database.ini");
    std::string iniText;
    std::string additionsText;
    if (!readSettingsFile(ini, iniText, detail) ||
        !readSettingsFile(inFolder(folder, "additions.dict"), additionsText, detail)) {
        return kAsrDatabaseSettings;
    }
    return parseDatabaseSettings(iniText, ini.string(), additionsText, folder, settings, detail);
}

std::int32_t parseDatabaseSettings(std::string_view iniText, const std::string& iniName, std::string_view additionsText,
                                   const std::filesystem::path& folder, DatabaseSettings& settings,
                                   std::string& detail) {
    std::string model;
    std::string dictionary;
    std::string formats = "16000,22050,11025";
    {
        std::istringstream in{std::string(iniText)};
        std::string line;
        int number = 0;
        std::string section;
        while (std::getline(in, line)) {
            ++number;
            line = trim(line);
            if (line.empty() || line[0] == ';' || line[0] == '#') {
                continue;
            }
            if (line.front() == '[') {
                section = lower(trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1)));
                continue;
            }
            const auto eq = line.find('=');
            if (eq == std::string::npos || section != "database") {
                detail = iniName + " line " + std::to_string(number) + ": " + line;
                return kAsrDatabaseSettings;
            }
            const std::string key = lower(trim(line.substr(0, eq)));
            std::string value = trim(line.substr(eq + 1));
            if (const auto semi = value.find(';'); semi != std::string::npos) {
                value = trim(value.substr(0, semi));
            }
            if (key == "language") {
                settings.language = value;
            } else if (key == "environment") {
                settings.environment = value;
            } else if (key == "model") {
                model = value;
            } else if (key == "dictionary") {
                dictionary = value;
            } else if (key == "formats") {
                formats = value;
            } else {
                detail = iniName + " line " + std::to_string(number) + ": unknown key " + key;
                return kAsrDatabaseSettings;
            }
        }
    }
    if (settings.language.size() >= 100 || settings.environment.size() >= 100) {
        detail = "language or environment name longer than 99 characters";
        return kAsrDatabaseSettings;
    }
    settings.formats.clear();
    std::stringstream rates(formats);
    std::string rate;
    while (std::getline(rates, rate, ',')) {
        rate = trim(rate);
        char* end = nullptr;
        const unsigned long hz = std::strtoul(rate.c_str(), &end, 10);
        if (rate.empty() || *end != '\0' || hz < 8000 || hz > 48000) {
            detail = "format rate \"" + rate + "\" is not a number from 8000 to 48000";
            return kAsrDatabaseSettings;
        }
        WaveFormat f;
        f.nSamplesPerSec = static_cast<std::uint32_t>(hz);
        f.nAvgBytesPerSec = f.nSamplesPerSec * 2;
        f.nBlockAlign = 2;
        settings.formats.push_back(f);
    }
    if (settings.formats.empty()) {
        detail = "no wave format";
        return kAsrDatabaseSettings;
    }
    settings.decoder.modelFolder = model.empty() ? kSystemModel : inFolder(folder, model).string();
    settings.decoder.dictionary = dictionary.empty() ? kSystemDictionary : inFolder(folder, dictionary).string();
    settings.decoder.additions.clear();
    std::istringstream additions{std::string(additionsText)};
    std::string line;
    while (std::getline(additions, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        std::string phones;
        std::string phone;
        while (words >> phone) {
            phones += (phones.empty() ? "" : " ") + phone;
        }
        if (phones.empty()) {
            detail = "additions.dict: no phones for \"" + word + "\"";
            return kAsrDatabaseSettings;
        }
        settings.decoder.additions.emplace_back(word, phones);
    }
    return kAsrOk;
}

std::int32_t SpeechDatabase::open(const std::string& path, std::unique_ptr<SpeechDatabase>& out, std::string& detail,
                                  std::unique_ptr<SpeechDatabase> previous) {
    // A downloaded chapter's database lies in the learner's copy of the course.
    const std::filesystem::path folder = readPath(path);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(folder, ec)) {
        detail = path;
        return kAsrDatabaseNotFound;
    }
    auto db = std::unique_ptr<SpeechDatabase>(new SpeechDatabase());
    db->m_path = path;
    db->m_folder = folder;
    if (const std::int32_t code = readDatabaseSettings(folder, db->m_settings, detail); code != kAsrOk) {
        return code;
    }
    if (previous && previous->m_decoder && previous->m_settings.decoder == db->m_settings.decoder) {
        db->m_decoder = std::move(previous->m_decoder);
    } else {
        previous.reset();
        db->m_decoder = PhraseDecoder::create(db->m_settings.decoder, detail);
    }
    if (!db->m_decoder) {
        return kAsrModelLoad;
    }
    out = std::move(db);
    return kAsrOk;
}

} // namespace platform::speech
