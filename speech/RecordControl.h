#pragma once
// The record control that screens and exercise dialogs embed: a background picture with a record
// toggle, an optional play toggle, an optional level gauge and decoration, and a bar meter that runs
// while the learner records or listens, up to a maximum time. The control owns the buttons and the
// timing; recording, stopping and playing are virtual operations its derived class supplies. Before
// it runs a command it tells its parent (MSG_RECORDCONTROL_COMMAND with the raw button id).
//
//   TSpeechRec rec;                                 // a TRecordControl
//   rec.Create(screen, 1311, nullptr, 1, KEY_TOP_LEFT);
//   rec.Initialize("ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD",
//                  "ANI_SRCONTROLS_PLAYBACK", "", "VOCABULARY", GetLayoutMode());
//   rec.SetMaxRecordTime(5000);
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Animation.h"
#include "framework/Button.h"
#include "platform/ui/ReceivedMessages.h"

class SpeechRecGauge;
class TRecordMeter;
class TTimer;
class TToggleButton;

// Sent to the parent before a command runs: wParam the command or the raw button id (50 record,
// 51 stop recording, 52 play, 53 stop playing), lParam 0.
inline constexpr unsigned MSG_RECORDCONTROL_COMMAND = 0x8068;
// Posted to the control when its playback has ended: wParam the control.
inline constexpr unsigned MSG_PLAY_FINISHED = 0x8018;
// What the control receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kRecordControlMessages =
    std::array{PARLAVO_RECEIVED(MSG_BUTTON_DOWN), PARLAVO_RECEIVED(MSG_BUTTON_UP), PARLAVO_RECEIVED(MSG_PLAY_FINISHED)};
static_assert(platform::ui::firstRepeatedNumber(kRecordControlMessages) == nullptr);

class TRecordControl : public CAnimation {
public:
    enum Command : unsigned { CMD_RECORD = 50, CMD_STOP = 51, CMD_PLAY = 52, CMD_STOP_PLAY = 53 };
    static constexpr UINT kRecordButtonId = 50;
    static constexpr UINT kPlayButtonId = 52;
    static constexpr UINT kMeterId = 99;
    static constexpr unsigned kTimerMs = 50;

    TRecordControl();
    ~TRecordControl() override;

    // Takes the place of the parent's child of that id (whose layout string, when the program's
    // string table has one, then gives the control's position). With a rectangle the window takes
    // it; with `useRegion` 1 and the background already loaded it is cut to frame 0 by the key.
    BOOL Create(TWnd* parent, UINT controlId, const Rect* rect, BOOL useRegion, COLORREF keyColour) override;
    using CAnimation::Create;

    // The full control; the meter, play and decoration artwork may be "" (left out). The position
    // sequence names the background's (and the decoration's) position records.
    void Initialize(const std::string& background, const std::string& meter, const std::string& record,
                    const std::string& play, const std::string& decoration, const std::string& positionSequence,
                    int layoutMode);
    // The short form: a record button and the meter.
    void InitializeCompact(const std::string& background, const std::string& record,
                           const std::string& positionSequence, int layoutMode);

    // The meter runs from 0 to `ms` / 100 and stands at 0.
    void SetMaxRecordTime(std::uint32_t ms);
    void Enable(BOOL enabled);

    // Unselects the record button and stops as the stop command does: the parent hears 51.
    virtual void ForceStop(LPARAM argument);
    // Selects the record button and records as the record command does: the parent hears 50.
    virtual void StartRecording(LPARAM argument);
    // What the derived class supplies: starting (1 on success), stopping (a non-zero argument asks
    // for the recording to be scored), playing and stopping the play-back.
    virtual int Record() { return 0; }
    virtual void Stop(LPARAM argument) {}
    virtual void Play() {}
    virtual void StopPlay() {}

    // The timer's listener (on the user-interface thread).
    void OnRecordTimer(void* event);

    bool IsRecording() const { return m_bRecording; }
    bool IsPlaying() const { return m_bPlaying; }
    bool HasRecording() const { return m_bRecorded; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsInitialized() const { return m_bInitialized; }
    bool IsPositionFromString() const { return m_bPositionFromString; }
    std::uint32_t GetMaxRecordTime() const { return m_nMaxRecordTime; }
    std::uint32_t GetElapsed() const { return m_nElapsed; }
    UINT GetControlId() const { return m_nControlId; }
    TToggleButton* GetRecordButton() const { return m_pRecordButton.get(); }
    TToggleButton* GetPlayButton() const { return m_pPlayButton.get(); }
    SpeechRecGauge* GetGauge() const { return m_pGauge.get(); }
    CAnimation* GetDecoration() const { return m_pDecoration.get(); }
    TRecordMeter* GetMeter() const { return m_pMeter.get(); }
    TTimer* GetRecordTimer() const { return m_pTimer.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A button's completed click, or a command run as one (id 51 for the forced stop). False when
    // the control was destroyed meanwhile.
    bool OnButtonUp(WPARAM id, LPARAM argument);
    void CmdRecord();
    void CmdStop(LPARAM argument);
    void CmdPlay();
    void CmdPausePlay();
    void OnPlayFinished();
    // The control's left and top in its parent for the layout mode.
    Point Position(const std::string& positionSequence, int layoutMode);
    // Loads the background and gives the window its size (frame 0's) and place.
    void LoadBackground(const std::string& background, const std::string& positionSequence, int layoutMode);
    void CreateMeter(const Rect& rect);
    void StartTiming();
    // Handles the messages waiting on this thread; false when a quit was met (it is posted again).
    static bool DispatchWaitingMessages();

    std::uint32_t m_nElapsed = 0;
    std::uint32_t m_nMaxRecordTime = 0;
    std::uint32_t m_nStartTick = 0;
    bool m_bRecorded = false;
    bool m_bRecording = false;
    bool m_bPlaying = false;
    bool m_bPositionFromString = false;
    std::unique_ptr<TToggleButton> m_pRecordButton;
    std::unique_ptr<TToggleButton> m_pPlayButton; // none without play artwork
    bool m_bModelAnnounced = false;
    UINT m_nControlId = 0;
    bool m_bInitialized = false;
    bool m_bEnabled = true;
    std::unique_ptr<SpeechRecGauge> m_pGauge;   // none without meter artwork
    std::unique_ptr<CAnimation> m_pDecoration;  // none without decoration artwork
    std::unique_ptr<TRecordMeter> m_pMeter;
    std::unique_ptr<TTimer> m_pTimer;
    std::string m_strPositionSequence;
};
