#include "platform/ui/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Cp1252.h"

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

// FreeType, and fontconfig configurations of our own, each made when first needed and released at
// exit so nothing is left behind.
struct FtLibrary {
    FT_Library lib = nullptr;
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
        if (full) FcConfigDestroy(full);
        if (folders) FcConfigDestroy(folders);
        FcFini();
    }
    FcConfig* fullConfig() {
        if (!fullLoaded) {
            fullLoaded = true;
            full = FcInitLoadConfigAndFonts();
        }
        return full;
    }
    // Null where the system's configuration is chosen through the environment: it may name other
    // folders, so only the full configuration answers then.
    FcConfig* folderConfig() {
        if (!foldersLoaded) {
            foldersLoaded = true;
            if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH") || std::getenv("FONTCONFIG_SYSROOT")) return nullptr;
            folders = FcConfigCreate();
            if (folders && (!FcConfigParseAndLoadFromMemory(folders, reinterpret_cast<const FcChar8*>(kFolderOnlyConfig), FcFalse) ||
                            !FcConfigBuildFonts(folders))) {
                FcConfigDestroy(folders);
                folders = nullptr;
            }
        }
        return folders;
    }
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
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pat, &result);
    if (found) {
        FcChar8* file = nullptr;
        FcChar8* fname = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) r.file = reinterpret_cast<char*>(file);
        if (FcPatternGetString(found, FC_FAMILY, 0, &fname) == FcResultMatch) r.family = reinterpret_cast<char*>(fname);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return r;
}

Resolved resolveFull(const std::string& family, bool bold, bool italic) {
    FcConfig* config = engine().fullConfig();
    Resolved r = match(config, family, bold, italic);
    if (r.file.empty() || lowerName(r.family) != lowerName(family)) r = match(config, "Liberation Sans", bold, italic);
    if (r.file.empty()) r = match(config, "sans-serif", bold, italic);
    return r;
}

// The program's faces (the Liberation families) are found in the font folders alone; any other
// face, and a family the folders lack, goes through the system's full configuration.
Resolved resolve(const std::string& family, bool bold, bool italic) {
    Resolved r = match(engine().folderConfig(), family, bold, italic);
    if (!r.file.empty() && lowerName(r.family) == lowerName(family)) return r;
    return resolveFull(family, bold, italic);
}


// Each family and style is looked up once: a match through fontconfig costs far more than the
// fonts made from it, and every size of a face asks again. Guarded by gFontMutex.
Resolved resolveOnce(const std::string& family, bool bold, bool italic, bool full) {
    static std::map<std::tuple<std::string, bool, bool, bool>, Resolved> known;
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

FontFile resolveFontFile(const std::string& face, bool bold, bool italic, FontLookup lookup) {
    std::lock_guard lock(gFontMutex);
    const std::string family = mappedFamily(face);
    const Resolved r = resolveOnce(family, bold, italic, lookup == FontLookup::FullConfiguration);
    return {r.file, r.family};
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
