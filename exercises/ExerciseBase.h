#pragma once
// The base of every activity dialog of the exercise screen: a child dialog on the exercise
// background with a feedback picture in its top right corner, a tooltip fed by hot phrases, the
// screen's three panel buttons (whose commands come back through OnExerciseCommand), the correct,
// wrong and praise sounds, the shuffles the activities deal their items with, and the recording of
// a finished activity's score in the learner's progress.
#include <memory>
#include <string>

#include "framework/ControlNotices.h"
#include "framework/PLVDialog.h"
#include "framework/ToolTip.h"

class CAnimation;
class CCanvasExercise;
class TButtonFlex;
class TFrameWindow;
class TSpeechRec;

// Sent to an activity dialog: play the correct (wParam 1) or wrong sound; then the praise. The first
// shares its number with the movie window's MSG_MOVIE_STARTED, so only the dialog's own map reads it.
inline constexpr unsigned MSG_EXERCISE_RESULT_SOUND = 0x8065;
inline constexpr unsigned MSG_EXERCISE_PRAISE = 0x8066;

// What every activity dialog receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kExerciseMessages = platform::ui::joinMessages(
    kDialogMessages, std::array{PARLAVO_RECEIVED(MSG_EXERCISE_RESULT_SOUND), PARLAVO_RECEIVED(MSG_EXERCISE_PRAISE)});
static_assert(platform::ui::firstRepeatedNumber(kExerciseMessages) == nullptr);

// The layout item of the feedback picture (its rectangle and artwork) and the template control
// some activities hold in its place.
inline constexpr unsigned kFeedbackLayoutId = 61236;
inline constexpr unsigned kFeedbackPlaceholderId = 1262;

class CExerciseBase : public PLVDialog {
public:
    // `unused` is kept for the activities' calls; `title` is the dialog's title text.
    CExerciseBase(unsigned templateId, CCanvasExercise* screen, const std::string& unused, const std::string& title);
    ~CExerciseBase() override;

    // The screen's BUTTON1, BUTTON2 (or the lamp button) and BUTTON3; the base shows all three.
    virtual void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3);
    // The tip of the hot phrase under the mouse; empty here.
    virtual std::string GetToolTipText();
    virtual void OnShow();
    // The results recorded since the dialog was shown.
    virtual int OnHide();
    // A command of the panel buttons (less 20000) or of a button of the dialog; non-zero when handled.
    virtual int OnExerciseCommand(unsigned command, int value);

    bool OnInitDialog() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    // Shows the companion (behind `follow` in the z-order when given) or hides it.
    void ShowCompanionWindow(TWnd* follow);
    void HideCompanionWindow();
    // -1 hides; 0 right, 1 wrong; 3, 4 and 5 one of frames 2-4, 5-7 or 8-10 by the tick count; any
    // other number that frame.
    void ShowFeedbackAnimation(int kind);
    void ShowResultFeedback(int correct);
    // The correct (1) or wrong sound as the frame's prompt, waiting for its end; only with sound on.
    int PlayCorrectWrong(int correct);
    // One of the four praises by the tick count, sound on or not.
    int PlayPraise();
    // Records the score (section 7 on the grammar exercise screens) with the greater ordinal; a score
    // of 100 is praised first.
    int RecordExerciseResult(int score, int ordinal);

    // `count` values of `src` from index `start` on, taken round the first `wrap` entries, shuffled
    // into `dst`; fewer than two values or no entries to take from leave `dst` as it was.
    static void ShuffleItems(int dst[], const int src[], int count, int start, int wrap);
    // A permutation of 0-3 from the running random sequence (no seeding).
    static void ShuffleFour(int out[4]);

    CCanvasExercise* GetScreen() const { return m_pScreen; }
    CAnimation* GetFeedbackAnimation() const { return m_pFeedbackAnim.get(); }
    TToolTip& GetToolTip() { return m_ToolTip; }
    const std::string& GetLastResultTime() const { return m_strLastResultTime; }
    int GetAttempts() const { return m_nAttempts; }
    const std::string& GetTitleText() const { return m_strTitle; }

    int m_bSoundOn = 0;
    int m_nActivityOrdinal = 0;
    platform::ui::Point m_ptCharBar;
    TFrameWindow* m_pMainFrame = nullptr; // borrowed
    std::unique_ptr<TWnd> m_pCompanion;
    int m_nProgressSection = 0;
    int m_nActivityType = 0;
    std::unique_ptr<CAnimation> m_pFeedbackAnim;
    std::unique_ptr<TSpeechRec> m_pRecordControl;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy();

    CCanvasExercise* m_pScreen; // borrowed: the screen owns the dialog
    TToolTip m_ToolTip{32, 20};
    std::string m_strLastResultTime;
    int m_nAttempts = 0;
    std::string m_strTitle;
};
