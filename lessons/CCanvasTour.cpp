/*
 * Shows the orientation movie centred in the canvas and lets the learner play, pause and stop it.
 * ConstructObjects picks the movie file and the button widths for the current layout, opens the
 * movie without starting it and adds the strip of buttons; OnWindowPosChanged then centres the
 * movie and lines the strip up under it. Button messages reach WindowProc, which hands them
 * through OnTourCommand to the play and stop handlers, and these drive the movie and change PLAY's
 * caption. LoadPalette copies the screen's colours out of the open movie.
 */
#include "lessons/CCanvasTour.h"

#include <vector>

#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "framework/SmackerWin.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"

namespace ui = platform::ui;

namespace tour {

using Rect = platform::ui::Rect;

// Design rectangles by layout: the 640 and 800 layouts share the first, the 1024 layout (mode 2)
// has the second.
struct TourLayout {
    const char* movie;
    Rect picture;
    int panelRight;
    // PLAY's left edge: the large layout's bigger caption font needs PLAY 20 wider than its 100 to
    // keep the caption off the button's borders.
    int playLeft;
};
// In the small layout the panel spans 50 to 400 and PLAY 400 to 500. In the large one the panel
// spans 50 to 600 and PLAY 380 to 500, so there the buttons lie over the panel and have to be
// stacked above it.
constexpr TourLayout kSmall{"640", {0, 0, 520, 280}, 400, 400};
constexpr TourLayout kLarge{"1024", {0, 0, 640, 340}, 600, 380};
constexpr int kStripTop = 415, kPanelLeft = 50, kStopLeft = 500, kStopRight = 600;
// PLAY and STOP end the strip under the movie's right edge.
constexpr int kStopFromRight = kStopRight - kStopLeft;
// The movie's palette entries the screen takes; the 20 system colours stay.
constexpr std::size_t kFirstMovieColour = 10, kLastMovieColour = 245;

const TourLayout& Layout() { return ::GetLayoutMode() == 2 ? kLarge : kSmall; }

void ShowWnd(const TWnd* w, bool show) {
    if (w && w->HasWindow()) ui::showWindow(w->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

// Moves a window keeping its size and brings it to the top of its siblings.
void MoveToTop(const TWnd* w, int x, int y) {
    // SWP_NOSIZE makes the zero width and height ignored. Each call puts its window above those
    // moved before it, so the order of the calls decides what covers what.
    if (w && w->HasWindow()) ui::setWindowPos(w->GetSafeHwnd(), ui::HWND_TOP, x, y, 0, 0, ui::SWP_NOSIZE);
}

} // namespace tour

CCanvasTour::CCanvasTour(int tourNumber) : m_nTourNumber(tourNumber) {}

// The resets fix the order. Left to the members' own destruction, which runs in reverse order of
// declaration, the picture would go before the movie instead of after it.
CCanvasTour::~CCanvasTour() {
    m_pBtnPlay.reset();
    m_pBtnStop.reset();
    m_pPanel.reset();
    m_pMovie.reset();
    m_pTourPicture.reset();
}

void CCanvasTour::SetLessonItemText(const std::string& text) {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->GetLessonBar().HasWindow()) frame->GetLessonBar().SetItemText(7, text, nullptr);
}

void CCanvasTour::ConstructObjects() {
    const tour::TourLayout& layout = tour::Layout();
    const int bh = g_nFlexButtonHeight;
    // 1. The movie's file.
    TFrameworkApp* app = GetFrameworkApp();
    // The small layout gives Movie\Orient640.smk below the CD path. Without an application object
    // the CD path counts as empty.
    m_strMoviePath = platform::joinWindowsPath(app ? app->GetCDPath() : std::string(), std::string("Movie\\Orient") + layout.movie + ".smk");

    // 2. The movie window, showing the first frame; the movie is not started.
    const Rect& r = layout.picture;
    m_pMovie = std::make_unique<TSmackerWin>();
    m_pMovie->Create(r.left, r.top, r.right, r.bottom, this, false, true, false);
    m_pMovie->OpenMovie(platform::readPath(m_strMoviePath).string(), true);
    tour::ShowWnd(m_pMovie.get(), true);

    // 3. The tour picture over the movie, hidden.
    m_pTourPicture = std::make_unique<TPicture>();
    m_pTourPicture->Create("ANI_TOUR", r, this, nullptr, true);
    tour::ShowWnd(m_pTourPicture.get(), false);

    // 4.-6. The strip.
    const auto flex = [this, bh](std::unique_ptr<TButtonFlex>& b, const std::string& text, int left, int right,
                                 int kind, const std::string& artwork) {
        b = std::make_unique<TButtonFlex>();
        b->Create(text, left, tour::kStripTop, right, tour::kStripTop + bh, this, 12, 13, kind, artwork, "DEFAULT",
                  false);
        tour::ShowWnd(b.get(), true);
    };
    flex(m_pPanel, "", tour::kPanelLeft, layout.panelRight, 1, "ANI_PANEL");
    flex(m_pBtnPlay, GetAppString("PLAY"), layout.playLeft, tour::kStopLeft, 3, "DEFAULT");
    // The id comes back as the wParam of MSG_FLEXBUTTON_UP, so it has to be one of the values
    // OnTourCommand tests for.
    m_pBtnPlay->SetCommandId(CMD_PLAYPAUSE);
    m_pBtnPlay->SetClickMode(TButtonBase::CLICK_MESSAGE);
    flex(m_pBtnStop, GetAppString("STOP"), tour::kStopLeft, tour::kStopRight, 3, "DEFAULT");
    m_pBtnStop->SetCommandId(CMD_STOP);
    m_pBtnStop->SetClickMode(TButtonBase::CLICK_MESSAGE);
    OnWindowPosChanged();
}

void CCanvasTour::OnWindowPosChanged() {
    // A position message may come while the canvas is still being built; until the movie has a
    // window there is nothing to measure or centre.
    if (!HasWindow() || !m_pMovie || !m_pMovie->HasWindow()) return;
    const Rect client = ui::getClientRect(m_hWnd);
    const Rect movie = ui::getClientRect(m_pMovie->GetSafeHwnd());
    const int mw = movie.width(), mh = movie.height();
    const int x = (client.width() - mw) / 2, y = (client.height() - mh) / 2;
    tour::MoveToTop(m_pMovie.get(), x, y);
    tour::MoveToTop(m_pTourPicture.get(), x, y);
    // With a 632 by 426 client and a 520 by 280 movie, the movie stands at 56, 73 and the strip's
    // top at 353. In the small layout PLAY goes to 56 + 520 - 200 = 376 and STOP to 56 + 520 - 100
    // = 476, so STOP ends at the movie's right edge, 576.
    if (m_nTourNumber == 1 || m_nTourNumber == 2) {
        tour::MoveToTop(m_pPanel.get(), x, y + mh);
        tour::MoveToTop(m_pBtnPlay.get(), x + mw - (tour::kStopRight - tour::Layout().playLeft), y + mh);
        tour::MoveToTop(m_pBtnStop.get(), x + mw - tour::kStopFromRight, y + mh);
    }
}

void CCanvasTour::LoadPalette() {
    // Without an open movie or a palette object there is nothing to copy from or into, so the base
    // class loads its own palette.
    if (!m_pMovie || !m_pMovie->HasMovie() || !m_palette) {
        TCanvas::LoadPalette();
        return;
    }
    const auto& colours = m_pMovie->GetPaletteEntries();
    std::vector<ui::PALETTEENTRY> entries;
    for (std::size_t i = tour::kFirstMovieColour; i <= tour::kLastMovieColour; ++i)
        entries.push_back({colours[i].red, colours[i].green, colours[i].blue, ui::PC_NOCOLLAPSE});
    // Index 245 must exist before the 236 movie colours are written from index 10 on.
    if (m_palette->size() < 256) m_palette->resize(256);
    m_palette->setEntries(static_cast<UINT>(tour::kFirstMovieColour), entries);
    RealizePalette();
}

void CCanvasTour::OnCanvasSetActive() {
    if (HasWindow()) ui::setFocus(m_hWnd);
    const char* name = m_nTourNumber == 1 ? "CCanvasTour1" : m_nTourNumber == 2 ? "CCanvasTour2" : nullptr;
    SetLessonItemText(name ? GetAppString(name) : std::string());
}

void CCanvasTour::OnCanvasKillActive() {
    if (m_pMovie && m_pMovie->IsPlaying()) m_pMovie->Stop();
}

void CCanvasTour::OnTourCommand(int command) {
    if (command == CMD_PLAYPAUSE) OnTourPlayPause();
    if (command == CMD_STOP) OnTourStop();
}

void CCanvasTour::OnTourPlayPause() {
    if (!m_pMovie || !m_pBtnPlay) return;
    // A paused movie still counts as playing here, which is why this test comes first and the
    // pause test is made inside the playing case.
    if (!m_pMovie->IsPlaying()) {
        // Ended, stopped or never started: from the first frame.
        m_pMovie->Play();
        m_pBtnPlay->SetText(GetAppString("PAUSE"));
    } else if (m_pMovie->IsPaused()) {
        m_pMovie->Resume();
        m_pBtnPlay->SetText(GetAppString("PAUSE"));
    } else {
        m_pMovie->Pause();
        m_pBtnPlay->SetText(GetAppString("PLAY"));
    }
    LogInfo("CCanvasTour ==> %s", m_pMovie->IsPaused() ? "paused" : m_pMovie->IsPlaying() ? "playing" : "no movie");
}

// Works on a running or a paused movie. When none is playing, the frame and the caption stay as
// they are.
void CCanvasTour::OnTourStop() {
    if (!m_pMovie || !m_pMovie->IsPlaying()) return;
    m_pMovie->Stop();
    if (m_pBtnPlay) m_pBtnPlay->SetText(GetAppString("PLAY"));
    m_pMovie->GotoFrame(1);
    LogInfo("CCanvasTour ==> stopped");
}

bool CCanvasTour::PreTranslateMessage(const ui::MSG& message) {
    // The click is not swallowed: the base class still gets it below, so a click on a button also
    // reaches that button.
    if (message.message == ui::WM_LBUTTONDOWN) {
        tour::ShowWnd(m_pMovie.get(), true);
        tour::ShowWnd(m_pTourPicture.get(), false);
    }
    return TCanvas::PreTranslateMessage(message);
}

ui::LRESULT CCanvasTour::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_FLEXBUTTON_UP: OnTourCommand(static_cast<int>(wParam)); return 0;
    case MSG_TOUR_PLAYPAUSE: OnTourPlayPause(); return 0;
    // Breaks instead of returning, so that the base class handles the message too, after the movie
    // and strip have been moved.
    case ui::WM_WINDOWPOSCHANGED: OnWindowPosChanged(); break;
    default: break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
