/*
 * Plays a cultural movie beside its notes in two text panes, or in tour mode a movie without
 * notes. ConstructObjects builds the windows and their anchors; an activation then fetches and
 * sorts the data lists and opens the movie through OpenTheaterMovie. The current note is held as a
 * record pointer, a list position and an index that must move together: the movie's time listener
 * steps it forward, the arrow buttons step it either way and restart playback at that note. The
 * pane toggles come in as messages through WindowProc, the movie buttons through a callback to
 * OnTheaterButton. Deactivation stops and closes the movie but keeps its window for the next
 * activation.
 */
#include "lessons/CCanvasCulturalTheater.h"

#include <algorithm>
#include <vector>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/Button.h"
#include "framework/ButtonFlex.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/QuickTimeWin.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;

namespace theater {

using Rect = platform::ui::Rect;

// Rectangles of the screen in the reference client area (632 x 426).
constexpr Rect kReferenceClient{0, 0, 632, 426};
constexpr Rect kForeignPaneDesign{340, 60, 620, 172};
// As written this overlaps the foreign pane between 145 and 172; ConstructObjects hangs the native
// pane under the foreign panel, so the two do not depend on these tops to stay apart.
constexpr Rect kNativePaneDesign{340, 145, 620, 257};
// Panel and toggle together span the pane above them: 180 + 100 = 280, the width from 340 to 620.
constexpr int kPanelLeft = 340, kToggleLeft = 520, kToggleRight = 620;
constexpr int kForeignRowTop = 195, kNativeRowTop = 360;
constexpr int kNativeBelowPanel = 10;
// 320 by 240; its right edge, 330, leaves the 10 pixels of kMovieBeforePane before the panes at
// 340.
constexpr Rect kCulturalMovieDesign{10, 80, 330, 320};
constexpr int kMovieBeforePane = 10;
constexpr int kButtonRowTop = 360;
// The four buttons are 60, 100, 100 and 60 wide, together the movie's 320, so a change to one edge
// must keep the sum.
constexpr int kPrevLeft = 10, kPlayLeft = 70, kStopLeft = 170, kNextLeft = 270, kNextRight = 330;
// Tour mode: the movie by layout, raised above the centre by a button row and this much.
constexpr int kTourRaise = 30;
constexpr int kTourPlayWidth = 100;
// PLAY and STOP at 100 each; CreateMovieButtons gives the rest of the movie's width to the panel.
constexpr int kTourButtonsWidth = 200;
// The large layout's bigger caption font needs PLAY (and PAUSE in its place) this much wider to keep
// the caption off the button's borders; the panel gives the room.
constexpr int kTourPlayWidening = 20;
// A note line's last character 0x85 (an ellipsis) shows as a blank.
constexpr char kEllipsis = '\x85';

// Anchor size and position modes, and relations to a sibling.
constexpr int kSizeKeep = 0, kSizeWidth = 1, kSizeBoth = 3, kSizeWidthAspect = 5;
constexpr int kPlaceKeep = 0, kPlaceProportional = 3;
constexpr int kRelRightOf = 0, kRelBelow = 1, kRelLeftOf = 5;

constexpr int kFlexPanel = 1, kFlexPush = 3, kFlexLamp = 4, kFlexToggle = 6;
constexpr std::uint16_t kButtonStyle = 12, kButtonHoverStyle = 13;
constexpr std::uint16_t kPaneStyle = 1, kPaneTextStyle = 33;

// Null pointers and objects without a window are passed over, so callers need not check whether a
// button was made for the present mode.
void ShowWnd(const TWnd* w, bool show) {
    if (w && w->HasWindow()) ui::showWindow(w->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

// Orders by movie, then by start time. The casts are unchecked: SortCulturalNotes must have
// confirmed the type of the records first. Starts are compared as signed numbers, so a stored
// 0xFFFFFFFF counts as -1 and sorts before 0.
bool NoteBefore(const CDATABase* a, const CDATABase* b) {
    const auto* x = static_cast<const CDATAGCulturalMovieNotes*>(a);
    const auto* y = static_cast<const CDATAGCulturalMovieNotes*>(b);
    if (x->m_nMovie != y->m_nMovie) return x->m_nMovie < y->m_nMovie;
    return static_cast<std::int32_t>(x->m_nTime1) < static_cast<std::int32_t>(y->m_nTime1);
}

// Where a note starts in the movie: its stored start read as signed, a start before the movie's
// beginning (garbled data) taken as the beginning.
long NoteStart(const CDATAGCulturalMovieNotes& note) {
    return std::max<long>(0, static_cast<std::int32_t>(note.m_nTime1));
}

// Works on its own copy, so the record keeps its text. The empty check is needed because back() on
// an empty string is undefined.
std::string WithoutEllipsis(std::string text) {
    if (!text.empty() && text.back() == kEllipsis) text.back() = ' ';
    return text;
}

} // namespace theater

// Brings the notes of one movie together, in order of start time, which OpenTheaterMovie, NextNote
// and PrevNote rely on. The sorting is done on a separate vector of pointers, so the list is
// untouched until the final loop.
void SortCulturalNotes(OwningObList& notes) {
    std::vector<CDATABase*> records;
    records.reserve(static_cast<std::size_t>(notes.GetCount()));
    for (CDATABase* r : notes) {
        // A list holding anything but notes is left as it is.
        if (!dynamic_cast<CDATAGCulturalMovieNotes*>(r)) return;
        records.push_back(r);
    }
    // TakeLists sorts at every activation; a list already in order is left without a write.
    if (std::is_sorted(records.begin(), records.end(), theater::NoteBefore)) return;
    // Stable, so notes of the same movie with the same start keep their stored order.
    std::stable_sort(records.begin(), records.end(), theater::NoteBefore);
    std::size_t i = 0;
    // Writes the pointers back into the existing slots instead of removing and adding records.
    // Every record ends up in exactly one slot, so the owning list still owns each of them once; a
    // position taken before the sort may now lead to a different record.
    for (POSITION p = notes.GetHeadPosition(); p != nullptr; notes.GetNext(p)) notes.SlotAt(p) = records[i++];
}

// The mode is settled here from the screen's id, before ConstructObjects, which builds a different
// layout and set of buttons for the tour.
CCanvasCulturalTheater::CCanvasCulturalTheater(std::uint16_t id)
    : m_paneForeign(GetAppColor("BLACK"), GetAppColor("WHITE"), theater::kPaneStyle),
      m_paneNative(GetAppColor("BLACK"), GetAppColor("WHITE"), theater::kPaneStyle) {
    m_bTourMode = id == kIdTourMedia;
}

// The listeners come off before the movie is closed, so that closing it cannot call back into a
// screen that is being destroyed.
CCanvasCulturalTheater::~CCanvasCulturalTheater() {
    if (m_pMovie) {
        m_pMovie->SetEndListener(nullptr);
        m_pMovie->SetTimeListener(nullptr);
        m_pMovie->CloseMovie();
    }
}

std::unique_ptr<TQuickTimeWin> CCanvasCulturalTheater::MakeMovieWindow() { return std::make_unique<TQuickTimeWin>(); }

// Gives 0 without a main frame. OnCanvasSetActive looks for this number among the table of
// contents entries.
int CCanvasCulturalTheater::GetCourseNumber() const {
    const CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetCulturalMovieNumber() : 0;
}

// The code is part of both the palette's name and the movie's file name: a code of AB gives
// ANI_MOVIE_PALETTE_AB and Movie\AB.MOV.
std::string CCanvasCulturalTheater::GetCourseCode() const {
    const CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetCulturalMovie() : std::string();
}

void CCanvasCulturalTheater::SetLessonItemText(const std::string& text) {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->GetLessonBar().HasWindow()) frame->GetLessonBar().SetItemText(7, text, nullptr);
}

// Null for an unknown command, before the buttons are made, and in tour mode for the two note
// arrows, which CreateMovieButtons leaves out there.
TButtonFlex* CCanvasCulturalTheater::GetButton(int command) const {
    switch (command) {
    case CMD_PREV_NOTE: return m_pBtnPrevNote.get();
    case CMD_PLAY: return m_pBtnPlay.get();
    case CMD_PAUSE: return m_pBtnPause.get();
    case CMD_STOP: return m_pBtnStop.get();
    case CMD_NEXT_NOTE: return m_pBtnNextNote.get();
    case CMD_TEXT: return m_pBtnText.get();
    case CMD_TRANSLATION: return m_pBtnTranslation.get();
    default: return nullptr;
    }
}

// Loads the palette at once, but only when the name changes, so reopening the same movie does not
// load it again.
void CCanvasCulturalTheater::SetPaletteName(const std::string& name) {
    if (name == m_strPaletteName) return;
    m_strPaletteName = name;
    LoadPalette();
}

// Fills in a name from the course code only if none was set yet; a name given through
// SetPaletteName is kept.
void CCanvasCulturalTheater::LoadPalette() {
    if (m_strPaletteName.empty()) m_strPaletteName = "ANI_MOVIE_PALETTE_" + GetCourseCode();
    TCanvas::LoadPalette();
}

std::unique_ptr<TButtonFlex> CCanvasCulturalTheater::MakeButton(const Rect& at, const std::string& text, int kind,
                                                                const std::string& artwork, const std::string& lamp,
                                                                bool useLamp) {
    auto button = std::make_unique<TButtonFlex>();
    button->Create(text, at.left, at.top, at.right, at.bottom, this, theater::kButtonStyle, theater::kButtonHoverStyle,
                   kind, artwork, lamp, useLamp);
    return button;
}

// The steps run in this order because a later anchor is placed against an earlier one: foreign
// pane, its panel, native pane, second panel, then the movie and the buttons below it.
void CCanvasCulturalTheater::ConstructObjects() {
    const int bh = g_nFlexButtonHeight;
    const DWORD paneStyle = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER;
    const auto setUpPane = [](THyperStatic& pane) {
        pane.SetTextStyle(theater::kPaneTextStyle);
        pane.SetBackColour(GetAppColor("WHITE_BACKGROUND"), false);
        pane.SetTextColour(framework::PALETTERGB(0, 0, 0), false);
    };
    // Hands the anchor over under the window's handle and returns the plain pointer that the next
    // sibling is placed against. Without a window the anchor is destroyed here and null comes
    // back, so the rectangle must be taken from the anchor before this call.
    const auto keep = [this](const TWnd* w, std::unique_ptr<LayoutAnchor> anchor) -> LayoutAnchor* {
        if (!w || !w->HasWindow()) return nullptr;
        return AddAnchor(w->GetSafeHwnd(), std::move(anchor));
    };
    // The two toggles report by message and are handled in WindowProc, unlike the movie buttons,
    // which use a callback.
    const auto byMessage = [](TButtonFlex& b, int command) {
        b.SetCommandId(command);
        b.SetClickMode(TButtonBase::CLICK_MESSAGE);
    };

    // 1. The foreign pane.
    auto foreignAnchor =
        shell::MakeMenuAnchor(this, theater::kForeignPaneDesign, theater::kSizeBoth, theater::kPlaceProportional);
    m_paneForeign.Create("", paneStyle, shell::ApplyAnchor(*foreignAnchor), this, kForeignPaneId);
    setUpPane(m_paneForeign);
    LayoutAnchor* foreign = keep(&m_paneForeign, std::move(foreignAnchor));

    // 2.-3. Its panel and the TEXT toggle.
    auto panelAnchor = shell::MakeMenuAnchor(
        this, {theater::kPanelLeft, theater::kForeignRowTop, theater::kToggleLeft, theater::kForeignRowTop + bh},
        theater::kSizeWidth, theater::kPlaceProportional);
    // The sibling is set before ApplyAnchor works out the rectangle, because the button is created
    // with that rectangle. The other anchors with a sibling follow the same order.
    shell::PlaceBeside(*panelAnchor, foreign, theater::kRelBelow, 0, 0);
    m_pPanelForeign =
        MakeButton(shell::ApplyAnchor(*panelAnchor), "", theater::kFlexPanel, "ANI_PANEL", "DEFAULT", false);
    LayoutAnchor* panel = keep(m_pPanelForeign.get(), std::move(panelAnchor));
    auto textAnchor = shell::MakeMenuAnchor(
        this, {theater::kToggleLeft, theater::kForeignRowTop, theater::kToggleRight, theater::kForeignRowTop + bh},
        theater::kSizeWidth, theater::kPlaceProportional);
    shell::PlaceBeside(*textAnchor, panel, theater::kRelRightOf, 0, 0);
    textAnchor->SetRightPartner(foreign);
    m_pBtnText = MakeButton(shell::ApplyAnchor(*textAnchor), GetAppString("TEXT"), theater::kFlexToggle, "DEFAULT",
                            "DEFAULT", true);
    byMessage(*m_pBtnText, CMD_TEXT);
    // The button must start in the state of the flag: WindowProc flips m_bShowForeign on a click
    // without asking the button for its own state.
    m_pBtnText->SetSelected(m_bShowForeign);
    keep(m_pBtnText.get(), std::move(textAnchor));
    RefreshPane(m_paneForeign, m_bShowForeign, m_strForeign);

    // 4. The native pane, 10 pixels under the first panel.
    auto nativeAnchor =
        shell::MakeMenuAnchor(this, theater::kNativePaneDesign, theater::kSizeBoth, theater::kPlaceProportional);
    shell::PlaceBeside(*nativeAnchor, panel, theater::kRelBelow, 0, theater::kNativeBelowPanel);
    m_paneNative.Create("", paneStyle, shell::ApplyAnchor(*nativeAnchor), this, kNativePaneId);
    setUpPane(m_paneNative);
    LayoutAnchor* native = keep(&m_paneNative, std::move(nativeAnchor));

    // 5. Its panel and the TRANSLATION toggle.
    auto panel2Anchor = shell::MakeMenuAnchor(
        this, {theater::kPanelLeft, theater::kNativeRowTop, theater::kToggleLeft, theater::kNativeRowTop + bh},
        theater::kSizeWidth, theater::kPlaceProportional);
    shell::PlaceBeside(*panel2Anchor, native, theater::kRelBelow, 0, 0);
    m_pPanelNative =
        MakeButton(shell::ApplyAnchor(*panel2Anchor), "", theater::kFlexPanel, "ANI_PANEL", "DEFAULT", false);
    LayoutAnchor* panel2 = keep(m_pPanelNative.get(), std::move(panel2Anchor));
    auto translationAnchor = shell::MakeMenuAnchor(
        this, {theater::kToggleLeft, theater::kNativeRowTop, theater::kToggleRight, theater::kNativeRowTop + bh},
        theater::kSizeWidth, theater::kPlaceProportional);
    shell::PlaceBeside(*translationAnchor, panel2, theater::kRelRightOf, 0, 0);
    translationAnchor->SetRightPartner(native);
    m_pBtnTranslation = MakeButton(shell::ApplyAnchor(*translationAnchor), GetAppString("TRANSLATION"),
                                   theater::kFlexToggle, "DEFAULT", "DEFAULT", true);
    byMessage(*m_pBtnTranslation, CMD_TRANSLATION);
    m_pBtnTranslation->SetSelected(m_bShowNative);
    keep(m_pBtnTranslation.get(), std::move(translationAnchor));
    RefreshPane(m_paneNative, m_bShowNative, m_strNative);
    // These are shown before steps 6 and 7, which hide some of them again; moved further down,
    // this loop would undo that hiding.
    for (const TWnd* w :
         {static_cast<const TWnd*>(m_pPanelForeign.get()), static_cast<const TWnd*>(m_pBtnText.get()),
          static_cast<const TWnd*>(m_pPanelNative.get()), static_cast<const TWnd*>(m_pBtnTranslation.get())})
        theater::ShowWnd(w, true);

    // 6. A course whose learners read the foreign language as their own needs no translation.
    if (GetAppInt("FOREIGN_IS_NATIVE") == 1) {
        // Hidden rather than not created: the windows and anchors remain, and ShowCurrentNote goes
        // on writing to the native pane as usual.
        theater::ShowWnd(&m_paneNative, false);
        theater::ShowWnd(m_pBtnTranslation.get(), false);
        theater::ShowWnd(m_pPanelNative.get(), false);
    }

    // 7. The movie's rectangle.
    std::unique_ptr<LayoutAnchor> movieAnchor;
    if (m_bTourMode) {
        // The tour has no notes, so the panes with their panels and toggles are hidden; they were
        // still built, since the steps above are shared by both modes.
        for (const TWnd* w :
             {static_cast<const TWnd*>(&m_paneForeign), static_cast<const TWnd*>(&m_paneNative),
              static_cast<const TWnd*>(m_pPanelForeign.get()), static_cast<const TWnd*>(m_pPanelNative.get()),
              static_cast<const TWnd*>(m_pBtnText.get()), static_cast<const TWnd*>(m_pBtnTranslation.get())})
            theater::ShowWnd(w, false);
        const bool large = ::GetLayoutMode() == 2;
        const int w = large ? 640 : 400, h = large ? 480 : 300;
        const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect{};
        // Centres the movie and raises it. With a client of 800 by 600, a button height of 20 and
        // the small size, left is 200 and top is 150 - 20 - 30 = 100, giving 200, 100, 600, 400.
        const int left = (client.width() - w) / 2;
        const int top = (client.height() - h) / 2 - bh - theater::kTourRaise;
        // Right and bottom are measured from the far sides, so an odd spare pixel goes to the
        // movie: in a client 801 wide, left is 200 and right 601, a width of 401.
        m_rcMovieDesign = {left, top, client.width() - left,
                           client.height() - (client.height() - h) / 2 - bh - theater::kTourRaise};
        movieAnchor = shell::MakeMenuAnchor(this, m_rcMovieDesign, theater::kSizeKeep, theater::kPlaceKeep);
    } else {
        m_rcMovieDesign = theater::kCulturalMovieDesign;
        movieAnchor =
            shell::MakeMenuAnchor(this, m_rcMovieDesign, theater::kSizeWidthAspect, theater::kPlaceProportional);
        shell::PlaceBeside(*movieAnchor, foreign, theater::kRelLeftOf, theater::kMovieBeforePane, 0);
    }
    m_rcMovie = shell::ApplyAnchor(*movieAnchor);

    // 8. The movie window; its movie comes at activation.
    m_pMovie = MakeMovieWindow();
    // Created without the visible style, so the window stays hidden until OnCanvasSetActive shows
    // it.
    m_pMovie->CreateChildWindow(0, ui::WS_CHILD, m_rcMovie, this);
    const auto done = MakeCallback(this, &CCanvasCulturalTheater::OnMovieDone);
    const auto time = MakeCallback(this, &CCanvasCulturalTheater::OnMovieTime);
    m_pMovie->SetEndListener(&done);
    m_pMovie->SetTimeListener(&time);
    m_pMovieAnchor = keep(m_pMovie.get(), std::move(movieAnchor));
    if (!m_pMovieAnchor) {
        // Without a window the anchor still places the buttons.
        m_pMovieAnchorOwned = shell::MakeMenuAnchor(this, m_rcMovieDesign, theater::kSizeKeep, theater::kPlaceKeep);
        // The first anchor was given away in keep and is gone by now. This new one has not been
        // through ApplyAnchor, so it is told the movie's rectangle directly; the buttons are
        // placed from it.
        m_pMovieAnchorOwned->SetLastRect(m_rcMovie);
        m_pMovieAnchor = m_pMovieAnchorOwned.get();
    }

    // 9. The movie buttons.
    CreateMovieButtons(m_pMovieAnchor);
}

// Builds the row under the movie from left to right, each button placed against its neighbour.
// PLAY and PAUSE get the same place, and ShowPlayButton decides which of them is seen. The movie's
// anchor must exist before this is called.
void CCanvasCulturalTheater::CreateMovieButtons(LayoutAnchor* movie) {
    const int bh = g_nFlexButtonHeight;
    const auto click = MakeCallback(this, &CCanvasCulturalTheater::OnTheaterButton);
    const auto byCallback = [&click](TButtonFlex& b, int command) {
        b.SetCommandId(command);
        b.SetClickMode(TButtonBase::CLICK_CALLBACK);
        b.SetClickCallback(&click);
    };
    const auto keep = [this](const TWnd* w, std::unique_ptr<LayoutAnchor> anchor) -> LayoutAnchor* {
        if (!w || !w->HasWindow()) return nullptr;
        return AddAnchor(w->GetSafeHwnd(), std::move(anchor));
    };
    // Changes the caller's anchor and returns its rectangle; it takes a reference because the
    // caller still has to pass the anchor on to keep afterwards.
    const auto placed = [&](std::unique_ptr<LayoutAnchor>& anchor, LayoutAnchor* sibling, int relation) {
        shell::PlaceBeside(*anchor, sibling, relation, 0, 0);
        return shell::ApplyAnchor(*anchor);
    };

    if (m_bTourMode) {
        const int width = m_rcMovieDesign.width();
        const int playWidth = theater::kTourPlayWidth + (::GetLayoutMode() == 2 ? theater::kTourPlayWidening : 0);
        // Widening PLAY takes room from the panel, so the row still ends at the movie's right
        // edge: 200 + 100 + 100 = 400 in the small layout, 420 + 120 + 100 = 640 in the large one.
        const int buttonsWidth = theater::kTourButtonsWidth + playWidth - theater::kTourPlayWidth;
        auto panelAnchor = shell::MakeMenuAnchor(this, {0, 0, width - buttonsWidth, bh},
                                                 theater::kSizeKeep, theater::kPlaceKeep);
        m_pPanelTour = MakeButton(placed(panelAnchor, movie, theater::kRelBelow), "", theater::kFlexPanel, "ANI_PANEL",
                                  "DEFAULT", false);
        LayoutAnchor* panel = keep(m_pPanelTour.get(), std::move(panelAnchor));
        auto playAnchor = shell::MakeMenuAnchor(this, {0, 0, playWidth, bh}, theater::kSizeKeep, theater::kPlaceKeep);
        m_pBtnPlay = MakeButton(placed(playAnchor, panel, theater::kRelRightOf), GetAppString("PLAY"),
                                theater::kFlexPush, "DEFAULT", "DEFAULT", false);
        LayoutAnchor* play = keep(m_pBtnPlay.get(), std::move(playAnchor));
        auto pauseAnchor = shell::MakeMenuAnchor(this, {0, 0, playWidth, bh}, theater::kSizeKeep, theater::kPlaceKeep);
        // Placed against the panel, as PLAY is, and not against PLAY, so that the two cover the
        // same spot.
        m_pBtnPause = MakeButton(placed(pauseAnchor, panel, theater::kRelRightOf), GetAppString("PAUSE"),
                                 theater::kFlexPush, "DEFAULT", "DEFAULT", false);
        keep(m_pBtnPause.get(), std::move(pauseAnchor));
        auto stopAnchor =
            shell::MakeMenuAnchor(this, {0, 0, theater::kTourPlayWidth, bh}, theater::kSizeKeep, theater::kPlaceKeep);
        stopAnchor->SetRightPartner(movie);
        m_pBtnStop = MakeButton(placed(stopAnchor, play, theater::kRelRightOf), GetAppString("STOP"),
                                theater::kFlexPush, "DEFAULT", "DEFAULT", false);
        keep(m_pBtnStop.get(), std::move(stopAnchor));
        theater::ShowWnd(m_pPanelTour.get(), true);
    } else {
        const auto row = [bh](int left, int right) {
            return Rect{left, theater::kButtonRowTop, right, theater::kButtonRowTop + bh};
        };
        auto prevAnchor = shell::MakeMenuAnchor(this, row(theater::kPrevLeft, theater::kPlayLeft), theater::kSizeWidth,
                                                theater::kPlaceProportional);
        m_pBtnPrevNote = MakeButton(placed(prevAnchor, movie, theater::kRelBelow), "", theater::kFlexLamp, "ANI_FLEX2",
                                    "ANI_ARROW_LEFT", true);
        LayoutAnchor* prev = keep(m_pBtnPrevNote.get(), std::move(prevAnchor));
        auto playAnchor = shell::MakeMenuAnchor(this, row(theater::kPlayLeft, theater::kStopLeft), theater::kSizeWidth,
                                                theater::kPlaceProportional);
        m_pBtnPlay = MakeButton(placed(playAnchor, prev, theater::kRelRightOf), GetAppString("PLAY"),
                                theater::kFlexPush, "DEFAULT", "DEFAULT", false);
        keep(m_pBtnPlay.get(), std::move(playAnchor));
        auto pauseAnchor = shell::MakeMenuAnchor(this, row(theater::kPlayLeft, theater::kStopLeft), theater::kSizeWidth,
                                                 theater::kPlaceProportional);
        m_pBtnPause = MakeButton(placed(pauseAnchor, prev, theater::kRelRightOf), GetAppString("PAUSE"),
                                 theater::kFlexPush, "DEFAULT", "DEFAULT", false);
        LayoutAnchor* pause = keep(m_pBtnPause.get(), std::move(pauseAnchor));
        auto stopAnchor = shell::MakeMenuAnchor(this, row(theater::kStopLeft, theater::kNextLeft), theater::kSizeWidth,
                                                theater::kPlaceProportional);
        // PAUSE serves as the left neighbour here and PLAY in the tour; as both have the same
        // rectangle, STOP lands in the same place either way.
        m_pBtnStop = MakeButton(placed(stopAnchor, pause, theater::kRelRightOf), GetAppString("STOP"),
                                theater::kFlexPush, "DEFAULT", "DEFAULT", false);
        LayoutAnchor* stop = keep(m_pBtnStop.get(), std::move(stopAnchor));
        auto nextAnchor = shell::MakeMenuAnchor(this, row(theater::kNextLeft, theater::kNextRight), theater::kSizeWidth,
                                                theater::kPlaceProportional);
        nextAnchor->SetRightPartner(movie);
        m_pBtnNextNote = MakeButton(placed(nextAnchor, stop, theater::kRelRightOf), "", theater::kFlexLamp, "ANI_FLEX2",
                                    "ANI_ARROW_RIGHT", true);
        keep(m_pBtnNextNote.get(), std::move(nextAnchor));
        byCallback(*m_pBtnPrevNote, CMD_PREV_NOTE);
        byCallback(*m_pBtnNextNote, CMD_NEXT_NOTE);
        theater::ShowWnd(m_pBtnPrevNote.get(), true);
        theater::ShowWnd(m_pBtnNextNote.get(), true);
    }
    // PLAY, PAUSE and STOP are made in both branches, so they are wired up once here; the arrows
    // exist only in the branch above.
    byCallback(*m_pBtnPlay, CMD_PLAY);
    byCallback(*m_pBtnPause, CMD_PAUSE);
    byCallback(*m_pBtnStop, CMD_STOP);
    theater::ShowWnd(m_pBtnStop.get(), true);
    // Comes last because it needs both PLAY and PAUSE: it shows the first and hides the second.
    ShowPlayButton(true);
}

// Points at lists owned by the info manager, so nothing here is freed. The pointers are cleared
// first, and without a frame or info manager they stay null, which the callers check for. Sorting
// happens here so that it is done before OpenTheaterMovie searches the notes.
void CCanvasCulturalTheater::TakeLists() {
    m_pContents = m_pMovies = nullptr;
    m_pNotes = nullptr;
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) return;
    GlobalDataManager& g = info->m_GlobalDataManager;
    m_pContents = &g.m_dlGlobalTableOfContents;
    m_pMovies = &g.m_dlCulturalMovies;
    m_pNotes = &g.m_dlCulturalMovieNotes;
    if (OwningObList* notes = m_pNotes->GetList()) SortCulturalNotes(*notes);
}

void CCanvasCulturalTheater::OnCanvasSetActive() {
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
    // Puts PLAY back in place of PAUSE before another movie is opened.
    OnPause();
    TakeLists();
    if (m_bTourMode) {
        // The tour plays its own file whatever cultural movie was chosen last, without notes.
        OpenTheaterMovie(0, nullptr);
        UpdateTheaterButtons();
    } else if (m_pContents && m_pMovies && m_pMovies->GetMap()) {
        const int course = GetCourseNumber();
        bool found = false;
        // ForEach runs through the whole list, so the flag makes the entries after the first
        // success do nothing. An entry with the right number but no movie record does not set it,
        // so a later entry can still match.
        m_pContents->ForEach([&](const CDATABase* record) {
            const auto* entry = dynamic_cast<const CDATAGActivitiesManager*>(record);
            // Compared in 64 bits, so that no conversion between signed and unsigned can make a
            // course number of -1 equal to 4294967295.
            if (found || !entry || static_cast<std::int64_t>(entry->m_nValue1) != course) return;
            const auto* movie =
                dynamic_cast<const CDATAGCulturalMovies*>(m_pMovies->GetMap()->Lookup(entry->m_nValue1));
            if (!movie) return;
            found = true;
            if (m_pMovie) OpenTheaterMovie(entry->m_nValue1, movie);
            UpdateTheaterButtons();
        });
    }
    // Needed at every activation, because the window is created hidden and OnCanvasKillActive
    // hides it again.
    theater::ShowWnd(m_pMovie.get(), true);
}

// Names the movie, finds its notes, then opens the file and shows the first note. Outside the tour
// a movie without notes is not opened: the count stays 0, and UpdateTheaterButtons then disables
// PLAY.
void CCanvasCulturalTheater::OpenTheaterMovie(std::uint32_t key, const CDATAGCulturalMovies* movie) {
    // 1. The lesson bar names the movie.
    SetLessonItemText(m_bTourMode ? GetAppString("CCanvasTour") : (movie ? movie->m_strTitle : std::string()));

    // 2. The movie's notes: consecutive in the sorted list.
    m_nMovieKey = key;
    // Cleared before the search, so that nothing from the previous movie remains if no note is
    // found.
    m_pCurrentNote = nullptr;
    m_posFirstNote = m_posCurrentNote = nullptr;
    m_nNoteCount = 0;
    m_nNoteIndex = 0;
    if (!m_bTourMode) {
        const OwningObList* notes = m_pNotes ? m_pNotes->GetList() : nullptr;
        for (POSITION p = notes ? notes->GetHeadPosition() : nullptr; p != nullptr;) {
            // GetNext moves p past the record it returns, so the record's own position has to be
            // saved first.
            const POSITION at = p;
            auto* note = dynamic_cast<CDATAGCulturalMovieNotes*>(notes->GetNext(p));
            if (!note) continue;
            if (note->m_nMovie == key) {
                if (!m_pCurrentNote) {
                    m_pCurrentNote = note;
                    m_posFirstNote = m_posCurrentNote = at;
                }
                ++m_nNoteCount;
            } else if (m_pCurrentNote) {
                // The sorted list lets the search end at the first note of another movie. With
                // notes of movies 3, 3, 7, 7, 7, 9 and key 7, the first position is the third
                // record, the count reaches 3, and the 9 ends the loop.
                break;
            }
        }
        if (!m_pCurrentNote) return;
    }

    // 3. The file and its palette.
    TFrameworkApp* app = GetFrameworkApp();
    std::string file;
    if (m_bTourMode) {
        SetPaletteName("ANI_MOVIE_PALETTE_TOUR");
        // Follows the same layout test as ConstructObjects, which gives the large layout a 640 by
        // 480 movie and the others 400 by 300.
        file = ::GetLayoutMode() == 2 ? "Movie\\Tour1024.MOV" : "Movie\\Tour640.MOV";
    } else {
        const std::string code = GetCourseCode();
        SetPaletteName("ANI_MOVIE_PALETTE_" + code);
        file = "Movie\\" + code + ".MOV";
    }
    const std::string path = platform::joinWindowsPath(app ? app->GetCDPath() : std::string(), file);
    m_strMoviePath = path;

    // 4. The movie.
    m_pMovie->OpenMovie(platform::readPath(path).string());

    // 5. Its place for the screen's present size.
    if (m_pMovieAnchor) {
        m_pMovieAnchor->SetReference(theater::kReferenceClient, m_rcMovieDesign);
        LogInfo("MovieRect base coords %d, %d, %d, %d", m_rcMovieDesign.left, m_rcMovieDesign.top,
                m_rcMovieDesign.right, m_rcMovieDesign.bottom);
        m_rcMovie = shell::ApplyAnchor(*m_pMovieAnchor);
        LogInfo("MovieRect transformed coords %d, %d, %d, %d", m_rcMovie.left, m_rcMovie.top, m_rcMovie.right,
                m_rcMovie.bottom);
    }

    // 6. The window takes the movie.
    Rect rect = m_rcMovie;
    // Receives a copy of the rectangle, so m_rcMovie still holds the anchored place for the
    // moveWindow call below.
    m_pMovie->CreateMovieWindow(rect, this, m_nMovieKey, false, true, true);
    if (m_pMovie->HasWindow()) {
        ui::setDlgCtrlID(m_pMovie->GetSafeHwnd(), m_nMovieKey);
        ui::moveWindow(m_pMovie->GetSafeHwnd(), m_rcMovie);
    }

    // 7. The first note.
    ShowCurrentNote();
}

// Hiding a note empties the pane but leaves the text in its member string, from which the toggle
// can bring it back.
void CCanvasCulturalTheater::RefreshPane(THyperStatic& pane, bool show, const std::string& text) {
    if (pane.HasWindow()) pane.SetText(show ? text : std::string());
}

// Without a current note the strings keep what they held and are written to the panes again. The
// index counts from 0, so the log adds 1.
void CCanvasCulturalTheater::ShowCurrentNote() {
    if (m_pCurrentNote) {
        m_strForeign = theater::WithoutEllipsis(m_pCurrentNote->m_strText1);
        m_strNative = theater::WithoutEllipsis(m_pCurrentNote->m_strText2);
    }
    RefreshPane(m_paneForeign, m_bShowForeign, m_strForeign);
    RefreshPane(m_paneNative, m_bShowNative, m_strNative);
    if (m_pCurrentNote) LogInfo("CCanvasCulturalTheater ==> note %d of %d", m_nNoteIndex + 1, m_nNoteCount);
}

// Moves record, position and index together, and only after the following record has proved to be
// a note of the same movie. On false nothing has changed: with three notes and index 2, the next
// record belongs to another movie or the list ends, and the third note stays.
bool CCanvasCulturalTheater::NextNote() {
    const OwningObList* notes = m_pNotes ? m_pNotes->GetList() : nullptr;
    if (!notes || !m_posCurrentNote) return false;
    POSITION p = m_posCurrentNote;
    notes->GetNext(p);
    if (!p) return false;
    auto* note = dynamic_cast<CDATAGCulturalMovieNotes*>(notes->GetAt(p));
    if (!note || note->m_nMovie != m_nMovieKey) return false;
    m_pCurrentNote = note;
    m_posCurrentNote = p;
    ++m_nNoteIndex;
    ShowCurrentNote();
    return true;
}

// The mirror of NextNote: at the first note it meets the list's head or the previous movie's last
// note, returns false and changes nothing.
bool CCanvasCulturalTheater::PrevNote() {
    const OwningObList* notes = m_pNotes ? m_pNotes->GetList() : nullptr;
    if (!notes || !m_posCurrentNote) return false;
    POSITION p = m_posCurrentNote;
    notes->GetPrev(p);
    if (!p) return false;
    auto* note = dynamic_cast<CDATAGCulturalMovieNotes*>(notes->GetAt(p));
    if (!note || note->m_nMovie != m_nMovieKey) return false;
    m_pCurrentNote = note;
    m_posCurrentNote = p;
    --m_nNoteIndex;
    ShowCurrentNote();
    return true;
}

// Returns to the first note and sets the segment from that note's start to the end of the movie,
// which skips any lead-in before the first note. Without notes, as in the tour, the segment starts
// at 0. OnPlay follows this with Play; OnStop does not.
void CCanvasCulturalTheater::RewindNotes() {
    m_nNoteIndex = 0;
    long start = 0;
    const OwningObList* notes = m_pNotes ? m_pNotes->GetList() : nullptr;
    if (notes && m_posFirstNote) {
        m_posCurrentNote = m_posFirstNote;
        m_pCurrentNote = dynamic_cast<CDATAGCulturalMovieNotes*>(notes->GetAt(m_posFirstNote));
        if (m_pCurrentNote) start = theater::NoteStart(*m_pCurrentNote);
    }
    ShowCurrentNote();
    if (m_pMovie) m_pMovie->PlaySegment(start, m_pMovie->GetDuration(), "");
}

// The two buttons lie on the same spot, so the hidden one also loses its mouse input and one of
// them at a time takes the click.
void CCanvasCulturalTheater::ShowPlayButton(bool play) {
    if (m_pBtnPlay) {
        theater::ShowWnd(m_pBtnPlay.get(), play);
        m_pBtnPlay->SetMouseInput(play);
    }
    if (m_pBtnPause) {
        theater::ShowWnd(m_pBtnPause.get(), !play);
        m_pBtnPause->SetMouseInput(!play);
    }
}

// With three notes, index 0 enables only the next arrow, index 1 both, and index 2 only the
// previous one, since 3 < 3 fails; with no notes both are off. STOP follows IsPlaying, so call
// this after the movie has been started or stopped.
void CCanvasCulturalTheater::UpdateTheaterButtons() {
    if (!m_bTourMode) {
        if (m_pBtnNextNote) m_pBtnNextNote->Enable(m_nNoteIndex + 1 < m_nNoteCount);
        if (m_pBtnPrevNote) m_pBtnPrevNote->Enable(m_nNoteIndex > 0);
    }
    if (m_pBtnPlay) m_pBtnPlay->Enable(m_bTourMode || m_nNoteCount > 0);
    if (m_pBtnStop) m_pBtnStop->Enable(m_pMovie && m_pMovie->IsPlaying());
}

void CCanvasCulturalTheater::OnPlay() {
    if (!m_pMovie) return;
    // A paused movie goes on where it was, with its note unchanged; in any other state it starts
    // over from the first note.
    if (m_pMovie->IsPaused()) {
        m_pMovie->Resume();
    } else {
        m_pMovie->Stop();
        RewindNotes();
        m_pMovie->Play();
    }
    ShowPlayButton(false);
    UpdateTheaterButtons();
    LogInfo("CCanvasCulturalTheater ==> playing");
}

// Leaves the enabled state of STOP alone, so a movie paused while playing can still be stopped.
void CCanvasCulturalTheater::OnPause() {
    if (!m_pMovie) return;
    m_pMovie->Pause();
    ShowPlayButton(true);
}

void CCanvasCulturalTheater::OnStop() {
    if (!m_pMovie) return;
    m_pMovie->Stop();
    RewindNotes();
    ShowPlayButton(true);
    m_nNoteIndex = 0;
}

// The movie is stopped even when there is no earlier note. After a step back it plays from the
// note's start to the movie's end, not the note's, and OnMovieTime carries the notes along from
// there.
void CCanvasCulturalTheater::OnPrevNote() {
    if (!m_pMovie) return;
    m_pMovie->Stop();
    if (PrevNote()) {
        m_pMovie->PlaySegment(theater::NoteStart(*m_pCurrentNote), m_pMovie->GetDuration(), "");
        m_pMovie->Play();
        ShowPlayButton(false);
    }
    UpdateTheaterButtons();
}

void CCanvasCulturalTheater::OnNextNote() {
    if (!m_pMovie) return;
    m_pMovie->Stop();
    if (NextNote()) {
        // NextNote has already moved m_pCurrentNote and never returns true with a null record, so
        // it can be dereferenced here.
        m_pMovie->PlaySegment(theater::NoteStart(*m_pCurrentNote), m_pMovie->GetDuration(), "");
        m_pMovie->Play();
        ShowPlayButton(false);
    }
    UpdateTheaterButtons();
}

// Steps to the next note once the current one's end is reached: with an end of 500, a time of 499
// does nothing and 500 moves on. One event moves one note at most, so after a jump later events
// catch up. Past the last note PLAY returns. In the tour there is no current note, so this does
// nothing.
void CCanvasCulturalTheater::OnMovieTime(void* event) {
    if (!m_pCurrentNote || !m_pMovie) return;
    const auto* e = static_cast<const MovieEvent*>(event);
    const long time = e ? e->value : m_pMovie->GetMovieTime();
    if (time < static_cast<std::int32_t>(m_pCurrentNote->m_nTime2)) return;
    if (!NextNote()) ShowPlayButton(true);
    UpdateTheaterButtons();
}

void CCanvasCulturalTheater::OnMovieDone(void*) {
    // The tour has no notes to bring PLAY back: its end does.
    if (!m_bTourMode) return;
    ShowPlayButton(true);
    UpdateTheaterButtons();
}

// The command is the one CreateMovieButtons gave the button; a missing event or an unknown command
// is ignored.
void CCanvasCulturalTheater::OnTheaterButton(void* event) {
    const auto* e = static_cast<const ButtonEvent*>(event);
    if (!e) return;
    switch (e->commandId) {
    case CMD_PLAY: OnPlay(); break;
    case CMD_PAUSE: OnPause(); break;
    case CMD_STOP: OnStop(); break;
    case CMD_PREV_NOTE: OnPrevNote(); break;
    case CMD_NEXT_NOTE: OnNextNote(); break;
    default: break;
    }
}

void CCanvasCulturalTheater::OnCanvasKillActive() {
    if (!m_pMovie) return;
    // Must come before CloseMovie, because rewinding still asks the movie for its duration and
    // sets its segment.
    OnStop();
    m_pMovie->CloseMovie();
    theater::ShowWnd(m_pMovie.get(), false);
}

// Button messages end here with 0 whatever their command, so TCanvas does not see them. A toggle
// flips its flag and rewrites one pane from the kept string; the movie and the current note are
// not touched.
ui::LRESULT CCanvasCulturalTheater::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_BUTTON_UP || message == MSG_FLEXBUTTON_UP) {
        if (wParam == CMD_TEXT) {
            m_bShowForeign = !m_bShowForeign;
            RefreshPane(m_paneForeign, m_bShowForeign, m_strForeign);
        } else if (wParam == CMD_TRANSLATION) {
            m_bShowNative = !m_bShowNative;
            RefreshPane(m_paneNative, m_bShowNative, m_strNative);
        }
        return 0;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
