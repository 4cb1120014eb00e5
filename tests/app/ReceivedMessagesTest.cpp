// Every receiver's private messages have one meaning per number; one number may mean different
// things to different receivers (platform/ui/ReceivedMessages.h).
#include "exercises/ExerciseBase.h"
#include "exercises/activities/ExHowDoYouSay.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "exercises/activities/ExSeeNSay.h"
#include "exercises/activities/PLVListenAndClick.h"
#include "exercises/games/CanvasCrossword.h"
#include "framework/ControlNotices.h"
#include "framework/FrameWindow.h"
#include "framework/SmackerWin.h"
#include "lessons/CBasicIntro.h"
#include "lessons/CCanvasBasicVoc.h"
#include "lessons/CCanvasTour.h"
#include "lessons/LessonMessages.h"
#include "online/DownloadDialog.h"
#include "online/screens/DataTransferDialog.h"
#include "shell/CanvasCustom.h"
#include "shell/CanvasSignIn.h"
#include "shell/MainFrameMessages.h"
#include "shell/SignInListCtrl.h"
#include "sims/CanvasBasicSims.h"
#include "speech/RecordControl.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

using platform::ui::firstRepeatedNumber;
using platform::ui::ReceivedMessage;

// Each receiver's table is checked by itself, so two tables may share a number without failing
// here. A clash shows only when one table holds the same number under two names. A receiver is
// covered only if it has a row in this array, so a new message table needs a row of its own.
TEST(ReceivedMessages, EachReceiverGivesEachNumberOneMeaning) {
    // The spans let tables of different lengths sit in one array; they view the tables and copy
    // nothing. The labels serve only to name the receiver in a failure.
    const std::pair<const char*, std::span<const ReceivedMessage>> receivers[] = {
        {"main frame", kMainFrameMessages},        {"screen", kCanvasMessages},
        {"dialog", kDialogMessages},               {"sign-in screen", kCanvasSignInMessages},
        {"settings screen", kCanvasCustomMessages}, {"sign-in list", kSignInListMessages},
        {"record control", kRecordControlMessages}, {"movie window", kSmackerWinMessages},
        {"download dialog", kDownloadDialogMessages},
        {"vocabulary screen", kCanvasVocabularyMessages}, {"pronunciation screen", kPronCanvasMessages},
        {"story screen", kCanvasStoryMessages},     {"introduction screen", kBasicIntroMessages},
        {"tour screen", kCanvasTourMessages},       {"crossword screen", kCanvasCrosswordMessages},
        {"activity dialog", kExerciseMessages},     {"see-it-say-it activity", kExSeeItSayItMessages},
        {"see-and-say activity", kExSeeNSayMessages}, {"how-do-you-say activity", kExHowDoYouSayMessages},
        {"listen-and-click activity", kListenAndClickMessages}, {"basic simulation screen", kCanvasBasicSimsMessages},
        {"basic vocabulary screen", kCanvasBasicVocMessages},
        {"data-transfer dialog", kDataTransferMessages},
    };
    for (const auto& [receiver, list] : receivers) {
        // An empty table would pass the next check with nothing compared, so it counts as a
        // failure of its own.
        EXPECT_FALSE(list.empty()) << receiver;
        const ReceivedMessage* repeated = firstRepeatedNumber(list);
        // EXPECT, not ASSERT, lets the loop go on, so one run reports the clashes of every
        // receiver. A null result means no clash, hence the guards before number and name are
        // read.
        EXPECT_EQ(repeated, nullptr) << receiver << " gives " << (repeated ? repeated->number : 0) << " two meanings, one "
                                     << (repeated ? repeated->name : "");
    }
}

// Tries the checker itself: tables that pass alone must clash once joined, as if one receiver got
// both sets of messages.
TEST(ReceivedMessages, ANumberRepeatsOnlyAcrossReceivers) {
    // 0x802B: the download dialog's fetched report; another receiver's click may share it.
    constexpr std::array iconList{ReceivedMessage{0x802B, "MSG_ICONLIST_CLICK"}};
    EXPECT_EQ(firstRepeatedNumber(iconList), nullptr);
    EXPECT_EQ(firstRepeatedNumber(kDownloadDialogMessages), nullptr);
    // The order of joining matters: the dialog's 0x802B comes first, so the icon list's entry is
    // the repeat that gets reported.
    const auto both = platform::ui::joinMessages(kDownloadDialogMessages, iconList);
    const ReceivedMessage* repeated = firstRepeatedNumber(both);
    // ASSERT ends the test here on null, since the next line reads through the pointer.
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->name, "MSG_ICONLIST_CLICK");

    // A derived receiver that lists its base's message again keeps one meaning.
    const auto again = platform::ui::joinMessages(kSignInListMessages, std::array{PARLAVO_RECEIVED(MSG_SIGNIN_START)});
    // MSG_SIGNIN_START now stands twice with the same name and number, which is no clash: a repeat
    // needs a different name on the same number.
    EXPECT_EQ(firstRepeatedNumber(again), nullptr);
    // An activity hears a recognition's end on the sign-in screen's start number: another receiver.
    EXPECT_EQ(firstRepeatedNumber(kExSeeItSayItMessages), nullptr);
    // The sign-in table goes first, so the name expected below is the activity's, met second.
    const auto signInAndActivity = platform::ui::joinMessages(kCanvasSignInMessages, kExSeeItSayItMessages);
    const ReceivedMessage* shared = firstRepeatedNumber(signInAndActivity);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->name, "MSG_SR_DONE");
}

} // namespace
