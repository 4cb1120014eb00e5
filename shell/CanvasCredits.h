#pragma once
// The program's credits over the media backdrop: a column of text strips rising from the lower part
// of the screen, each sharpening out of a blur as it starts, holding, and blurring again before it
// leaves at the top; when the table is exhausted and the last strips are gone, a legal notice stays
// in the middle of the screen. The animation runs on an 80 ms timer whose expiries are carried to
// the user-interface thread, so every tick draws on that thread, through a client device context
// taken for the tick; stopping kills the timer before anything is freed.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Canvas.h"

class TBackDrop;
class TTextManager;
class TTimer;

class CCanvasCredits;

// One line of the column.
struct CreditStrip {
    int x = 0, y = 0;
    int nBlur = 25;
    int nSharpenTicks = 12;
    int nHoldTicks = 0;
    int nDelay = 0;
    CCanvasCredits* pOwner = nullptr;
    std::string strFirst, strSecond;
    std::unique_ptr<TBackDrop> pSurface;
    int nIndex = 0;
};

class CCanvasCredits : public TCanvas {
public:
    static constexpr int kStripWidth = 350;
    static constexpr int kStripHeight = 50;
    // How far a strip rises each tick. Its new drawing covers the old one but for the old one's last
    // rows: a strip is drawn with that many rows of the backdrop under it, or the ink of those rows
    // stays behind as streaks.
    static constexpr int kRisePerTick = 3;
    static constexpr int kKey = 33;
    static constexpr int kParked = 0x7FFFFFF;
    static constexpr std::uint32_t kTickMs = 80;
    // Where the table's texts start in the program's string table (196 ids; a missing id is an
    // empty text), and the notice's id.
    static constexpr unsigned kFirstTextId = 50000;
    static constexpr int kTextCount = 196;
    static constexpr unsigned kNoticeId = 50196;

    CCanvasCredits();
    ~CCanvasCredits() override;

    void OnCanvasSetActive() override { Start(); }
    void OnCanvasKillActive() override { Stop(); }

    // The credits from the top of the table, with the timer running.
    void Start();
    // Kills the timer, then frees the strips, the surfaces and the texts.
    void Stop();
    // One step of the animation (the timer's expiry on the user-interface thread).
    void Tick();

    // The horizontal box filter of one strip row into `out` (350 indices): the integer mean of the
    // `blur` + 1 source indices from x + blur/2 - blur to x + blur/2, the key index outside.
    static void BlurRow(const std::uint8_t* in, std::uint8_t* out, int width, int blur);

    // The rows the strip's two lines are drawn at: each under the one before, within the rows
    // laid over the backdrop as far as they allow.
    std::pair<int, int> LineTops(const CreditStrip& strip) const;

    // ---- state, for the screen's observers ----
    bool IsRunning() const;
    bool IsFinished() const { return m_bFinished != 0; }
    bool AreTextsDone() const { return m_bTextsDone != 0; }
    bool IsNoticeShown() const { return m_bNoticeShown; }
    int GetStripCount() const { return m_nStripCount; }
    int GetStartY() const { return m_nStartY; }
    int GetSpacing() const { return m_nSpacing; }
    int GetBarOffsetHeight() const { return m_nBarOffset; }
    const CreditStrip* GetStrip(int index) const;
    std::size_t GetTextsLeft() const { return m_lstTexts.size(); }
    int GetTicks() const { return m_nTicks; }

protected:
    // Starts the made timer; tests that step the ticks themselves leave it stopped.
    virtual bool StartTimer();
    // The strips shown sharp and the notice.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

private:
    void OnTimer(void* event);
    void RenderLines(CreditStrip& strip);
    void TakeTexts(CreditStrip& strip);
    // The strip's blurred lines over the backdrop at its place; `overlay` false erases it.
    void DrawStrip(const CreditStrip& strip, bool overlay);
    void Recycle(CreditStrip& strip);
    void DrawNotice();
    void FreeStrips();
    // A line drawn in `style` at `top` of `room` (client coordinates), as a text the screen shows.
    void ReportLine(std::uint16_t style, const std::string& line, const Rect& room, int top, unsigned format,
                    std::vector<platform::ui::ShownText>& texts);

    std::unique_ptr<TTimer> m_pTimer;
    TTextManager* m_pTextManager = nullptr;
    std::unique_ptr<TBackDrop> m_pBlurSurface;
    std::unique_ptr<TBackDrop> m_pComposeSurface;
    int m_nBarOffset = 0;
    int m_nParkCount = 0;
    int m_bTextsDone = 0;
    int m_bFinished = 0;
    bool m_bNoticeShown = false;
    int m_nStripX = 0;
    int m_nStartY = 360;
    int m_nStripCount = 4;
    int m_nSpacing = 27;
    int m_nHoldTicks = 90;
    int m_nTicks = 0;
    std::array<std::unique_ptr<CreditStrip>, 5> m_apStrips;
    std::deque<std::string> m_lstTexts;
};
