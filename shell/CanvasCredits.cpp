#include "shell/CanvasCredits.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/BackDrop.h"
#include "framework/FrameworkApp.h"
#include "framework/ShownTexts.h"
#include "framework/StringTable.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "framework/Timer.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

struct LayoutRow {
    int barOffset, startY, stripCount, spacing, holdTicks;
};
constexpr LayoutRow kLayouts[] = {{44, 360, 4, 27, 90}, {50, 450, 5, 28, 120}, {60, 500, 5, 30, 130}};

// Every row of a strip is blurred and laid over the backdrop. Only 38 of them (rows 1 to 38, a
// 40-row blur five rows down) leave too little room for two lines in the larger layouts' styles,
// which then ran into each other.
constexpr int kBlurRows = CCanvasCredits::kStripHeight;
constexpr int kBlurTop = 0;
constexpr int kSecondLineTop = 19;
constexpr int kFirstShownRow = 0;
constexpr int kLastShownRow = CCanvasCredits::kStripHeight - 1;
constexpr int kLineGap = 3; // blank rows between a strip's lines, where the strip has room
// A strip as drawn: the strip and the backdrop the rise uncovers under it.
constexpr int kDrawnHeight = CCanvasCredits::kStripHeight + CCanvasCredits::kRisePerTick;
constexpr int kNoticeWidth = 500;
constexpr int kNoticeHeight = 200;
constexpr int kNoticeTop = 100;
// The least blur a strip is drawn with: it sharpens down to it and holds there.
constexpr int kSharpBlur = 1;

const std::uint8_t kKeyBytes[8] = {33, 33, 33, 33, 33, 33, 33, 33};

BlitSettings keyed() {
    BlitSettings s = TBackDrop::DefaultSettings();
    s.key = kKeyBytes;
    s.mode = 1;
    return s;
}

} // namespace

CCanvasCredits::CCanvasCredits() = default;

CCanvasCredits::~CCanvasCredits() { Stop(); }

const CreditStrip* CCanvasCredits::GetStrip(int index) const {
    return index >= 0 && index < 5 ? m_apStrips[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CCanvasCredits::IsRunning() const { return m_pTimer && m_pTimer->IsRunning(); }

void CCanvasCredits::BlurRow(const std::uint8_t* in, std::uint8_t* out, int width, int blur) {
    const int n = blur + 1;
    const int half = blur / 2;
    auto at = [&](int x) { return x < 0 || x >= width ? kKey : static_cast<int>(in[x]); };
    // A running sum over the window [x + half - blur, x + half].
    int sum = 0;
    for (int i = half - blur; i <= half; ++i) sum += at(i);
    for (int x = 0; x < width; ++x) {
        out[x] = static_cast<std::uint8_t>(sum / n);
        sum += at(x + half + 1) - at(x + half - blur);
    }
}

void CCanvasCredits::TakeTexts(CreditStrip& strip) {
    strip.strFirst.clear();
    strip.strSecond.clear();
    if (!m_lstTexts.empty()) {
        strip.strFirst = std::move(m_lstTexts.front());
        m_lstTexts.pop_front();
    }
    if (!m_lstTexts.empty()) {
        strip.strSecond = std::move(m_lstTexts.front());
        m_lstTexts.pop_front();
    }
}

namespace {

// The ink of a line drawn alone at `top` of a picture `width` by `height`; empty for none.
ui::Rect lineInk(TTextManager& text, std::uint16_t style, const std::string& line, int top, int width, int height,
             unsigned format) {
    TBackDrop scratch(width, height, static_cast<std::uint8_t>(CCanvasCredits::kKey));
    text.DrawText(&scratch, text.GetStyle(style), line, 0, top, width, height, format);
    return framework::InkBounds(scratch, static_cast<std::uint8_t>(CCanvasCredits::kKey));
}

// The first and last rows holding ink of a line drawn alone at row 0; {0, -1} for none.
std::pair<int, int> inkRows(TTextManager& text, std::uint16_t style, const std::string& line) {
    const ui::Rect ink = lineInk(text, style, line, 0, CCanvasCredits::kStripWidth, CCanvasCredits::kStripHeight, TM_CENTER);
    return ink.empty() ? std::pair{0, -1} : std::pair{ink.top, ink.bottom - 1};
}

} // namespace

std::pair<int, int> CCanvasCredits::LineTops(const CreditStrip& strip) const {
    // Row 0 and row 19 suit lines up to 19 rows high. Taller styles would run into each other and
    // past the strip: the first line's ink starts at the top row, the second's three rows under the
    // first's (row 19 at the least), fewer as far as its ink must to end by the last row.
    if (!m_pTextManager) return {0, kSecondLineTop};
    const auto [firstInk, firstEnd] = inkRows(*m_pTextManager, 56, strip.strFirst);
    const int first = firstEnd < 0 ? 0 : std::min(0, kFirstShownRow - firstInk);
    if (strip.strSecond.empty()) return {first, kSecondLineTop};
    const auto [secondInk, secondEnd] = inkRows(*m_pTextManager, 57, strip.strSecond);
    if (secondEnd < 0) return {first, kSecondLineTop};
    const int below = firstEnd < 0 ? 0 : firstEnd + first + 1 + kLineGap;
    return {first, std::min(std::max(kSecondLineTop, below - secondInk), kLastShownRow - secondEnd)};
}

void CCanvasCredits::RenderLines(CreditStrip& strip) {
    strip.pSurface = std::make_unique<TBackDrop>(kStripWidth, kStripHeight, static_cast<std::uint8_t>(kKey));
    if (!m_pTextManager) return;
    const auto [first, second] = LineTops(strip);
    m_pTextManager->DrawText(strip.pSurface.get(), m_pTextManager->GetStyle(56), strip.strFirst, 0, first, kStripWidth,
                             kStripHeight, TM_CENTER);
    if (!strip.strSecond.empty())
        m_pTextManager->DrawText(strip.pSurface.get(), m_pTextManager->GetStyle(57), strip.strSecond, 0, second,
                                 kStripWidth, kStripHeight, TM_CENTER);
}

void CCanvasCredits::ReportLine(std::uint16_t style, const std::string& line, const Rect& room, int top,
                                unsigned format, std::vector<ui::ShownText>& texts) {
    const Rect ink = lineInk(*m_pTextManager, style, line, top, room.width(), room.height(), format);
    const TTextStyle* drawnIn = m_pTextManager->GetStyle(style);
    if (ink.empty() || !drawnIn) return;
    ui::ShownText shown;
    shown.text = line;
    shown.needed = ink.offset(room.left, room.top);
    shown.room = room;
    shown.ink = framework::SmoothTextInk(drawnIn->GetTextColor(), this);
    texts.push_back(std::move(shown));
}

void CCanvasCredits::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    TCanvas::ReportShownTexts(texts);
    if (!m_pTextManager || !HasWindow()) return;
    if (m_bNoticeShown) {
        const int c = (ui::getClientRect(m_hWnd).width() - kNoticeWidth) / 2;
        ReportLine(57, framework::ProgramStringTable().Find(kNoticeId).value_or(std::string()),
                   Rect::fromSize(c, kNoticeTop, kNoticeWidth, kNoticeHeight), 0, TM_CENTER | TM_WORDBREAK, texts);
        return;
    }
    // A strip is read once it is sharp, where the last tick drew it: the ticks that blur it in and
    // out show it as it comes and goes, not to be read.
    for (const auto& held : m_apStrips) {
        if (!held || held->nDelay >= 0 || held->nBlur > kSharpBlur) continue;
        const CreditStrip& strip = *held;
        const Rect room = Rect::fromSize(strip.x, strip.y + kRisePerTick, kStripWidth, kStripHeight);
        const auto [first, second] = LineTops(strip);
        ReportLine(56, strip.strFirst, room, first, TM_CENTER, texts);
        if (!strip.strSecond.empty()) ReportLine(57, strip.strSecond, room, second, TM_CENTER, texts);
    }
}

void CCanvasCredits::Start() {
    Stop();
    const int mode = std::clamp(GetLayoutMode(), 0, 2);
    const LayoutRow& row = kLayouts[mode];
    m_nBarOffset = row.barOffset;
    m_nStartY = row.startY;
    m_nStripCount = row.stripCount;
    m_nSpacing = row.spacing;
    m_nHoldTicks = row.holdTicks;
    m_nStripX = (ui::getClientRect(m_hWnd).width() - kStripWidth) / 2;
    m_bTextsDone = m_bFinished = 0;
    m_bNoticeShown = false;
    m_nTicks = 0;
    m_pTextManager = GetTextManager();

    const framework::StringTable& table = framework::ProgramStringTable();
    for (int i = 0; i < kTextCount; ++i)
        m_lstTexts.push_back(table.Find(kFirstTextId + static_cast<unsigned>(i)).value_or(std::string()));

    for (int i = 0; i < m_nStripCount; ++i) {
        auto strip = std::make_unique<CreditStrip>();
        strip->x = m_nStripX;
        strip->y = m_nStartY;
        strip->nHoldTicks = m_nHoldTicks;
        strip->pOwner = this;
        strip->nIndex = i;
        strip->nDelay = i == 0 ? 0 : m_apStrips[static_cast<std::size_t>(i - 1)]->nDelay + m_nSpacing;
        TakeTexts(*strip);
        RenderLines(*strip);
        m_apStrips[static_cast<std::size_t>(i)] = std::move(strip);
    }
    m_pComposeSurface = std::make_unique<TBackDrop>(kStripWidth, kDrawnHeight, static_cast<std::uint8_t>(kKey));
    m_pBlurSurface = std::make_unique<TBackDrop>(kStripWidth, kStripHeight, static_cast<std::uint8_t>(kKey));

    m_pTimer = std::make_unique<TTimer>(kTickMs, true);
    const auto listener = MakeCallback(this, &CCanvasCredits::OnTimer);
    m_pTimer->SetListener(&listener);
    StartTimer();
}

bool CCanvasCredits::StartTimer() { return m_pTimer && m_pTimer->StartTimer(); }

void CCanvasCredits::Stop() {
    // The timer goes first: no tick can come once anything below is freed.
    if (m_pTimer) {
        m_pTimer->StopTimer();
        m_pTimer.reset();
    }
    // Only a run that was started changed the lookup table; the manager is asked for again, since a
    // screen destroyed at exit may outlive the one the run used.
    if (m_pTextManager) {
        if (TTextManager* text = GetTextManager()) text->SelectLookupTable(0);
        m_pTextManager = nullptr;
    }
    FreeStrips();
    m_lstTexts.clear();
}

void CCanvasCredits::FreeStrips() {
    for (auto& strip : m_apStrips) strip.reset();
    m_pBlurSurface.reset();
    m_pComposeSurface.reset();
}

void CCanvasCredits::OnTimer(void*) { Tick(); }

void CCanvasCredits::DrawStrip(const CreditStrip& strip, bool overlay) {
    TBackDrop* backdrop = GetSurface();
    if (!backdrop || !m_pComposeSurface) return;
    const Rect area{strip.x, strip.y + m_nBarOffset, strip.x + kStripWidth, strip.y + m_nBarOffset + kDrawnHeight};
    m_pComposeSurface->Blit(0, 0, backdrop, area, TBackDrop::DefaultSettings());
    if (overlay && m_pBlurSurface)
        m_pComposeSurface->Blit(0, 0, m_pBlurSurface.get(), {0, kBlurTop, kStripWidth, kBlurTop + kBlurRows}, keyed());
    if (!HasWindow() || !ui::isWindowVisible(m_hWnd)) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    const auto previous = dc.selectPalette(m_palette);
    dc.realizePalette();
    m_pComposeSurface->Draw(dc, strip.x, strip.y, kStripWidth, kDrawnHeight, 0, 0, kStripWidth, kDrawnHeight);
    dc.selectPalette(previous);
}

void CCanvasCredits::Recycle(CreditStrip& strip) {
    if (!m_lstTexts.empty()) {
        TakeTexts(strip);
        DrawStrip(strip, false);
        strip.nBlur = 25;
        strip.y = m_nStartY;
        strip.nSharpenTicks = 12;
        strip.nDelay = 0;
        strip.nHoldTicks = m_nHoldTicks;
        RenderLines(strip);
    } else if (!m_bTextsDone) {
        m_nParkCount = m_nStripCount - 2;
        strip.nDelay = kParked;
        m_bTextsDone = 1;
        DrawStrip(strip, false);
    } else if (m_nParkCount > 0) {
        strip.nDelay = kParked;
        DrawStrip(strip, false);
        --m_nParkCount;
    } else {
        DrawStrip(strip, false);
        m_bFinished = 1;
    }
}

void CCanvasCredits::Tick() {
    if (m_bNoticeShown) return;
    ++m_nTicks;
    if (m_bFinished) {
        if (m_pTimer) m_pTimer->StopTimer();
        DrawNotice();
        return;
    }
    for (auto& held : m_apStrips) {
        if (!held || !m_pBlurSurface) continue;
        CreditStrip& strip = *held;
        const int pitch = strip.pSurface->GetPitch();
        const int blurPitch = m_pBlurSurface->GetPitch();
        for (int r = 0; r < kBlurRows; ++r)
            BlurRow(strip.pSurface->GetBits() + r * pitch, m_pBlurSurface->GetBits() + (r + kBlurTop) * blurPitch,
                    kStripWidth, strip.nBlur);
        if (strip.nDelay <= 0) {
            if (strip.nSharpenTicks > 0)
                strip.nBlur -= 2;
            else if (strip.nHoldTicks < 0 && strip.nBlur < 36)
                strip.nBlur += 2;
            DrawStrip(strip, true);
            strip.y -= kRisePerTick;
            --strip.nHoldTicks;
            --strip.nSharpenTicks;
            if (strip.nIndex == 0 && strip.nSharpenTicks == 0) LogInfo("KOBAL: Credits: the first strip is sharp");
            if (strip.nIndex == 1 && strip.nSharpenTicks == 0) LogInfo("KOBAL: Credits: the second strip is sharp");
            if (strip.y <= 35) Recycle(strip);
        }
        --strip.nDelay;
    }
}

void CCanvasCredits::DrawNotice() {
    FreeStrips();
    m_bNoticeShown = true;
    TBackDrop* backdrop = GetSurface();
    if (!backdrop) return;
    TBackDrop text(kNoticeWidth, kNoticeHeight, static_cast<std::uint8_t>(kKey));
    TBackDrop composed(kNoticeWidth, kNoticeHeight, static_cast<std::uint8_t>(kKey));
    if (m_pTextManager)
        m_pTextManager->DrawText(&text, m_pTextManager->GetStyle(57),
                                 framework::ProgramStringTable().Find(kNoticeId).value_or(std::string()), 0, 0,
                                 kNoticeWidth, kNoticeHeight, TM_CENTER | TM_WORDBREAK);
    const int c = (ui::getClientRect(m_hWnd).width() - kNoticeWidth) / 2;
    composed.Blit(0, 0, backdrop, {c, m_nBarOffset + kNoticeTop, c + kNoticeWidth, m_nBarOffset + kNoticeTop + kNoticeHeight},
                  TBackDrop::DefaultSettings());
    composed.Blit(0, 0, &text, {0, 0, kNoticeWidth, kNoticeHeight}, keyed());
    if (!HasWindow() || !ui::isWindowVisible(m_hWnd)) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    const auto previous = dc.selectPalette(m_palette);
    dc.realizePalette();
    composed.Draw(dc, c, kNoticeTop, kNoticeWidth, kNoticeHeight, 0, 0, kNoticeWidth, kNoticeHeight);
    dc.selectPalette(previous);
}
