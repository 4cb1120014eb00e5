/*
 * Helpers shared by the activity dialogs: they choose the library that holds the word sounds, fill
 * and read the typing box, move the character bar, and set up recording and layout. They keep no
 * state of their own; what lasts is stored in the dialog, the control or the position passed in.
 * Recording goes in steps: CreateCompactRecordControl gives the dialog its control,
 * EndRecordingLater posts the dialog a message, and EndRecording stops a recording that is still
 * running.
 */
#include "exercises/activities/ActivitySupport.h"

#include <memory>

#include "exercises/CanvasExercise.h"
#include "exercises/ExerciseBase.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutAnchor.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainFrame.h"
#include "speech/SpeechRec.h"
#include "shell/MainApp.h"

namespace {
// The course mode of a downloaded chapter; the screen's kinds of library.
constexpr int kDownloadedCourse = 2;
constexpr int kChapterLibraryKind = 0;
constexpr int kOwnLibraryKind = 1;
constexpr std::uint32_t kLongestRecordingMs = 20000;
} // namespace

bool InDownloadedChapter() {
    const CMainApp* app = GetMainApp();
    return app && app->m_nCourseMode == kDownloadedCourse;
}

void OpenWordSoundLibrary(CCanvasExercise* screen) {
    if (screen) screen->OpenLibrary(InDownloadedChapter() ? kChapterLibraryKind : kOwnLibraryKind);
}

InfoManager* ActivityInfo() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

void SetBoxText(TEditBox* box, const std::string& text) {
    if (!box || !box->HasWindow()) return;
    box->SetText(text);
    const auto end = static_cast<platform::ui::LPARAM>(text.size());
    // Start and end of the selection are equal, so no text is selected and the caret stands after
    // the last character; the next message scrolls it into view.
    platform::ui::sendMessage(box->GetSafeHwnd(), platform::ui::EM_SETSEL, static_cast<platform::ui::WPARAM>(end), end);
    platform::ui::sendMessage(box->GetSafeHwnd(), platform::ui::EM_SCROLLCARET, 0, 0);
}

std::string BoxText(const TEditBox* box) {
    return box && box->HasWindow() ? platform::ui::getWindowText(box->GetSafeHwnd()) : std::string();
}

void ShowCharBarAt(TFrameWindow* frame, bool show, platform::ui::Point& position) {
    auto* main = dynamic_cast<CMainFrame*>(frame);
    if (!main) return;
    if (show)
        main->ShowCharBar(true, &position);
    else
        position = main->ShowCharBar(false);
}

void ShowAndRepaint(TButtonFlex* button) {
    if (!button || !button->HasWindow()) return;
    platform::ui::showWindow(button->GetSafeHwnd(), platform::ui::SW_SHOW);
    platform::ui::invalidateRect(button->GetSafeHwnd(), nullptr, true);
}

void EndRecordingLater(CExerciseBase& dialog) {
    // Posted rather than sent, so the caller finishes its own work on the score before the dialog
    // handles the message.
    if (dialog.HasWindow()) platform::ui::postMessage(dialog.GetSafeHwnd(), MSG_END_RECORDING, 0, 0);
}

void EndRecording(CExerciseBase& dialog) {
    if (dialog.m_pRecordControl && dialog.m_pRecordControl->IsRecording()) dialog.m_pRecordControl->ForceStop(0);
}

void CreateCompactRecordControl(CExerciseBase& dialog, unsigned controlId) {
    dialog.m_pRecordControl = std::make_unique<TSpeechRec>();
    // After a failure the dialog still owns the control, but without its setup: a non-null
    // m_pRecordControl does not prove that recording is possible.
    if (!dialog.m_pRecordControl->Create(&dialog, controlId, nullptr, 0, 0)) return;
    dialog.m_pRecordControl->InitializeCompact("ANI_SRCONTROLS_EXBACKGROUND", "ANI_SRCONTROLS_EXRECORD", "HowDoYouSay",
                                               GetLayoutMode());
    dialog.m_pRecordControl->SetMaxRecordTime(kLongestRecordingMs);
    dialog.m_pRecordControl->SetNotifyParent(true);
}

void AnchorOnReference(CExerciseBase& dialog, TWnd& control, const platform::ui::Rect& reference, int sizeMode,
                       int positionMode) {
    namespace ui = platform::ui;
    if (!dialog.HasWindow() || !control.HasWindow()) return;
    const ui::Rect client = ui::getClientRect(dialog.GetSafeHwnd());
    // Multiplying first keeps the fraction: in a client area 600 wide, a reference x of 50 gives
    // 50 * 600 / 400 = 75, while 600 / 400 taken first would round down to 1.
    const auto sx = [&](int v) { return v * client.width() / kSpeakingReference.right; };
    const auto sy = [&](int v) { return v * client.height() / kSpeakingReference.bottom; };
    const ui::Rect own = ui::getWindowRect(control.GetSafeHwnd());
    ui::Rect at{sx(reference.left), sy(reference.top), sx(reference.right), sy(reference.bottom)};
    ui::Rect anchored = reference;
    // Just the corner is scaled. The anchor's rectangle gets the control's own size as well, so
    // that both describe the same unscaled control.
    if (sizeMode == 0) {
        at = ui::Rect::fromSize(at.left, at.top, own.width(), own.height());
        anchored = ui::Rect::fromSize(reference.left, reference.top, own.width(), own.height());
    } else if (sizeMode == 4 && reference.height() > 0) {
        // The scaled height decides the width: a reference of 80 x 60 in a client area of 800 x
        // 450 becomes 90 high and 90 * 80 / 60 = 120 wide, not 160.
        at.right = at.left + at.height() * reference.width() / reference.height();
    }
    ui::moveWindow(control.GetSafeHwnd(), at);
    auto anchor = std::make_unique<LayoutAnchor>(&dialog);
    anchor->SetReference(kSpeakingReference, anchored);
    anchor->m_nSizeMode = sizeMode;
    anchor->m_nPositionMode = positionMode;
    dialog.AddAnchor(control.GetSafeHwnd(), std::move(anchor));
}
