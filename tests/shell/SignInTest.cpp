/*
 * Drives the sign-in screen with posted button messages and injected keys, and checks what comes
 * of it: list rows, files in the test's DATA folder, message boxes and navigations posted to the
 * frame. A test first writes learner files with Learner or RawFile, then calls Open, which builds
 * the screen and fetches its list; files added later need list->Refresh. The helpers that send
 * input run the desktop's pending messages before they return, so results can be checked on the
 * next line. Message boxes do not wait: the fixture's hook records their text and returns the
 * current answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LearnerFixture.h"
#include "data/LearnerLock.h"
#include "framework/NamedValueTable.h"
#include "platform/core/Clock.h"
#include "platform/ui/controls/ListViewMessages.h"
#include "shell/CanvasSignIn.h"
#include "shell/Progress.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TreeSnapshot.h"

namespace {

using namespace learner_test;

// The message texts differ from one another so that a recorded box tells which one was shown:
// "Nobody" for an empty list, "Choose" for a list with no row chosen. The value of CURRENT_USER is
// also the name of the profile entry that remembers the learner, so the tests that use "Current
// learner" directly depend on it.
const std::string kSignInVariables = R"(TITLE = "Parlavo"
NAME_COLUMN = "Name"
COURSE_COLUMN = "Course"
LESSONS_COLUMN = "Lessons"
STUDYPLAN_COLUMN = "Plan"
START = "Start"
NEW_USER = "New"
REMOVE = "Remove"
EXIT = "Exit"
NONE_SELECTED = "None"
ARE_YOU_SURE = "Sure?"
NO_USER_SEL = "No learner"
CURRENT_USER = "Current learner"
YES = "Yes"
NO = "No"
OF = "of"
TRAVEL = "Travel"
BUSINESS = "Business"
EVERYDAY = "Everyday"
NO_COURSE_SEL = "No course"
DUPLICATE_NAME_MSG = "Duplicate"
NO_SEL_MSG = "Choose"
NO_ENTRY_MSG = "Nobody"
SEL_ONE_MSG = "One only"
DAMAGED_USER_MSG = "Damaged"
)";

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SignInTest : public LearnerTest {
protected:
    SignInTest() : LearnerTest(kSignInVariables) {}
    void SetUp() override {
        LearnerTest::SetUp();
        // Tests start with nobody signed in: whatever path and records the base fixture set up are
        // dropped after its SetUp has run.
        frame.info.m_strUserPath.clear();
        frame.info.m_UserDataManager.ClearAll();
        desk.setMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return answer;
        });
    }
    void TearDown() override {
        // The screen was built on the frame, so it is destroyed before the base fixture lets go of
        // the main window.
        screen.reset();
        LearnerTest::TearDown();
    }
    // A learner's file as an earlier run left it.
    void Learner(const std::string& fileName, int course, const std::string& courseName = {}, int sensitivity = 0,
                 int intro = 1) {
        // A manager of its own writes the file, so frame.info, which the tests check for the
        // signed-in learner, is not touched.
        InfoManager other("");
        other.m_strUserPath = ".\\DATA\\" + fileName;
        auto p = std::make_unique<CDATAUsrPreferences>();
        p->m_nCourse = static_cast<std::uint32_t>(course);
        p->m_strCourseName = courseName;
        p->m_nSpeechLevel = static_cast<std::uint32_t>(sensitivity);
        p->m_nIntroPrompts = static_cast<std::uint32_t>(intro);
        // A failed ASSERT in a helper leaves the helper alone; the test body carries on after the
        // call.
        ASSERT_TRUE(other.m_UserDataManager.AddPreferences(std::move(p)));
    }
    // The content is a run of 'x', which the screen treats as a damaged learner; the size is
    // exact, for the tests where removal depends on it.
    void RawFile(const std::string& name, std::size_t bytes) {
        std::ofstream(dir / "DATA" / name, std::ios::binary) << std::string(bytes, 'x');
    }
    void Open() {
        screen = std::make_unique<CCanvasSignIn>(&frame);
        screen->SetFlags(0x40);
        ASSERT_TRUE(screen->Create("CCanvasSignIn", "BCK_MEDIA"));
        frame.ShowCanvas(screen.get());
        desk.pumpPending();
        // Fetched again on every Open, since a new screen brings a new list and the old pointer is
        // no longer good.
        list = screen->GetUserList();
        ASSERT_NE(list, nullptr);
    }
    // Joins the four columns with bars, as in "bob|Business|1 of 3|No", so one comparison covers
    // both the texts and the order of the rows.
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetItemCount(); ++i)
            out.push_back(list->GetRowText(i, 0) + "|" + list->GetRowText(i, 1) + "|" + list->GetRowText(i, 2) + "|" +
                          list->GetRowText(i, 3));
        return out;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetRowText(i));
        return out;
    }
    // Posts the message a button sends instead of clicking it, so the command reaches the screen
    // even while the button is disabled. The test that presses Start with an empty list relies on
    // this.
    void Command(int id) {
        ui::postMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(id), 0);
        desk.pumpPending();
    }
    // Navigations the screen posted to the frame.
    std::vector<int> Navigations() {
        // Pending messages run first because navigations arrive as posted messages. The exchange
        // then empties the frame's record, so a second call returns just what came after the
        // first.
        desk.pumpPending();
        return std::exchange(frame.navigations, {});
    }
    // Asks the list for its edit control at each call instead of keeping a handle, so it follows
    // the edit now in progress.
    ui::HWND Editor() const {
        return ui::HWND::fromParam(
            static_cast<std::uintptr_t>(ui::sendMessage(list->GetSafeHwnd(), ui::LVM_GETEDITCONTROL, 0, 0)));
    }
    void Key(int vk) {
        desk.injectKey(vk);
        desk.pumpPending();
    }
    void Type(const std::string& text) {
        desk.injectText(text);
        desk.pumpPending();
    }
    // A set, because a directory is iterated in no particular order.
    std::set<std::string> DataFiles() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir / "DATA")) out.insert(e.path().filename().string());
        return out;
    }

    std::unique_ptr<CCanvasSignIn> screen;
    // Borrowed from the screen and not owned here; null until Open has run.
    CSignInListCtrl* list = nullptr;
    std::vector<std::string> boxes;
    // The reply given to every message box. It starts as Yes, so removals go through unless a test
    // sets No first.
    int answer = ui::IDYES;
};

TEST_F(SignInTest, LearnersAreListedByNameWithTheirCourseLessonsAndPlan) {
    GlobalDataManager& global = frame.info.m_GlobalDataManager;
    // Three lessons go under 3 and two under 1. Bob, on course 3, therefore shows "1 of 3" after
    // one result, and Anna, on course 2 with no lessons, shows "0 of 0". The learners without a
    // course show "0 of 2", which matches the two added under 1.
    for (const char* code : {"05", "06", "07"}) global.m_dlCourseItems.Add(CourseItem(3, code, code));
    for (const char* code : {"50", "51"}) global.m_dlCourseItems.Add(CourseItem(1, code, code));
    Learner("bob.usr", 3);
    Learner("anna.USR", 2);
    Learner("Carl.usr", 0, "Plan A");
    {
        // Bob completed one of his course's three lessons.
        InfoManager other("");
        other.m_strUserPath = ".\\DATA\\bob.usr";
        // Bob's stored records are loaded before the result is added, so it joins the course
        // preferences that Learner wrote.
        other.m_UserDataManager.LoadAll();
        ProgressResult r;
        r.m_strLesson = "06";
        r.m_nSection = 9;
        r.m_nActivity = 18;
        r.m_nScore = 80;
        r.m_strDateTime = "12/01/26 10:00";
        r.m_bForce = true;
        other.m_UserDataManager.AddProgress(r);
    }
    RawFile("Dana.usr", 700); // damaged: listed, never written
    RawFile("notes.txt", 10);
    Open();
    // Both the sorting and the file extension ignore case: Carl comes after bob although a capital
    // C sorts before small letters by byte value, and anna.USR is listed like the others.
    // notes.txt is left out.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"anna|Travel|0 of 0|No", "bob|Business|1 of 3|No",
                                                "Carl|No course|0 of 2|Yes", "Dana|No course|0 of 2|No"}));
    EXPECT_EQ(fileText(dir / "DATA" / "Dana.usr"), std::string(700, 'x'));
    EXPECT_TRUE(boxes.empty());
    // No remembered learner: the first row is chosen and REMOVE stays off.
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_TRUE(screen->GetButton(CCanvasSignIn::kStart).IsEnabled());
    EXPECT_FALSE(screen->GetButton(CCanvasSignIn::kRemove).IsEnabled());
}

TEST_F(SignInTest, TheRememberedLearnerIsChosen) {
    Learner("Anna.usr", 0);
    Learner("Bea.usr", 0);
    // Written before Open, which makes its choice when the screen is shown. The stored "bea" finds
    // "Bea", so case does not matter.
    ASSERT_TRUE(WriteAppProfileString("Current learner", "bea"));
    Open();
    EXPECT_EQ(list->GetRowText(list->GetSelectedIndex()), "Bea");
    // REMOVE is on for a remembered learner, unlike in the test above, where the first row was
    // chosen for want of one.
    EXPECT_TRUE(screen->GetButton(CCanvasSignIn::kRemove).IsEnabled());
}

TEST_F(SignInTest, ANewNameIsCapitalisedCreatedAndSignedIn) {
    Open();
    EXPECT_FALSE(screen->GetButton(CCanvasSignIn::kStart).IsEnabled());
    Command(CCanvasSignIn::kNewUser);
    ASSERT_TRUE(list->IsEditing());
    EXPECT_FALSE(screen->GetButton(CCanvasSignIn::kNewUser).IsEnabled());
    Type("anna");
    Key(ui::VK_RETURN);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna"}));
    ASSERT_TRUE(fs::exists(UserFile("Anna")));
    auto stored = ReadBack("Anna");
    // A new learner's file starts with one preferences record and one statistics record.
    EXPECT_EQ(stored->m_UserDataManager.m_dlPreferences.GetCount(), 1);
    EXPECT_EQ(stored->m_UserDataManager.m_dlStatistics.GetCount(), 1);
    EXPECT_EQ(frame.info.m_strUserPath, ".\\DATA\\Anna.USR");
    EXPECT_EQ(GetAppProfileString("Current learner"), "Anna");
    const std::vector<int> navigations = Navigations();
    // The check for an empty list is needed because all_of is true for no elements. The navigation
    // may be posted more than once, as long as each one is 102.
    ASSERT_FALSE(navigations.empty());
    EXPECT_TRUE(std::all_of(navigations.begin(), navigations.end(), [](int id) { return id == 102; }));
    EXPECT_TRUE(boxes.empty());

    // The same name in any case is refused and writes nothing.
    const auto before = testsupport::snapshotTree(dir / "DATA");
    // Both spellings become a name that differs from "Anna" at most in case, so both are
    // duplicates. The comparison below also shows that the refused rows leave the list.
    for (const char* typed : {"ANNA", "anna"}) {
        Command(CCanvasSignIn::kNewUser);
        Type(typed);
        Key(ui::VK_RETURN);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Duplicate", "Duplicate"}));
    EXPECT_EQ(testsupport::snapshotTree(dir / "DATA"), before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna"}));
    EXPECT_TRUE(Navigations().empty());
}

// A new learner whose file cannot be written is told in a box with the system's reason; the name
// stays in the list's editor to be tried again, and no learner's file changes.
TEST_F(SignInTest, ALearnerWhoCannotBeKeptIsToldAndTheNameStays) {
    using Faults = testsupport::FileFaults;
    struct Case {
        const char* name;
        // A function that makes the fault, not the fault itself: it acts while the object lives,
        // so building them in the table would disturb the setup of the rounds.
        std::function<std::unique_ptr<Faults>()> fault;
        const char* reason;
    };
    // The box's reason follows the error code, not the operation that failed: EIO gives the same
    // text for a write and a sync, and EACCES and EROFS share the one about the folder.
    const Case cases[] = {
        {"the disk is full", [] { return std::make_unique<Faults>(0, Faults::Mode::Once, ENOSPC, Faults::Op::Write); },
         "el disco est\xE1 lleno. Libere espacio en el disco"},
        {"a write fails", [] { return std::make_unique<Faults>(0, Faults::Mode::Once, EIO, Faults::Op::Write); },
         "no se pudo escribir en el disco"},
        {"a sync fails", [] { return std::make_unique<Faults>(0, Faults::Mode::Once, EIO, Faults::Op::Fsync); },
         "no se pudo escribir en el disco"},
        {"a rename fails", [] { return std::make_unique<Faults>(0, Faults::Mode::Once, EACCES, Faults::Op::Rename); },
         "no se permite escribir en la carpeta de los alumnos"},
        {"the file cannot be made", [] { return std::make_unique<Faults>(0, Faults::Mode::Once, EROFS, Faults::Op::Open); },
         "no se permite escribir en la carpeta de los alumnos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has to undo the one before, which ends with Ana signed in and her file on
        // disk. The old screen goes first, then the signed-in state, then the folder.
        screen.reset();
        frame.info.m_strUserPath.clear();
        frame.info.m_UserDataManager.ClearAll();
        fs::remove_all(dir / "DATA");
        fs::create_directories(dir / "DATA");
        Learner("Bea.usr", 2);
        // Taken once Bea's file exists and before any name is typed, so a partial or temporary
        // file left by the failed save would show as a difference.
        const auto before = testsupport::snapshotTree(dir / "DATA");
        boxes.clear();
        Open();
        Command(CCanvasSignIn::kNewUser);
        Type("ana");
        {
            // The fault lives just for this Enter. It is gone before the snapshot is compared and
            // before the second Enter, which must succeed.
            const auto fault = c.fault();
            Key(ui::VK_RETURN);
        }
        ASSERT_EQ(boxes.size(), 1u);
        // In the course's language (code page 1252), without the system's English words.
        EXPECT_EQ(boxes[0], std::string("No se pudo guardar al alumno Ana: ") + c.reason +
                                ". El nombre sigue en la lista para intentarlo de nuevo.");
        EXPECT_EQ(testsupport::snapshotTree(dir / "DATA"), before) << "Bea's file as it was, no file for Ana";
        ASSERT_TRUE(list->IsEditing());
        // The editor holds the capitalised "Ana" and not the "ana" that was typed.
        EXPECT_EQ(ui::getWindowText(Editor()), "Ana");
        EXPECT_TRUE(Navigations().empty());
        // Tried again once the fault is gone, the learner is kept and signed in.
        Key(ui::VK_RETURN);
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "Bea"}));
        EXPECT_TRUE(fs::exists(UserFile("Ana")));
        EXPECT_EQ(Navigations().back(), 102);
        // Still the one box from the failed attempt: the retry adds none.
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(SignInTest, TypeAheadSelectsOrStartsANewLearner) {
    Learner("Jan.usr", 0);
    Open();
    ui::setFocus(list->GetSafeHwnd());
    // A name that merely begins with the letter does not count: with Jan alone in the list, J
    // opens a new row.
    Key('J');
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(ui::getWindowText(Editor()), "J");
    // Accepting the new row's text unchanged creates nothing: the row goes away.
    Key(ui::VK_RETURN);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Jan"}));
    EXPECT_FALSE(fs::exists(UserFile("J")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Navigations().empty());

    Learner("J.usr", 0);
    // The file was written behind the list's back, so the list has to read the folder again before
    // J can be found.
    list->Refresh(true);
    ui::setFocus(list->GetSafeHwnd());
    // Now a row is named exactly "J", so the same key selects it and no editor opens.
    Key('J');
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRowText(list->GetSelectedIndex()), "J");
    // Up and down move the selection; past the ends nothing moves.
    Key(ui::VK_DOWN);
    EXPECT_EQ(list->GetRowText(list->GetSelectedIndex()), "Jan");
    Key(ui::VK_DOWN);
    EXPECT_EQ(list->GetRowText(list->GetSelectedIndex()), "Jan");
    Key(ui::VK_UP);
    EXPECT_EQ(list->GetRowText(list->GetSelectedIndex()), "J");
}

TEST_F(SignInTest, ANameStopsAtFifteenCharacters) {
    Open();
    Command(CCanvasSignIn::kNewUser);
    ASSERT_TRUE(list->IsEditing());
    // Sixteen letters: the first fifteen fit and the p is dropped.
    Type("Abcdefghijklmnop");
    EXPECT_EQ(ui::getWindowText(Editor()), "Abcdefghijklmno");
    Key('Q');
    EXPECT_EQ(ui::getWindowText(Editor()), "Abcdefghijklmno");
    // Backspace takes the o and leaves fourteen characters, so the Z fits as the fifteenth. The
    // limit is on the length and does not lock the editor once it is reached.
    Key(ui::VK_BACK);
    Type("Z");
    EXPECT_EQ(ui::getWindowText(Editor()), "AbcdefghijklmnZ");
    Key(ui::VK_RETURN);
    EXPECT_TRUE(fs::exists(UserFile("AbcdefghijklmnZ")));
}

TEST(SignInNames, TypedNamesBecomeFileNameStems) {
    const std::pair<const char*, const char*> cases[] = {
        {"anna", "Anna"}, {"a/b:c", "Abc"}, {"x\x01y*", "Xy"}, {"\xF1u", "\xD1u"}, {"..", ""}, {"...", ""},
        {"a..b", ""},     {"/", ""},        {"Ann.", ""}, {"A.nn", "A.nn"},  {"<>", ""},       {"\\..", ""},
    };
    for (const auto& [typed, stem] : cases) EXPECT_EQ(CSignInListCtrl::CleanUserName(typed), stem) << typed;
}

TEST_F(SignInTest, AnUnusableNameCreatesNothing) {
    Open();
    // Takes in the whole test folder and not just DATA, so a file created outside DATA by ".." or
    // "/" would be noticed as well.
    const auto before = testsupport::snapshotTree(dir);
    for (const char* typed : {"..", "/", "a..b"}) {
        Command(CCanvasSignIn::kNewUser);
        Type(typed);
        Key(ui::VK_RETURN);
        // These names clean to an empty stem, so Enter ends the edit and removes the row instead
        // of leaving the editor open for another try.
        EXPECT_FALSE(list->IsEditing()) << typed;
    }
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(Navigations().empty());
    EXPECT_EQ(testsupport::snapshotTree(dir), before);
}

TEST_F(SignInTest, StartWithoutAChoiceExplainsWhy) {
    Open();
    Command(CCanvasSignIn::kStart);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Nobody"}));
    Learner("Ann.usr", 0);
    list->Refresh(true);
    // Item index -1 addresses all rows, and the mask with a state of zero takes the selection
    // away. This gives a list that has learners but no choice, which Refresh alone does not.
    ui::LVITEM none;
    none.stateMask = ui::LVIS_SELECTED;
    ui::sendMessage(list->GetSafeHwnd(), ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(-1), reinterpret_cast<ui::LPARAM>(&none));
    Command(CCanvasSignIn::kStart);
    EXPECT_EQ(boxes.back(), "Choose");
    Command(CCanvasSignIn::kRemove);
    EXPECT_EQ(boxes.back(), "None");
    EXPECT_TRUE(Navigations().empty());
    // EXIT leaves even with nobody chosen.
    Command(CCanvasSignIn::kExit);
    EXPECT_EQ(Navigations(), (std::vector<int>{323}));
}

TEST_F(SignInTest, SigningInLoadsTheLearnersSettings) {
    Learner("Ann.usr", 2, "", 3, 0);
    Learner("Bob.usr", 0);
    std::vector<std::pair<int, int>> sent;
    // Set before Open, so the single pair expected below also proves that opening the screen and
    // choosing a row send nothing. Ann's stored level 3 arrives as the value 45 for parameter 2.
    SetSpeechParameterSink([&](int id, int value) { sent.emplace_back(id, value); });
    Open();
    list->SelectUser("ann");
    Command(CCanvasSignIn::kStart);
    // The sink refers to the local vector, so it is taken away before that vector goes out of
    // scope.
    SetSpeechParameterSink(nullptr);
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{2, 45}}));
    EXPECT_FALSE(app.table.GetIntroPromptSwitch());
    EXPECT_EQ(frame.info.m_strUserPath, ".\\DATA\\Ann.USR");
    EXPECT_EQ(screen->GetPreferences().m_strSignInName, "Ann");
    EXPECT_EQ(GetUserCourse(), 2);
    EXPECT_EQ(Navigations(), (std::vector<int>{102}));
    EXPECT_EQ(GetAppProfileString("Current learner"), "Ann");
}

TEST_F(SignInTest, ResultsNotYetWrittenAreKeptWhenTheLearnerComesBack) {
    Learner("Ann.usr", 0);
    Learner("Bob.usr", 0);
    Open();
    list->SelectUser("Ann");
    Command(CCanvasSignIn::kStart);
    RecordProgress(8, 28, 70, 0, false, "05", 0); // waits for two more before it is written
    EXPECT_EQ(ReadBack("Ann")->m_UserDataManager.m_dlProgress.GetCount(), 0);
    // Leaving the screen and coming back makes it write out what the learner still has waiting:
    // the file goes from no results to one.
    screen->ActivateCanvas(false);
    screen->ActivateCanvas(true);
    desk.pumpPending();
    EXPECT_EQ(ReadBack("Ann")->m_UserDataManager.m_dlProgress.GetCount(), 1);
}

TEST_F(SignInTest, ADamagedFileIsReportedAndKeptAsideAtSignIn) {
    RawFile("Dana.usr", 700);
    Open();
    list->SelectUser("Dana");
    Command(CCanvasSignIn::kStart);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Damaged"}));
    // The file as it was is kept beside the new one.
    bool keptAside = false;
    // The name of the kept copy is left open: any file other than Dana.usr with the same 700 bytes
    // will do.
    for (const auto& e : fs::directory_iterator(dir / "DATA"))
        keptAside |= e.path().filename() != "Dana.usr" && fileText(e.path()) == std::string(700, 'x');
    EXPECT_TRUE(keptAside);
}

TEST_F(SignInTest, AHealthyLearnerSignedInAfterADamagedOneIsShownNothing) {
    // Dana sorts first and is therefore the row chosen on opening. Damage met while listing her
    // must not be reported when Erin signs in.
    RawFile("Dana.usr", 700);
    Learner("Erin.usr", 2);
    Open();
    list->SelectUser("Erin");
    Command(CCanvasSignIn::kStart);
    // The text after << is evaluated only when the check fails, that is when there is a box, so
    // front() is not called on an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Navigations(), (std::vector<int>{102}));
}

TEST_F(SignInTest, OnlyRegularFilesAreReadAsLearners) {
    Learner("Anna.usr", 2);
    fs::create_directory(dir / "DATA" / "Folder.usr");
    ASSERT_EQ(::mkfifo((dir / "DATA" / "Pipe.usr").c_str(), 0600), 0);
    // Should the list open the pipe, a writer comes along so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    // Opening a pipe to read blocks until a writer comes. This thread tries every 20 ms with
    // O_NONBLOCK, which fails at once while nobody is reading; when it succeeds, the close gives
    // the reader an end of file.
    std::thread unblock([&] {
        while (!done) {
            const int fd = ::open((dir / "DATA" / "Pipe.usr").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    testsupport::LogCapture log;
    Open();
    // The thread loops until it sees the flag, so the flag must be set before the join. Even a
    // failed ASSERT inside Open returns here, and the thread is still joined.
    done = true;
    unblock.join();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna"}));
    for (const char* name : {"Folder.usr", "Pipe.usr"}) {
        EXPECT_TRUE(log.Contains(std::string(name) + " is not a regular file")) << name << "\n" << log.Text();
    }
}

TEST_F(SignInTest, RemovingDeletesSmallFilesAndKeepsBigOnesAsBackups) {
    // The limit lies between these two sizes: 3000 bytes are deleted outright, 3001 are kept as a
    // .dat file.
    RawFile("Small.usr", 3000);
    RawFile("Big.usr", 3001);
    RawFile("Anna.usr", 4000);
    // Anna.dat and Anna2.dat are taken, so the backup of her 4000 bytes becomes Anna3.dat. Their
    // sizes of 5 and 6 bytes would give away an overwrite.
    RawFile("Anna.dat", 5);
    RawFile("Anna2.dat", 6);
    Open();
    // With No as the answer nothing may be removed; the same command is then repeated with Yes.
    answer = ui::IDNO;
    list->SelectUser("Small");
    Command(CCanvasSignIn::kRemove);
    EXPECT_TRUE(fs::exists(dir / "DATA" / "Small.usr"));
    answer = ui::IDYES;
    for (const char* name : {"Small", "Big", "Anna"}) {
        list->SelectUser(name);
        Command(CCanvasSignIn::kRemove);
    }
    EXPECT_EQ(DataFiles(), (std::set<std::string>{"Anna.dat", "Anna2.dat", "Anna3.dat", "Big.dat"}));
    EXPECT_EQ(fs::file_size(dir / "DATA" / "Big.dat"), 3001u);
    EXPECT_EQ(fs::file_size(dir / "DATA" / "Anna3.dat"), 4000u);
    EXPECT_EQ(fs::file_size(dir / "DATA" / "Anna.dat"), 5u);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(SignInTest, AFailedRemovalKeepsTheLearner) {
    RawFile("Small.usr", 10);
    RawFile("Big.usr", 4000);
    Open();
    // Each learner gets the fault of the path its size leads to: 10 bytes are unlinked, 4000 bytes
    // are renamed to a backup.
    for (const auto& [name, op] : {std::pair{"Small", testsupport::FileFaults::Op::Unlink},
                                   std::pair{"Big", testsupport::FileFaults::Op::Rename}}) {
        // Made inside the loop, so it ends with its own removal and does not touch the next one.
        testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Once, EIO, op);
        list->SelectUser(name);
        Command(CCanvasSignIn::kRemove);
    }
    EXPECT_EQ(DataFiles(), (std::set<std::string>{"Big.usr", "Small.usr"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Big", "Small"}));
}

TEST_F(SignInTest, ButtonsFollowTheSelectionAndTheEditor) {
    Learner("Ann.usr", 0);
    Open();
    struct Case {
        bool editing;
        int selected;
        int start, newUser, remove; // -1: left as it was
    };
    TButtonFlex& start = screen->GetButton(CCanvasSignIn::kStart);
    // A negative value is handled like 0: Start and REMOVE go off and New stays on.
    const Case cases[] = {{false, 1, 1, 1, 1}, {false, 0, 0, 1, 0}, {false, -3, 0, 1, 0}};
    for (const Case& c : cases) {
        screen->UpdateButtons(c.selected);
        EXPECT_EQ(start.IsEnabled(), c.start != 0);
        EXPECT_EQ(screen->GetButton(CCanvasSignIn::kNewUser).IsEnabled(), c.newUser != 0);
        EXPECT_EQ(screen->GetButton(CCanvasSignIn::kRemove).IsEnabled(), c.remove != 0);
    }
    Command(CCanvasSignIn::kNewUser);
    ASSERT_TRUE(list->IsEditing());
    // While a name is being edited, 0 leaves Start as it was, so it is tried from both states; New
    // and REMOVE are off in either case.
    for (const bool before : {true, false}) {
        start.Enable(before);
        screen->UpdateButtons(0);
        EXPECT_EQ(start.IsEnabled(), before);
        EXPECT_FALSE(screen->GetButton(CCanvasSignIn::kNewUser).IsEnabled());
        EXPECT_FALSE(screen->GetButton(CCanvasSignIn::kRemove).IsEnabled());
    }
    // The last round left Start disabled, so this shows that 2 turns it on even during an edit,
    // while REMOVE stays off.
    screen->UpdateButtons(2);
    EXPECT_TRUE(start.IsEnabled());
    EXPECT_FALSE(screen->GetButton(CCanvasSignIn::kRemove).IsEnabled());
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
}

} // namespace

TEST_F(SignInTest, ALearnerAnotherCopyHasIsRefusedWithItsNameAndACrashedCopysLockIsNot) {
    LockOwner self = LearnerLock::ThisProcess();
    // Builds the lock text another copy would have left: this process's own entry with a different
    // pid and, for another computer, a different host and machine. The comma puts both assignments
    // under the one if.
    const auto lockOf = [&](long pid, const std::string& host) {
        LockOwner owner = self;
        owner.pid = pid;
        owner.started = 0;
        if (host != self.host) owner.host = host, owner.machine = "m3";
        return LearnerLock::Text(owner);
    };
    // Gives a pid whose process has ended. The waitpid matters because a child that has not been
    // waited for still occupies its pid, and _exit keeps the child from running the test program's
    // exit handlers.
    const pid_t ended = [] {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }();
    struct Case {
        const char* what;
        std::string lock; // empty: none
        const char* told; // the box, or nothing when Ann is signed in
    };
    // The parent process is certain to be another one on this computer, so its lock counts as
    // held. Process 4242 on aula-3 cannot be looked up from here and counts as held too, whereas
    // the ended child's lock gives way.
    const Case cases[] = {
        {"no other copy", "", nullptr},
        {"another copy on this computer", lockOf(getppid(), self.host),
         "El alumno Ann ya est\xE1 abierto en otra copia de Parlavo en esta computadora. Un alumno solo puede usarse en una "
         "copia de Parlavo a la vez, para que no se pierdan sus resultados: cierre Parlavo all\xED o elija otro alumno."},
        {"a copy on another computer", lockOf(4242, "aula-3"),
         "El alumno Ann ya est\xE1 abierto en otra copia de Parlavo en la computadora aula-3. Un alumno solo puede usarse en "
         "una copia de Parlavo a la vez, para que no se pierdan sus resultados: cierre Parlavo all\xED o elija otro alumno."},
        {"a copy on this computer that crashed", lockOf(ended, self.host), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.reset();
        // A lock still held from the round before is given up before its folder is deleted.
        frame.info.m_UserDataManager.ReleaseLock();
        frame.info.m_strUserPath.clear();
        fs::remove_all(dir / "DATA");
        fs::create_directories(dir / "DATA");
        Learner("Ann.usr", 2);
        Learner("Bea.usr", 3);
        // Remembering Bea makes Ann a deliberate choice and lets the refused rounds show that the
        // remembered name has not changed.
        WriteAppProfileString(GetAppString("CURRENT_USER"), "Bea");
        // The temporary stream closes at the end of the statement, so the whole lock is on disk
        // before the screen opens.
        if (!c.lock.empty()) std::ofstream(dir / "DATA" / "Ann.usr.lock") << c.lock;
        boxes.clear();
        Open();
        // Throws away what opening posted, so the checks below see just the effect of Start.
        Navigations();
        list->SelectUser("Ann");
        Command(CCanvasSignIn::kStart);
        const std::string annPath = frame.info.GetUserFilePath("Ann.usr");
        if (c.told) {
            EXPECT_EQ(boxes, std::vector<std::string>{c.told});
            EXPECT_TRUE(Navigations().empty());
            EXPECT_FALSE(frame.info.m_UserDataManager.Lock().Holds(annPath));
            EXPECT_EQ(fileText(dir / "DATA" / "Ann.usr.lock"), c.lock) << "the other copy's lock as it was";
            EXPECT_EQ(GetAppProfileString(GetAppString("CURRENT_USER")), "Bea") << "the learner remembered stays";
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_EQ(Navigations(), std::vector<int>{102});
            // The list names her file "Ann.USR": one lock for every spelling of her file's name.
            EXPECT_TRUE(frame.info.m_UserDataManager.Lock().Holds(frame.info.m_strUserPath));
            EXPECT_TRUE(frame.info.m_UserDataManager.Lock().Holds(annPath));
            // The lock on disk names this process, also in the round where a crashed copy's lock
            // was there before.
            EXPECT_EQ(LearnerLock::Parse(fileText(dir / "DATA" / "Ann.usr.lock")), self);
            EXPECT_EQ(GetAppProfileString(GetAppString("CURRENT_USER")), "Ann");
            // Back at the sign-in the learner has left: the file is free for another copy.
            screen->ActivateCanvas(false);
            screen->ActivateCanvas(true);
            desk.pumpPending();
            EXPECT_FALSE(fs::exists(dir / "DATA" / "Ann.usr.lock"));
        }
    }
}
