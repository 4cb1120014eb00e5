// The cultural theater on a fake movie: the notes' order, the panes following the movie, the movie
// buttons and toggles, the records that choose the movie, and tour mode's file and rectangle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GlobalRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/NamedValueTable.h"
#include "lessons/CCanvasCulturalTheater.h"
#include "lessons/Register.h"
#include "shell/MainApp.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "tests/lessons/TheaterFakes.h"

namespace {

using namespace shell_test;
using theatertest::TheaterMovie;

// Stands in for the hooks through which the screen gets its movie window, course number and course
// code, and keeps the item texts it is handed. `Show` sets `course` and `opens` between
// construction and `Create`, so the hooks already answer with the test's values when the screen is
// built.
class TestTheater : public CCanvasCulturalTheater {
public:
    using CCanvasCulturalTheater::CCanvasCulturalTheater;
    // Not owned: the screen holds the window. It is null until `MakeMovieWindow` runs and must not
    // be used once the screen is gone.
    TheaterMovie* movie = nullptr;
    bool opens = true;
    int course = 1;
    std::string code = "ENCM01";
    std::vector<std::string> items;

protected:
    // The raw pointer is taken before ownership passes to the caller. `opens` is copied into the
    // fake here, so changing it later does not affect a movie window already made.
    std::unique_ptr<TQuickTimeWin> MakeMovieWindow() override {
        auto m = std::make_unique<TheaterMovie>();
        m->opens = opens;
        movie = m.get();
        return m;
    }
    int GetCourseNumber() const override { return course; }
    std::string GetCourseCode() const override { return code; }
    // Texts are appended, not replaced, so comparing `items` with a one-element vector also proves
    // that the text was set exactly once.
    void SetLessonItemText(const std::string& text) override { items.push_back(text); }
};

// One note in the test's own terms. The times are signed here, so a test can write a start before
// the movie's beginning.
struct Note {
    std::uint32_t movie;
    std::int32_t start, end;
    std::string foreign, native;
};

// The record takes its times as unsigned 32-bit values, so a negative start wraps: -50 is stored
// as 4294967246. Code reading the record must turn it back into a signed number to order it before
// 0.
std::unique_ptr<CDATAGCulturalMovieNotes> MakeNote(const Note& n) {
    auto r = std::make_unique<CDATAGCulturalMovieNotes>();
    r->m_nMovie = n.movie;
    r->m_nTime1 = static_cast<std::uint32_t>(n.start);
    r->m_nTime2 = static_cast<std::uint32_t>(n.end);
    r->m_strText1 = n.foreign;
    r->m_strText2 = n.native;
    return r;
}

// Notes as a course file may hold them: unsorted, two of one start, one line ending in 0x85, a
// movie above 2^31, a movie (3) with an entry and no notes.
std::vector<Note> DefaultNotes() {
    // Movie 1 owns three of the five. Sorted by start they are New York (0 to 1200), the subway
    // line (1200 to 1800) and Same start (1200 to 2400), at indexes 0, 1 and 2. The last two tie
    // on their start, so their order in this list decides which comes first, and the tests below
    // count on it.
    return {
        {2, 0, 600, "Thanksgiving", "Accion de Gracias"},
        {1, 1200, 1800, "The subway runs all night\x85", "El metro funciona toda la noche\x85"},
        {0x80000001u, 0, 600, "High", "Alta"},
        {1, 0, 1200, "New York", "Nueva York"},
        {1, 1200, 2400, "Same start", "Mismo inicio"},
    };
}

class CulturalTheaterTest : public ShellWindowTest {
protected:
    CulturalTheaterTest() : ShellWindowTest(theatertest::kVariables, theatertest::Artwork) {}

    // The base comes first because the steps after it use `app` and `frame`. The records are in
    // place before any test calls `Show`, and a test that needs other variables, notes or another
    // layout mode changes them between this and `Show`.
    void SetUp() override {
        ShellWindowTest::SetUp();
        theatertest::AddStyles(app);
        app.SetCdPath(std::string(PARLAVO_TEST_TMP) + "/cd");
        app.SetLayoutModeValue(1);
        FillData(DefaultNotes());
    }
    // The screen is destroyed while the shell fixture is still up. Left to the member's own
    // destructor, it would go only after the base had been torn down.
    void TearDown() override {
        screen.reset();
        ShellWindowTest::TearDown();
    }

    // Fills the three lists that decide which movie can be shown. A test may call it again after
    // `SetUp`: `GarbledNoteTimes` does, and its expected sequence leaves no place for the default
    // notes of movie 1, so a refill has to replace them.
    void FillData(const std::vector<Note>& notes) {
        GlobalDataManager& g = frame.info.m_GlobalDataManager;
        g.m_dlGlobalTableOfContents.SetMode(DataList::Ordered);
        // Value 0 gets an entry here but no movie record below, which is the course 0 case of
        // `MoviesThatCannotBeShown`. Course 4 gets neither.
        for (std::uint32_t value : {0u, 1u, 2u, 3u}) {
            auto entry = std::make_unique<CDATAGActivitiesManager>();
            entry->m_nValue1 = value;
            g.m_dlGlobalTableOfContents.Add(std::move(entry));
        }
        g.m_dlCulturalMovies.SetMode(DataList::Keyed);
        // The ID and the key are given the same number, and the title is built from it, so "Movie
        // 1" among the item texts shows which record was chosen.
        for (std::uint32_t key : {1u, 2u, 3u}) {
            auto movie = std::make_unique<CDATAGCulturalMovies>();
            movie->m_nID = key;
            movie->m_nKey = key;
            movie->m_strTitle = "Movie " + std::to_string(key);
            g.m_dlCulturalMovies.Add(std::move(movie));
        }
        g.m_dlCulturalMovieNotes.SetMode(DataList::Ordered);
        for (const Note& n : notes) g.m_dlCulturalMovieNotes.Add(MakeNote(n));
    }

    // Builds, shows and activates a screen, then handles the messages this has posted. The
    // assignment destroys the screen of an earlier call, so a reference returned before, and its
    // `movie` pointer, are dead after the next `Show`. The window has to be shown, or the
    // visibility checks would fail for every child.
    TestTheater& Show(std::uint16_t id = kIdCultural, int course = 1, bool opens = true) {
        screen = std::make_unique<TestTheater>(id);
        screen->course = course;
        screen->opens = opens;
        EXPECT_TRUE(screen->Create("Theater", "BCK_BASIC"));
        ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
        screen->ActivateCanvas(true);
        Pump();
        return *screen;
    }
    // The assertion returns from this helper only: a missing button marks the test as failed, but
    // the test's body goes on.
    void Click(int command) {
        TButtonFlex* b = screen->GetButton(command);
        ASSERT_TRUE(b);
        b->FireClick();
    }
    // Sends the button message straight to the screen without looking up a button, so a value that
    // belongs to no button can be tried too.
    void Toggle(int command) { ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, command, 0); }
    // A null pointer or an object without a window counts as not visible, so the result of
    // `GetButton` can be passed in unchecked. A false answer therefore does not tell a hidden
    // button from one that was never made.
    bool Visible(const TWnd* w) const { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    bool PlayShown() const { return Visible(screen->GetButton(CCanvasCulturalTheater::CMD_PLAY)); }
    // Unlike `Visible`, this needs the button to exist.
    bool Enabled(int command) const { return screen->GetButton(command)->IsEnabled(); }
    std::string Foreign() const { return screen->GetForeignPane().GetText(); }
    std::string Native() const { return screen->GetNativePane().GetText(); }

    std::unique_ptr<TestTheater> screen;
};

// Both signs matter. Read as signed, movie 0x80000000 would come first instead of last; read as
// unsigned, the start of -50 would land after 100. The three notes at 100 are mixed with others in
// the input, so b, c, d in that order shows that ties keep their input order.
TEST(CulturalNotesSort, StableByUnsignedMovieThenSignedStart) {
    OwningObList list;
    const std::vector<Note> notes = {
        {0x80000000u, 5, 0, "big", ""}, {1, 100, 0, "b", ""},  {1, -50, 0, "negative", ""},
        {1, 100, 0, "c", ""},           {0, 7, 0, "zero", ""}, {1, 100, 0, "d", ""},
    };
    for (const Note& n : notes) list.AddTail(MakeNote(n));
    SortCulturalNotes(list);
    std::vector<std::string> order;
    for (CDATABase* r : list) order.push_back(static_cast<CDATAGCulturalMovieNotes*>(r)->m_strText1);
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "negative", "b", "c", "d", "big"}));
    // Sorting again changes nothing.
    SortCulturalNotes(list);
    std::vector<std::string> again;
    for (CDATABase* r : list) again.push_back(static_cast<CDATAGCulturalMovieNotes*>(r)->m_strText1);
    EXPECT_EQ(again, order);
}

TEST_F(CulturalTheaterTest, OpensTheChosenMovieWithItsFirstNote) {
    TestTheater& s = Show();
    ASSERT_TRUE(s.movie);
    EXPECT_TRUE(s.movie->path.ends_with("cd/Movie/ENCM01.MOV")) << s.movie->path;
    EXPECT_EQ(s.GetPaletteName(), "ANI_MOVIE_PALETTE_ENCM01");
    EXPECT_EQ(s.items, std::vector<std::string>{"Movie 1"});
    EXPECT_EQ(s.GetMovieKey(), 1u);
    // Only the notes of the chosen movie are counted: three of the five in the list.
    EXPECT_EQ(s.GetNoteCount(), 3);
    EXPECT_EQ(Foreign(), "New York");
    EXPECT_EQ(Native(), "Nueva York");
    EXPECT_TRUE(Visible(s.GetMovie()));
    EXPECT_TRUE(PlayShown());
    EXPECT_TRUE(Enabled(CCanvasCulturalTheater::CMD_PLAY));
    EXPECT_TRUE(Enabled(CCanvasCulturalTheater::CMD_NEXT_NOTE));
    EXPECT_FALSE(Enabled(CCanvasCulturalTheater::CMD_PREV_NOTE));
    EXPECT_FALSE(Enabled(CCanvasCulturalTheater::CMD_STOP));
    // The movie sits left of the foreign pane, tops aligned, 10 pixels away.
    const Rect pane = ui::getWindowRect(s.GetForeignPane().GetSafeHwnd());
    // Both rectangles come from `getWindowRect`, so their edges can be compared without mapping.
    const Rect movie = ui::getWindowRect(s.GetMovie()->GetSafeHwnd());
    EXPECT_EQ(movie.top, pane.top);
    EXPECT_EQ(movie.right + 10, pane.left);
}

TEST_F(CulturalTheaterTest, NotesFollowTheMovieAndPlayComesBackAfterTheLast) {
    TestTheater& s = Show();
    Click(CCanvasCulturalTheater::CMD_PLAY);
    TheaterMovie& m = *s.movie;
    EXPECT_TRUE(m.IsPlaying());
    ASSERT_FALSE(m.segments.empty());
    EXPECT_EQ(m.segments.back().start, 0);
    EXPECT_FALSE(PlayShown());
    EXPECT_TRUE(Enabled(CCanvasCulturalTheater::CMD_STOP));
    // Before the note's end nothing changes; at it the next note shows, in sorted order (equal
    // starts keep their order), with the trailing 0x85 a blank.
    m.Time(1199);
    EXPECT_EQ(Foreign(), "New York");
    m.Time(1200);
    EXPECT_EQ(Foreign(), "The subway runs all night ");
    EXPECT_EQ(Native(), "El metro funciona toda la noche ");
    EXPECT_EQ(s.GetNoteIndex(), 1);
    EXPECT_TRUE(Enabled(CCanvasCulturalTheater::CMD_PREV_NOTE));
    // The screen moves on by the end of the note on show, not by the next one's start: Same start
    // begins at 1200 like the subway line, yet appears only when that line ends at 1800.
    m.Time(1800);
    EXPECT_EQ(Foreign(), "Same start");
    EXPECT_FALSE(Enabled(CCanvasCulturalTheater::CMD_NEXT_NOTE));
    EXPECT_FALSE(PlayShown());
    // The movie runs on, and PLAY comes back at the last note's end.
    m.Time(2400);
    EXPECT_TRUE(PlayShown());
    EXPECT_EQ(Foreign(), "Same start");
}

TEST_F(CulturalTheaterTest, PauseResumeStopAndNoteSteps) {
    TestTheater& s = Show();
    TheaterMovie& m = *s.movie;
    Click(CCanvasCulturalTheater::CMD_PLAY);
    m.Time(1200);
    Click(CCanvasCulturalTheater::CMD_PAUSE);
    EXPECT_TRUE(m.IsPaused());
    EXPECT_TRUE(PlayShown());
    // Each jump of the movie adds a segment, so an unchanged count after PLAY proves that the
    // movie was not repositioned.
    const std::size_t segments = m.segments.size();
    // PLAY on a paused movie resumes where it was: no rewind.
    Click(CCanvasCulturalTheater::CMD_PLAY);
    EXPECT_TRUE(m.IsPlaying());
    EXPECT_EQ(m.segments.size(), segments);
    EXPECT_EQ(s.GetNoteIndex(), 1);
    // Next note plays from its start; previous note goes back.
    Click(CCanvasCulturalTheater::CMD_NEXT_NOTE);
    EXPECT_EQ(Foreign(), "Same start");
    EXPECT_EQ(m.segments.back().start, 1200);
    Click(CCanvasCulturalTheater::CMD_PREV_NOTE);
    // Two steps are needed, from index 2 over 1 to 0. The movie is still playing afterwards, so
    // stepping does not stop it.
    Click(CCanvasCulturalTheater::CMD_PREV_NOTE);
    EXPECT_EQ(Foreign(), "New York");
    EXPECT_EQ(s.GetNoteIndex(), 0);
    EXPECT_TRUE(m.IsPlaying());
    // STOP rewinds to the first note's start.
    Click(CCanvasCulturalTheater::CMD_NEXT_NOTE);
    Click(CCanvasCulturalTheater::CMD_STOP);
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(m.segments.back().start, 0);
    EXPECT_EQ(Foreign(), "New York");
    EXPECT_EQ(s.GetNoteIndex(), 0);
    EXPECT_TRUE(PlayShown());
    // Leaving closes the movie and hides its window.
    s.ActivateCanvas(false);
    // `m` is still read after the screen is deactivated: leaving closes the movie but keeps its
    // window object.
    EXPECT_FALSE(m.open);
    EXPECT_FALSE(Visible(s.GetMovie()));
}

TEST_F(CulturalTheaterTest, TogglesEmptyAndRefillTheirPanes) {
    TestTheater& s = Show();
    Toggle(CCanvasCulturalTheater::CMD_TEXT);
    EXPECT_EQ(Foreign(), "");
    EXPECT_EQ(Native(), "Nueva York");
    // The fake is started directly and not through the PLAY button, which shows that the notes
    // follow the movie's time however it was started.
    s.movie->Play();
    s.movie->Time(1200);
    EXPECT_EQ(Foreign(), "");
    // Switching the text back on writes the note of the present moment. It was switched off at New
    // York and the movie has since passed 1200, so the subway line appears.
    Toggle(CCanvasCulturalTheater::CMD_TEXT);
    EXPECT_EQ(Foreign(), "The subway runs all night ");
    Toggle(CCanvasCulturalTheater::CMD_TRANSLATION);
    EXPECT_EQ(Native(), "");
    EXPECT_FALSE(s.IsShowingNative());
    // Other values do nothing.
    Toggle(7);
    EXPECT_EQ(Foreign(), "The subway runs all night ");
}

TEST_F(CulturalTheaterTest, ForeignIsNativeShowsOnlyTheForeignPane) {
    // The variable is set before `Show`, so the screen is built with it.
    framework::ReadAppVariables(app.table, "FOREIGN_IS_NATIVE = 1\n");
    TestTheater& s = Show();
    EXPECT_TRUE(Visible(&s.GetForeignPane()));
    EXPECT_TRUE(Visible(s.GetButton(CCanvasCulturalTheater::CMD_TEXT)));
    EXPECT_FALSE(Visible(&s.GetNativePane()));
    EXPECT_FALSE(Visible(s.GetButton(CCanvasCulturalTheater::CMD_TRANSLATION)));
}

TEST_F(CulturalTheaterTest, MoviesThatCannotBeShown) {
    struct Case {
        int course;
        const char* why;
    };
    // 3 has a record and no notes, 4 no record, 0x80000001 notes but no table-of-contents entry.
    for (const Case& c : {Case{3, "no notes"}, Case{4, "no record"}, Case{0, "no movie record"}}) {
        SCOPED_TRACE(c.why);
        TestTheater& s = Show(kIdCultural, c.course);
        EXPECT_TRUE(s.movie->path.empty());
        EXPECT_EQ(s.GetCurrentNote(), nullptr);
        EXPECT_TRUE(Visible(s.GetMovie()));
        Click(CCanvasCulturalTheater::CMD_PLAY);
        EXPECT_FALSE(s.movie->IsPlaying());
    }
    // A file that does not open still follows its notes.
    Show(kIdCultural, 2, false);
    EXPECT_EQ(Foreign(), "Thanksgiving");
    EXPECT_TRUE(Enabled(CCanvasCulturalTheater::CMD_PLAY));
}

TEST_F(CulturalTheaterTest, TourModeOpensItsFileByLayoutWithoutNotes) {
    struct Case {
        int mode;
        const char* file;
        int width, height;
    };
    for (const Case& c : {Case{1, "cd/Movie/Tour640.MOV", 400, 300}, Case{2, "cd/Movie/Tour1024.MOV", 640, 480}}) {
        SCOPED_TRACE(c.file);
        // The layout mode has to be set before `Show`, since it chooses both the file and the size
        // of the movie.
        app.SetLayoutModeValue(c.mode);
        // The last cultural movie chosen has no notes: the tour opens all the same.
        TestTheater& s = Show(kIdTourMedia, 3);
        EXPECT_TRUE(s.IsTourMode());
        EXPECT_TRUE(s.movie->path.ends_with(c.file)) << s.movie->path;
        EXPECT_EQ(s.GetPaletteName(), "ANI_MOVIE_PALETTE_TOUR");
        EXPECT_EQ(s.items, std::vector<std::string>{"Recorrido"});
        const Rect client = ui::getClientRect(s.GetSafeHwnd());
        const Rect r = s.GetMovieRect();
        EXPECT_EQ(r.width(), c.width);
        EXPECT_EQ(r.height(), c.height);
        // The movie is centred across the client area; a client 800 wide would put a 400 wide
        // movie at 200. Vertically it sits above the centre by the button height plus 30.
        EXPECT_EQ(r.left, (client.width() - c.width) / 2);
        EXPECT_EQ(r.top, (client.height() - c.height) / 2 - g_nFlexButtonHeight - 30);
        EXPECT_FALSE(Visible(&s.GetForeignPane()));
        EXPECT_FALSE(Visible(s.GetButton(CCanvasCulturalTheater::CMD_TEXT)));
        // The note step button is not made at all in tour mode, whereas the check on the text
        // button above would also accept a hidden one.
        EXPECT_EQ(s.GetButton(CCanvasCulturalTheater::CMD_NEXT_NOTE), nullptr);
        // STOP ends on the movie's right edge.
        const Rect stop = ui::getWindowRect(s.GetButton(CCanvasCulturalTheater::CMD_STOP)->GetSafeHwnd());
        EXPECT_EQ(stop.right, ui::getWindowRect(s.GetMovie()->GetSafeHwnd()).right);
        // PLAY from the start; the movie's end brings PLAY back.
        EXPECT_TRUE(Enabled(CCanvasCulturalTheater::CMD_PLAY));
        Click(CCanvasCulturalTheater::CMD_PLAY);
        EXPECT_TRUE(s.movie->IsPlaying());
        EXPECT_EQ(s.movie->segments.back().start, 0);
        EXPECT_FALSE(PlayShown());
        // With no notes there is no last note's end to wait for, so the end of the movie itself
        // has to bring PLAY back.
        s.movie->End();
        EXPECT_TRUE(PlayShown());
    }
}

TEST_F(CulturalTheaterTest, TheRegistryMakesBothModes) {
    RegisterLessonScreens();
    const shell::ScreenFactory factory = shell::FindScreenFactory("CCanvasCulturalTheater");
    ASSERT_TRUE(factory);
    // The mode follows from the id given to the factory, before any window is created. The cast to
    // a reference throws on a wrong type, which fails the test, and the screen lives only until
    // the end of the statement.
    EXPECT_TRUE(dynamic_cast<CCanvasCulturalTheater&>(*factory(kIdTourMedia)).IsTourMode());
    EXPECT_FALSE(dynamic_cast<CCanvasCulturalTheater&>(*factory(kIdCultural)).IsTourMode());
}

TEST_F(CulturalTheaterTest, GarbledNoteTimes) {
    // A start before the movie's beginning sorts first and plays from the beginning; a note that
    // ends before it starts is left as soon as the movie is past its end (its own start is later).
    FillData({{1, -600, 300, "Early", "Temprano"},
              {1, 900, 600, "Backwards", "Al reves"},
              {1, 1200, 1800, "Last", "Ultima"}});
    // Sorted by signed start, the notes stand as Early (-600), Backwards (900) and Last (1200).
    TestTheater& s = Show();
    EXPECT_EQ(Foreign(), "Early");
    Click(CCanvasCulturalTheater::CMD_PLAY);
    // The start of -600 is raised to 0 before the movie is asked to play.
    EXPECT_EQ(s.movie->segments.back().start, 0);
    s.movie->Time(300);
    EXPECT_EQ(Foreign(), "Backwards");
    Click(CCanvasCulturalTheater::CMD_NEXT_NOTE);
    EXPECT_EQ(s.movie->segments.back().start, 1200);
    Click(CCanvasCulturalTheater::CMD_PREV_NOTE);
    EXPECT_EQ(s.movie->segments.back().start, 900);
    // Backwards ends at 600, so at 900, its own start, the movie is already past that end and the
    // screen goes on to Last. At 300 it stayed, because 600 had not been reached.
    s.movie->Time(900);
    EXPECT_EQ(Foreign(), "Last");
    EXPECT_EQ(s.GetNoteIndex(), 2);
}

} // namespace
