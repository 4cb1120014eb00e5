#pragma once
// A signed-in learner's exercise screen without the program: the learner fixture of the shell tests
// with the screen's artwork, texts and text styles, a chapter's activity records given by the test,
// a stand-in activity dialog that reports the buttons and commands it receives, and the message
// boxes shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "exercises/ActivityTable.h"
#include "exercises/CanvasExercise.h"
#include "exercises/ExerciseBase.h"
#include "exercises/Register.h"
#include "framework/ButtonFlex.h"
#include "framework/ControlPalette.h"
#include "framework/Dialog.h"
#include "framework/EditBox.h"
#include "framework/TextStyle.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/ScreenIds.h"
#include "tests/shell/LearnerFixture.h"

namespace exercise_test {

using namespace learner_test;

inline const std::string kExerciseVariables = R"(TITLE = "Parlavo"
Implementation8 = "Complete"
Implementation12 = "How do you say"
Implementation13 = "Drag"
Implementation27 = "Talk"
Implementation29 = "Match"
Implementation30 = "Choose"
Implementation6 = "Retired six"
Category5 = "Story"
Category6 = "Action"
BUTTON1 = "One"
BUTTON2 = "Two"
BUTTON3 = "Three"
HEADING = "Heading"
GRAMMAR = "Grammar"
DrillSound = "Drill"
ExtCourseGram = "Gram"
EXERCISE_BACKGROUND = RGB(0, 64, 128)
)";

inline void ExerciseArtwork(resources::LibraryWriter& w) {
    CheckArtwork(w);
    AddArtwork(w, "ANI_RADIO", 2001, 16, 16, 40, 4);
    AddArtwork(w, "ANI_PANEL", 2002, 30, 30, 60);
    AddArtwork(w, "ANI_FLEX2", 2003, 30, 30, 80, 4);
    AddArtwork(w, "ANI_LIGHT", 2004, 10, 10, 90, 2);
    AddArtwork(w, "ANI_TAB", 2005, 30, 30, 100, 2);
    AddArtwork(w, "ANI_TEXTART", 2006, 16, 16, 110, 4);
    AddArtwork(w, "ANI_EXERCISE_ITEMS_SCORE", 2007, 32, 35, 120, 11);
}

// A template of our own for the stand-in dialog: a child of the screen.
inline constexpr unsigned kStandInTemplate = 59001;

inline void RegisterStandInTemplate() {
    platform::ui::DialogTemplate t;
    t.style = platform::ui::WS_CHILD;
    t.cx = 200;
    t.cy = 150;
    t.fontFace = "MS Sans Serif";
    t.fontPoints = 8;
    // A placeholder where the feedback picture goes, as some activities' templates hold one.
    t.items = {{platform::ui::WC_STATIC, kFeedbackPlaceholderId, "", 0, 150, 5, 20, 20}};
    framework::RegisterDialogTemplate(kStandInTemplate, t);
}

// Shows the first `shown` of the buttons handed to it and records the commands it receives.
class StandInDialog : public CExerciseBase {
public:
    StandInDialog(CCanvasExercise* screen, int shown) : CExerciseBase(kStandInTemplate, screen, "", "Title"), m_nShown(shown) {}
    void SetButtons(TButtonFlex* b1, TButtonFlex* b2, TButtonFlex* b3) override {
        buttons = {b1, b2, b3};
        for (int i = 0; i < m_nShown; ++i)
            if (buttons[static_cast<std::size_t>(i)])
                platform::ui::showWindow(buttons[static_cast<std::size_t>(i)]->GetSafeHwnd(), platform::ui::SW_SHOW);
    }
    int OnExerciseCommand(unsigned command, int value) override {
        commands.emplace_back(command, value);
        return 1;
    }
    std::vector<TButtonFlex*> buttons;
    std::vector<std::pair<unsigned, int>> commands;

private:
    int m_nShown;
};

// Installs a maker for the test and puts the former one back.
class MakerGuard {
public:
    MakerGuard(int type, ActivityDialogMaker maker) : m_nType(type), m_previous(SetActivityDialogMaker(type, std::move(maker))) {}
    ~MakerGuard() { SetActivityDialogMaker(m_nType, std::move(m_previous)); }
    MakerGuard(const MakerGuard&) = delete;
    MakerGuard& operator=(const MakerGuard&) = delete;

private:
    int m_nType;
    ActivityDialogMaker m_previous;
};

// The program's own makers registered for a test; every type's former maker is put back after it.
class RegisteredExerciseScreens {
public:
    static constexpr int kTypes = 100;
    RegisteredExerciseScreens() {
        for (int type = 0; type < kTypes; ++type) m_previous.push_back(FindActivityDialogMaker(type));
        RegisterExerciseScreens();
    }
    ~RegisteredExerciseScreens() {
        for (int type = 0; type < kTypes; ++type) SetActivityDialogMaker(type, std::move(m_previous[static_cast<std::size_t>(type)]));
    }
    RegisteredExerciseScreens(const RegisteredExerciseScreens&) = delete;
    RegisteredExerciseScreens& operator=(const RegisteredExerciseScreens&) = delete;

private:
    std::vector<ActivityDialogMaker> m_previous;
};

// One activity record: key, type, category, instructions, order.
struct Rec {
    int key;
    int type;
    int category;
    const char* instructions;
    int order;
};

class ExerciseTest : public LearnerTest {
protected:
    explicit ExerciseTest(const std::string& variables = {},
                          const std::function<void(resources::LibraryWriter&)>& artwork = ExerciseArtwork)
        : LearnerTest(kExerciseVariables + variables, artwork) {}
    void SetUp() override {
        LearnerTest::SetUp();
        RegisterStandInTemplate();
        TTextManager* text = app.GetTextManager();
        for (std::uint16_t id : {12, 13, 27, 31, 46, 47, 48})
            text->AddStyle(std::make_unique<TTextStyle>(10, "Arial", 400, false, true, false, false, false), id);
        desk.setMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return ui::IDOK;
        });
        DefaultInstructions(4, "Listen and choose");
        DefaultInstructions(5, "Look and say");
    }
    void TearDown() override {
        screen.reset();
        desk.setMessageBoxHook({});
        LearnerTest::TearDown();
    }
    void Records(const std::vector<Rec>& records) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlChapterActivitiesManager;
        list.RemoveAll();
        // A sort keeps the walk of keys it met before: start afresh, as a newly read chapter does.
        list.GetMap()->OrderMap().RemoveAll();
        for (const Rec& r : records) {
            auto record = std::make_unique<CDATACActivitiesManager>();
            record->m_nID = static_cast<std::uint32_t>(r.key);
            record->m_nActivityType = static_cast<std::uint32_t>(r.type);
            record->m_nCategory = static_cast<std::uint32_t>(r.category);
            record->m_strText1 = r.instructions;
            record->m_nOrder = r.order;
            list.Add(std::move(record));
        }
        list.Sort();
    }
    void DefaultInstructions(int type, const char* text) {
        auto record = std::make_unique<CDATAGActivitiesImplementation>();
        record->m_nID = static_cast<std::uint32_t>(type);
        record->m_strText2 = text;
        // The list is keyed by the activity type.
        DataList& list = frame.info.m_GlobalDataManager.m_dlChapterActivitiesImplementations;
        ASSERT_NE(list.GetMap(), nullptr);
        list.GetMap()->SetAt(static_cast<std::uint32_t>(type), std::move(record));
        list.Sort();
    }
    // Makes the screen for `id` (once) and activates it; the first row is shown by the message loop.
    template <class Screen = CCanvasExercise>
    Screen& Open(std::uint16_t id) {
        if (!screen) {
            auto made = std::make_unique<Screen>();
            made->SetCanvasId(id);
            EXPECT_TRUE(made->Create("CCanvasExercise", "BCK_MEDIA"));
            ui::showWindow(made->GetSafeHwnd(), ui::SW_SHOW);
            screen = std::move(made);
        }
        screen->ActivateCanvas(true);
        desk.pumpPending();
        return static_cast<Screen&>(*screen);
    }
    void Post(unsigned command, int value = 0) {
        ui::postMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, command, value);
        desk.pumpPending();
    }
    // The rows as "[header]" or "caption", top to bottom.
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (const auto& item : screen->GetItems())
            out.push_back(item->IsHeader() ? "[" + item->m_strText + "]" : item->m_strText);
        return out;
    }
    static bool Visible(const TWnd* control) {
        return control && control->HasWindow() && ui::isWindowVisible(control->GetSafeHwnd());
    }
    Rect ChildRect(const TWnd& child) const {
        return ui::mapWindowRect({}, screen->GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd()));
    }

    std::unique_ptr<CCanvasExercise> screen;
    std::vector<std::string> boxes;
};

// The colour the text of `box` is shown in, and the box's own text colour as the screen shows it:
// the same unless the box draws its text in another colour (the system's grey of a disabled box).
inline std::pair<platform::ui::Pixel, platform::ui::Pixel> ShownAndOwnInk(const TEditBox& box) {
    const std::vector<platform::ui::ShownText> texts = platform::ui::shownTexts(box.GetSafeHwnd());
    platform::ui::Bitmap scratch(1, 1);
    platform::ui::DeviceContext dc(scratch);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    const platform::ui::Pixel own = dc.resolve(box.GetTextColour());
    return {texts.empty() ? ~own : texts.front().ink, own};
}

} // namespace exercise_test
