#pragma once
// The see-it-say-it activity: a picture and up to five foreign phrases; the learner presses RECORD
// and says the phrase that fits the picture. The listening cycle names the phrase said; a right one
// turns green and scores, a wrong one turns red, and the next item follows 1.5 seconds later.
#include <array>
#include <memory>

#include "exercises/SpeechCycle.h"
#include "exercises/activities/ItemActivity.h"

class CCenterPanel;
class TEditBox;
class TPicture;
class TPushButton;
class TRecordMeter;

// What the see-it-say-it activity receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kExSeeItSayItMessages =
    platform::ui::joinMessages(kExerciseMessages, std::array{PARLAVO_RECEIVED(MSG_SR_DONE)});
static_assert(platform::ui::firstRepeatedNumber(kExSeeItSayItMessages) == nullptr);

class CExSeeItSayIt : public CExItemActivity {
public:
    static constexpr int kType = 28;
    static constexpr unsigned kTemplate = 357;
    static constexpr std::size_t kRows = 5;
    static constexpr unsigned kRecordCommand = 111;
    static constexpr unsigned kFirstRowId = 115;
    static constexpr unsigned kMessageId = 112;
    static constexpr unsigned kFirstSpeakerId = 121;
    static constexpr unsigned kGaugeId = 99;
    static constexpr unsigned kScoreId = 127;
    static constexpr unsigned kCounterId = 128;

    CExSeeItSayIt(CCanvasExercise* screen, int key, bool preTest);
    ~CExSeeItSayIt() override;

    void OnShow() override;
    int OnHide() override;
    int OnExerciseCommand(unsigned command, int value) override;

    SpeechCycle& GetCycle() { return *m_pCycle; }
    TEditBox* GetRow(int i) const { return m_rows[static_cast<std::size_t>(i)].get(); }
    TPushButton* GetSpeaker(int i) const { return m_speakers[static_cast<std::size_t>(i)].get(); }
    TButtonFlex* GetRecordButton() const { return m_pRecord.get(); }
    TRecordMeter* GetGauge() const { return m_pGauge.get(); }
    TEditBox* GetMessageLine() const { return m_pMessage.get(); }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    CCenterPanel* GetRecordPanel() const { return m_pPanel.get(); }
    int GetGrammarPart() const { return m_nGrammarPart; }
    // The phrase the learner is expected to say for answer `j` of the item on show.
    std::string ExpectedPhrase(std::size_t j) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    void DestroyControls();
    void ShowItem(int n);
    void Advance() override;
    void Accept(int index);
    void OnRecord();
    std::vector<std::string> Phrases() const;

    std::unique_ptr<SpeechCycle> m_pCycle;
    int m_nGrammarPart = -1;
    std::unique_ptr<TPicture> m_pPicture;
    std::array<std::unique_ptr<TEditBox>, kRows> m_rows;
    std::array<std::unique_ptr<TPushButton>, kRows> m_speakers;
    std::unique_ptr<CCenterPanel> m_pPanel;
    std::unique_ptr<TButtonFlex> m_pRecord;
    std::unique_ptr<TButtonFlex> m_pGaugeFrame;
    std::unique_ptr<TRecordMeter> m_pGauge;
    std::unique_ptr<TEditBox> m_pMessage;
    bool m_bShown = false;
};
