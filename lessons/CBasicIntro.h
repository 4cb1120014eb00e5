#pragma once
// The introduction of a basic-course chapter (screen 330): a title and up to four points that
// appear one after another while a native speaker reads each of them, beside the chapter's
// introduction movie with PLAY/PAUSE and STOP. Any command shows every point at once.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Canvas.h"
#include "framework/ControlNotices.h"

class TButtonFlex;
class TButtonText;
class TQuickTimeWin;
class TSound;

// Posted to the screen by a point sound's end (the sound reports on its own thread).
inline constexpr unsigned MSG_INTRO_SOUND_DONE = 0x80C4;

// What the introduction screen receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kBasicIntroMessages =
    platform::ui::joinMessages(kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_INTRO_SOUND_DONE)});
static_assert(platform::ui::firstRepeatedNumber(kBasicIntroMessages) == nullptr);

class CBasicIntro : public TCanvas {
public:
    enum Command : int { CMD_PLAY = 101, CMD_STOP = 102, CMD_POINT = 226 };
    static constexpr int kMaxItems = 5;
    static constexpr int kPoints = 4;
    static constexpr unsigned kTimerId = 1;
    static constexpr unsigned kFirstPointDelayMs = 500;
    static constexpr unsigned kNextPointDelayMs = 1;

    explicit CBasicIntro(std::uint16_t id = 0);
    ~CBasicIntro() override;

    void SetCanvasId(std::uint16_t id) override;
    void LoadPalette() override;
    std::string GetPaletteName() override;
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;
    // Makes the movie with PLAY and STOP under it; FALSE without the application.
    virtual bool CreateIntroMovie();

    void OnIntroTimer();
    void OnItemSoundEvent(void* event);
    void OnIntroCommand(int command);
    void OnIntroMovieDone(void* event);

    // What the screen shows, for the tests and the script hook.
    TButtonText* GetItemText(int index) const;
    TButtonText* GetBullet(int index) const;
    TButtonFlex* GetPlayButton() const { return m_pBtnPlay.get(); }
    TButtonFlex* GetStopButton() const { return m_pBtnStop.get(); }
    TQuickTimeWin* GetMovie() const { return m_pMovie.get(); }
    const std::string& GetMoviePath() const { return m_strMoviePath; }
    int GetItemCount() const { return m_nItemCount; }
    int GetNextItem() const { return m_nNextItem; }
    bool HasMovie() const { return m_bHasMovie; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The movie window (tests give a fake).
    virtual std::unique_ptr<TQuickTimeWin> MakeMovieWindow();
    // Starts a point's sound with the chapter library current; FALSE when it could not be loaded.
    virtual bool PlayItemSound(const std::string& name);
    // Silences and forgets the point's sound.
    virtual void KillItemSound();
    // Item `item` of the frame's lesson bar.
    virtual void SetLessonItemText(int item, const std::string& text);

private:
    void ShowAllItems();
    // The title, the bullets and the points start clear of the rule beside the movie.
    void KeepTextClearOfMovie();
    void SetTimer(unsigned ms);
    void KillTimer();
    void SetPlayCaption(const char* variable);

    std::array<std::unique_ptr<TButtonText>, kMaxItems> m_arrItemText;
    std::array<std::unique_ptr<TButtonText>, kPoints> m_arrBullet;
    int m_nItemCount = 0;
    int m_nNextItem = 0;
    TSound* m_pItemSound = nullptr;
    std::unique_ptr<TQuickTimeWin> m_pMovie;
    std::unique_ptr<TButtonFlex> m_pBtnPlay;
    std::unique_ptr<TButtonFlex> m_pBtnStop;
    bool m_bHasMovie = true;
    std::string m_strPaletteName;
    std::string m_strMoviePath;
};
