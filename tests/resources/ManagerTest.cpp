#include <algorithm>
#include "resources/TLibraryCompound.h"
#include "resources/TLibraryFile.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceCtrlInfo.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "resources/TResourceString.h"
#include "resources/TStreamStream.h"

#include "TestSupport.h"

#include "platform/archive/Exceptions.h"
#include "platform/core/TextCase.h"
#include "platform/core/CourseFolders.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string folderLib;
    std::string compoundLib;
};

// The sample library as a folder "Libs/Global.TRL" and packed as "Libs/Packed.trl".
const Fixture& libraries() {
    static const Fixture fixture = [] {
        Fixture f;
        f.dir = testsupport::scratch("manager");
        testsupport::writeSampleLibrary(f.dir / "Libs" / "Global.TRL");
        const std::string failure = resources::packCompound(f.dir / "Libs" / "Global.TRL", f.dir / "Libs" / "Packed.trl");
        EXPECT_EQ(failure, "");
        f.folderLib = (f.dir / "Libs" / "Global.TRL").string();
        f.compoundLib = (f.dir / "Libs" / "Packed.trl").string();
        return f;
    }();
    return fixture;
}

// Everything a library holds, as text: names with ids and folders, then each resource loaded.
std::string describe(TResourceManager& manager, TLibrary& library) {
    std::string out;
    for (const auto& [name, record] : library.GetNames()) {
        out += name + " " + std::to_string(record.m_nId) + " " + record.m_strFolder + "\n";
    }
    const std::pair<const char*, std::int32_t> kinds[] = {{"ANI_WALK", RES_ANIMATION}, {"BKG_HOME", RES_BACKDROP},
                                                         {"SND_HELLO", RES_SOUND},    {"TXT_TITLE", RES_STRING},
                                                         {"CTL_MAIN", RES_CTRLINFO}};
    for (const auto& [name, type] : kinds) {
        TResource* r = manager.FindResourceByName(type, name, 0, 1, 1);
        if (r == nullptr) {
            out += std::string(name) + " missing\n";
            continue;
        }
        out += std::string(name) + " error " + std::to_string(r->GetLastError());
        if (auto* a = dynamic_cast<TResourceAnimation*>(r)) {
            a->LoadFrames(1, 1, 1);
            for (const TFrame& frame : a->GetFrames()) {
                out += " frame " + std::to_string(frame.m_nWidth) + "x" + std::to_string(frame.m_nHeight) + " sum " +
                       std::to_string(std::accumulate(frame.m_pixels.begin(), frame.m_pixels.end(), 0U));
            }
        } else if (auto* s = dynamic_cast<TResourceSound*>(r)) {
            out += " data " + std::to_string(s->GetDataStart()) + "+" + std::to_string(s->GetDataLength()) + " pan " +
                   std::to_string(s->GetPan());
        } else if (auto* t = dynamic_cast<TResourceString*>(r)) {
            out += std::string(" text ") + t->GetText();
        } else if (auto* c = dynamic_cast<TResourceCtrlInfo*>(r)) {
            out += " OK.left " + std::to_string(c->FindByName("OK")->m_left);
        }
        out += "\n";
        manager.ReleaseResource(r);
    }
    return out;
}

} // namespace

TEST(Manager, FolderAndCompoundLibrariesListAndLoadIdentically) {
    const Fixture& f = libraries();
    TResourceManager a;
    TLibrary* folder = a.OpenLibrary(f.folderLib, 0, 0x40, 1);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetKind(), TLibrary::kKindFile);
    TResourceManager b;
    TLibrary* compound = b.OpenLibrary(f.compoundLib, 0, 0x40, 1);
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->GetKind(), TLibrary::kKindCompound);
    const std::string expected = describe(a, *folder);
    EXPECT_NE(expected.find("ANI_WALK error 0 frame 30x5"), std::string::npos) << expected;
    EXPECT_NE(expected.find("SND_HELLO error 0 data 44+2000 pan -500"), std::string::npos) << expected;
    EXPECT_NE(expected.find("TXT_TITLE error 0 text Hello, world"), std::string::npos) << expected;
    EXPECT_EQ(describe(b, *compound), expected);
    EXPECT_EQ(compound->CountEntries("", 3, nullptr), 8U);
}

TEST(Manager, LibraryPathsAreLowerCasedYetOpenOnDisk) {
    const Fixture& f = libraries();
    TResourceManager manager;
    manager.SetBasePath(f.dir.string() + "\\LIBS");
    TLibrary* library = manager.OpenLibrary("global.trl", 0, 0x40, 1);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetName(), platform::cp1252::toLower(f.dir.string() + "\\LIBS\\global.trl"));
    EXPECT_EQ(manager.OpenLibrary("GLOBAL.TRL", 0, 0x40, 1), library) << "same library, same number";
    EXPECT_EQ(library->GetNumber(), 1);
    std::unique_ptr<TStream> stream = library->OpenResourceStream("Sound", 40, 0, "Resource.trd");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetFilePath(), library->GetName() + "\\Sound\\Hello\\Resource.trd");
    EXPECT_NE(library->OpenResourceStream("String", 50, 0, ""), nullptr);
    EXPECT_EQ(library->OpenResourceStream("Sound", 999, 0, "Resource.trd"), nullptr);
}

// The questions the path layer asked the disk while `action` ran.
template <typename Action>
std::pair<std::uint64_t, std::uint64_t> diskQuestionsOf(Action action) {
    const platform::DiskQuestions before = platform::diskQuestions();
    action();
    const platform::DiskQuestions after = platform::diskQuestions();
    return {after.entries - before.entries, after.listings - before.listings};
}

TEST(Manager, ALibraryIsLookedUpOnceWhenItOpensAndWhenItBecomesCurrent) {
    const Fixture& f = libraries();
    const std::filesystem::path dir = testsupport::scratch("manager-lookups");
    std::filesystem::create_directories(dir / "TRL");
    std::filesystem::copy_file(f.compoundLib, dir / "TRL" / "Chap01.trl");
    struct InFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        ~InFolder() { std::filesystem::current_path(previous); }
    } inFolder;
    std::filesystem::current_path(dir);
    TResourceManager manager;
    manager.SetAlternatePath("trl\\");
    // What normalising the name must ask: the name as given (missing), then in the alternate folder.
    const auto lookups = [] {
        const auto missing = diskQuestionsOf([] { platform::locatePath("chap01.trl"); });
        const auto found = diskQuestionsOf([] { platform::locatePath("trl\\chap01.trl"); });
        return std::pair{missing.first + found.first, missing.second + found.second};
    }();
    TLibrary* library = nullptr;
    EXPECT_EQ(diskQuestionsOf([&] { library = manager.OpenLibrary("chap01.trl", 0, 0x40, 1); }), lookups);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetName(), "trl\\chap01.trl");
    ASSERT_EQ(library->GetKind(), TLibrary::kKindCompound);
    EXPECT_TRUE(static_cast<TLibraryCompound*>(library)->IsOpen());
    EXPECT_EQ(diskQuestionsOf([&] { EXPECT_EQ(manager.SetCurrentLibrary("chap01.trl", 0x40), 1); }), lookups);
    EXPECT_EQ(manager.OpenLibrary("CHAP01.TRL", 0, 0x40, 1), library) << "the same library in any case";

    // Nothing is remembered between calls: a library that appears is found, one that goes is not.
    EXPECT_EQ(manager.OpenLibrary("chap02.trl", 0, 0x40, 1), nullptr);
    std::filesystem::copy_file(f.compoundLib, dir / "TRL" / "CHAP02.TRL");
    EXPECT_NE(manager.OpenLibrary("chap02.trl", 0, 0x40, 1), nullptr);
    std::filesystem::rename(dir / "TRL" / "CHAP02.TRL", dir / "TRL" / "gone.trl");
    EXPECT_EQ(manager.SetCurrentLibrary("chap02.trl", 0x40), 0) << "the key is then the bare name, open under none";
}

TEST(Manager, OpensClosesAndSwitchesLibraries) {
    const Fixture& f = libraries();
    testsupport::MessageCatcher messages;
    TResourceManager manager;
    manager.SetShowErrors(1);
    EXPECT_EQ(manager.OpenLibrary("", 0, 0x40, 1), nullptr);
    EXPECT_EQ(manager.OpenLibrary((f.dir / "nowhere.trl").string(), 0, 0x40, 1), nullptr);
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_EQ(messages.texts[0].rfind("Can't open library: [", 0), 0U);

    TLibrary* global = manager.OpenLibrary(f.folderLib, 1, 0x40, 1);
    TLibrary* chapter = manager.OpenLibrary(f.compoundLib, 0, 0x40, 1);
    EXPECT_EQ(manager.GetLibrary(1), global);
    EXPECT_EQ(manager.GetLibrary(0), chapter);
    EXPECT_EQ(manager.SetCurrentLibrary((f.dir / "nowhere.trl").string(), 0x40), 0);
    EXPECT_EQ(manager.GetLibrary(0), nullptr);
    EXPECT_EQ(manager.SetCurrentLibrary(f.compoundLib, 0x40), 1);
    EXPECT_EQ(manager.GetLibrary(0), chapter);

    // Closing the current library makes another open one current; closing the last leaves none.
    EXPECT_EQ(manager.CloseLibrary(f.compoundLib, 1), 1);
    EXPECT_EQ(manager.GetLibrary(0), global);
    EXPECT_EQ(manager.CloseLibrary(f.compoundLib, 1), 0);
    EXPECT_EQ(manager.CloseLibrary(f.folderLib, 1), 1);
    EXPECT_EQ(manager.GetLibrary(0), nullptr);
    EXPECT_EQ(manager.GetLibrary(1), nullptr);
}

TEST(Manager, LibraryNumbersWrapWithoutReusingALiveOne) {
    const Fixture& f = libraries();
    TResourceManager manager;
    TLibrary* first = manager.OpenLibrary(f.folderLib, 0, 0x40, 1);
    ASSERT_EQ(first->GetNumber(), 1);
    for (int i = 0; i < 300; ++i) {
        TLibrary* other = manager.OpenLibrary(f.compoundLib, 0, 0x40, 1);
        ASSERT_NE(other->GetNumber(), first->GetNumber()) << i;
        manager.CloseLibrary(f.compoundLib, 1);
    }
}

TEST(Manager, FindsByNameAndIdInOrderAndSharesInstances) {
    const Fixture& f = libraries();
    testsupport::MessageCatcher messages;
    TResourceManager manager;
    manager.SetShowErrors(1);
    manager.OpenLibrary(f.folderLib, 1, 0x40, 1);
    TLibrary* current = manager.OpenLibrary(f.compoundLib, 0, 0x40, 1);

    TResource* a = manager.FindResourceByName(RES_STRING, "txt_title", 0, 1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetLibrary(), current) << "the current library comes first";
    TResource* b = manager.FindResourceByName(RES_STRING, "TXT_TITLE", 0, 1, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    TResource* c = manager.FindResourceByName(RES_STRING, "TXT_TITLE", 1, 1, 1);
    EXPECT_NE(c, a) << "exclusive while held gives a second copy";
    EXPECT_EQ(c->GetCacheKey() >> 48, 1U);
    EXPECT_EQ(manager.FindResourceById(RES_STRING, 50, 0, 1, 1), a);

    EXPECT_EQ(manager.FindResourceByName(RES_SPEECHREC, "TXT_TITLE", 0, 1, 1), nullptr);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(manager.FindResourceByName(RES_STRING, "nope", 0, 1, 1), nullptr);
    EXPECT_EQ(manager.FindResourceById(RES_STRING, 4242, 0, 1, 1), nullptr);
    ASSERT_EQ(messages.texts.size(), 2U);
    EXPECT_EQ(messages.texts[0], "ID: NOPE Not Found");
    EXPECT_EQ(messages.texts[1], "ID: 4242 Not Found");

    for (TResource* r : {a, a, a, c}) {
        manager.ReleaseResource(r);
    }
    EXPECT_EQ(a->GetRefCount(), 0);
    // Closing purges what nobody holds.
    const std::size_t before = manager.GetCache()->GetCount();
    manager.CloseLibrary(f.compoundLib, 1);
    EXPECT_EQ(manager.GetCache()->GetCount(), before - 2);
}

TEST(Manager, ResourceWithIdZeroIsNotCachedAndReleaseDeletesIt) {
    const auto dir = testsupport::scratch("idzero");
    resources::LibraryWriter w(dir / "lib");
    w.addText("TXT_ZERO", 0, "Zero", "0123456789");
    w.finish();
    TResourceManager manager;
    manager.OpenLibrary((dir / "lib").string(), 0, 0x40, 1);
    TResource* r = manager.FindResourceByName(RES_STRING, "TXT_ZERO", 0, 1, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(manager.GetCache()->GetCount(), 0U);
    EXPECT_EQ(r->GetPurgeClass(), 3);
    manager.ReleaseResource(r); // deleted here; ASan sees a leak otherwise
}

TEST(Libraries, IndexEntriesCannotReachOutsideAFolderLibrary) {
    const auto dir = testsupport::scratch("confine");
    testsupport::writeFile(dir / "secret" / "Resource.trd", "x");
    testsupport::writeFile(dir / "lib" / "ResourceNames.h", "#define BAD 1 // ..\\..\\secret\n#define GOOD 2 // Fine\n");
    testsupport::writeFile(dir / "lib" / "Sound" / "Fine" / "Resource.trd", "x");
    TLibraryFile library(platform::cp1252::toLower((dir / "lib").string()), 1);
    EXPECT_EQ(library.OpenResourceStream("Sound", 1, 0, "Resource.trd"), nullptr);
    EXPECT_NE(library.OpenResourceStream("Sound", 2, 0, "Resource.trd"), nullptr);
}

TEST(Libraries, FolderLibraryEnumeratesCountsAndWrites) {
    const auto dir = testsupport::scratch("enumerate");
    testsupport::writeSampleLibrary(dir / "lib");
    TLibraryFile library((dir / "lib").string(), 1);
    std::vector<std::string> list;
    EXPECT_EQ(library.Enumerate("Sound", 2, &list, 1), 1);
    EXPECT_EQ(list, (std::vector<std::string>{"Sound\\Hello", "Sound\\Hello\\Hello.wav", "Sound\\Hello\\Resource.trd"}));
    // The empty relative path is the library's root, its entries keyed without a prefix.
    list.clear();
    EXPECT_EQ(library.Enumerate("", 1, &list, 1), 1);
    EXPECT_NE(std::find(list.begin(), list.end(), "Sound"), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), "ResourceNames.h"), list.end());
    EXPECT_EQ(library.CountEntries("Sound", 1, nullptr), 2U);
    // The pattern matches in its lower- or upper-case form only: "ello" finds the folders Hello and HelloLips.
    EXPECT_EQ(library.CountEntries("", 2, "ello"), 2U);
    EXPECT_EQ(library.CountEntries("", 2, "hello"), 0U);
    EXPECT_EQ(library.MakeDir("Sound\\New", 1, 0), 1);
    EXPECT_EQ(library.MakeDir("Sound\\New", 1, 1), 0);
    auto created = library.CreateStream("Sound\\New\\x.bin", 1);
    ASSERT_NE(created, nullptr);
    created->Write("abc", 3);
    created.reset();
    EXPECT_EQ(library.Rename("Sound\\New\\x.bin", "Sound\\New\\y.bin", 1), 1);
    EXPECT_EQ(library.DeleteFile("Sound\\New\\y.bin", 1), 1);
    EXPECT_EQ(library.DeleteFile("Sound\\New\\missing.bin", 1), 1);
    EXPECT_EQ(library.RemoveDir("Sound\\New", 1), 1);
    testsupport::MessageCatcher messages;
    EXPECT_EQ(library.RemoveDir("Sound\\New", 1), 0) << "the retry box answered Cancel";
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_NE(messages.texts[0].find("\r\nWould you Like to try again?"), std::string::npos);
}

TEST(Libraries, CompoundStreamsOfOnePathHaveTheirOwnPositions) {
    const Fixture& f = libraries();
    TLibraryCompound library(f.compoundLib, 1);
    ASSERT_TRUE(library.IsOpen());
    auto one = library.OpenStream("String\\Title", 1);
    ASSERT_NE(one, nullptr);
    char buffer[5] = {};
    one->Read(buffer, 5);
    auto two = library.OpenStream("String\\Title", 1);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(static_cast<TStreamStream*>(two.get())->IsClone());
    EXPECT_EQ(two->GetPosition(), 0U);
    EXPECT_EQ(one->GetPosition(), 5U);
    EXPECT_EQ(two->GetLength(), 12U);
    std::vector<std::string> list;
    library.Enumerate("", 1, &list, 1);
    EXPECT_EQ(list.size(), 9U); // the index and eight type folders
    EXPECT_THROW(library.MakeDir("x", 1, 0), CNotSupportedException);
}

// Both kinds answer whether an entry is a folder with something in it; a folder library does not
// count hidden elements.
TEST(Libraries, HasChildrenOfBothKinds) {
    const Fixture& f = libraries();
    const auto dir = testsupport::scratch("children");
    testsupport::writeSampleLibrary(dir / "lib");
    std::filesystem::create_directories(dir / "lib" / "Empty");
    testsupport::writeFile(dir / "lib" / "OnlyHidden" / ".hidden", "x");
    TLibraryFile folder((dir / "lib").string(), 1);
    TLibraryCompound compound(f.compoundLib, 1);
    ASSERT_TRUE(compound.IsOpen());
    folder.Enumerate((dir / "lib").string(), 3, nullptr, 0);
    compound.Enumerate("", 1, nullptr, 1);
    struct Case {
        TLibrary* library;
        const char* entry;
        int want;
    };
    for (const Case c : {Case{&folder, "Sound", 1}, Case{&folder, "Sound\\Hello\\Hello.wav", 0},
                         Case{&folder, "Empty", 0}, Case{&folder, "OnlyHidden", 0},
                         Case{&compound, "String", 1}, Case{&compound, "ResourceNames.h", 0}}) {
        const auto& entries = c.library->GetEntries();
        const auto it = entries.find(c.entry);
        ASSERT_NE(it, entries.end()) << c.entry;
        EXPECT_EQ(c.library->HasChildren(it->second), c.want) << c.entry;
    }
}

TEST(Libraries, AFileThatIsNotACompoundFileGivesAnEmptyLibrary) {
    const auto dir = testsupport::scratch("notcompound");
    testsupport::writeFile(dir / "fake.trl", "just text");
    testsupport::MessageCatcher messages;
    TResourceManager manager;
    TLibrary* library = manager.OpenLibrary((dir / "fake.trl").string(), 0, 0x40, 1);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->GetNames().empty());
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_NE(messages.texts[0].find("is not a compound file"), std::string::npos);
}

// The index's lookups in a folder library and the same packed: where a name or an id has several
// lines the last one counts; a thousand entries more are all found by name and by id.
TEST(Manager, IndexLookupsTakeTheLastLineOfANameOrId) {
    const std::filesystem::path dir = testsupport::scratch("index-lookups");
    std::string text = "#ifndef RESOURCENAMES_H\r\n#define RESOURCENAMES_H\r\n"
                       "#define SND_A 7 // First\r\n#define SND_B 8 // Bee\r\n#define SND_A 9 // Second\r\n"
                       "#define SND_C 8 // Sea\r\n";
    for (int i = 0; i < 1000; ++i) {
        text += "#define N" + std::to_string(i) + " " + std::to_string(100 + 3 * i) + " // F" + std::to_string(i) + "\r\n";
    }
    text += "#endif\r\n";
    testsupport::writeFile(dir / "Lib" / "ResourceNames.h", text);
    ASSERT_EQ(resources::packCompound(dir / "Lib", dir / "Lib.trl"), "");
    for (const std::filesystem::path& path : {dir / "Lib", dir / "Lib.trl"}) {
        SCOPED_TRACE(path.string());
        TResourceManager manager;
        TLibrary* library = manager.OpenLibrary(path.string(), 0, 0x40, 1);
        ASSERT_NE(library, nullptr);
        const std::tuple<const char*, int, std::int32_t> names[] = {
            {"SND_A", 1, 9}, {"SND_B", 1, 8}, {"SND_C", 1, 8}, {"snd_a", 0, 0}, {"SND", 0, 0}, {"", 0, 0}};
        for (const auto& [name, found, expected] : names) {
            std::int32_t id = -1;
            EXPECT_EQ(library->FindName(name, id), found) << name;
            EXPECT_EQ(id, expected) << name;
        }
        const std::pair<std::int32_t, const char*> folders[] = {{7, "First"}, {8, "Sea"}, {9, "Second"}, {10, nullptr}};
        for (const auto& [id, expected] : folders) {
            std::string folder = "unchanged";
            EXPECT_EQ(library->FindFolder(id, folder), expected != nullptr) << id;
            EXPECT_EQ(folder, expected ? expected : "unchanged") << id;
        }
        int missed = 0;
        for (int i = 0; i < 1000; ++i) {
            std::int32_t id = 0;
            std::string folder;
            missed += library->FindName("N" + std::to_string(i), id) == 1 && id == 100 + 3 * i &&
                              library->FindFolder(id, folder) && folder == "F" + std::to_string(i)
                          ? 0
                          : 1;
        }
        EXPECT_EQ(missed, 0);
        const auto& all = library->GetNames();
        ASSERT_EQ(all.size(), 1003U);
        EXPECT_EQ(all.at("SND_A").m_nId, 9);
        EXPECT_EQ(all.at("SND_A").m_strFolder, "Second");
        if (library->GetKind() == TLibrary::kKindCompound) {
            EXPECT_EQ(library->CountEntries("", 3, nullptr), 1003U);
        }
    }
}
