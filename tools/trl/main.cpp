// trl: inspects a resource library.
//   trl list LIB                  every name with its id, type folder and folder
//   trl frames LIB NAME OUTDIR    each frame of an animation as a PNG with its palette
//   trl sound LIB NAME OUT.wav    the decoded 16-bit PCM of a sound as a WAVE file
//   trl text LIB NAME             the text of a text resource
//   trl check LIB                 loads every resource and reports every error
#include "resources/LibraryProblem.h"
#include "resources/LibraryWriter.h"
#include "resources/ResourceMessageBox.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceCtrlInfo.h"
#include "resources/TResourceLipSync.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "resources/TResourceString.h"

#include "platform/archive/Exceptions.h"
#include "tools/ToolMain.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: trl list LIB\n"
                 "       trl frames LIB NAME OUTDIR\n"
                 "       trl sound LIB NAME OUT.wav\n"
                 "       trl text LIB NAME\n"
                 "       trl check LIB\n";
    return 2;
}

// The type of a resource: the first type folder that holds its folder.
std::int32_t typeOf(TLibrary& library, std::int32_t id) {
    for (std::int32_t type = 1; type <= 14; ++type) {
        const std::string file = type == RES_STRING ? "" : "Resource.trd";
        if (library.OpenResourceStream(ResourceTypeFolder(type), id, 0, file)) {
            return type;
        }
    }
    return 0;
}

bool isAnimation(std::int32_t type) {
    return type == RES_ANIMATION || type == RES_BACKDROP || type == RES_CURSOR;
}

bool writePng(const std::filesystem::path& path, const TFrame& frame, const std::array<TPaletteEntry, 256>& colours,
              std::uint32_t count) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.m_nWidth), static_cast<png_uint_32>(frame.m_nHeight), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    }
    (void)count; // every index a frame may use gets an entry
    png_set_PLTE(png, info, palette.data(), 256);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < frame.m_nHeight; ++y) {
        png_write_row(png, frame.m_pixels.data() + static_cast<std::size_t>(y) * frame.m_nRowLength);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

struct Session {
    TResourceManager manager;
    TLibrary* library = nullptr;
    std::vector<std::string> messages;

    explicit Session(const std::string& path) {
        resources::setMessageBoxHandler([this](const std::string& text, resources::MessageIcon, resources::MessageButtons) {
            messages.push_back(text);
            return resources::MessageAnswer::Cancel;
        });
        manager.SetShowErrors(1);
        library = manager.OpenLibrary(std::filesystem::absolute(path).string(), 0, 0x40, 1);
    }
    ~Session() { resources::setMessageBoxHandler({}); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void flushMessages() {
        for (const std::string& m : messages) {
            std::cerr << m << "\n";
        }
        messages.clear();
    }
};

int list(Session& s) {
    for (const auto& [name, record] : s.library->GetNames()) {
        std::cout << name << "\t" << record.m_nId << "\t" << ResourceTypeFolder(typeOf(*s.library, record.m_nId)) << "\t"
                  << record.m_strFolder << "\n";
    }
    return 0;
}

int frames(Session& s, const std::string& name, const std::filesystem::path& outDir) {
    std::int32_t id = 0;
    if (!s.library->FindName(name, id) || !isAnimation(typeOf(*s.library, id))) {
        std::cerr << "trl: no animation named " << name << "\n";
        return 1;
    }
    auto* animation = static_cast<TResourceAnimation*>(s.manager.FindResourceByName(typeOf(*s.library, id), name, 0, 1, 1));
    if (animation == nullptr || animation->LoadFrames(0, 1, 1) == 0) {
        s.flushMessages();
        std::cerr << "trl: the frames of " << name << " do not load\n";
        if (animation != nullptr) {
            s.manager.ReleaseResource(animation);
        }
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir, ec)) {
        std::cerr << "trl: cannot make the folder " << outDir.string() << ": "
                  << (ec ? ec.message() : std::string("a file of that name is in the way")) << "\n";
        s.manager.ReleaseResource(animation);
        return 1;
    }
    int written = 0;
    for (std::size_t i = 0; i < animation->GetFrames().size(); ++i) {
        const TFrame& frame = animation->GetFrames()[i];
        if (frame.m_pixels.empty() || frame.m_info.compression != 0) {
            std::cerr << "trl: frame " << i << " has no pixels\n";
            continue;
        }
        char file[32];
        std::snprintf(file, sizeof file, "frame%04zu.png", i);
        if (!writePng(outDir / file, frame, animation->GetPaletteColours(), animation->GetPaletteCount())) {
            std::cerr << "trl: cannot write " << (outDir / file).string() << "\n";
            continue;
        }
        ++written;
    }
    std::cout << written << " frames written to " << outDir.string() << "\n";
    const bool complete = written == static_cast<int>(animation->GetFrames().size());
    s.manager.ReleaseResource(animation);
    s.flushMessages();
    return complete ? 0 : 1;
}

int sound(Session& s, const std::string& name, const std::filesystem::path& out) {
    auto* sound = static_cast<TResourceSound*>(s.manager.FindResourceByName(RES_SOUND, name, 0, 1, 1));
    s.flushMessages();
    if (sound == nullptr) {
        std::cerr << "trl: no sound named " << name << "\n";
        return 1;
    }
    WaveFormatEx format;
    if (sound->GetWaveFormat(format) == 0 || format.wFormatTag != WAVE_FORMAT_PCM || format.wBitsPerSample != 16) {
        std::cerr << "trl: " << name << " has no 16-bit PCM form\n";
        s.manager.ReleaseResource(sound);
        return 1;
    }
    std::vector<std::int16_t> samples(sound->GetDataLength() / 2);
    sound->Rewind();
    const std::uint32_t got = samples.empty() ? 0 : sound->Read(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    samples.resize(got / 2);
    const auto wave = resources::makeWavePcm(samples, format.nChannels, format.nSamplesPerSec);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    s.manager.ReleaseResource(sound);
    if (!file) {
        std::cerr << "trl: cannot write " << out.string() << "\n";
        return 1;
    }
    return 0;
}

int text(Session& s, const std::string& name) {
    auto* text = static_cast<TResourceString*>(s.manager.FindResourceByName(RES_STRING, name, 0, 1, 1));
    s.flushMessages();
    if (text == nullptr) {
        std::cerr << "trl: no text named " << name << "\n";
        return 1;
    }
    std::cout.write(text->GetText(), text->GetLength());
    std::cout << "\n";
    s.manager.ReleaseResource(text);
    return 0;
}

int check(Session& s) {
    int failures = 0;
    for (const auto& [name, record] : s.library->GetNames()) {
        const std::int32_t type = typeOf(*s.library, record.m_nId);
        std::string problem;
        if (type == 0) {
            problem = "no resource folder " + record.m_strFolder + " in any type folder";
        } else {
            TResource* r = s.manager.FindResourceByName(type, name, 0, 1, 1);
            if (r == nullptr) {
                problem = "does not load";
            } else {
                if (isAnimation(type)) {
                    auto* a = static_cast<TResourceAnimation*>(r);
                    if (a->LoadFrames(1, 1, 1) == 0) {
                        problem = "frames do not load";
                    }
                } else if (type == RES_SOUND) {
                    WaveFormatEx format;
                    auto* snd = static_cast<TResourceSound*>(r);
                    if (snd->GetStream() == nullptr) {
                        problem = "no .wav file";
                    } else if (snd->GetWaveFormat(format) == 0) {
                        problem = "not a RIFF WAVE file";
                    }
                } else if ((type == RES_MIDI) && r->GetStream() == nullptr) {
                    problem = "no .mid file";
                }
                if (problem.empty() && r->GetLastError() != 0) {
                    problem = r->FormatError(r->GetLastError());
                }
                s.manager.ReleaseResource(r);
            }
        }
        for (const std::string& m : s.messages) {
            std::cout << name << ": " << m << "\n";
            ++failures;
        }
        s.messages.clear();
        if (!problem.empty()) {
            std::cout << name << ": " << problem << "\n";
            ++failures;
        }
    }
    std::cout << s.library->GetNames().size() << " resources, " << failures << " errors\n";
    return failures == 0 ? 0 : 1;
}

int run(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const std::string command = argv[1];
    try {
        Session session(argv[2]);
        if (session.library == nullptr) {
            session.flushMessages();
            std::cerr << "trl: cannot open " << argv[2] << "\n";
            return 1;
        }
        session.flushMessages();
        if (const auto problem = resources::libraryProblem(*session.library)) {
            std::cerr << "trl: " << *problem << "\n";
            return 1;
        }
        if (command == "list" && argc == 3) {
            return list(session);
        }
        if (command == "frames" && argc == 5) {
            return frames(session, argv[3], argv[4]);
        }
        if (command == "sound" && argc == 5) {
            return sound(session, argv[3], argv[4]);
        }
        if (command == "text" && argc == 4) {
            return text(session, argv[3]);
        }
        if (command == "check" && argc == 3) {
            return check(session);
        }
    } catch (const CException& e) {
        std::cerr << "trl: " << e.what() << "\n";
        return 1;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    return tools::runTool("trl", [&] { return run(argc, argv); });
}
