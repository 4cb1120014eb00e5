#pragma once
// The orientation tour: a Smacker movie that walks the learner through the program, centred on the
// screen with a strip of PLAY/PAUSE and STOP under it. Tours 1 and 2 name themselves in the lesson
// bar and keep the strip under the movie; any other tour leaves the strip where it was designed.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Canvas.h"
#include "framework/ControlNotices.h"

class TButtonFlex;
class TPicture;
class TSmackerWin;

// Play or pause the tour, as its PLAY button does; no part of the program sends it.
inline constexpr unsigned MSG_TOUR_PLAYPAUSE = 0x8BB8;

// What the tour screen receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kCanvasTourMessages =
    platform::ui::joinMessages(kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_TOUR_PLAYPAUSE)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasTourMessages) == nullptr);

class CCanvasTour : public TCanvas {
public:
    enum Command : int { CMD_PLAYPAUSE = 1, CMD_STOP = 2 };

    explicit CCanvasTour(int tourNumber);
    ~CCanvasTour() override;

    void LoadPalette() override;
    std::string GetLibraryName() override { return "interface.trl"; }
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    void OnTourCommand(int command);
    void OnTourPlayPause();
    void OnTourStop();

    // What the screen shows, for the tests and the script hook.
    int GetTourNumber() const { return m_nTourNumber; }
    const std::string& GetMoviePath() const { return m_strMoviePath; }
    TSmackerWin* GetMovie() const { return m_pMovie.get(); }
    TPicture* GetTourPicture() const { return m_pTourPicture.get(); }
    TButtonFlex* GetPanel() const { return m_pPanel.get(); }
    TButtonFlex* GetPlayButton() const { return m_pBtnPlay.get(); }
    TButtonFlex* GetStopButton() const { return m_pBtnStop.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Item 7 of the frame's lesson bar, when the frame has one.
    virtual void SetLessonItemText(const std::string& text);

private:
    void OnWindowPosChanged();

    int m_nTourNumber;
    std::unique_ptr<TSmackerWin> m_pMovie;
    std::unique_ptr<TPicture> m_pTourPicture;
    std::unique_ptr<TButtonFlex> m_pPanel;
    std::unique_ptr<TButtonFlex> m_pBtnPlay;
    std::unique_ptr<TButtonFlex> m_pBtnStop;
    std::string m_strMoviePath;
};
