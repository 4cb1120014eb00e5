/*
 * Checks which CD a chapter is on and how the learner is asked for a disc that is not there. The
 * CDTable tests call the lookup functions directly: first the built-in table, then the course
 * items, whose CD takes precedence over it. The CDChange tests go through the app, whose disc
 * search opens a modal dialog. Such a dialog holds up its caller, so a hook has to be installed
 * beforehand to press the buttons.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ShellFixture.h"
#include "data/DataList.h"
#include "data/GlobalRecords.h"
#include "framework/PushButton.h"

namespace {

using namespace shell_test;

// The CD of chapters "01" to "30", one column per language.
struct LanguageColumn {
    const char* language;
    // Digit n - 1 is the CD of chapter n, so the test loop needs exactly 30 digits here.
    const char* cds;
};
const LanguageColumn kColumns[] = {
    {"French", "332222222333222233332333223333"},
    {"German", "222222222223333322233333333332"},
    {"Spanish", "222222222233333222233333333332"},
    {"English", "222223233233332223333322233332"},
};

// Pads to two digits, 7 to "07", because the lookup takes "5" and "1" for unknown chapters.
std::string chapterId(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST(CDTable, ChaptersOneToThirtyByLanguage) {
    for (const LanguageColumn& column : kColumns) {
        for (int n = 1; n <= 30; ++n) {
            SCOPED_TRACE(std::string(column.language) + " " + chapterId(n));
            // For English and chapter "06" the digit is cds[5], '3', and subtracting '0' makes it
            // the number 3.
            EXPECT_EQ(shell::BuiltInCDForChapter(chapterId(n), column.language), column.cds[n - 1] - '0');
        }
    }
}

TEST(CDTable, OtherChaptersAndLanguages) {
    struct Case {
        const char* chapter;
        const char* language;
        int cd;
    };
    // Ids and languages must match exactly: "cultural", "5" and "english" give 99. An unknown
    // language gives 99 even for "00" and "CULTURAL", which German and English find on CDs 1 and
    // 4.
    const Case cases[] = {
        {"A1", "French", 99}, {"00", "German", 1}, {"50", "English", 1}, {"55", "Spanish", 1},
        {"56", "English", 99}, {"CULTURAL", "English", 4}, {"40", "English", 99}, // a downloaded chapter
        {"31", "French", 99}, {"5", "English", 99}, {"1", "French", 99}, {"", "English", 99},
        {"cultural", "English", 99}, {"01", "Italian", 99}, {"00", "Italian", 99},
        {"CULTURAL", "Italian", 99}, {"01", "english", 99}, {"01", "", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chapter) + " " + c.language);
        EXPECT_EQ(shell::BuiltInCDForChapter(c.chapter, c.language), c.cd);
    }
}

std::unique_ptr<CDATAGCourseItems> item(const char* chapter, int cd) {
    auto record = std::make_unique<CDATAGCourseItems>();
    record->m_strChapter = chapter;
    record->m_nValue1 = cd;
    return record;
}

TEST(CDTable, CourseItemsNameTheCDFirst) {
    DataList items;
    items.SetMode(DataList::Ordered);
    items.Add(item("05", 0)); // CD 0: not given
    items.Add(item("07", 4));
    items.Add(item("07", 1)); // a later record of the same chapter does not count
    items.Add(item("40", 3));
    items.Add(item("5", 4));
    EXPECT_EQ(shell::CDForChapter("05", &items, "English"), 2);
    EXPECT_EQ(shell::CDForChapter("07", &items, "English"), 4);
    // The built-in table has no CD for "40" or for Italian, so the 3 comes from the record.
    EXPECT_EQ(shell::CDForChapter("40", &items, "Italian"), 3);
    EXPECT_EQ(shell::CDForChapter("06", &items, "English"), 3);
    EXPECT_EQ(shell::CDForChapter("06", nullptr, "English"), 3);
}

// The Cancel test expects these sizes again: 300 by 160 for the dialog, 60 by 20 for the button.
// CD 4 is the one face here, so asking for CD 7 runs without one.
void cdArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_BACK4", 1, 300, 160, 40);
    AddArtwork(w, "ANI_CDCHANGE_OK", 2, 60, 20, 50, 3);
    AddArtwork(w, "ANI_CDCHANGE_CANCEL", 3, 60, 20, 60, 3);
    AddArtwork(w, "ANI_BUTTONS_CLOSE", 4, 9, 9, 70);
}

class CDChange : public ShellWindowTest {
protected:
    CDChange() : ShellWindowTest("VOLUME_LABEL = \"PARLAVO\"\nLanguage = \"English\"\n", cdArtwork) {}
    // Answers each question of the CD search with a click on a button of the dialog.
    void AnswerWith(unsigned buttonId) {
        // The hook holds buttonId by value and so can outlive this call. The measurements precede
        // the click because the click ends the dialog.
        ui::setModalDialogHook([this, buttonId](ui::HWND dialog) {
            ++shown;
            const Rect client = ui::getClientRect(dialog);
            backdropSize = {client.width(), client.height()};
            const ui::HWND button = ui::getDlgItem(dialog, buttonId);
            ASSERT_TRUE(button);
            buttonRect = ui::mapWindowRect({}, dialog, ui::getWindowRect(button));
            Click(button, {5, 5});
        });
    }
    int shown = 0;
    ui::Size backdropSize;
    Rect buttonRect;
};

TEST_F(CDChange, TheChapterCDComesFromTheFramesCourseItemsAndTheLabelFromTheCurrentCD) {
    frame.info.m_GlobalDataManager.m_dlCourseItems.SetMode(DataList::Ordered);
    // The English table puts "08" on CD 3, so the answer 4 shows that the frame's record was used.
    frame.info.m_GlobalDataManager.m_dlCourseItems.Add(item("08", 4));
    EXPECT_EQ(app.GetCDForChapter("08"), 4);
    EXPECT_EQ(app.GetCDForChapter("06"), 3);
    app.GetCDLocation().SetCurrentCD(4);
    // The label ends in the current CD, 4, although the argument is 1.
    EXPECT_EQ(app.GetVolumeLabelText(1), "PARLAVO4");
    app.GetCDLocation().SetCurrentCD(12);
    EXPECT_EQ(app.GetVolumeLabelText(12), "PARLAVO12");
}

TEST_F(CDChange, CancelGivesUpTheSearch) {
    app.SetCdPath("AUTO");
    int scans = 0;
    // No mounted volume means a failed search, which brings up the dialog; Cancel must not start a
    // second scan.
    app.GetCDLocation().SetVolumeScanner([&] {
        ++scans;
        return std::vector<framework::MountedVolume>{};
    });
    app.GetCDLocation().SetCurrentCD(4);
    AnswerWith(CCDChangeDialog::kCancelButtonId);
    EXPECT_EQ(app.GetCDPath(), "");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(scans, 1);
    // The face of CD 4 sizes the dialog; the button stands where its layout string puts it.
    EXPECT_EQ(backdropSize, (ui::Size{300, 160}));
    EXPECT_EQ(buttonRect, (Rect{199, 187, 259, 207}));
}

TEST_F(CDChange, OkSearchesAgainUntilTheDiscIsThere) {
    std::vector<framework::MountedVolume> volumes;
    app.GetCDLocation().SetVolumeScanner([&] { return volumes; });
    app.GetCDLocation().SetCurrentCD(2);
    ui::setModalDialogHook([&](ui::HWND dialog) {
        ++shown;
        // The disc appears during the second dialog: two searches fail, each followed by a
        // question, and the search after the second OK finds the label "PARLAVO2" for CD 2.
        if (shown == 2) volumes.push_back({"/media/cdrom", "PARLAVO2", true});
        Click(ui::getDlgItem(dialog, CCDChangeDialog::kOkButtonId), {5, 5});
    });
    EXPECT_EQ(app.GetCDPath(), "/media/cdrom");
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(app.asked, 2);
}

TEST_F(CDChange, ButtonsEndTheDialogWithTheirAnswers) {
    struct Case {
        unsigned id;
        int result;
    };
    for (const Case& c : {Case{CCDChangeDialog::kOkButtonId, 1}, Case{CCDChangeDialog::kCancelButtonId, 2}}) {
        AnswerWith(c.id);
        EXPECT_EQ(shell::AskForCD(4), c.result);
    }
    // A missing face or button artwork is logged; the dialog still runs.
    AnswerWith(CCDChangeDialog::kCancelButtonId);
    EXPECT_EQ(shell::AskForCD(7), 2);
    // Another button id goes to the base, which leaves the dialog open.
    ui::setModalDialogHook([&](ui::HWND dialog) {
        // No button has the id 1234. The OK message after it is needed to end the modal dialog and
        // let AskForCD return.
        ui::sendMessage(dialog, MSG_BUTTON_UP, 1234, 0);
        EXPECT_TRUE(ui::isWindowVisible(dialog));
        ui::sendMessage(dialog, MSG_BUTTON_UP, CCDChangeDialog::kOkButtonId, 0);
    });
    EXPECT_EQ(shell::AskForCD(4), 1);
}

} // namespace
