/*
 * Checks the promotion page of the sign-in screen, from the offers in the machine settings to the
 * page in the browser pane. A test builds zip archives with Archive, describes them with Offers
 * and calls Find, which runs the screen's lookup and reads the page it unpacked. The lookup
 * depends on the fake clock's date, the course names in the info cache and the files under
 * DATA/havels. That folder outlasts a single lookup, so later steps of a test start from what
 * earlier ones unpacked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "LearnerFixture.h"
#include "platform/core/Clock.h"
#include "shell/CanvasSignIn.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TreeSnapshot.h"

namespace {

using namespace learner_test;

// Year, month and day as one decimal number. It must name the same day as the clock set in SetUp.
// The tests add or subtract up to 9, which gives real dates (20261206 to 20261224) only because
// the month is not left.
constexpr std::uint32_t kToday = 20261215;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Offer {
    std::string id;
    std::string apps;
    std::uint32_t start, stop;
    std::string archive;
};

class PromotionTest : public LearnerTest {
protected:
    void SetUp() override {
        LearnerTest::SetUp();
        using namespace std::chrono;
        // Noon UTC keeps the date at the 15th in any time zone less than twelve hours away.
        const auto noon = sys_days{year{2026} / 12 / 15} + hours{12};
        clock = std::make_unique<platform::FakeClock>(0, duration_cast<milliseconds>(noon.time_since_epoch()).count());
        // The clock is global to the program, so the former one is kept and put back in TearDown.
        previousClock = platform::setClock(clock.get());
        frame.info.m_GlobalDataManager.m_strInfoCache[0] = "Grammar";
        // Entry 1 is the course language: a test below clears it to show that no offer is found
        // without it.
        frame.info.m_GlobalDataManager.m_strInfoCache[1] = "English";
        screen = std::make_unique<CCanvasSignIn>(&frame);
    }
    void TearDown() override {
        // The screen goes first, while the frame it points to and the fake clock still exist. The
        // former clock is back in place before the fake one is destroyed with the fixture.
        screen.reset();
        platform::setClock(previousClock);
        LearnerTest::TearDown();
    }
    // A zip archive of (name, text) entries, written by python's zipfile.
    std::string Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        const fs::path file = dir / name;
        // Mode 'w' replaces an archive of the same name, which is how a test changes one. Names
        // and texts are pasted into Python literals in single quotes, so they must hold no quote
        // or backslash.
        std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
        for (const auto& [entry, text] : entries) script += "z.writestr('" + entry + "','" + text + "')\n";
        script += "z.close()\n";
        std::ofstream(dir / "make.py") << script;
        // An EXPECT, because gtest's fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(std::system(("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + file.string() + "'").c_str()), 0);
        return file.string();
    }
    // Writes the settings as registry export text, with three keys for each offer: the app list,
    // the dates and the archive's name. Passing false for storage leaves out StorageLocation.
    void Offers(const std::vector<Offer>& offers, bool storage = true) {
        std::string text = "[Software\\Havelstone Software\\KVB]\n";
        if (storage) text += "\"StorageLocation\"=\"C:\\\\Promo\"\n";
        for (const Offer& o : offers) {
            char dates[80];
            // The decimal date is written in hexadecimal, as a dword needs: 20261215 becomes
            // dword:0135295f.
            std::snprintf(dates, sizeof dates, "\"StartDate\"=dword:%08x\n\"StopDate\"=dword:%08x\n", o.start, o.stop);
            // The closing bracket is left off so that the subkeys DisplayInfo and ImageInfo can be
            // added to the same start.
            const std::string key = "[Software\\Havelstone Software\\KVB\\SSIDs\\" + o.id;
            std::string archive;
            // Registry text doubles each backslash inside a quoted value.
            for (char c : o.archive) archive += c == '\\' ? std::string("\\\\") : std::string(1, c);
            text += key + "]\n\"ShowAppList\"=\"" + o.apps + "\"\n" + key + "\\DisplayInfo]\n" + dates + key +
                    "\\ImageInfo]\n\"ImageName\"=\"" + archive + "\"\n";
        }
        MachineSettings(text);
    }
    // The page the lookup unpacked, or empty.
    std::string Find() {
        char page[512] = {};
        // The size goes in as the room in the buffer and comes back as the length of the path,
        // without the ending zero.
        std::size_t size = sizeof page;
        if (!screen->FindPromotion(page, &size)) return {};
        EXPECT_EQ(size, std::string(page).size());
        return readAll(page);
    }

    std::unique_ptr<platform::FakeClock> clock;
    platform::Clock* previousClock = nullptr;
    std::unique_ptr<CCanvasSignIn> screen;
};

TEST_F(PromotionTest, AnOfferForThisCourseAndTodayIsUnpacked) {
    const std::string page = Archive("a.zip", {{"Index.html", "<p>A</p>"}, {"pic.gif", "GIF"}});
    struct Case {
        const char* what;
        std::string apps;
        std::uint32_t start, stop;
        bool found;
    };
    // Both dates are inclusive: an offer that starts and stops today is found. The app list is
    // split at commas and an entry must match whole, so a name with one letter more does not
    // count.
    const Case cases[] = {
        {"the one entry", "PLVE5126QMR", kToday, kToday, true},
        {"among others", "XYZ,PLVE5126QMR,PLVF5126QMR", kToday - 1, kToday + 1, true},
        {"another course's letter", "PLVF5126QMR", kToday, kToday, false},
        {"a longer name", "PLVE5126QMRX", kToday, kToday, false},
        {"not started", "PLVE5126QMR", kToday + 1, kToday + 9, false},
        {"over", "PLVE5126QMR", kToday - 9, kToday - 1, false},
    };
    for (const Case& c : cases) {
        Offers({{"S1", c.apps, c.start, c.stop, page}});
        EXPECT_EQ(Find(), c.found ? "<p>A</p>" : "") << c.what;
    }
    // The last four cases found nothing, yet the files unpacked by the earlier ones are still
    // there, including the entry that is not the page.
    EXPECT_EQ(readAll(dir / "DATA" / "havels" / "pic.gif"), "GIF");
}

// A start whose offer and unpacked folder are as the last start left them writes nothing; a change
// of the archive or of the folder unpacks it again.
TEST_F(PromotionTest, TheFolderIsUnpackedAgainOnlyWhenTheArchiveOrTheFolderChanged) {
    const std::string page = Archive("a.zip", {{"Index.html", "A"}, {"pic.gif", "GIF"}});
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, page}});
    ASSERT_EQ(Find(), "A");
    const fs::path folder = dir / "DATA" / "havels";
    const auto writesOfFind = [&](const std::string& shown) {
        // Serves here to count the writes of one lookup; the lookup itself must still succeed and
        // give the expected page.
        testsupport::FileFaults writes(-1, testsupport::FileFaults::Mode::Once, EIO, testsupport::FileFaults::Op::Write);
        EXPECT_EQ(Find(), shown);
        return writes.calls();
    };
    EXPECT_EQ(writesOfFind("A"), 0) << "unchanged";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string shown;
    };
    // The cases build on one another: the first leaves an archive whose page is "B", so each later
    // repair must bring back "B". Writing "Y" over "B" keeps the size at one byte, so comparing
    // sizes would not notice it.
    const Case cases[] = {
        {"the archive changed", [&] { Archive("a.zip", {{"Index.html", "B"}, {"pic.gif", "GIF"}}); }, "B"},
        {"the page was changed", [&] { std::ofstream(folder / "Index.html") << "X"; }, "B"},
        {"the page was changed, same size", [&] { std::ofstream(folder / "Index.html") << "Y"; }, "B"},
        {"a picture was removed", [&] { fs::remove(folder / "pic.gif"); }, "B"},
        {"a file was added", [&] { std::ofstream(folder / "extra.html") << "E"; }, "B"},
        {"the record was removed", [&] { fs::remove(dir / "DATA" / "havels.unpacked"); }, "B"},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_GT(writesOfFind(c.shown), 0) << c.what;
        EXPECT_EQ(readAll(folder / "pic.gif"), "GIF") << c.what;
        // Unpacking again also clears out what the archive does not hold.
        EXPECT_FALSE(fs::exists(folder / "extra.html")) << c.what;
        // A second lookup writes nothing, which shows that the repair also renewed the record it
        // is compared with.
        EXPECT_EQ(writesOfFind(c.shown), 0) << c.what << ", then unchanged";
    }
}

// Each step takes away one part and leaves the others in place, so the empty answer can be put
// down to that part.
TEST_F(PromotionTest, NothingIsShownWithoutEveryPart) {
    const std::string page = Archive("a.zip", {{"Index.html", "A"}});
    EXPECT_EQ(Find(), ""); // no machine settings
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, page}}, false);
    EXPECT_EQ(Find(), ""); // no storage location
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, (dir / "missing.zip").string()}});
    EXPECT_EQ(Find(), "");
    // The offer is whole again here, so only the cleared language can be the reason for the empty
    // answer.
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, page}});
    frame.info.m_GlobalDataManager.m_strInfoCache[1].clear();
    EXPECT_EQ(Find(), ""); // no course language
}

TEST_F(PromotionTest, OneOfSeveralOffersIsChosenAtRandom) {
    std::vector<Offer> offers;
    for (const char* id : {"S1", "S2", "S3"})
        offers.push_back({id, "PLVE5126QMR", kToday, kToday, Archive(std::string(id) + ".zip", {{"Index.html", id}})});
    // An offer for another course's letter, which must not be drawn.
    offers.push_back({"S4", "PLVG5126QMR", kToday, kToday, Archive("S4.zip", {{"Index.html", "S4"}})});
    Offers(offers);
    std::set<std::string> shown;
    // The clock moves on a second before each lookup, forty seconds in all, so the date stays the
    // same. With a fair and independent choice, one of the three pages would be missing after
    // forty draws less than once in a million runs.
    for (int second = 0; second < 40; ++second) {
        clock->advance(1000);
        const std::string page = Find();
        ASSERT_TRUE(page == "S1" || page == "S2" || page == "S3") << page;
        shown.insert(page);
    }
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(PromotionTest, AnArchiveNamingAPlaceOutsideWritesNothing) {
    const std::string bad = Archive("bad.zip", {{"Index.html", "A"}, {"../x", "out"}});
    // With the folder in place, "../x" would lead to DATA/x.
    fs::create_directories(dir / "DATA" / "havels");
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, bad}});
    EXPECT_EQ(Find(), "");
    EXPECT_FALSE(fs::exists(dir / "DATA" / "x"));
    EXPECT_FALSE(fs::exists(dir / "x"));
    // The harmless entry is not written either: one bad name refuses the whole archive.
    EXPECT_FALSE(fs::exists(dir / "DATA" / "havels" / "Index.html"));
}

// The page needs kilobytes: an archive that would unpack to more than a few megabytes (here a small
// file holding 20 MB of zeros) is refused before anything is written.
TEST_F(PromotionTest, AnArchiveTooBigForAPageWritesNothing) {
    const fs::path bomb = dir / "bomb.zip";
    // Has its own script because Archive stores entries uncompressed; here 20,971,520 zero bytes
    // must shrink to a small file.
    std::ofstream(dir / "bomb.py") << "import zipfile,sys\n"
                                       "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                       "z.writestr('Index.html','A')\n"
                                       "z.writestr('big.bin',bytes(20<<20))\n"
                                       "z.close()\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir / "bomb.py").string() + "' '" + bomb.string() + "'").c_str()), 0);
    // Makes sure that the archive file itself is small, so the refusal must come from the unpacked
    // size.
    ASSERT_LT(fs::file_size(bomb), 100000u);
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, bomb.string()}});
    EXPECT_EQ(Find(), "");
    EXPECT_FALSE(fs::exists(dir / "DATA" / "havels" / "big.bin"));
    EXPECT_FALSE(fs::exists(dir / "DATA" / "havels" / "Index.html"));
}

TEST_F(PromotionTest, TheScreenShowsThePageBelowTheList) {
    // The page's name is found whatever its case: "index.HTML" here, "Index.html" elsewhere.
    Offers({{"S1", "PLVE5126QMR", kToday, kToday, Archive("a.zip", {{"index.HTML", "<p>A</p>"}})}});
    screen->SetFlags(0x40);
    ASSERT_TRUE(screen->Create("CCanvasSignIn", "BCK_MEDIA"));
    frame.ShowCanvas(screen.get());
    desk.pumpPending();
    ASSERT_NE(screen->GetBrowser(), nullptr);
    EXPECT_NE(screen->GetPromotionPath().find("havels"), std::string::npos);
    // Both rectangles are mapped into the screen's own coordinates, so they can be compared with
    // each other and with its client area.
    const Rect pane = ui::mapWindowRect({}, screen->GetSafeHwnd(), ui::getWindowRect(screen->GetBrowser()->GetSafeHwnd()));
    const Rect list = ui::mapWindowRect({}, screen->GetSafeHwnd(), ui::getWindowRect(screen->GetUserList()->GetSafeHwnd()));
    const Rect client = ui::getClientRect(screen->GetSafeHwnd());
    EXPECT_EQ(pane.width(), 501);
    // Both halves are whole-number divisions, as 501 / 2 is 250: a client area 800 wide puts the
    // pane at 150.
    EXPECT_EQ(pane.left, client.width() / 2 - 501 / 2);
    EXPECT_GT(pane.top, list.bottom);
    // The page shows, read once for the screen's construction and first activation together.
    const platform::web::Browser* page = screen->GetBrowser()->GetBrowser();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->pageText().find('A'), std::string::npos);
    EXPECT_EQ(page->historyLength(), 1u);
}

} // namespace
