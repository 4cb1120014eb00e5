#include "EngineTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace speechtest {

std::filesystem::path testDatabase() {
    return std::filesystem::path(PARLAVO_SOURCE_DIR) / "tests/platform/speech/db";
}

std::filesystem::path scratch(const std::string& name) {
    const auto dir = std::filesystem::path(PARLAVO_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

namespace {

// Runs `make` with TMP naming a temporary file of this process's, and gives that file the name
// `file`, unless `file` is there already. Test processes running side by side may make the same
// file: the rename makes whichever finishes last the (identical) cached one.
std::filesystem::path madeOnce(const std::filesystem::path& file, const std::function<std::string(const std::string&)>& make) {
    if (!std::filesystem::exists(file)) {
        const auto tmp = file.string() + "." + std::to_string(::getpid()) + ".tmp";
        const std::string command = make(tmp) + " && mv '" + tmp + "' '" + file.string() + "'";
        if (std::system(command.c_str()) != 0) {
            return {};
        }
    }
    return file;
}

std::filesystem::path spokenFolder() {
    const auto dir = std::filesystem::path(PARLAVO_TEST_TMP) / "spoken";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

std::filesystem::path spoken(const std::string& text, const std::string& voice) {
    const auto file = spokenFolder() / (voice + "-" + std::to_string(std::hash<std::string>{}(text)) + ".wav");
    return madeOnce(file, [&](const std::string& tmp) {
        return "espeak-ng -v '" + voice + "' -w '" + tmp + "' '" + text + "'";
    });
}

std::filesystem::path spokenAtOnce(const std::string& text, const std::string& voice, int wordsPerMinute) {
    const std::string name = voice + "-" + std::to_string(wordsPerMinute) + "-" +
                             std::to_string(std::hash<std::string>{}(text)) + "-at-once.wav";
    return madeOnce(spokenFolder() / name, [&](const std::string& tmp) {
        // The text in single quotes for the shell, its own apostrophes ("don't") closed and quoted apart.
        std::string quoted;
        for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return "espeak-ng -v '" + voice + "' -s " + std::to_string(wordsPerMinute) + " -w '" + tmp + ".raw.wav' '" +
               quoted + "' && sox '" + tmp + ".raw.wav' -t wav '" + tmp + "' silence 1 0.001 0.5% && rm '" + tmp +
               ".raw.wav'";
    });
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::vector<std::int16_t> samplesAt(const std::filesystem::path& wave, std::uint32_t rate) {
    const auto raw = wave.string() + "." + std::to_string(rate) + ".raw";
    if (!std::filesystem::exists(raw)) {
        const std::string command = "sox '" + wave.string() + "' -t raw -r " + std::to_string(rate) +
                                    " -e signed -b 16 -c 1 '" + raw + "'";
        if (std::system(command.c_str()) != 0) {
            return {};
        }
    }
    const auto bytes = readFile(raw);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

std::vector<std::uint8_t> riff(const std::vector<std::int16_t>& samples, std::uint32_t rate, std::uint16_t bits,
                               std::uint16_t channels) {
    std::vector<std::uint8_t> data;
    for (const auto s : samples) {
        for (std::uint16_t c = 0; c < channels; ++c) {
            if (bits == 8) {
                data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
            } else {
                data.push_back(static_cast<std::uint8_t>(s & 0xFF));
                data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }
        }
    }
    std::vector<std::uint8_t> out;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(t[i]));
        }
    };
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    tag("RIFF");
    put32(static_cast<std::uint32_t>(36 + data.size()));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * align);
    put16(align);
    put16(bits);
    tag("data");
    put32(static_cast<std::uint32_t>(data.size()));
    out.resize(44 + data.size());
    std::copy(data.begin(), data.end(), out.begin() + 44);
    return out;
}

} // namespace speechtest

// PocketSphinx 5prealpha leaks the word list of every segment iterator over a grammar search (about
// half a kilobyte per utterance); it is the library's, not ours. The library is not instrumented, so
// its stacks end in its allocator (sphinxbase's).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpocketsphinx.so\nleak:libsphinxbase.so\n";
}
