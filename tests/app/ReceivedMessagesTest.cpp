// Every receiver's private messages have one meaning per number; one number may mean different
// things to different receivers (platform/ui/ReceivedMessages.h).
#include "framework/ControlNotices.h"
#include "framework/FrameWindow.h"
#include "framework/SmackerWin.h"
#include "online/DownloadDialog.h"
#include "shell/CanvasCustom.h"
#include "shell/CanvasSignIn.h"
#include "shell/MainFrameMessages.h"
#include "shell/SignInListCtrl.h"
#include "speech/RecordControl.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

using platform::ui::firstRepeatedNumber;
using platform::ui::ReceivedMessage;

TEST(ReceivedMessages, EachReceiverGivesEachNumberOneMeaning) {
    const std::pair<const char*, std::span<const ReceivedMessage>> receivers[] = {
        {"main frame", kMainFrameMessages},        {"screen", kCanvasMessages},
        {"dialog", kDialogMessages},               {"sign-in screen", kCanvasSignInMessages},
        {"settings screen", kCanvasCustomMessages}, {"sign-in list", kSignInListMessages},
        {"record control", kRecordControlMessages}, {"movie window", kSmackerWinMessages},
        {"download dialog", kDownloadDialogMessages},
    };
    for (const auto& [receiver, list] : receivers) {
        EXPECT_FALSE(list.empty()) << receiver;
        const ReceivedMessage* repeated = firstRepeatedNumber(list);
        EXPECT_EQ(repeated, nullptr) << receiver << " gives " << (repeated ? repeated->number : 0) << " two meanings, one "
                                     << (repeated ? repeated->name : "");
    }
}

TEST(ReceivedMessages, ANumberRepeatsOnlyAcrossReceivers) {
    // 0x802B: the download dialog's fetched report; another receiver's click may share it.
    constexpr std::array iconList{ReceivedMessage{0x802B, "MSG_ICONLIST_CLICK"}};
    EXPECT_EQ(firstRepeatedNumber(iconList), nullptr);
    EXPECT_EQ(firstRepeatedNumber(kDownloadDialogMessages), nullptr);
    const auto both = platform::ui::joinMessages(kDownloadDialogMessages, iconList);
    const ReceivedMessage* repeated = firstRepeatedNumber(both);
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->name, "MSG_ICONLIST_CLICK");

    // A derived receiver that lists its base's message again keeps one meaning.
    const auto again = platform::ui::joinMessages(kSignInListMessages, std::array{PARLAVO_RECEIVED(MSG_SIGNIN_START)});
    EXPECT_EQ(firstRepeatedNumber(again), nullptr);
    // Lesson screens hear a recognition's end on the sign-in list's start number: another receiver.
    const std::array lesson{ReceivedMessage{0x9389, "MSG_SR_DONE"}, ReceivedMessage{0x938A, "MSG_VOC_SCORE"}};
    EXPECT_EQ(firstRepeatedNumber(platform::ui::joinMessages(kCanvasMessages, lesson)), nullptr);
    EXPECT_NE(firstRepeatedNumber(platform::ui::joinMessages(kCanvasSignInMessages, lesson)), nullptr);
}

} // namespace
