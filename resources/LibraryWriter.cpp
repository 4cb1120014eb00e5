#include "resources/LibraryWriter.h"

#include "resources/TResourceSound.h"
#include "resources/TResourceSoundMIDI.h"
#include "resources/TStreamFile.h"

#include "platform/archive/Exceptions.h"
#include "platform/codec/Ac24.h"
#include "platform/core/Cp1252.h"
#include "platform/core/WholeFile.h"
#include "platform/storage/CompoundFile.h"

#include <cstdio>
#include <fstream>

namespace resources {
namespace {

void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw CFileException(CFileException::genericException, 0, path.string(), "writing a library file");
    }
}

void write16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void write32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

void putId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

std::array<std::int32_t, 16> frameValues(const std::vector<FrameSource>& frames) {
    std::array<std::int32_t, 16> values{};
    values[0] = static_cast<std::int32_t>(frames.size());
    for (const FrameSource& f : frames) {
        values[9] = std::max<std::int32_t>(values[9], static_cast<std::int32_t>(rowLength(f.width)));
        values[10] = std::max(values[10], f.height);
    }
    values[11] = 8;
    return values;
}

} // namespace

LibraryWriter::LibraryWriter(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_);
}

std::filesystem::path LibraryWriter::resourceFolder(std::int32_t type, const std::string& folder) {
    const std::filesystem::path path = root_ / ResourceTypeFolder(type) / folder;
    std::filesystem::create_directories(path);
    return path;
}

void LibraryWriter::enter(const std::string& name, std::int32_t id, const std::string& folder) {
    entries_.push_back({name, id, folder});
}

void LibraryWriter::writeDescriptor(TResource& resource, const std::filesystem::path& folder) {
    TStreamFile stream;
    if (stream.Open((folder / "Resource.trd").string(), 0x1012) == 0) {
        throw CFileException(CFileException::genericException, 0, (folder / "Resource.trd").string(),
                             "creating a descriptor");
    }
    resource.SaveDescriptor(&stream);
    stream.Close();
}

void LibraryWriter::addAnimation(std::int32_t type, const std::string& name, std::int32_t id, const std::string& folder,
                                 const std::array<Rgb, 256>& palette, const std::vector<FrameSource>& frames,
                                 TafCompression compression, std::vector<TSequence> sequences,
                                 const std::array<std::int32_t, 16>* values) {
    const std::filesystem::path dir = resourceFolder(type, folder);
    std::vector<TafSourceFrame> sources;
    for (const FrameSource& f : frames) {
        sources.push_back({f.pixels, f.width, f.height});
    }
    writeBytes(dir / (folder + ".taf"), writeTaf(palette, sources, compression));
    TResourceAnimation animation(nullptr, nullptr, type, id);
    TAnimationDescriptor& d = animation.GetDescriptor();
    d.m_values = values != nullptr ? *values : std::array<std::int32_t, 16>{};
    const auto computed = frameValues(frames);
    d.m_values[0] = computed[0];
    d.m_values[9] = computed[9];
    d.m_values[10] = computed[10];
    d.m_values[11] = computed[11];
    d.m_sequences = std::move(sequences);
    d.m_values[1] = static_cast<std::int32_t>(d.m_sequences.size());
    if (!d.m_sequences.empty()) {
        d.m_strDefaultSequence = d.m_sequences.front().m_strName;
    }
    writeDescriptor(animation, dir);
    enter(name, id, folder);
}

void LibraryWriter::addBitmapAnimation(std::int32_t type, const std::string& name, std::int32_t id,
                                       const std::string& folder, const std::array<Rgb, 256>& palette,
                                       const std::vector<FrameSource>& frames) {
    const std::filesystem::path dir = resourceFolder(type, folder);
    std::vector<RgbQuad> colours(256);
    for (std::size_t i = 0; i < 256; ++i) {
        colours[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", static_cast<int>(i));
        writeBytes(dir / (folder + number + ".bmp"),
                   writeBmp8(frames[i].pixels, static_cast<std::size_t>(frames[i].width),
                             static_cast<std::size_t>(frames[i].height), colours));
    }
    TResourceAnimation animation(nullptr, nullptr, type, id);
    animation.GetDescriptor().m_values = frameValues(frames);
    writeDescriptor(animation, dir);
    enter(name, id, folder);
}

void LibraryWriter::addSound(const std::string& name, std::int32_t id, const std::string& folder,
                             std::span<const std::uint8_t> wave, std::int32_t pan) {
    const std::filesystem::path dir = resourceFolder(RES_SOUND, folder);
    writeBytes(dir / (folder + ".wav"), wave);
    TResourceSound sound(nullptr, nullptr, RES_SOUND, id);
    sound.SetPan(pan);
    writeDescriptor(sound, dir);
    enter(name, id, folder);
}

void LibraryWriter::addText(const std::string& name, std::int32_t id, const std::string& folder, std::string_view text) {
    const std::filesystem::path dir = root_ / ResourceTypeFolder(RES_STRING);
    writeBytes(dir / folder, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    enter(name, id, folder);
}

void LibraryWriter::addControlLayout(const std::string& name, std::int32_t id, const std::string& folder,
                                     const std::vector<TCtrlInfo>& records) {
    const std::filesystem::path dir = resourceFolder(RES_CTRLINFO, folder);
    TResourceCtrlInfo layout(nullptr, nullptr, RES_CTRLINFO, id);
    // The kind writes its list from the head, so the head is the first record of the file.
    layout.GetList().assign(records.begin(), records.end());
    writeDescriptor(layout, dir);
    enter(name, id, folder);
}

void LibraryWriter::addLipSync(const std::string& name, std::int32_t id, const std::string& folder,
                               const TLipSyncDescriptor& descriptor, std::string_view mpfText) {
    const std::filesystem::path dir = resourceFolder(RES_LIPSYNC, folder);
    writeBytes(dir / (folder + ".mpf"), {reinterpret_cast<const std::uint8_t*>(mpfText.data()), mpfText.size()});
    TResourceLipSync lipSync(nullptr, nullptr, RES_LIPSYNC, id);
    lipSync.GetDescriptor() = descriptor;
    writeDescriptor(lipSync, dir);
    enter(name, id, folder);
}

void LibraryWriter::addMidi(const std::string& name, std::int32_t id, const std::string& folder,
                            std::span<const std::uint8_t> midi) {
    const std::filesystem::path dir = resourceFolder(RES_MIDI, folder);
    writeBytes(dir / (folder + ".mid"), midi);
    TResourceSoundMIDI piece(nullptr, nullptr, RES_MIDI, id);
    writeDescriptor(piece, dir);
    enter(name, id, folder);
}

void LibraryWriter::finish() {
    const std::string text = writeResourceNames(entries_);
    writeBytes(root_ / "ResourceNames.h", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::vector<std::uint8_t> makeWavePcm(std::span<const std::int16_t> samples, int channels, std::uint32_t rate) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    putId(out, "RIFF");
    write32(out, 36 + dataBytes);
    putId(out, "WAVE");
    putId(out, "fmt ");
    write32(out, 16);
    write16(out, 1);
    write16(out, static_cast<std::uint32_t>(channels));
    write32(out, rate);
    write32(out, rate * static_cast<std::uint32_t>(channels) * 2);
    write16(out, static_cast<std::uint32_t>(channels) * 2);
    write16(out, 16);
    putId(out, "data");
    write32(out, dataBytes);
    for (std::int16_t s : samples) {
        write16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

std::vector<std::uint8_t> makeWaveAc24(std::span<const std::int16_t> samples, int channels, std::uint32_t rate) {
    const std::vector<std::uint8_t> coded = platform::codec::encode(samples, channels);
    const auto ch = static_cast<std::uint32_t>(channels);
    const std::uint32_t blockAlign = platform::codec::kFrameBytesPerChannel * ch;
    std::vector<std::uint8_t> out;
    putId(out, "RIFF");
    write32(out, static_cast<std::uint32_t>(4 + 26 + 12 + 8 + coded.size() + (coded.size() & 1U)));
    putId(out, "WAVE");
    putId(out, "fmt ");
    write32(out, 18);
    write16(out, platform::codec::kWaveFormatTag);
    write16(out, ch);
    write32(out, rate);
    write32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(rate) * blockAlign / platform::codec::kSamplesPerFrame));
    write16(out, blockAlign);
    write16(out, 16); // the decoded samples' width, which the decoder takes as its bytes per sample
    write16(out, 0);
    // The sample count is every channel's values together, so that twice it is the PCM length.
    putId(out, "fact");
    write32(out, 4);
    write32(out, static_cast<std::uint32_t>(samples.size()));
    putId(out, "data");
    write32(out, static_cast<std::uint32_t>(coded.size()));
    out.insert(out.end(), coded.begin(), coded.end());
    if (coded.size() & 1U) {
        out.push_back(0);
    }
    return out;
}

std::string packCompound(const std::filesystem::path& folder, const std::filesystem::path& file) {
    namespace storage = platform::storage;
    storage::CompoundFile compound;
    std::string detail;
    if (storage::CompoundFile::create(file, compound, &detail) != storage::Status::Ok) {
        return "cannot create " + file.string() + ": " + detail;
    }
    std::string failure;
    std::function<void(const std::filesystem::path&, storage::Storage&)> pack = [&](const std::filesystem::path& dir,
                                                                                    storage::Storage& into) {
        std::error_code ec;
        std::vector<std::filesystem::directory_entry> children;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            children.push_back(*it);
        }
        if (ec) {
            failure = "cannot list " + dir.string() + ": " + ec.message();
            return;
        }
        std::sort(children.begin(), children.end());
        for (const auto& child : children) {
            const std::string name = child.path().filename().string();
            if (child.is_directory(ec)) {
                storage::Storage sub;
                if (into.createStorage(name, sub) != storage::Status::Ok) {
                    failure = "cannot create storage " + child.path().string();
                    return;
                }
                pack(child.path(), sub);
            } else {
                std::vector<std::uint8_t> bytes;
                if (const std::error_code failed = platform::readWholeFile(child.path(), bytes)) {
                    failure = child.path().string() + " " + platform::readErrorText(failed);
                    return;
                }
                storage::Stream stream;
                if (into.createStream(name, stream) != storage::Status::Ok ||
                    stream.write(bytes.data(), bytes.size()) != bytes.size()) {
                    failure = "cannot write stream " + child.path().string();
                    return;
                }
            }
            if (!failure.empty()) {
                return;
            }
        }
    };
    storage::Storage root = compound.root();
    pack(folder, root);
    if (!failure.empty()) {
        return failure;
    }
    if (compound.commit(&detail) != storage::Status::Ok) {
        return "cannot commit " + file.string() + ": " + detail;
    }
    return {};
}

} // namespace resources
