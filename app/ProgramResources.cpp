/*
 * Decodes the data built into the program and hands it to the framework's registries, where it is
 * later found by id or name. LoadProgramResources does this in one pass: strings, dialog
 * templates, the download clip, the certificate, the icon, then the cursors and bitmaps listed in
 * two tables. A failure is logged and remembered in the result while the rest still loads, except
 * that an unreadable icon ends the pass before the cursors and bitmaps.
 */
#include "app/ProgramResources.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/ProgramDialogs.h"
#include "framework/ProgramBitmaps.h"
#include "framework/ProgramCursors.h"
#include "framework/ProgramIcons.h"
#include "framework/StringTable.h"
#include "online/DownloadDialog.h"
#include "online/OnlineSettings.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/Animate.h"

// The arrays are declared without a bound, so sizeof cannot be used on them and each comes with
// its own size. kCursors and kBitmaps copy these sizes during static initialisation; the sizes
// must therefore be compile-time constants where they are defined, or the tables could copy zeros.
extern const unsigned char kProgramStrings[];
extern const std::size_t kProgramStrings_size;
extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPng_size;
extern const unsigned char kProgramDialogs[];
extern const std::size_t kProgramDialogs_size;
extern const unsigned char kDownloadClipPng[];
extern const std::size_t kDownloadClipPng_size;
extern const unsigned char kPublisherCertificate[];
extern const std::size_t kPublisherCertificate_size;
extern const unsigned char kCursor163Png[];
extern const std::size_t kCursor163Png_size;
extern const unsigned char kCursor165Png[];
extern const std::size_t kCursor165Png_size;
extern const unsigned char kCursor297Png[];
extern const std::size_t kCursor297Png_size;
extern const unsigned char kCursor301Png[];
extern const std::size_t kCursor301Png_size;
extern const unsigned char kCursor303Png[];
extern const std::size_t kCursor303Png_size;
extern const unsigned char kNotePng[];
extern const std::size_t kNotePng_size;
extern const unsigned char kCheckPng[];
extern const std::size_t kCheckPng_size;
extern const unsigned char kNoteHoverPng[];
extern const std::size_t kNoteHoverPng_size;
extern const unsigned char kBitmap162Png[];
extern const std::size_t kBitmap162Png_size;

namespace {

// The frame's default icon, the program's own frame icon and the download dialog's: one picture here.
constexpr unsigned kIconIds[] = {128, 167, 343};

// A clip is a strip of square frames side by side; each frame shows for 100 ms.
bool registerClip(int id, const unsigned char* png, std::size_t size) {
    auto strip = platform::ui::loadPngFromMemory(png, size);
    // The height is tested first because it is the divisor. A width that is no multiple of it
    // would leave a partial last frame, whose copying would read past the strip's right edge.
    if (!strip || strip->height() <= 0 || strip->width() % strip->height() != 0) return false;
    auto clip = std::make_shared<platform::ui::controls::AnimationClip>();
    const int side = strip->height();
    // x is the left edge of a frame in the strip: a strip of 240 by 60 gives four frames, from x =
    // 0, 60, 120 and 180.
    for (int x = 0; x < strip->width(); x += side) {
        platform::ui::Bitmap frame(side, side);
        for (int y = 0; y < side; ++y) {
            for (int i = 0; i < side; ++i) frame.set(i, y, strip->at(x + i, y));
        }
        clip->frames.push_back(std::move(frame));
    }
    platform::ui::controls::registerAnimationClip(id, std::move(clip));
    return true;
}

// The cursors: their pictures (magenta is transparent) and the pixel that points.
struct CursorResource {
    unsigned id;
    const unsigned char* png;
    std::size_t size;
    platform::ui::Point hotSpot;
};
const CursorResource kCursors[] = {
    {framework::kAnimationCursorId, kCursor163Png, kCursor163Png_size, {1, 1}},
    {framework::kHandCursorId, kCursor165Png, kCursor165Png_size, {11, 1}},
    // The card game's: the go-fish spot, the rules spot, its buttons and pictures.
    {297, kCursor297Png, kCursor297Png_size, {1, 1}},
    {301, kCursor301Png, kCursor301Png_size, {1, 1}},
    {303, kCursor303Png, kCursor303Png_size, {1, 1}},
};

// The bitmaps: the list's note marks, the progress report's check mark and the edit box's frame button.
struct BitmapResource {
    std::string name;
    const unsigned char* png;
    std::size_t size;
};
// To add a bitmap, declare its data above and give it a row here; the loop in LoadProgramResources
// does the rest. The names are built during static initialisation, before that function runs.
const BitmapResource kBitmaps[] = {
    {framework::kNoteBitmap, kNotePng, kNotePng_size},
    {framework::kNoteHoverBitmap, kNoteHoverPng, kNoteHoverPng_size},
    {"IDB_CHECK", kCheckPng, kCheckPng_size},
    {framework::ProgramBitmapName(framework::kEditFrameBitmapId), kBitmap162Png, kBitmap162Png_size},
};

} // namespace

bool LoadProgramResources() {
    bool ok = true;
    const std::string_view strings(reinterpret_cast<const char*>(kProgramStrings), kProgramStrings_size);
    // A second load (a test, a restart of the framework) replaces the table rather than finding
    // every id a second time.
    framework::StringTable table;
    for (const auto& problem : table.Parse(strings)) {
        LogError("strings.txt line %d: %s", problem.line, problem.message.c_str());
        ok = false;
    }
    // The table is installed even if some lines were bad, so one malformed line does not take the
    // other texts away.
    framework::ProgramStringTable() = std::move(table);
    const std::string_view dialogs(reinterpret_cast<const char*>(kProgramDialogs), kProgramDialogs_size);
    // The templates without a problem are already registered when this loop runs; it only logs the
    // others.
    for (const auto& problem : RegisterDialogTemplates(dialogs)) {
        LogError("dialogs.txt line %d: %s", problem.line, problem.message.c_str());
        ok = false;
    }
    if (!registerClip(kDownloadClip, kDownloadClipPng, kDownloadClipPng_size)) {
        LogError("The download animation cannot be read");
        ok = false;
    }
    // The size is passed along because the certificate is raw bytes: built from the pointer alone,
    // the string would stop at the first zero byte.
    SetBuiltInPublisherCertificate(std::string(reinterpret_cast<const char*>(kPublisherCertificate), kPublisherCertificate_size));
    auto icon = platform::ui::loadPngFromMemory(kProgramIconPng, kProgramIconPng_size);
    if (!icon) {
        LogError("The program icon cannot be read");
        return false;
    }
    // One bitmap is shared by all the icon ids, so the picture is decoded and held once. It is
    // const because a change through one id would show under the others.
    auto shared = std::make_shared<const platform::ui::Bitmap>(std::move(*icon));
    for (unsigned id : kIconIds) framework::SetProgramIcon(id, shared);
    for (const CursorResource& cursor : kCursors) {
        auto image = platform::ui::loadPngFromMemory(cursor.png, cursor.size);
        if (!image) {
            LogError("Cursor %u cannot be read", cursor.id);
            ok = false;
            continue;
        }
        // 0xFF00FF is the magenta that the cursor pictures use for their transparent pixels. The
        // decoded picture is moved into the cursor, so image is not to be used after this.
        framework::SetProgramCursor(cursor.id, std::make_shared<const platform::ui::CursorImage>(
                                                   platform::ui::CursorImage{std::move(*image), 0xFF00FF, cursor.hotSpot}));
    }
    for (const BitmapResource& bitmap : kBitmaps) {
        auto image = platform::ui::loadPngFromMemory(bitmap.png, bitmap.size);
        if (!image) {
            LogError("Bitmap %s cannot be read", bitmap.name.c_str());
            ok = false;
            // Only this bitmap is skipped; its name gets no new picture in this pass, and the ones
            // after it still load.
            continue;
        }
        framework::SetProgramBitmap(bitmap.name, std::make_shared<const platform::ui::Bitmap>(std::move(*image)));
    }
    return ok;
}
