/*
 * Runs the grammar lesson screen, which teaches a few points, one tab each, either as a movie with
 * timed subtitles or as an HTML page. Activating the screen loads the points into m_points and
 * builds one of two layouts: the basic course gets the movie with a sentence list and a switch to
 * the page, other courses get the page alone. Button and tab messages go through WindowProc to
 * OnCommand, while the movie reports its frames to OnMovieStatus, which matches them against the
 * grammar records to fill the list and the subtitle. m_nCurPoint and m_bMovieMode steer nearly
 * everything, and StopMovie has to run while m_bMovieMode is still true, because it does nothing
 * otherwise.
 */
#include "lessons/CBasicGram.h"

#include <filesystem>

#include "data/ChapterDataManager.h"
#include "data/DataList.h"
#include "data/ExerciseRecords.h"
#include "data/InfoManager.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/SmackerWin.h"
#include "framework/WebBrowser.h"
#include "lessons/LessonLayout.h"
#include "platform/core/Log.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainApp.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;
using Rect = platform::ui::Rect;

namespace basicgram {

// The button height of the reference area's layout.
constexpr int kGramReferenceButton = 26;
// Tabs stand side by side at this width: the third runs from 10 + 2 * 160 = 330 to 490, which is
// also the movie's right edge.
constexpr int kGramTabLeft = 10, kGramTabWidth = 160, kGramTabTop = 10;
constexpr int kGramMovieLeft = 10, kGramMovieRight = 490;
constexpr int kGramListLeft = 480, kGramListRight = 617;
constexpr int kGramSubtitlePoints = 18;
constexpr int kGramButtonWidth = 80;
// The filler bar ends here and four buttons of kGramButtonWidth follow, so the movie layout's
// button row ends at 165 + 4 * 80 = 485.
constexpr int kGramBarRight = 165;
// The page layout has a single button, so its bar reaches to 540 and GO_BACK takes the 80 units up
// to 620.
constexpr int kGramPageBarRight = 540, kGramPageGoBackRight = 620, kGramPageBrowserRight = 625, kGramPageBottom = 400;
constexpr char kGramSoundLink[] = "sound=";
constexpr std::size_t kGramSoundIdLength = 11;

} // namespace basicgram

using namespace basicgram;
using lessons::ShowControl;

// Both listeners are bound to this object and handed to the movie by address, which is why
// DestroyControls detaches them before the movie goes.
CBasicGram::CBasicGram()
    : m_movieListener(MakeCallback(this, &CBasicGram::OnMovieEvent)),
      m_clickListener(MakeCallback(this, &CBasicGram::OnMovieClick)) {}

CBasicGram::~CBasicGram() { DestroyControls(); }

// Without an application object the screen counts as the basic course and so takes the movie
// layout.
bool CBasicGram::IsBasicCourse() {
    const CMainApp* app = GetMainApp();
    return !app || app->m_nCourseMode == 0;
}

// Builds the recording's name from the zero-based sentence index. The number is counted from one
// and padded to two digits after the fixed "00": index 0 ends in BGSS0001, index 9 in BGSS0010.
std::string CBasicGram::SentenceSoundName(const std::string& prefix, const std::string& chapter, int i) {
    const int n = i + 1;
    return prefix + chapter + "BGSS00" + (n < 10 ? "0" : "") + std::to_string(n);
}

// Takes the recording's id from a page link, or returns an empty string if there is none. At most
// eleven characters after "sound=" are read and each must be a letter or digit: "sound=ab12" gives
// SND_VS_ab12, but "sound=ab12&x=1" is refused because the "&" falls within the eleven.
std::string CBasicGram::LinkSoundName(const std::string& url) {
    const std::size_t at = url.find(kGramSoundLink);
    if (at == std::string::npos) return {};
    // sizeof counts the terminating zero of the array, hence the minus one to land on the first
    // character after the equals sign.
    const std::string id = url.substr(at + sizeof kGramSoundLink - 1, kGramSoundIdLength);
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return id.empty() ? std::string() : "SND_VS_" + id;
}

// ---- data ----

bool CBasicGram::LoadGrammarPoints() {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    // The list belongs to the chapter data; this class keeps only a pointer, for OnMovieStatus to
    // walk through, and drops it when the screen is left.
    m_pGrammarList = info ? info->m_ChapterDataManager.FindList("GrammarAction") : nullptr;
    // A null list is passed on as it is. Missing data is told to the learner in a message box,
    // whereas a list without points fails silently; both leave the screen without controls.
    switch (m_points.Load(m_pGrammarList)) {
    case GrammarPoints::Result::NoData:
        ui::messageBox(m_hWnd, GetAppString("NO_GRAMMAR_DATA"), GetAppString("TITLE"), ui::MB_OK);
        return false;
    case GrammarPoints::Result::NoPoints: return false;
    case GrammarPoints::Result::Loaded: return true;
    }
    return false;
}

// ---- controls ----

void CBasicGram::OnCanvasSetActive() {
    // Controls of an earlier activation go first, so activating twice in a row doesn't leave two
    // sets of windows or anchors.
    DestroyControls();
    m_nCurPoint = 0;
    m_nLastSel = -1;
    // On failure m_bBuilt stays false, which makes OnCommand ignore whatever arrives afterwards.
    if (!LoadGrammarPoints()) return;
    m_bMovieMode = IsBasicCourse();
    if (m_bMovieMode)
        BuildMovieLayout();
    else
        BuildPageLayout();
    m_bBuilt = true;
    // In movie mode this only hides the browser; in the page layout it loads the first point's
    // page.
    ShowPage(!m_bMovieMode);
}

void CBasicGram::OnCanvasKillActive() {
    // The order matters: StopMovie still needs the movie, the list and m_points, so the controls
    // are destroyed after it and the data is cleared last.
    StopMovie();
    DestroyControls();
    m_points = GrammarPoints{};
    m_pGrammarList = nullptr;
}

// Can be called at any stage, even with nothing built, since each pointer is tested first.
// Activation, deactivation and the destructor all rely on that.
void CBasicGram::DestroyControls() {
    // Detached first so that the movie can't call back into this object while the other controls
    // are being torn down.
    if (m_pMovie) {
        m_pMovie->SetListener(nullptr);
        m_pMovie->SetClickListener(nullptr);
    }
    // Anchors are looked up by window handle, so they must be removed while the windows still
    // exist, before the resets below.
    for (TWnd* w : std::initializer_list<TWnd*>{m_pBrowser.get(), m_pMovie.get(), m_pSubtitle.get(), m_pList.get(),
                                                m_pListHeader.get(), m_pBar.get(), m_pListBar.get(), m_pGoBack.get(),
                                                m_pText.get(), m_pReset.get(), m_pPlay.get()})
        if (w && w->HasWindow()) RemoveAnchor(w->GetSafeHwnd());
    for (auto& tab : m_tabs)
        if (tab && tab->HasWindow()) RemoveAnchor(tab->GetSafeHwnd());
    m_pBrowser.reset();
    m_pMovie.reset();
    m_pSubtitle.reset();
    m_pList.reset();
    m_tabs.clear();
    m_pListHeader.reset();
    m_pBar.reset();
    m_pListBar.reset();
    m_pGoBack.reset();
    m_pText.reset();
    m_pReset.reset();
    m_pPlay.reset();
    m_bBuilt = false;
}

// Lays the tabs in a row above the given anchor: the first is placed against that anchor, each
// later one to the right of its predecessor. lastWider widens only the third tab, so with 2 it
// ends at 492 instead of 490.
void CBasicGram::BuildTabs(LayoutAnchor* below, int lastWider) {
    using namespace lessons;
    const int h = ButtonHeight();
    LayoutAnchor* previousTab = nullptr;
    // The cap keeps the tab count, and with it the command ids from kFirstTabId upwards, within
    // the points the arrays are meant for.
    const int tabs = std::min(m_points.points, GrammarPoints::kMaxPoints);
    for (int i = 0; i < tabs; ++i) {
        const Rect tabRect{kGramTabLeft + i * kGramTabWidth, kGramTabTop,
                           kGramTabLeft + (i + 1) * kGramTabWidth + (i == 2 ? lastWider : 0), h + 10};
        Placement p = i == 0 ? PlaceBy(this, tabRect, 1, below, ABOVE) : PlaceBy(this, tabRect, 1, previousTab, RIGHT_OF);
        auto tab = std::make_unique<TButtonTab>();
        tab->Create(m_points.title[static_cast<std::size_t>(i)], p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, 31);
        // The tab's index is coded in its command id; SelectPoint subtracts kFirstTabId to get the
        // point back.
        tab->SetCommandId(static_cast<int>(kFirstTabId) + i);
        tab->SetClickMode(TButtonBase::CLICK_MESSAGE);
        tab->SetSelected(i == 0);
        ShowControl(tab.get(), true);
        previousTab = Keep(this, *tab, p);
        m_tabs.push_back(std::move(tab));
    }
}

void CBasicGram::BuildMovieLayout() {
    using namespace lessons;
    // Places are given in the reference area with its own button height; buttons and tabs are as
    // high as the layout's.
    const int r = kGramReferenceButton;
    const int h = ButtonHeight();
    // Creates one button at a placement already worked out and returns its anchor, so that the
    // next control can be placed against it. An id of 0 gives a plain panel without a command, as
    // for the two bars.
    const auto flex = [this](std::unique_ptr<TButtonFlex>& button, Placement& p, const std::string& text, int kind,
                             const std::string& artwork, unsigned id) {
        button = std::make_unique<TButtonFlex>();
        button->Create(text, p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, 12, 13, kind, artwork, "", kind == 6);
        if (id) button->SetCommandId(static_cast<int>(id));
        button->SetClickMode(TButtonBase::CLICK_MESSAGE);
        ShowControl(button.get(), true);
        return Keep(this, *button, p);
    };

    // The subtitle box, the tabs above it, the movie and the browser below it.
    const Rect subtitleRect{kGramMovieLeft, r + 10, kGramMovieRight, r + 40};
    Placement p = PlaceBy(this, subtitleRect, 3);
    // ES_NOHIDESEL keeps the selection visible while the box has no focus; ShowSubtitle uses that
    // selection to highlight part of the sentence.
    m_pSubtitle = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    m_pSubtitle->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::ES_READONLY | ui::ES_CENTER | ui::ES_NOHIDESEL,
                        p.rect, this, kSubtitleId);
    m_pSubtitle->SetReadOnly(1);
    // The 640 layout's lower box takes the font two points smaller, as the program's scaled styles.
    m_subtitleFont = CreatePointFont(nullptr, kGramSubtitlePoints - (GetLayoutMode() == 0 ? 2 : 0), "Arial", 400, false, 0);
    m_pSubtitle->SetFont(m_subtitleFont);
    LayoutAnchor* subtitle = Keep(this, *m_pSubtitle, p);

    BuildTabs(subtitle, 0);

    const Rect movieRect{kGramMovieLeft, r + 42, kGramMovieRight, r + 372};
    p = PlaceBy(this, movieRect, 3, subtitle, BELOW, 0, 2);
    m_pMovie = std::make_unique<TSmackerWin>();
    m_pMovie->Create(p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, true, true, false);
    m_pMovie->SetListener(&m_movieListener);
    m_pMovie->SetClickListener(&m_clickListener);
    LayoutAnchor* movie = Keep(this, *m_pMovie, p);
    ShowControl(m_pMovie.get(), true);

    // The browser gets the same rectangle as the movie and is created hidden, as only one of the
    // two is shown at a time; ToggleText swaps them.
    Placement browser = PlaceBy(this, movieRect, 3, subtitle, BELOW, 0, 2);
    m_pBrowser = std::make_unique<TWebBrowser>();
    m_pBrowser->Create("gBrowser", ui::WS_CHILD, browser.rect, this, kBrowserId);
    Keep(this, *m_pBrowser, browser);

    // The bar and the buttons below the movie.
    const int row = movieRect.bottom;
    p = PlaceBy(this, Rect{kGramMovieLeft, row, kGramBarRight, row + h}, 1, movie, BELOW);
    LayoutAnchor* left = flex(m_pBar, p, "", 1, "ANI_PANEL", 0);
    int x = kGramBarRight;
    const struct {
        std::unique_ptr<TButtonFlex>* button;
        const char* text;
        int kind;
        unsigned id;
    } buttons[] = {{&m_pGoBack, "GO_BACK", 4, kGoBackId}, {&m_pText, "TEXT", 6, kTextId},
                   {&m_pReset, "RESET", 4, kResetId}, {&m_pPlay, "PLAY", 4, kPlayId}};
    // Each button is anchored to the one before it, so the array's order is the order on screen,
    // starting at x = 165 and moving on by 80.
    for (const auto& b : buttons) {
        p = PlaceBy(this, Rect{x, row, x + kGramButtonWidth, row + h}, 1, left, RIGHT_OF);
        left = flex(*b.button, p, GetAppString(b.text), b.kind, "DEFAULT", b.id);
        x += kGramButtonWidth;
    }
    // There is nothing to go back to yet; OnBeforeNavigate2 enables the button once the browser
    // leaves the point's own page.
    m_pGoBack->Enable(0);

    // The sentence list right of the subtitle box, its header above, its bar below.
    const Rect listRect{kGramListLeft, r + 10, kGramListRight, r + 371};
    p = PlaceBy(this, listRect, 3, subtitle, RIGHT_OF, 5, 0);
    m_pList = std::make_unique<TOWNERDRAWLB>();
    m_pList->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_NOTIFY | ui::LBS_OWNERDRAWVARIABLE |
                        ui::LBS_NOINTEGRALHEIGHT,
                    p.rect, this, kListId, 1, 2, 3, 4);
    // Narrow in the 640 layout: a sentence wider than the list goes on to its row's second line.
    m_pList->SetWrapRows(true);
    LayoutAnchor* list = Keep(this, *m_pList, p);
    p = PlaceBy(this, Rect{kGramListLeft, 10, kGramListRight, 10 + h}, 1, list, ABOVE);
    m_pListHeader = std::make_unique<TButtonTab>();
    m_pListHeader->Create(GetAppString("GRAMMAR POINTS"), p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, 31);
    m_pListHeader->SetSelected(1);
    // The header is a tab in looks only: it is drawn selected and takes no mouse input.
    m_pListHeader->SetMouseInput(0);
    ShowControl(m_pListHeader.get(), true);
    Keep(this, *m_pListHeader, p);
    p = PlaceBy(this, Rect{kGramListLeft, listRect.bottom, kGramListRight, listRect.bottom + h}, 1, list, BELOW);
    flex(m_pListBar, p, "", 1, "ANI_PANEL", 0);

    if (TInternetManager* internet = GetInternetManager()) internet->ShowBrowser(false);
    // The movie must be opened before SetMoviePalette, which reads its colours and falls back to
    // the canvas palette when no movie is open.
    LoadMovie(0);
    SetMoviePalette();
}

void CBasicGram::BuildPageLayout() {
    using namespace lessons;
    const int h = ButtonHeight();
    const Rect browserRect{kGramMovieLeft, kGramReferenceButton + 10, kGramPageBrowserRight, kGramPageBottom};
    Placement p = PlaceBy(this, browserRect, 3);
    m_pBrowser = std::make_unique<TWebBrowser>();
    m_pBrowser->Create("TWebBrowser", ui::WS_CHILD | ui::WS_VISIBLE, p.rect, this, kBrowserId);
    LayoutAnchor* browser = Keep(this, *m_pBrowser, p);

    BuildTabs(browser, 2);

    p = PlaceBy(this, Rect{kGramMovieLeft, kGramPageBottom, kGramPageBarRight, kGramPageBottom + h}, 1, browser, BELOW);
    m_pBar = std::make_unique<TButtonFlex>();
    m_pBar->Create("", p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, 12, 13, 1, "ANI_PANEL", "", 0);
    ShowControl(m_pBar.get(), true);
    LayoutAnchor* bar = Keep(this, *m_pBar, p);
    p = PlaceBy(this, Rect{kGramPageBarRight, kGramPageBottom, kGramPageGoBackRight, kGramPageBottom + h}, 1, bar, RIGHT_OF);
    m_pGoBack = std::make_unique<TButtonFlex>();
    m_pGoBack->Create(GetAppString("GO_BACK"), p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, 12, 13, 4, "DEFAULT", "", 0);
    m_pGoBack->SetCommandId(static_cast<int>(kGoBackId));
    m_pGoBack->SetClickMode(TButtonBase::CLICK_MESSAGE);
    m_pGoBack->Enable(0);
    ShowControl(m_pGoBack.get(), true);
    Keep(this, *m_pGoBack, p);
}

// Puts the movie's colours into the screen palette, entries 10 to 245. The first and last ten stay
// untouched, as Windows reserves them for its system colours on a 256-colour display.
void CBasicGram::SetMoviePalette() {
    if (!m_pMovie || !m_pMovie->HasMovie()) {
        TCanvas::LoadPalette();
        return;
    }
    const auto& colours = m_pMovie->GetPaletteEntries();
    std::vector<ui::PALETTEENTRY> entries;
    for (std::size_t i = 10; i < 246; ++i) entries.push_back({colours[i].red, colours[i].green, colours[i].blue, ui::PC_NOCOLLAPSE});
    if (!m_palette) m_palette = std::make_shared<ui::Palette>();
    // setEntries writes up to index 245, so a smaller palette is enlarged first.
    if (m_palette->size() < 256) m_palette->resize(256);
    m_palette->setEntries(10, entries);
    RealizePalette();
}

// ---- commands ----

void CBasicGram::OnCommand(unsigned id) {
    TFrameWindow* frame = GetFrameWindow();
    // A click can arrive when the build failed or the controls are already gone, so nothing is
    // handled until m_bBuilt is set.
    if (!frame || !frame->HasWindow() || !m_bBuilt) return;
    // The movie's buttons exist in the basic course only.
    if ((id == kPlayId || id == kResetId || id == kTextId) && !m_pPlay) return;
    switch (id) {
    case kPlayId: PlayPause(); return;
    case kResetId:
        StopMovie();
        if (m_pMovie) m_pMovie->GotoFrame(1);
        return;
    case kGoBackId: GoBack(); return;
    case kTextId: ToggleText(); return;
    default:
        // The upper bound is the number of tabs really built, so an id past the last tab never
        // becomes a point index.
        if (id >= kFirstTabId && id < kFirstTabId + m_tabs.size()) SelectPoint(id);
        return;
    }
}

// Hides the browser, or loads the current point's page and shows it. A point without a page is
// logged and the browser is shown with whatever it held before.
void CBasicGram::ShowPage(bool show) {
    if (!m_pBrowser) return;
    if (!show) {
        ShowControl(m_pBrowser.get(), false);
        return;
    }
    const std::string& page = m_points.page[static_cast<std::size_t>(m_nCurPoint)];
    if (page.empty())
        LogError("CBasicGram: point %d has no page", m_nCurPoint + 1);
    else
        m_pBrowser->Navigate((fs::path(::GetDataPath()) / "HTML" / page).string());
    ShowControl(m_pBrowser.get(), true);
    // Puts the first sentence in the subtitle box without playing it. ShowSentence refuses in
    // movie mode, so callers must clear m_bMovieMode beforehand.
    if (IsBasicCourse()) ShowSentence(0, false);
}

void CBasicGram::LoadMovie(int point) {
    if (!m_pMovie) return;
    const std::string& name = m_points.movie[static_cast<std::size_t>(point)];
    if (name.empty()) {
        LogError("CBasicGram: point %d has no movie", point + 1);
        // Closing the previous point's movie keeps it from being played under the new tab.
        m_pMovie->CloseMovie();
        return;
    }
    TFrameworkApp* app = GetFrameworkApp();
    m_pMovie->OpenMovie((fs::path(app ? app->GetCDPath() : std::string()) / "Movie" / name).string(), true);
}

void CBasicGram::SetPlayCaption(const char* name) {
    if (m_pPlay) m_pPlay->SetText(GetAppString(name));
}

// One button and a click on the picture share this toggle. A paused movie still counts as playing,
// so there are three cases: running is paused, paused is resumed, and stopped is started.
void CBasicGram::PlayPause() {
    if (!m_bMovieMode || !m_pMovie) return;
    if (m_pMovie->IsPlaying() && !m_pMovie->IsPaused()) {
        m_pMovie->Pause();
        SetPlayCaption("PLAY");
        return;
    }
    if (m_pMovie->IsPlaying())
        m_pMovie->Resume();
    else
        m_pMovie->Play();
    SetPlayCaption("PAUSE");
}

void CBasicGram::StopMovie() {
    if (!m_bMovieMode || !m_pMovie || !m_pMovie->HasMovie()) return;
    if (m_pMovie->IsPlaying()) {
        m_pMovie->Stop();
        SetPlayCaption("PLAY");
    }
    // Runs even if the movie wasn't playing, so stopping also empties the list and the subtitle; a
    // new run then fills them from the start.
    FillSentenceList(false);
}

// Empties the list, or adds the current point's filled sentences to it. Filling doesn't clear
// first, so a caller that may find rows present has to call it with false before true.
void CBasicGram::FillSentenceList(bool fill) {
    if (!m_pList) return;
    m_nLastSel = -1;
    if (!fill) {
        m_pList->ResetContent();
        ShowSubtitle("");
        // The flags have to follow the emptied list, because ListPosition counts them to find a
        // row.
        for (int i = 0; i < GrammarPoints::kSlotsPerPoint; ++i)
            if (Slot(i) < m_points.listed.size()) m_points.listed[Slot(i)] = false;
        return;
    }
    for (int i = 0; i < GrammarPoints::kSlotsPerPoint; ++i) {
        const std::size_t slot = Slot(i);
        if (slot >= m_points.filled.size() || !m_points.filled[slot]) continue;
        // The row carries its sentence index as a value, since unfilled slots are skipped: with
        // sentences 0 and 2 filled, row 1 holds the value 2.
        const int at = m_pList->AddItem(m_points.listText[slot], 0, i);
        // Rows of a variable-height owner-drawn list have their own heights, so each new row is
        // given one.
        ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_SETITEMHEIGHT, static_cast<WPARAM>(at), kItemHeight);
        m_points.listed[slot] = true;
    }
}

void CBasicGram::ToggleText() {
    if (m_bMovieMode) {
        // Must come before the mode changes, or StopMovie would return at once and the movie would
        // play on behind the page.
        StopMovie();
        m_bMovieMode = false;
        ShowPage(true);
        FillSentenceList(true);
        ShowControl(m_pMovie.get(), false);
        if (m_pPlay) m_pPlay->Enable(0);
        if (m_pReset) m_pReset->Enable(0);
        return;
    }
    FillSentenceList(false);
    m_bMovieMode = true;
    // The tab may have changed while the page was on show, so the movie is opened anew for the
    // current point.
    LoadMovie(m_nCurPoint);
    ShowControl(m_pMovie.get(), true);
    ShowPage(false);
    if (m_pPlay) m_pPlay->Enable(1);
    if (m_pReset) m_pReset->Enable(1);
    if (m_pGoBack) m_pGoBack->Enable(0);
}

void CBasicGram::SelectPoint(unsigned id) {
    const int point = static_cast<int>(id - kFirstTabId);
    if (point == m_nCurPoint) return;
    // Set before the list is cleared and the movie or page is loaded, so that all of these work on
    // the new point.
    m_nCurPoint = point;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) m_tabs[i]->SetSelected(static_cast<int>(i) == point);
    if (m_bMovieMode) {
        StopMovie();
        LoadMovie(m_nCurPoint);
        return;
    }
    if (IsBasicCourse()) {
        FillSentenceList(false);
        FillSentenceList(true);
    }
    ShowPage(true);
}

void CBasicGram::OnSentenceSelect() {
    if (!m_pList) return;
    const int selection = static_cast<int>(ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    // A negative value means no selection. A repeated selection of the same row is ignored, so its
    // sound isn't started again until the list is refilled or another row is chosen.
    if (selection < 0 || selection == m_nLastSel) return;
    m_nLastSel = selection;
    ShowSentence(m_pList->GetItemValue(selection), true);
}

void CBasicGram::ShowSubtitle(const std::string& text) {
    if (!m_pSubtitle) return;
    int start = -1, end = -1;
    const std::string shown = GrammarPoints::Focus(text, start, end);
    m_pSubtitle->SetText(shown);
    // Focus leaves start at -1 when there is nothing to highlight, and the text then stays
    // unselected.
    if (start >= 0)
        ui::sendMessage(m_pSubtitle->GetSafeHwnd(), ui::EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// Shows a sentence by its index within the point and plays its recording if asked to and if it has
// one. In movie mode it does nothing, as the subtitle then belongs to the movie.
void CBasicGram::ShowSentence(int i, bool withSound) {
    if (m_bMovieMode || i < 0 || i >= GrammarPoints::kSlotsPerPoint || Slot(i) >= m_points.sentence.size()) return;
    const std::size_t slot = Slot(i);
    ShowSubtitle(m_points.sentence[slot]);
    if (!withSound || !m_points.hasSound[slot]) return;
    const std::string name = SentenceSoundName(GetAppString("LanguagePrefix"), GetCurrentChapterId(), i);
    LogInfo("CBasicGram: sentence %d plays %s", i + 1, name.c_str());
    // Whatever is still sounding is stopped first, so that two recordings don't overlap.
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    OpenLibrary(0);
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(name, 0, false, false);
}

// Finds the row for a sentence by counting the listed ones before it. With sentences 1 and 3 in
// the list, sentence 2 gets position 1 and lands between them, whatever order the movie brings
// them in.
int CBasicGram::ListPosition(std::size_t slot) const {
    int position = 0;
    for (std::size_t s = Slot(0); s < slot; ++s) position += m_points.listed[s] ? 1 : 0;
    return position;
}

// Called with each movie event. Every record of the current point whose time, converted to a frame
// at the movie's rate, equals this frame takes effect; the comparison is exact, so a record acts
// on its own frame only.
void CBasicGram::OnMovieStatus(int status, int frame) {
    if (m_pGrammarList && m_pList && m_nCurPoint < GrammarPoints::kMaxPoints) {
        const std::int32_t rate = m_pMovie ? m_pMovie->GetFrameRate() : 0;
        m_pGrammarList->ForEach([&](CDATABase* record) {
            const auto* r = dynamic_cast<const CDATACGrammarAction*>(record);
            if (!r || r->m_nItem != static_cast<std::uint32_t>(m_nCurPoint + 1)) return;
            // m_nValue counts from one; checking it here keeps the slot computed from it within
            // the point's range.
            if (r->m_nValue < 1 || r->m_nValue > static_cast<std::uint32_t>(GrammarPoints::kSlotsPerPoint)) return;
            if (GrammarPoints::TimeToFrame(r->m_strText3, kDefaultRate, rate) != frame) return;
            const std::size_t slot = Slot(static_cast<int>(r->m_nValue) - 1);
            LogInfo("CBasicGram: sentence %u of point %d at frame %d", r->m_nValue, m_nCurPoint + 1, frame);
            if (r->m_bFlag1) {
                const int at = ListPosition(slot);
                // A sentence already in the list has its row replaced rather than doubled;
                // otherwise only its flag is set before the row goes in.
                if (m_points.listed[slot])
                    m_pList->DeleteItem(at);
                else
                    m_points.listed[slot] = true;
                m_pList->InsertItem(at, r->m_strText1, 0, static_cast<int>(r->m_nValue) - 1);
                ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_SETITEMHEIGHT, static_cast<WPARAM>(at), kItemHeight);
                // The newest sentence is selected; one with an empty text clears the selection
                // instead.
                ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<WPARAM>(r->m_strText1.empty() ? -1 : at), 0);
            }
            ShowSubtitle(r->m_bFlag3 ? r->m_strText2 : std::string());
        });
    }
    if (status == SMACKER_ENDED) {
        ShowSubtitle("");
        SetPlayCaption("PLAY");
        // Also empties the sentence list, so the next PLAY starts with a blank one.
        StopMovie();
    }
}

void CBasicGram::OnMovieEvent(void* event) {
    const auto* e = static_cast<const SoundEvent*>(event);
    if (e) OnMovieStatus(e->code, e->user1);
}

void CBasicGram::OnMovieClick(void*) { PlayPause(); }

// Decides on a navigation before it happens; true cancels it. Sound links are always cancelled,
// even with an unusable id, so the page stays in place while the word plays.
bool CBasicGram::OnBeforeNavigate2(const std::string& url) {
    if (url.find(kGramSoundLink) != std::string::npos) {
        const std::string name = LinkSoundName(url);
        if (name.empty()) {
            LogError("CBasicGram: the link %s names no word recording", url.c_str());
            return true;
        }
        LogInfo("CBasicGram: the link plays %s", name.c_str());
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
        OpenLibrary(0);
        if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(name, 0, false, false);
        return true;
    }
    const std::string& page = m_points.page.empty() ? std::string() : m_points.page[static_cast<std::size_t>(m_nCurPoint)];
    // The button is enabled when the target isn't the point's own page, and disabled again on the
    // way back to it.
    if (m_pGoBack) m_pGoBack->Enable(page.empty() || url.find(page) == std::string::npos);
    return false;
}

void CBasicGram::GoBack() {
    if (!m_pBrowser) return;
    const std::string& page = m_points.page[static_cast<std::size_t>(m_nCurPoint)];
    // The same test as a navigation's: away from the point's own page there is a way back.
    if (page.empty() || m_pBrowser->GetLocationName().find(page) == std::string::npos)
        m_pBrowser->GoBack();
    else if (m_pGoBack)
        m_pGoBack->Enable(0);
}

ui::LRESULT CBasicGram::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Browser events are picked out first; the answer is passed back through the event's cancel
    // field, not the return value.
    if (TBrowserEvent* e = TWebBrowser::BeforeNavigate2(message, wParam, lParam, kBrowserId)) {
        e->cancel = OnBeforeNavigate2(e->url);
        return 0;
    }
    switch (message) {
    case MSG_FLEXBUTTON_UP:
    case MSG_BUTTON_UP:
        OnCommand(static_cast<unsigned>(wParam));
        return 0;
    case ui::WM_COMMAND:
        // Only a change of selection in the sentence list is handled here; other commands and
        // notifications go on to the canvas.
        if (ui::LOWORD(wParam) == kListId && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
            OnSentenceSelect();
            return 0;
        }
        return TCanvas::WindowProc(message, wParam, lParam);
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}
