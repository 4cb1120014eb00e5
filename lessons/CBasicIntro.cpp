/*
 * Shows a chapter's introduction: a movie with PLAY and STOP, and beside it a title and bulleted
 * points that appear one after another while their recordings are read. ConstructObjects builds
 * the controls with the points still empty, and OnCanvasSetActive fills them, hides them and
 * starts a timer. Each tick shows the item at m_nNextItem and either plays its sound or sets the
 * timer again. The end of a sound comes back as a posted message that also sets the timer, so
 * timer and sound take turns until the items run out. A button command breaks this chain, shows
 * everything at once and then drives the movie or navigates away.
 */
#include "lessons/CBasicIntro.h"

#include <algorithm>

#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/Button.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/QuickTimeWin.h"
#include "framework/Sound.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/DownloadedLessons.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/NavBarRules.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;

namespace intro {

using Rect = platform::ui::Rect;

// Rectangles of the screen in the reference client area (632 x 426).
// The title reaches the design area's right edge (a right edge of 640, past the 632 of the area,
// would put the control outside the window).
constexpr Rect kTitleDesign{300, 60, 632, 120};
// The bullet and its point share one design row; ConstructObjects then hangs each pair below the
// previous one, so these two rectangles serve every point.
constexpr Rect kBulletDesign{0, 150, 10, 210};
constexpr Rect kPointDesign{0, 150, 310, 210};
constexpr Rect kMovieDesign{30, 65, 270, 257};
// PLAY and STOP stand side by side, so two of these widths fill the 240 of kMovieDesign (270 -
// 30).
constexpr int kPlayWidth = 120;
// The rule right of the movie.
constexpr int kRuleGap = 20;

constexpr std::uint16_t kItemStyle = 28;
constexpr unsigned kWordBreak = 0x10;
// A bullet in code page 1252.
const std::string kBullet(1, '\x95');
// Sounds of the points: kept in the cache by this purge class, streamed and kept.
constexpr std::int32_t kSoundPurgeClass = 3;
constexpr std::uint32_t kSoundFlags = 20;

constexpr int kSizeKeep = 0, kSizeWidth = 1, kSizeBoth = 3, kSizeWidthAspect = 5;
constexpr int kPlaceProportional = 3;
constexpr int kRelRightOf = 0, kRelBelow = 1;

// Accepts null and controls without a window, so callers can pass the result of GetBullet or
// GetItemText straight in.
void ShowWnd(const TWnd* w, bool show) {
    if (w && w->HasWindow()) ui::showWindow(w->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

// Null while there is no frame window; the lookups below pass that null on instead of failing.
InfoManager* Info() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

const SortedDataMap* Introduction() {
    InfoManager* info = Info();
    return info ? info->m_ChapterDataManager.m_dlIntroduction.GetMap() : nullptr;
}

// Keys count from 1 while items count from 0: the title is item 0 with key 1, and item 3 has key
// 4. Returns null for a missing key, for absent chapter data and for a record of another type.
const CDATACIntroduction* IntroductionRecord(std::uint32_t key) {
    const SortedDataMap* map = Introduction();
    return map ? dynamic_cast<const CDATACIntroduction*>(map->Lookup(key)) : nullptr;
}

} // namespace intro

CBasicIntro::CBasicIntro(std::uint16_t) {}

// The listeners go before the sound and the movie are shut down, so neither can call back into an
// object that is being destroyed.
CBasicIntro::~CBasicIntro() {
    if (HasWindow()) KillTimer();
    KillItemSound();
    if (m_pMovie) {
        m_pMovie->SetEndListener(nullptr);
        m_pMovie->CloseMovie();
    }
}

// CreateIntroMovie uses the result without a null check, so a replacement must return a real
// object, even one whose movie cannot be opened.
std::unique_ptr<TQuickTimeWin> CBasicIntro::MakeMovieWindow() { return std::make_unique<TQuickTimeWin>(); }

void CBasicIntro::SetLessonItemText(int item, const std::string& text) {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->GetLessonBar().HasWindow()) frame->GetLessonBar().SetItemText(item, text, nullptr);
}

// Index 0 is the title and the points start at 1; an index out of range gives null.
TButtonText* CBasicIntro::GetItemText(int index) const {
    return index >= 0 && index < kMaxItems ? m_arrItemText[static_cast<std::size_t>(index)].get() : nullptr;
}

// Bullets run one behind the texts because the title has none: the bullet of item 3 is index 2.
TButtonText* CBasicIntro::GetBullet(int index) const {
    return index >= 0 && index < kPoints ? m_arrBullet[static_cast<std::size_t>(index)].get() : nullptr;
}

// Ids other than the two introduction screens leave the lesson bar as it is. The bar is selected
// first, then its texts are set, and last the item for this screen is marked.
void CBasicIntro::SetCanvasId(std::uint16_t id) {
    if (id != kIdGoals && id != kIdBasicIntro) return;
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->HasWindow() || !frame->GetLessonBar().HasWindow()) return;
    CLessonNavBar& bar = frame->GetLessonBar();
    const bool goals = id == kIdGoals;
    const int barId = goals ? shell::LESSON_BAR_EXTENDED : shell::LESSON_BAR_BASIC;
    bar.SelectBar(barId);
    bar.SetItemText(barId, frame->GetCourseItemText(frame->GetChapter()), nullptr);
    bar.SetItemTitle(goals ? shell::LESSON_BAR_EXTENDED_FULL : shell::LESSON_BAR_BASIC_FULL,
                     GetAppString("INTRODUCTION_MAINFRM"));
    bar.SelectItemByValue(id);
}

// Must match the name CreateIntroMovie stores in m_strPaletteName; chapter "05" gives
// "ANI_INTRO05" in both.
std::string CBasicIntro::GetPaletteName() { return "ANI_INTRO" + ::GetCurrentChapterId(); }

// The base class loads the palette between the two calls, after library 0 is opened. An early
// return added here must still reach the second call.
void CBasicIntro::LoadPalette() {
    OpenLibrary(0);
    TCanvas::LoadPalette();
    OpenLibrary(1);
}

// The movie comes first because the texts are finally moved according to the window it really got.
// The points are created empty, since their captions are set on activation.
void CBasicIntro::ConstructObjects() {
    // 1. The movie.
    m_bHasMovie = CreateIntroMovie();

    // 2. The title.
    const CDATACIntroduction* title = intro::IntroductionRecord(1);
    auto titleAnchor = shell::MakeMenuAnchor(this, intro::kTitleDesign, intro::kSizeBoth, intro::kPlaceProportional);
    Rect r = shell::ApplyAnchor(*titleAnchor);
    auto& titleText = m_arrItemText[0];
    titleText = std::make_unique<TButtonText>();
    titleText->CreateLabel(intro::kItemStyle, title ? title->m_strCaption : std::string("TEMP DATA"), r.left, r.top,
                           r.right, r.bottom, this);
    titleText->SetClickMode(TButtonBase::CLICK_MESSAGE);
    // The canvas takes over the anchor and returns a plain pointer, against which the first bullet
    // is placed. The pointer is null when the title got no window.
    LayoutAnchor* above =
        titleText->HasWindow() ? AddAnchor(titleText->GetSafeHwnd(), std::move(titleAnchor)) : nullptr;

    // 3. Each point under the one before, its bullet in front of it.
    for (int i = 0; i < kPoints; ++i) {
        auto bulletAnchor =
            shell::MakeMenuAnchor(this, intro::kBulletDesign, intro::kSizeKeep, intro::kPlaceProportional);
        shell::PlaceBeside(*bulletAnchor, above, intro::kRelBelow, 0, 0);
        r = shell::ApplyAnchor(*bulletAnchor);
        auto& bullet = m_arrBullet[static_cast<std::size_t>(i)];
        bullet = std::make_unique<TButtonText>(intro::kWordBreak);
        bullet->CreateLabel(intro::kItemStyle, "", r.left, r.top, r.right, r.bottom, this);
        // All bullets and points send the same command, so OnIntroCommand cannot tell which one
        // was clicked.
        bullet->SetCommandId(CMD_POINT);
        bullet->SetClickMode(TButtonBase::CLICK_MESSAGE);
        LayoutAnchor* bulletPlace =
            bullet->HasWindow() ? AddAnchor(bullet->GetSafeHwnd(), std::move(bulletAnchor)) : nullptr;

        auto pointAnchor =
            shell::MakeMenuAnchor(this, intro::kPointDesign, intro::kSizeWidth, intro::kPlaceProportional);
        shell::PlaceBeside(*pointAnchor, bulletPlace, intro::kRelRightOf, 0, 0);
        r = shell::ApplyAnchor(*pointAnchor);
        // Slot 0 belongs to the title, so the array needs at least kPoints + 1 entries.
        auto& point = m_arrItemText[static_cast<std::size_t>(i + 1)];
        point = std::make_unique<TButtonText>(intro::kWordBreak);
        point->CreateLabel(intro::kItemStyle, "", r.left, r.top, r.right, r.bottom, this);
        point->SetCommandId(CMD_POINT);
        point->SetClickMode(TButtonBase::CLICK_MESSAGE);
        if (point->HasWindow()) AddAnchor(point->GetSafeHwnd(), std::move(pointAnchor));
        // The column runs from bullet to bullet and the texts only hang off it sideways, so a
        // text's own box does not decide where the next point goes.
        above = bulletPlace;
    }
    KeepTextClearOfMovie();
}

void CBasicIntro::KeepTextClearOfMovie() {
    // The movie's window takes the movie's own size, which may pass the place the layout gives it
    // (a 320-pixel movie reaches past the title's place at 640 and onto the rule's at 800): the
    // texts then move right, the rule midway between them and the movie, and keep their right
    // edges, the points wrapping in their narrower boxes.
    if (!HasWindow() || !m_pMovie || !m_pMovie->HasWindow() || !m_arrItemText[0] || !m_arrItemText[0]->HasWindow()) return;
    // Twice the gap leaves 20 on each side of the rule. A 320-pixel movie at left 30 ends at 350,
    // so the texts may start at 390; a title at 300 then shifts by 90.
    const int clear = shell::ChildRect(m_hWnd, m_pMovie->GetSafeHwnd()).right + 2 * intro::kRuleGap;
    const int shift = clear - shell::ChildRect(m_hWnd, m_arrItemText[0]->GetSafeHwnd()).left;
    // Texts that are already clear stay put. After a move the title starts exactly at the limit,
    // so a second call finds a shift of 0 and changes nothing.
    if (shift <= 0) return;
    // With keepRight the box shrinks from the left, 300-632 becoming 390-632 for a shift of 90,
    // but keeps at least one pixel of width. Without it the box moves whole, which suits the
    // narrow bullets.
    const auto move = [this](const TWnd* w, int dx, bool keepRight) {
        if (!w || !w->HasWindow()) return;
        const Rect r = shell::ChildRect(m_hWnd, w->GetSafeHwnd());
        const int right = keepRight ? std::max(r.right, r.left + dx + 1) : r.right + dx;
        ui::moveWindow(w->GetSafeHwnd(), {r.left + dx, r.top, right, r.bottom});
    };
    move(m_arrItemText[0].get(), shift, true);
    for (int i = 0; i < kPoints; ++i) {
        move(m_arrBullet[static_cast<std::size_t>(i)].get(), shift, false);
        move(m_arrItemText[static_cast<std::size_t>(i + 1)].get(), shift, true);
    }
}

// Returns false only when there is no application object. A movie file that fails to open still
// gives true, so m_bHasMovie says that the window and buttons were made, not that there is
// something to play.
bool CBasicIntro::CreateIntroMovie() {
    TFrameworkApp* app = GetFrameworkApp();
    if (!app) return false;
    // 1. The movie's place.
    auto movieAnchor =
        shell::MakeMenuAnchor(this, intro::kMovieDesign, intro::kSizeWidthAspect, intro::kPlaceProportional);
    Rect rect = shell::ApplyAnchor(*movieAnchor);

    // 2. Its file: an installed chapter without a CD keeps it in the data folder.
    const std::string chapter = ::GetCurrentChapterId();
    // For chapter "05" the file is Movie\Chap05Intro.MOV under whichever folder is chosen here.
    const std::string base = app->GetCDForChapter(chapter) == 99 ? app->GetDataPath() : app->GetCDPath();
    m_strPaletteName = "ANI_INTRO" + chapter;
    m_strMoviePath = platform::joinWindowsPath(base, "Movie\\Chap" + chapter + "Intro.MOV");

    // 3. The window shows the first frame whether or not the movie opened.
    m_pMovie = MakeMovieWindow();
    m_pMovie->OpenMovie(platform::readPath(m_strMoviePath).string());
    m_pMovie->CreateMovieWindow(rect, this, 0, false, false, true);
    if (m_pMovie->HasWindow()) ui::moveWindow(m_pMovie->GetSafeHwnd(), rect);
    // This short segment is not what PLAY runs from a fresh start: OnIntroCommand sets the full
    // duration before it calls Play.
    m_pMovie->PlaySegment(0, 60, GetAppString("PLAY"));
    intro::ShowWnd(m_pMovie.get(), true);
    const auto done = MakeCallback(this, &CBasicIntro::OnIntroMovieDone);
    m_pMovie->SetEndListener(&done);
    LayoutAnchor* movie = m_pMovie->HasWindow() ? AddAnchor(m_pMovie->GetSafeHwnd(), std::move(movieAnchor)) : nullptr;
    if (movie) movie->SetLastRect(rect);

    // 4. PLAY and STOP under it.
    const int bh = g_nFlexButtonHeight;
    const auto button = [this](std::unique_ptr<TButtonFlex>& b, const Rect& at, const char* caption, int command) {
        b = std::make_unique<TButtonFlex>();
        b->Create(GetAppString(caption), at.left, at.top, at.right, at.bottom, this, 12, 13, 3, "DEFAULT", "DEFAULT",
                  false);
        b->SetCommandId(command);
        b->SetClickMode(TButtonBase::CLICK_MESSAGE);
        intro::ShowWnd(b.get(), true);
    };
    // Directly under the movie: 30 to 150 across, starting at 257. Both buttons begin with this
    // rectangle, and STOP is then placed to the right of PLAY.
    const Rect row{intro::kMovieDesign.left, intro::kMovieDesign.bottom, intro::kMovieDesign.left + intro::kPlayWidth,
                   intro::kMovieDesign.bottom + bh};
    auto playAnchor = shell::MakeMenuAnchor(this, row, intro::kSizeWidth, intro::kPlaceProportional);
    shell::PlaceBeside(*playAnchor, movie, intro::kRelBelow, 0, 0);
    button(m_pBtnPlay, shell::ApplyAnchor(*playAnchor), "PLAY", CMD_PLAY);
    LayoutAnchor* play =
        m_pBtnPlay->HasWindow() ? AddAnchor(m_pBtnPlay->GetSafeHwnd(), std::move(playAnchor)) : nullptr;
    auto stopAnchor = shell::MakeMenuAnchor(this, row, intro::kSizeWidth, intro::kPlaceProportional);
    shell::PlaceBeside(*stopAnchor, play, intro::kRelRightOf, 0, 0);
    button(m_pBtnStop, shell::ApplyAnchor(*stopAnchor), "STOP", CMD_STOP);
    if (m_pBtnStop->HasWindow()) AddAnchor(m_pBtnStop->GetSafeHwnd(), std::move(stopAnchor));
    return true;
}

void CBasicIntro::OnCanvasSetActive() {
    const std::string chapter = ::GetCurrentChapterId();
    // 1. A downloaded chapter names itself in the lesson bar. Only an id that does not read as a
    // number is one (so "50" never takes a downloaded chapter's title).
    if (InfoManager* info = intro::Info();
        info && !chapter.empty() && chapter != "00" && std::atoi(chapter.c_str()) == 0) {
        // The walk does not stop at a match, so if two records carry the same chapter the later
        // one's title stays. The "00" test above is needed because atoi gives 0 for it just as it
        // does for letters.
        info->m_GlobalDataManager.m_dlNetpacks.ForEach([&](const CDATABase* record) {
            const auto* pack = dynamic_cast<const CDATANetpacks*>(record);
            if (!pack || pack->m_strChapter != chapter) return;
            SetLessonItemText(6, shell::DownloadedLessonTitle(chapter, pack->m_strName));
        });
    }

    // 2.-3. The points of this chapter.
    m_nNextItem = 0;
    const SortedDataMap* map = intro::Introduction();
    // The count includes the title and is capped at the number of text slots; without chapter data
    // it is 0, and the first tick then shows nothing.
    m_nItemCount = std::min(map ? map->GetCount() : 0, kMaxItems);
    // Starts at 1 because the title got its text when it was created. Controls past the count are
    // not refilled, but they stay hidden, since both OnIntroTimer and ShowAllItems stop at
    // m_nItemCount.
    for (int i = 1; i < kMaxItems && i < m_nItemCount; ++i) {
        const CDATACIntroduction* record = intro::IntroductionRecord(static_cast<std::uint32_t>(i + 1));
        if (TButtonText* text = GetItemText(i)) text->SetText(record ? record->m_strCaption : std::string());
        if (TButtonText* bullet = GetBullet(i - 1)) bullet->SetText(intro::kBullet);
    }

    // 4. Everything hidden, then revealed point by point.
    for (const auto& t : m_arrItemText) intro::ShowWnd(t.get(), false);
    for (const auto& b : m_arrBullet) intro::ShowWnd(b.get(), false);
    if (HasWindow()) ui::updateWindow(m_hWnd);
    // The first tick shows item 0, the title; the points follow from the second tick on.
    SetTimer(kFirstPointDelayMs);
}

void CBasicIntro::SetTimer(unsigned ms) {
    if (HasWindow()) ui::setTimer(m_hWnd, kTimerId, ms);
}

void CBasicIntro::KillTimer() {
    if (HasWindow()) ui::killTimer(m_hWnd, kTimerId);
}

// Stops other media and the previous recording first, so one item is read at a time. The listener
// is attached before Play so that the end of even a very short sound is reported. On false nothing
// plays and no end message will come, so the caller must not wait for one.
bool CBasicIntro::PlayItemSound(const std::string& name) {
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    OpenLibrary(0);
    KillItemSound();
    m_pItemSound = new TSound(name, intro::kSoundPurgeClass, intro::kSoundFlags);
    if (!m_pItemSound->GetResource()) return false;
    const auto listener = MakeCallback(this, &CBasicIntro::OnItemSoundEvent);
    m_pItemSound->AddListener(&listener);
    m_pItemSound->Play(1);
    return true;
}

// The listener is removed before Kill so that stopping a sound on purpose is not taken for its
// natural end, which would schedule the next point.
void CBasicIntro::KillItemSound() {
    if (!m_pItemSound) return;
    m_pItemSound->RemoveListeners(this);
    m_pItemSound->Kill();
    m_pItemSound = nullptr;
}

// Each tick handles one item and kills the timer first, so the next tick comes only when it is
// asked for. With 4 items, ticks one to four show items 0 to 3 and the fifth only resets the
// index.
void CBasicIntro::OnIntroTimer() {
    KillTimer();
    const int n = m_nNextItem;
    // 1. Every point shown: the next activation starts again.
    if (n >= m_nItemCount) {
        m_nNextItem = 0;
        return;
    }
    // 2. The point, with its bullet (the title has none).
    const CDATACIntroduction* record = intro::IntroductionRecord(static_cast<std::uint32_t>(n + 1));
    if (n > 0) intro::ShowWnd(GetBullet(n - 1), true);
    intro::ShowWnd(GetItemText(n), true);
    if (HasWindow()) ui::updateWindow(m_hWnd);
    LogInfo("CBasicIntro ==> item %d shown", n);
    // 3.-4. Read it, or go on at once.
    const std::string sound = record ? record->m_strSound : std::string();
    // The end of the sound arrives as a posted message, handled after this method has returned, so
    // m_nNextItem has advanced before the next tick reads it. If loading fails, nothing is
    // scheduled and the remaining points stay hidden until a command shows them.
    if (!sound.empty()) {
        // A sound that cannot be loaded ends the reading here.
        if (!PlayItemSound(sound)) return;
    } else {
        SetTimer(kNextPointDelayMs);
    }
    // 5.
    m_nNextItem = n + 1;
}

void CBasicIntro::OnItemSoundEvent(void* event) {
    // On the sound's thread: the screen goes on on its own.
    const auto* e = static_cast<const SoundEvent*>(event);
    // Only posts, leaving the timer and controls to the window's own thread; other sound events
    // are ignored.
    if (e && e->code == E_SOUND_STOPPLAY && HasWindow()) ui::postMessage(m_hWnd, MSG_INTRO_SOUND_DONE, 0, 0);
}

void CBasicIntro::ShowAllItems() {
    for (int i = 0; i < m_nItemCount; ++i) {
        intro::ShowWnd(GetItemText(i), true);
        if (i > 0) intro::ShowWnd(GetBullet(i - 1), true);
    }
}

// Takes the name of an application string, not the text to display.
void CBasicIntro::SetPlayCaption(const char* variable) {
    if (m_pBtnPlay) m_pBtnPlay->SetText(GetAppString(variable));
}

void CBasicIntro::OnIntroCommand(int command) {
    // 1. Any command ends the reading and shows every point.
    KillTimer();
    KillItemSound();
    ShowAllItems();
    // 2. Without a movie every command navigates.
    if (!m_bHasMovie || !m_pMovie) {
        // OnCanvasKillActive clears m_bHasMovie, so a command arriving after the screen was left
        // does not touch the closed movie.
        shell::PostNavigate(command);
        return;
    }
    switch (command) {
    case CMD_PLAY:
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
        // One button covers three states: playing pauses, paused resumes where it was, and
        // otherwise the whole movie starts from 0. The caption names what the next click will do.
        if (m_pMovie->IsPlaying()) {
            m_pMovie->Pause();
            SetPlayCaption("PLAY");
        } else {
            if (m_pMovie->IsPaused()) {
                m_pMovie->Resume();
            } else {
                m_pMovie->PlaySegment(0, m_pMovie->GetDuration(), "");
                m_pMovie->Play();
            }
            SetPlayCaption("PAUSE");
        }
        LogInfo("CBasicIntro ==> %s", m_pMovie->IsPlaying() ? "playing" : "paused");
        break;
    case CMD_STOP:
        SetPlayCaption("PLAY");
        m_pMovie->Stop();
        break;
    default: shell::PostNavigate(command); break;
    }
}

// Runs when the movie reports its end. It sets the full range again and puts the caption back, so
// the button offers a new start.
void CBasicIntro::OnIntroMovieDone(void*) {
    if (!m_pMovie) return;
    m_pMovie->Stop();
    m_pMovie->PlaySegment(0, m_pMovie->GetDuration(), "");
    SetPlayCaption("PLAY");
}

// Ends the timer and sound so that the reading does not go on behind another screen. The movie
// object itself stays until the destructor, which calls CloseMovie again, so that call must bear
// repeating.
void CBasicIntro::OnCanvasKillActive() {
    m_bHasMovie = false;
    m_nNextItem = 0;
    KillTimer();
    KillItemSound();
    if (m_pMovie) m_pMovie->CloseMovie();
}

ui::LRESULT CBasicIntro::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP: OnIntroCommand(static_cast<int>(wParam)); return 0;
    case ui::WM_TIMER:
        if (wParam == kTimerId) {
            OnIntroTimer();
            return 0;
        }
        break;
    // The pause is counted from the end of the recording, so the gap between points is the same
    // for long and short sounds.
    case MSG_INTRO_SOUND_DONE: SetTimer(kNextPointDelayMs); return 0;
    case ui::WM_ERASEBKGND: {
        // The base class paints the background first; the rule drawn before it would be covered.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
        if (dc && m_pMovie && m_pMovie->HasWindow() && m_pBtnPlay && m_pBtnPlay->HasWindow()) {
            const Rect movie = shell::ChildRect(m_hWnd, m_pMovie->GetSafeHwnd());
            const Rect play = shell::ChildRect(m_hWnd, m_pBtnPlay->GetSafeHwnd());
            // The rule follows the windows' present places, from the movie's top to the bottom of
            // PLAY. With a movie ending at 350 it stands at 370, midway to texts starting at 390.
            shell::DrawRule(*dc, {movie.right + intro::kRuleGap, movie.top},
                            {movie.right + intro::kRuleGap, play.bottom});
        }
        return r;
    }
    case ui::WM_SIZE: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // The rule is painted only while erasing, so the whole window is erased again or the old
        // rule would remain at its former place.
        if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
        return r;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        // The anchors place everything again for the new size.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // Must follow the base class call: the shift is measured from where the anchors have just
        // put the title.
        KeepTextClearOfMovie();
        return r;
    }
    default: break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
