// The record control's geometry and its bar meter, on the test artwork.
#include "RecordFixture.h"

#include "framework/SpeechRecGauge.h"
#include "framework/StringTable.h"
#include "framework/ToggleButton.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"
#include "speech/RecordMeter.h"

#include <optional>

using namespace recordtest;

namespace {

class RecordControls : public RecordFixture {};

ui::Point topLeft(const TWnd& w) { return RecordFixture::placeOf(w).topLeft(); }

} // namespace

TEST_F(RecordControls, TheFullAndTheCompactFormsTakeTheirPlacesFromTheArtworkOrTheLayoutString) {
    struct Case {
        const char* name;
        const char* background;
        const char* meter;
        const char* play;
        const char* decoration;
        int layoutMode;
        const char* layoutString; // for the placeholder's id, or none
        ui::Point at;
        ui::Point record;
        std::optional<ui::Point> playAt;
        std::optional<ui::Point> decorationAt;
    };
    // An optional part can be absent in two ways, by an empty name or by a name the artwork lacks,
    // and both must leave no child window. In the layout string the first pair serves layout mode
    // 0 and the second mode 2: 012,034 gives {12, 34} and 056,078 gives {56, 78}.
    const std::vector<Case> cases = {
        {"with meter, 640", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_PLAYBACK",
         "ANI_DECORATION", 0, nullptr, kVocabulary640, kRecordAt, kPlayAt, kDecoration640},
        {"with meter, 800", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_PLAYBACK",
         "ANI_DECORATION", 1, nullptr, kVocabulary800, kRecordAt, kPlayAt, kDecoration800},
        {"without meter", "ANI_SRCONTROLS_BGNOMETER", "", "ANI_SRCONTROLS_PLAYBACK", "", 2, nullptr, kVocabulary800,
         kRecordNoMeterAt, kPlayNoMeterAt, std::nullopt},
        {"missing play and decoration art", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_NO_PLAY",
         "ANI_NO_DECORATION", 0, nullptr, kVocabulary640, kRecordAt, std::nullopt, std::nullopt},
        {"layout string, 640", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "", "", 0,
         "012,034,000,000;056,078,000,000;000,000,000;255,255,255;;", {12, 34}, kRecordAt, std::nullopt, std::nullopt},
        {"layout string, 1024", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "", "", 2,
         "012,034,000,000;056,078,000,000;000,000,000;255,255,255;;", {56, 78}, kRecordAt, std::nullopt, std::nullopt},
    };
    // The placeholder created below is a "Static", so that window class has to be registered
    // first.
    ui::registerStandardControls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The string table is shared by the whole program. A layout string left by the previous
        // case would move this case's control as well.
        framework::ProgramStringTable().Clear();
        if (c.layoutString) {
            framework::ProgramStringTable().Set(kPlaceholderId, c.layoutString);
            // The placeholder's own place, 2 by 2 pixels at {1, 1}, differs from every expected
            // position, so a control that merely took it over would fail.
            ui::createWindowEx(0, "Static", "", ui::WS_CHILD, {1, 1, 2, 2}, parent.GetSafeHwnd(), kPlaceholderId);
        }
        TRecordControl control;
        ASSERT_TRUE(control.Create(&parent, kPlaceholderId, nullptr, 1, KEY_TOP_LEFT));
        // This is asked before Initialize: the layout string for the control's id has already been
        // found during Create.
        EXPECT_EQ(control.IsPositionFromString(), c.layoutString != nullptr);
        EXPECT_EQ(ui::getDlgItem(parent.GetSafeHwnd(), kPlaceholderId), control.GetSafeHwnd()) << "in the item's place";
        control.Initialize(c.background, c.meter, "ANI_SRCONTROLS_RECORD", c.play, c.decoration, "VOCABULARY", c.layoutMode);
        desk.pumpPending();

        EXPECT_EQ(placeOf(control), ui::Rect::fromSize(c.at.x, c.at.y, kBackgroundW, kBackgroundH));
        // The corner that is the key is cut away; with a meter the top-left one decides, without
        // one the bottom-left (the meterless artwork has a drawn top edge).
        ASSERT_TRUE(control.GetWindowRegion());
        EXPECT_FALSE(control.GetWindowRegion()->contains({1, kBackgroundH - 2}));
        // The first character of the name is '\0' only when the name is empty. So the "without
        // meter" case expects this point to be kept, and the other five expect it cut away.
        EXPECT_EQ(control.GetWindowRegion()->contains({1, 1}), *c.meter == '\0');

        // The bar meter exists in every case, also in "without meter". The artwork name the table
        // calls meter decides about the gauge instead, which is checked further down.
        ASSERT_TRUE(control.GetMeter());
        EXPECT_EQ(placeOf(*control.GetMeter()), (ui::Rect{34, 116, 121, 120}));
        EXPECT_EQ(ui::getDlgItem(control.GetSafeHwnd(), TRecordControl::kMeterId), control.GetMeter()->GetSafeHwnd());
        EXPECT_EQ(control.GetMeter()->GetLow(), 0);
        // 0 to 10 is the range before a maximum record time is set; SetMaxRecordTime replaces it.
        EXPECT_EQ(control.GetMeter()->GetHigh(), 10);
        EXPECT_EQ(control.GetMeter()->GetBarColor(), GetAppColor("RED"));
        EXPECT_EQ(control.GetMeter()->GetBackColor(), 0u);

        ASSERT_TRUE(control.GetRecordButton());
        EXPECT_EQ(placeOf(*control.GetRecordButton()), ui::Rect::fromSize(c.record.x, c.record.y, kButtonSize, kButtonSize));
        EXPECT_FALSE(control.GetRecordButton()->IsSelected());
        EXPECT_EQ(control.GetRecordButton()->GetControlId(), TRecordControl::kRecordButtonId);
        EXPECT_EQ(control.GetPlayButton() != nullptr, c.playAt.has_value());
        if (c.playAt) {
            EXPECT_EQ(topLeft(*control.GetPlayButton()), *c.playAt);
        }
        EXPECT_EQ(control.GetDecoration() != nullptr, c.decorationAt.has_value());
        if (c.decorationAt) {
            EXPECT_EQ(placeOf(*control.GetDecoration()), ui::Rect::fromSize(c.decorationAt->x, c.decorationAt->y, 16, 16));
        }
        // The gauge follows the meter artwork's name, so code using GetGauge must expect null on a
        // control initialized without one.
        EXPECT_EQ(control.GetGauge() != nullptr, *c.meter != '\0');
        if (control.GetGauge()) {
            EXPECT_EQ(topLeft(*control.GetGauge()), kGaugeAt);
        }
    }
    // The compact controls below, and later tests, must not find the last case's layout string.
    framework::ProgramStringTable().Clear();

    // The short form: the record button and the meter, narrower on the card game's background.
    for (const char* background : {"ANI_SRCONTROLS_EXBACKGROUND", "ANI_SRCONTROLS_GOFISHBACK"}) {
        SCOPED_TRACE(background);
        TRecordControl compact;
        ASSERT_TRUE(compact.Create(&parent, 1647, nullptr, 1, KEY_TOP_LEFT));
        compact.InitializeCompact(background, "ANI_SRCONTROLS_EXRECORD", "HowDoYouSay", 1);
        // Both backgrounds must give the same point: the place follows the layout name and the
        // mode, not the artwork.
        EXPECT_EQ(topLeft(compact), kHowDoYouSay);
        // The background is wrapped in a std::string because == on two char pointers would compare
        // addresses. The bar is 114 - 8 = 106 pixels wide, or 80 - 8 = 72 on the card game's
        // background.
        EXPECT_EQ(placeOf(*compact.GetMeter()), (ui::Rect{8, 37, std::string(background) == "ANI_SRCONTROLS_GOFISHBACK" ? 80 : 114, 43}));
        EXPECT_EQ(placeOf(*compact.GetRecordButton()), (ui::Rect{9, 7, 33, 31}));
        EXPECT_FALSE(compact.GetPlayButton());
        EXPECT_FALSE(compact.GetGauge());
    }
}

TEST_F(RecordControls, TheMeterRunsOverTheMaximumTimeAndPaintsAFullBarPastItsHighBound) {
    TRecordControl control;
    ASSERT_TRUE(control.Create(&parent, kPlaceholderId, nullptr, 1, KEY_TOP_LEFT));
    control.Initialize("ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD",
                       "ANI_SRCONTROLS_PLAYBACK", "", "VOCABULARY", 0);
    TRecordMeter& meter = *control.GetMeter();
    // A position other than 0 is set first, so that the 0 read below proves that SetMaxRecordTime
    // resets it.
    meter.SetPos(7);
    control.SetMaxRecordTime(5000);
    EXPECT_EQ(meter.GetLow(), 0);
    // 5000 ms give a high bound of 50, so one unit of the meter stands for 100 ms.
    EXPECT_EQ(meter.GetHigh(), 50);
    EXPECT_EQ(meter.GetStep(), 1);
    EXPECT_EQ(meter.GetPos(), 0);
    // This check also does work: it leaves the meter at 20 of 50, which the first painting check
    // below measures.
    EXPECT_EQ(meter.SetPos(20), 0) << "the previous position";
    EXPECT_EQ(meter.SetStep(3), 1) << "the previous step";

    // The pixels are read from the desktop's frame, so the meter's rectangle is needed in screen
    // coordinates.
    const ui::Rect onScreen = ui::getWindowRect(meter.GetSafeHwnd());
    const ui::Pixel red = ui::pixelFromRgb(255, 0, 0), black = ui::pixelFromRgb(0, 0, 0);
    // How many pixels of the meter's middle row are red, after the meter painted.
    const auto redCount = [&] {
        // Pending paint messages must run before the frame is read. The single-pixel checks that
        // follow a redCount call rely on this pump too.
        desk.pumpPending();
        int n = 0;
        for (int x = onScreen.left; x < onScreen.right; ++x) n += desk.frame().at(x, onScreen.top + 2) == red;
        return n;
    };
    const int width = onScreen.width();
    // The bar's width is rounded down: on a meter 87 pixels wide, 87 * 20 / 50 gives 34 red
    // pixels.
    EXPECT_EQ(redCount(), width * 20 / 50);
    EXPECT_EQ(desk.frame().at(onScreen.right - 1, onScreen.top + 2), black) << "the background colour";
    // Unlimited, 80 of 50 would ask for 139 pixels on an 87-pixel meter; the bar has to stop at
    // the meter's own width.
    meter.SetPos(80);
    EXPECT_EQ(redCount(), width) << "past the high bound the bar is full";
    meter.SetPos(0);
    EXPECT_EQ(redCount(), 0);
    // The bar was full just before, so black at the left edge shows that a shrinking bar paints
    // its background over the old red.
    EXPECT_EQ(desk.frame().at(onScreen.left, onScreen.top + 2), black);

    // An empty range paints nothing at all: what lay there before stays.
    meter.SetPos(80);
    // Called only for its pump: the full bar must be on the screen before the range becomes empty.
    redCount();
    meter.SetRange(5, 5);
    // Erasing is requested as well, so the check below also shows that the background is not
    // redrawn for an empty range.
    ui::invalidateRect(meter.GetSafeHwnd(), nullptr, true);
    EXPECT_EQ(redCount(), width) << "the last painting stays";
    // With low and high both 5 the range has length 0, and the width must come out as 0 without a
    // division by that length.
    EXPECT_EQ(meter.BarWidth(width), 0);
}
