#pragma once
// The record control of pronunciation practice: the learner hears the model (played here, or by the
// parent when asked to), records a phrase into "UsrVoice.wav" while the recognizer listens through
// the pass-through microphone, and on stopping the recording is recognised again against the
// expected phrase or phrases. The best matching score becomes a percentage on the level gauge and
// goes to the parent (MSG_RECOBJ_SCORE). The learner can play his recording back.
//
//   TSpeechRec rec;                               // no context yet: no client, records nothing
//   rec.Create(screen, 1311, nullptr, 1, KEY_TOP_LEFT);
//   rec.Initialize(...);                          // as TRecordControl
//   rec.SetContext("EN01VCBN");                   // 0, or 6 when the database lacks it
//   rec.SetExpectedPhrase("the passport");
//   rec.SetModelSound("SND_VS_EN01VSS0014");
//   // parent: MSG_RECOBJ_SCORE wParam = percent, lParam = const std::string* (the matched phrase)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/RecordControl.h"

class CKWSpeechClient;
class TSound;
struct SRResultRecord;

// Sent to the parent after a recognition: wParam the percentage 0 to 100, lParam the address of a
// std::string holding the matched phrase ("" when none), alive only during the message.
inline constexpr unsigned MSG_RECOBJ_SCORE = 0x8017;
// Sent to the parent before a recording starts when the control is asked to let the parent play the
// model: wParam the control, lParam 0.
inline constexpr unsigned MSG_RECOBJ_PLAY_MODEL = 0x803E;

class TSpeechRec : public TRecordControl {
public:
    static constexpr const char* kRecordFile = "UsrVoice.wav";
    static constexpr int kMicOnAttempts = 100;

    // With a name, the context is set at once.
    explicit TSpeechRec(const std::string& contextName = {});
    ~TSpeechRec() override;

    // 0, or 6 when the context could not be opened (then recording does nothing).
    int SetContext(const std::string& contextName);
    void SetExpectedPhrase(const std::string& phrase);
    // An empty phrase is ignored.
    void AddExpectedPhrase(const std::string& phrase);
    void ClearExpectedPhrases();
    // A new model makes the recording stale: the play button is disabled until the next recording.
    void SetModelSound(const std::string& soundName);
    std::string GetModelSound() const { return m_strModelSound; }
    void SetNotifyParent(bool notify) { m_bNotifyParent = notify; }

    void Activate();
    int Deactivate();
    int ReconnectClient();
    void DisconnectClient();

    // 0 stays 0, 1 to 29 are raised by 10, more by 15 up to 100; shown and sent to the parent.
    void SetGaugePercentage(int value, const std::string& phrase);
    static int Percentage(int value);

    void ForceStop(LPARAM argument) override;
    int Record() override;
    void Stop(LPARAM argument) override;
    void Play() override;
    void StopPlay() override;

    // The speech client's callbacks (on the user-interface thread).
    int ClientResultCB(SRResultRecord* result);
    void ClientStateCB(int state, int parameter);
    // The play-back sound's listener (on the sound timer thread).
    void OnSoundEvent(void* event);

    bool IsContextOpen() const { return m_bContextOpen; }
    bool IsNotifyParent() const { return m_bNotifyParent; }
    const std::string& GetExpectedPhrase() const { return m_strExpected; }
    const std::vector<std::string>& GetExpectedPhrases() const { return m_expected; }
    const std::string& GetRecordFile() const { return m_strRecordFile; }
    int GetLastPercentage() const { return m_nLastPercentage; }
    std::int32_t GetSavedTimeOut() const { return m_nSavedTimeOut; }
    CKWSpeechClient* GetClient() const { return m_pClient.get(); }

private:
    // The entry of the result being delivered that matches an expected phrase, in `match`.
    bool FindMatch(const SRResultRecord& best, SRResultRecord& match);
    void ReleaseSound();
    HWND ParentWindow() const;

    bool m_bNotifyParent = false;
    bool m_bContextOpen = false;
    std::vector<std::string> m_expected;
    std::string m_strModelSound;
    std::string m_strRecordFile = kRecordFile;
    std::string m_strExpected;
    int m_nLastPercentage = 0;
    std::unique_ptr<CKWSpeechClient> m_pClient;
    // The play-back sound; the sound manager deletes it once it is killed.
    TSound* m_pSound = nullptr;
    std::int32_t m_nSavedTimeOut = 0;
    // Set while the destructor stops a live recording: callbacks met in its waits do nothing.
    bool m_bClosing = false;
};
