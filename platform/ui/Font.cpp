#include "platform/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/FontconfigLibrary.h"

namespace platform::ui {
namespace {

// Guards FreeType, fontconfig and the font cache: fonts may be made from any thread that draws.
std::mutex gFontMutex;

std::string lowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string mappedFamily(const std::string& face) {
    static const std::map<std::string, std::string> kMap = {
        {"arial", "Liberation Sans"},          {"ms sans serif", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},      {"ms shell dlg", "Liberation Sans"},
        {"system", "Liberation Sans"},         {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},         {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},    {"courier", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
    };
    auto it = kMap.find(lowerName(face));
    return it != kMap.end() ? it->second : face;
}

// Whether FreeType is still up: at exit it may go before the cached fonts, taking their faces.
bool gLibraryAlive = false; // guarded by gFontMutex

// Only the font folders, with their caches, and none of the system's rules: reading the rules is
// most of fontconfig's start. A family found here under its very name is the one the full
// configuration gives for it (the rules only add other families after the one asked for).
constexpr const char* kFolderOnlyConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
</fontconfig>
)";

// Fontconfig, loaded when a face is first looked for through it; null, said once, where the system
// lacks it: no face is found through it then, as where it finds none. Guarded by gFontMutex.
const FontconfigLibrary* loadFontconfig() {
    std::string why;
    const FontconfigLibrary* fc = fontconfigLibrary(&why);
    static bool told = false;
    if (!fc && !told) {
        told = true;
        LogError("Fonts: %s; faces are found only in the list kept from an earlier start, the nearest kept face "
                 "standing in for any other",
                 why.c_str());
    }
    return fc;
}

// FreeType, and fontconfig configurations of our own, each made when first needed and released at
// exit so nothing is left behind.
struct FtLibrary {
    FT_Library lib = nullptr;
    const FontconfigLibrary* fc = nullptr; // once a configuration was asked for and the library loaded
    FcConfig* full = nullptr;
    bool fullLoaded = false;
    FcConfig* folders = nullptr;
    bool foldersLoaded = false;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        gLibraryAlive = lib != nullptr;
    }
    ~FtLibrary() {
        {
            std::lock_guard lock(gFontMutex);
            gLibraryAlive = false;
        }
        if (lib) FT_Done_FreeType(lib);
        if (!fc) return;
        if (full) fc->FcConfigDestroy(full);
        if (folders) fc->FcConfigDestroy(folders);
        fc->FcFini();
    }
    FcConfig* fullConfig() {
        if (!fullLoaded) {
            fullLoaded = true;
            fc = loadFontconfig();
            if (fc) full = fc->FcInitLoadConfigAndFonts();
        }
        return full;
    }
    // Null where the system's configuration is chosen through the environment (see
    // foldersChosenByEnvironment), fontconfig is missing or the folders cannot be read.
    FcConfig* folderConfig() {
        if (!foldersLoaded) {
            foldersLoaded = true;
            if (foldersChosenByEnvironment()) return nullptr;
            fc = loadFontconfig();
            if (!fc) return nullptr;
            ++folderReads;
            folders = fc->FcConfigCreate();
            if (folders && (!fc->FcConfigParseAndLoadFromMemory(folders, reinterpret_cast<const FcChar8*>(kFolderOnlyConfig), FcFalse) ||
                            !fc->FcConfigBuildFonts(folders))) {
                fc->FcConfigDestroy(folders);
                folders = nullptr;
            }
        }
        return folders;
    }
    void forgetFolders() {
        if (folders) fc->FcConfigDestroy(folders);
        folders = nullptr;
        foldersLoaded = false;
    }
    // The system's configuration may name other folders: only the full configuration answers then.
    static bool foldersChosenByEnvironment() {
        return std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH") || std::getenv("FONTCONFIG_SYSROOT");
    }
    int folderReads = 0;
};

FtLibrary& engine() {
    static FtLibrary instance;
    return instance;
}

FT_Library library() { return engine().lib; }

struct Resolved {
    std::string file;
    std::string family;
};

Resolved match(FcConfig* config, const std::string& family, bool bold, bool italic) {
    Resolved r;
    if (!config) return r;
    const FontconfigLibrary& fc = *engine().fc;
    FcPattern* pat = fc.FcPatternCreate();
    fc.FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    fc.FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc.FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc.FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    fc.FcConfigSubstitute(config, pat, FcMatchPattern);
    fc.FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* found = fc.FcFontMatch(config, pat, &result);
    if (found) {
        FcChar8* file = nullptr;
        FcChar8* fname = nullptr;
        if (fc.FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) r.file = reinterpret_cast<char*>(file);
        if (fc.FcPatternGetString(found, FC_FAMILY, 0, &fname) == FcResultMatch) r.family = reinterpret_cast<char*>(fname);
        fc.FcPatternDestroy(found);
    }
    fc.FcPatternDestroy(pat);
    return r;
}

Resolved keptSubstitute(const std::string& family, bool bold, bool italic);

Resolved resolveFull(const std::string& family, bool bold, bool italic) {
    FcConfig* config = engine().fullConfig();
    if (!config) return keptSubstitute(family, bold, italic);
    Resolved r = match(config, family, bold, italic);
    if (r.file.empty() || lowerName(r.family) != lowerName(family)) r = match(config, "Liberation Sans", bold, italic);
    if (r.file.empty()) r = match(config, "sans-serif", bold, italic);
    return r;
}

// A file's or folder's size and modification time, as last seen; `present` is false for one that
// was not there.
struct Stamp {
    bool present = false;
    long long size = 0;
    long long seconds = 0;
    long long nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const std::string& path, bool folder) {
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) return s;
    s.present = true;
    s.size = folder ? 0 : static_cast<long long>(st.st_size);
    s.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    s.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return s;
}

// What the font folders gave for each family and style, kept across starts in a file of our own:
// reading the folders through fontconfig is a good part of the program's start, and it answers the
// same until fonts are installed or removed. The file is trusted only while every folder fontconfig
// reads keeps the modification time it had (a font added or removed changes its folder's), and
// every font file named keeps its size and modification time. Lines, fields split by tabs:
//   parlavo font folders 1
//   folder PATH SECONDS NANOSECONDS | folder PATH -
//   file PATH SIZE SECONDS NANOSECONDS
//   face FAMILY BOLD ITALIC FILE FOUND-FAMILY (FILE empty: the folders lack the family)
//   end
// All guarded by gFontMutex.
using FaceKey = std::tuple<std::string, bool, bool>;
constexpr std::string_view kLookupsHeader = "parlavo font folders 1";

struct FolderLookups {
    bool read = false; // the file was looked at in this process
    std::map<std::string, Stamp> folders; // as they were when the faces were found
    std::map<FaceKey, Resolved> faces;
};
FolderLookups gFolderLookups;

std::filesystem::path lookupsFile() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && *cache == '/') return std::filesystem::path(cache) / "parlavo" / "font-folders";
    if (!home || *home != '/') return {};
    return std::filesystem::path(home) / ".cache" / "parlavo" / "font-folders";
}

// The folders the folder configuration names at the top, as fontconfig expands them.
std::vector<std::string> topFontFolders() {
    std::vector<std::string> out = {"/usr/share/fonts", "/usr/local/share/fonts"};
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) out.push_back(std::string(data) + "/fonts");
    else if (home && *home) out.push_back(std::string(home) + "/.local/share/fonts");
    if (home && *home) out.push_back(std::string(home) + "/.fonts");
    return out;
}

std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

bool number(std::string_view text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool flag(std::string_view text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

// The faces of a lookups file that still hold; none when the file is missing, damaged or stale.
// `why` says what was wrong with a file that was there.
bool parseLookups(std::string_view text, FolderLookups& out, const char*& why) {
    why = "is damaged";
    std::map<std::string, Stamp> files;
    bool ended = false, headed = false;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        if (eol == std::string_view::npos || ended) return false; // cut short, or more after the end
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        if (!headed) {
            if (line != kLookupsHeader) return false;
            headed = true;
            continue;
        }
        const std::vector<std::string_view> f = tabFields(line);
        Stamp stamp;
        if (f[0] == "end" && f.size() == 1) {
            ended = true;
        } else if (f[0] == "folder" && f.size() == 3 && f[2] == "-") {
            out.folders[std::string(f[1])] = stamp;
        } else if (f[0] == "folder" && f.size() == 4 && number(f[2], stamp.seconds) && number(f[3], stamp.nanoseconds)) {
            stamp.present = true;
            out.folders[std::string(f[1])] = stamp;
        } else if (f[0] == "file" && f.size() == 5 && number(f[2], stamp.size) && number(f[3], stamp.seconds) &&
                   number(f[4], stamp.nanoseconds)) {
            stamp.present = true;
            files[std::string(f[1])] = stamp;
        } else if (Resolved r; f[0] == "face" && f.size() == 6 && !f[1].empty()) {
            bool bold = false, italic = false;
            if (!flag(f[2], bold) || !flag(f[3], italic)) return false;
            r.file = f[4];
            r.family = f[5];
            if (!r.file.empty() && !files.count(r.file)) return false;
            out.faces[{std::string(f[1]), bold, italic}] = r;
        } else {
            return false;
        }
    }
    if (!ended) return false;
    why = "is out of date";
    for (const std::string& top : topFontFolders())
        if (!out.folders.count(top)) return false; // made for other folders
    for (const auto& [path, stamp] : out.folders)
        if (stampOf(path, true) != stamp) return false;
    for (const auto& [path, stamp] : files)
        if (stampOf(path, false) != stamp) return false;
    return true;
}

void readLookups() {
    FolderLookups& kept = gFolderLookups;
    if (kept.read) return;
    kept.read = true;
    const std::filesystem::path path = lookupsFile();
    std::string text;
    if (path.empty() || readWholeFile(path, text)) return; // none yet
    const char* why = "";
    if (!parseLookups(text, kept, why)) {
        kept = FolderLookups{};
        kept.read = true;
        LogInfo("Fonts: the list of fonts found before %s; the font folders are read again", why);
    }
}

// Keeps what the folder configuration, just built or read before, gave for `key`, for the next start.
void keepLookup(const FaceKey& key, const Resolved& r) {
    FolderLookups& kept = gFolderLookups;
    // The folders as the configuration read them; faces found before they changed are not kept.
    std::map<std::string, Stamp> folders;
    FcConfig* config = engine().folderConfig();
    if (!config) return;
    const FontconfigLibrary& fc = *engine().fc;
    FcStrList* dirs = fc.FcConfigGetFontDirs(config);
    if (!dirs) return;
    while (const FcChar8* dir = fc.FcStrListNext(dirs)) {
        const std::string path = reinterpret_cast<const char*>(dir);
        folders[path] = stampOf(path, true);
    }
    fc.FcStrListDone(dirs);
    if (folders != kept.folders) kept.faces.clear();
    kept.folders = std::move(folders);
    kept.faces[key] = r;

    const std::filesystem::path path = lookupsFile();
    if (path.empty()) return;
    std::string text(kLookupsHeader);
    text += '\n';
    const auto plain = [](const std::string& field) { return field.find_first_of("\t\n") == std::string::npos; };
    for (const auto& [folder, stamp] : kept.folders) {
        if (!plain(folder)) return; // not to be written in our lines: the next start reads the folders
        text += "folder\t" + folder +
                (stamp.present ? "\t" + std::to_string(stamp.seconds) + "\t" + std::to_string(stamp.nanoseconds) : "\t-") + "\n";
    }
    std::map<std::string, Stamp> files;
    for (const auto& [face, found] : kept.faces)
        if (!found.file.empty()) files[found.file] = stampOf(found.file, false);
    for (const auto& [file, stamp] : files) {
        if (!plain(file) || !stamp.present) return;
        text += "file\t" + file + "\t" + std::to_string(stamp.size) + "\t" + std::to_string(stamp.seconds) + "\t" +
                std::to_string(stamp.nanoseconds) + "\n";
    }
    for (const auto& [face, found] : kept.faces) {
        const auto& [family, bold, italic] = face;
        if (!plain(family) || !plain(found.family)) return;
        text += "face\t" + family + (bold ? "\t1" : "\t0") + (italic ? "\t1\t" : "\t0\t") + found.file + "\t" + found.family + "\n";
    }
    text += "end\n";
    // Not kept, the fonts are simply looked for in the folders again at the next start.
    std::error_code error;
    if (!writeFileAtomically(path, text, error))
        LogInfo("Fonts: the list of fonts found cannot be kept in %s: %s", path.c_str(), error.message().c_str());
}

// Without the full configuration (fontconfig missing): as fontconfig substitutes, the nearest face
// the kept list holds: the family in another style, then Liberation Sans in the style asked for or
// regular, then any. Empty when the list holds none.
Resolved keptSubstitute(const std::string& family, bool bold, bool italic) {
    if (FtLibrary::foldersChosenByEnvironment()) return {};
    readLookups();
    const auto& faces = gFolderLookups.faces;
    const FaceKey nearest[] = {{family, bold, !italic}, {family, !bold, italic}, {family, false, false},
                               {"Liberation Sans", bold, italic}, {"Liberation Sans", false, false}};
    for (const FaceKey& key : nearest)
        if (const auto it = faces.find(key); it != faces.end() && !it->second.file.empty()) return it->second;
    for (const auto& [key, found] : faces)
        if (!found.file.empty()) return found;
    return {};
}

// The program's faces (the Liberation families) are found in the font folders alone, or in what
// they gave at an earlier start while they are unchanged; any other face, and a family the folders
// lack, goes through the system's full configuration.
Resolved resolve(const std::string& family, bool bold, bool italic) {
    if (FtLibrary::foldersChosenByEnvironment()) return resolveFull(family, bold, italic);
    readLookups();
    const FaceKey key{family, bold, italic};
    if (const auto it = gFolderLookups.faces.find(key); it != gFolderLookups.faces.end())
        return it->second.file.empty() ? resolveFull(family, bold, italic) : it->second;
    FcConfig* folders = engine().folderConfig();
    Resolved r = match(folders, family, bold, italic);
    const bool found = !r.file.empty() && lowerName(r.family) == lowerName(family);
    if (folders) keepLookup(key, found ? r : Resolved{});
    return found ? r : resolveFull(family, bold, italic);
}

// Each family and style is looked up once: a match through fontconfig costs far more than the
// fonts made from it, and every size of a face asks again. Guarded by gFontMutex.
std::map<std::tuple<std::string, bool, bool, bool>, Resolved> gKnown;

Resolved resolveOnce(const std::string& family, bool bold, bool italic, bool full) {
    auto& known = gKnown;
    const auto key = std::make_tuple(family, bold, italic, full);
    if (const auto it = known.find(key); it != known.end()) return it->second;
    Resolved r = full ? resolveFull(family, bold, italic) : resolve(family, bold, italic);
    // A miss is not kept: fonts installed later are found.
    if (!r.file.empty()) known.emplace(key, r);
    return r;
}

// A font file mapped once for all the sizes made of it. Guarded by gFontMutex.
std::shared_ptr<const FontFileBytes> mapFontFile(const std::string& path) {
    static std::map<std::string, std::weak_ptr<const FontFileBytes>> mapped;
    if (auto kept = mapped[path].lock()) return kept;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* data = MAP_FAILED;
    // Made present in one call: a face reads its tables from all over the file, and each page
    // first touched would cost a fault of its own.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return nullptr;
    auto bytes = std::shared_ptr<const FontFileBytes>(new FontFileBytes{static_cast<const unsigned char*>(data),
                                                                        static_cast<std::size_t>(st.st_size)},
                                                      [](const FontFileBytes* b) {
                                                          ::munmap(const_cast<unsigned char*>(b->data), b->size);
                                                          delete b;
                                                      });
    mapped[path] = bytes;
    return bytes;
}

struct Key {
    LOGFONT lf;
    bool operator<(const Key& o) const {
        return std::tie(lf.lfHeight, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet,
                        lf.lfFaceName) < std::tie(o.lf.lfHeight, o.lf.lfWeight, o.lf.lfItalic,
                                                  o.lf.lfUnderline, o.lf.lfStrikeOut, o.lf.lfCharSet,
                                                  o.lf.lfFaceName);
    }
};

} // namespace

Font::Font(const LOGFONT& request, std::string file, std::string family)
    : logFont_(request), file_(std::move(file)), family_(std::move(family)) {
    FT_Face face = nullptr;
    bytes_ = mapFontFile(file_);
    if (!library() || !bytes_ ||
        FT_New_Memory_Face(library(), bytes_->data, static_cast<FT_Long>(bytes_->size), 0, &face) != 0)
        throw std::runtime_error("cannot open font " + file_);
    const double upem = face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const double winAscent = os2 ? os2->usWinAscent : face->ascender;
    const double winDescent = os2 ? os2->usWinDescent : -face->descender;

    double ppem = 16.0;
    if (request.lfHeight < 0)
        ppem = -request.lfHeight;
    else if (request.lfHeight > 0)
        ppem = request.lfHeight * upem / (winAscent + winDescent);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72);
    const double scale = ppem / upem;

    metrics_.tmAscent = static_cast<int>(std::lround(winAscent * scale));
    metrics_.tmDescent = static_cast<int>(std::lround(winDescent * scale));
    metrics_.tmHeight = metrics_.tmAscent + metrics_.tmDescent;
    metrics_.tmInternalLeading = std::max(0, metrics_.tmHeight - static_cast<int>(std::lround(ppem)));
    if (hhea) {
        const double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        metrics_.tmExternalLeading = std::max(0, static_cast<int>(std::lround(gap * scale)));
    }
    metrics_.tmWeight = request.lfWeight;
    metrics_.tmItalic = request.lfItalic;
    metrics_.tmUnderlined = request.lfUnderline;
    underlinePos_ = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    underlineThickness_ = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));

    face_ = face;
}

Font::~Font() {
    std::lock_guard lock(gFontMutex);
    if (face_ && gLibraryAlive) FT_Done_Face(face_);
}

void Font::loadAdvance(unsigned char byte, bool render) const {
    if (advanceKnown_[byte]) return;
    advanceKnown_[byte] = true;
    const char32_t cp = cp1252::toCodePoint(byte);
    // A character measured is nearly always drawn: it is rendered by the same load, which costs
    // little more than the hinting both need. Control bytes draw nothing.
    render = render && cp >= 0x20 && face_;
    const FT_UInt index = face_ ? FT_Get_Char_Index(face_, cp) : 0;
    if (render && FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) render = false;
    // A glyph that does not load has no advance and nothing to draw; one that does not render
    // keeps its advance.
    if (!render && (!face_ || FT_Load_Glyph(face_, index, FT_LOAD_TARGET_NORMAL) != 0)) {
        rendered_[byte] = true;
        return;
    }
    glyphs_[byte].advance = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    rendered_[byte] = cp < 0x20;
    if (render) keepRendered(byte);
}

void Font::keepRendered(unsigned char byte) const {
    rendered_[byte] = true;
    Glyph& g = glyphs_[byte];
    const FT_GlyphSlot slot = face_->glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch, g.width,
                    g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
}

void Font::loadWidths() const {
    if (widthsKnown_) return;
    widthsKnown_ = true;
    // Measured only: most of the 256 are never drawn.
    for (int b = 0; b < 256; ++b) loadAdvance(static_cast<unsigned char>(b), false);
    int sum = 0, count = 0;
    for (int b = 'a'; b <= 'z'; ++b) {
        sum += glyphs_[b].advance;
        ++count;
    }
    sum += glyphs_[' '].advance;
    ++count;
    metrics_.tmAveCharWidth = std::max(1, (sum + count / 2) / count);
    for (const Glyph& g : glyphs_) metrics_.tmMaxCharWidth = std::max(metrics_.tmMaxCharWidth, g.advance);
}

const TEXTMETRIC& Font::metrics() const {
    std::lock_guard lock(faceLock_);
    loadWidths();
    return metrics_;
}

void Font::loadAhead() const {
    {
        std::lock_guard lock(faceLock_);
        loadWidths();
    }
    // One glyph at a time, so that a thread drawing in the font meanwhile waits for one at most.
    for (int b = 0x20; b < 256; ++b) glyph(static_cast<unsigned char>(b));
}

bool Font::fullyLoaded() const {
    std::lock_guard lock(faceLock_);
    return widthsKnown_ && std::all_of(rendered_.begin() + 0x20, rendered_.end(), [](bool made) { return made; });
}

int Font::charWidth(unsigned char byte) const {
    std::lock_guard lock(faceLock_);
    loadAdvance(byte);
    return glyphs_[byte].advance;
}

const Font::Glyph& Font::glyph(unsigned char byte) const {
    std::lock_guard lock(faceLock_);
    loadAdvance(byte);
    Glyph& g = glyphs_[byte];
    if (rendered_[byte]) return g;
    // Measured before without being rendered (all the widths of the font were asked for).
    rendered_[byte] = true;
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, cp1252::toCodePoint(byte)), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return g;
    keepRendered(byte);
    return g;
}

void forgetFontFolderLookups() {
    std::lock_guard lock(gFontMutex);
    gKnown.clear();
    gFolderLookups = FolderLookups{};
    engine().forgetFolders();
}

int fontFolderReads() {
    std::lock_guard lock(gFontMutex);
    return engine().folderReads;
}

FontFile resolveFontFile(const std::string& face, bool bold, bool italic, FontLookup lookup) {
    std::lock_guard lock(gFontMutex);
    const std::string family = mappedFamily(face);
    const Resolved r = resolveOnce(family, bold, italic, lookup == FontLookup::FullConfiguration);
    return {r.file, r.family};
}

std::string fontLookupProblem() {
    std::lock_guard lock(gFontMutex);
    std::string why;
    fontconfigLibrary(&why);
    return why;
}

std::shared_ptr<const Font> Font::create(const LOGFONT& request) {
    LOGFONT lf = request;
    if (lf.lfFaceName.size() > 31) lf.lfFaceName.resize(31);
    std::lock_guard lock(gFontMutex);
    static std::map<Key, std::shared_ptr<const Font>> cache;
    auto it = cache.find(Key{lf});
    if (it != cache.end()) return it->second;
    const std::string family = mappedFamily(lf.lfFaceName.empty() ? "Arial" : lf.lfFaceName);
    Resolved r = resolveOnce(family, lf.lfWeight >= 600, lf.lfItalic, false);
    if (r.file.empty()) return nullptr;
    auto font = std::make_shared<const Font>(lf, r.file, r.family);
    cache.emplace(Key{lf}, font);
    return font;
}

std::shared_ptr<const Font> Font::defaultGui() {
    LOGFONT lf;
    lf.lfHeight = -11;
    lf.lfFaceName = "MS Sans Serif";
    return create(lf);
}

std::shared_ptr<const Font> Font::ansiFixed() {
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfFaceName = "Courier New";
    return create(lf);
}

Size Font::textExtent(std::string_view text, int charExtra) const {
    std::lock_guard lock(faceLock_);
    int cx = 0;
    for (unsigned char c : text) {
        loadAdvance(c);
        cx += glyphs_[c].advance + charExtra;
    }
    return {cx, metrics_.tmHeight};
}

} // namespace platform::ui
