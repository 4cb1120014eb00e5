/*
 * Runs a screen where a chapter's movie plays beside a pane of its sentences; a story mode and an
 * action mode share the code and differ in movie, category, note and speech context.
 * ConstructObjects builds the windows, OnCanvasSetActive loads notes, movie and sentences for a
 * showing, and OnCanvasKillActive drops them again. Playback hangs on m_nPlayState: 0 at rest, 1
 * the whole story, 2 one sentence. While the movie runs, OnMovieTime carries the mark from
 * sentence to sentence and OnSegmentDone ends the run. OnPlayModel waits in a nested message loop,
 * so the screen can be left or deleted in the middle of that call.
 */
#include "lessons/CCanvasStory.h"

#include <algorithm>

#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/Animation.h"
#include "framework/Button.h"
#include "framework/PushButton.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/QuickTimeWin.h"
#include "framework/ToolTip.h"
#include "framework/Utility.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/ToolTip.h"
#include "lessons/LessonLayout.h"
#include "shell/MainApp.h"
#include "speech/KWSpeechClient.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The screen's rectangles in the reference client area (632 x 426).
constexpr Rect kPaneDesign{10, 100, 350, 375};
// 240 x 180 in the reference area; PLAY and STOP below it take half of the width each, 120.
constexpr Rect kMovieDesign{390, 10, 630, 190};
constexpr int kRecordAbovePane = 10;
// The least gap between the record control and the screen's top edge: where the room above the
// pane is less than the control's height, the pane starts lower.
constexpr int kRecordBelowTop = 5;
// Gap from the foot of PLAY to the top of the tab. The note box starts one tab height further
// down.
constexpr int kNoteBelowPlay = 40;
constexpr int kTabWidth = 150;
constexpr const char* kExpectedPlaceholder = "Michael";

// Anchor size and position modes used here.
constexpr int kSizeKeep = 0, kSizeWidth = 1, kSizeBoth = 3;
constexpr int kPlaceProportional = 3;
using lessons::MakeAnchor;
using lessons::BELOW;
using lessons::BELOW_RIGHT;
using lessons::LEFT_OF;
using lessons::RIGHT_OF;
constexpr int kAboveCentred = 6; // above the sibling, centred on it

// The anchor placed beside `sibling` by the relation, with the gaps given.
void PlaceBeside(LayoutAnchor& anchor, LayoutAnchor* sibling, int relation, int gapX, int gapY) {
    // Replaces the position mode the anchor was made with, so that the relation to the sibling
    // decides the place; the size mode given to MakeAnchor stays in force.
    anchor.m_nPositionMode = 4;
    anchor.m_nRelation = relation;
    anchor.SetSibling(sibling);
    anchor.SetOffsets(gapX, gapY);
}

// Where the anchor puts its child for the screen's present size.
Rect ApplyAnchor(LayoutAnchor& anchor) {
    // The reference rectangle is copied first because Apply writes its result into the rectangle
    // it is given.
    Rect rect = anchor.GetReference();
    anchor.Apply(rect);
    return rect;
}

// A child window's rectangle in the screen's client coordinates; empty for no window.
Rect ChildRect(ui::HWND parent, ui::HWND child) {
    if (!ui::isWindow(child)) return {};
    return ui::mapWindowRect({}, parent, ui::getWindowRect(child));
}

// Climbs the parent chain from the window. The ancestor counts as being within itself, and a null
// window is within nothing.
bool Within(ui::HWND ancestor, ui::HWND window) {
    for (ui::HWND w = window; w; w = ui::getParent(w))
        if (w == ancestor) return true;
    return false;
}

// Accepts a null pointer and an object whose window was not created, so callers can pass their
// members unchecked.
void ShowWnd(const TWnd* w, bool show) {
    if (w && w->HasWindow()) ui::showWindow(w->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

} // namespace

// The iterator gets a defined value at once: end() stands for "no next sentence", and OnMovieTime
// compares against it before reading through it.
CCanvasStory::CCanvasStory(std::uint16_t id) {
    SetCanvasId(id);
    m_posNext = m_lstStorySentences.end();
}

// Has the note size and both sentence sizes loaded before a screen asks for them. A size for which
// no font comes back is skipped.
void CCanvasStory::LoadFontsAhead() {
    for (const int points : {kNotePoints, kSentencePoints640, kSentencePoints})
        if (const auto font = CreatePointFont(nullptr, points, kTextFace, 400, false, 0)) font->loadAhead();
}

// Takes the screen apart from the users to the used. The raw pointers into the sentences are
// cleared before the list frees them, and the tool tip goes last because the pane was given a
// plain pointer to it.
CCanvasStory::~CCanvasStory() {
    m_bActive = false;
    m_pHotStatic = nullptr;
    m_pHighlighted = m_pCurrentSentence = m_pFirstSentence = nullptr;
    m_lstStorySentences.clear();
    if (m_pMovie) {
        // Both listeners call methods of this object, so they are cut before any of the members
        // those methods use is destroyed.
        m_pMovie->SetEndListener(nullptr);
        m_pMovie->SetTimeListener(nullptr);
    }
    m_pSpeechRec.reset();
    m_pPane.reset();
    m_pMovie.reset();
    m_ttTips.reset();
}

// An id other than these two leaves the mode as it was.
void CCanvasStory::SetCanvasId(std::uint16_t id) {
    if (id == kIdStory) m_bStoryMode = true;
    if (id == kIdAction) m_bStoryMode = false;
}

// Null while the screen has no frame; the callers test for it and then go on without course data.
InfoManager* CCanvasStory::Info() const {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

// Finds the key of the category whose name matches the mode, ignoring case; the first match in map
// order wins. Key 0 means not found, and OnCanvasSetActive takes it as the sign to look again.
void CCanvasStory::LookUpCategory() {
    m_nCategoryKey = 0;
    InfoManager* info = Info();
    const SortedDataMap* map = info ? info->m_GlobalDataManager.m_dlChapterActivitiesCategories.GetMap() : nullptr;
    if (!map) return;
    const char* wanted = m_bStoryMode ? "Story" : "Action";
    for (POSITION p = map->GetStartPosition(); p != nullptr;) {
        std::uint32_t key = 0;
        CDATABase* record = nullptr;
        map->GetNextInOrder(p, key, record);
        const auto* category = dynamic_cast<const CDATAGActivityCategory*>(record);
        if (category && platform::cp1252::equalNoCase(category->m_strCategory, wanted)) {
            m_nCategoryKey = key;
            return;
        }
    }
}

void CCanvasStory::InitializeCanvas() {
    // Only the bare file name, made of language prefix, chapter id and a mode ending.
    // OpenStoryMovie later replaces it with the full path.
    m_strMovieFile = GetAppString("LanguagePrefix") + ::GetCurrentChapterId() + (m_bStoryMode ? "ST.MOV" : "AC.MOV");
    m_bShowText = true;
    LookUpCategory();
}

std::string CCanvasStory::GetIntroPromptName() {
    return "SND_PROMPT_SCRINTRO" + GetAppString(m_bStoryMode ? "StorySound" : "ActionSound");
}

void CCanvasStory::LoadPalette() {
    // Built only while empty, so a name set earlier is kept. It has to be ready before the base
    // class loads the palette.
    if (m_strPaletteName.empty())
        m_strPaletteName = "ANI_MOVIE_PALETTE_" + GetAppString("LanguagePrefix") + ::GetCurrentChapterId() +
                           (m_bStoryMode ? "ST" : "AC");
    TCanvas::LoadPalette();
}

std::unique_ptr<TQuickTimeWin> CCanvasStory::MakeMovieWindow() { return std::make_unique<TQuickTimeWin>(); }

// Gives null for a command that has no button here, CMD_REBUILD among them.
TButtonFlex* CCanvasStory::GetButton(unsigned command) const {
    switch (command) {
    case CMD_TEXT: return m_pBtnText.get();
    case CMD_PREV_PAGE: return m_pBtnPrevPage.get();
    case CMD_NEXT_PAGE: return m_pBtnNextPage.get();
    case CMD_PLAY: return m_pBtnPlay.get();
    case CMD_STOP: return m_pBtnStop.get();
    default: return nullptr;
    }
}

// Builds the children in order of dependence: an anchor is placed against a sibling that already
// exists, and its rectangle is worked out before the window is created with it. The first places
// are rough; the closing OnWindowPosChanged call sets the final ones, and some windows stay hidden
// until OnCanvasSetActive.
void CCanvasStory::ConstructObjects() {
    const int buttonHeight = lessons::ButtonHeight();
    const int tabHeight = lessons::TabHeight();
    // 1. The note font.
    m_fontNote = CreatePointFont(nullptr, kNotePoints, kTextFace, 400, false, 0);

    // 8 (made first: the pane relays to it). The tool tip object.
    m_ttTips = std::make_unique<TToolTip>(0, 0);

    // 2. The pane.
    auto paneAnchor = MakeAnchor(this, kPaneDesign, kSizeBoth, kPlaceProportional);
    Rect r = ApplyAnchor(*paneAnchor);
    m_pPane = std::make_unique<CStoryTextPane>(this, m_ttTips.get());
    m_pPane->CreateBlank(0, r, this, nullptr, true);
    ShowWnd(m_pPane.get(), false);
    m_rcPane = r;

    // 3. TEXT, previous and next page under the pane, a third of its width each.
    const int third = kPaneDesign.width() / 3;
    // Common recipe for the five flex buttons. The command number set here is what comes back in
    // wParam of MSG_FLEXBUTTON_UP and is passed to OnCommand.
    const auto flex = [this](std::unique_ptr<TButtonFlex>& button, const Rect& at, const std::string& text, int kind,
                             const std::string& artwork, const std::string& lamp, bool useLamp, unsigned command) {
        button = std::make_unique<TButtonFlex>();
        button->Create(text, at.left, at.top, at.right, at.bottom, this, 12, 13, kind, artwork, lamp, useLamp);
        button->SetCommandId(static_cast<int>(command));
        button->SetClickMode(TButtonBase::CLICK_MESSAGE);
    };
    // The three buttons are chained leftwards from the pane's right edge. A third of 340 is 113 in
    // whole numbers, so TEXT would begin at 350 - 339 = 11, one unit inside the pane's left edge
    // at 10; OnWindowPosChanged closes that gap.
    auto nextAnchor = MakeAnchor(
        this, {kPaneDesign.right - third, kPaneDesign.bottom, kPaneDesign.right, kPaneDesign.bottom + buttonHeight},
        kSizeWidth, kPlaceProportional);
    PlaceBeside(*nextAnchor, paneAnchor.get(), BELOW_RIGHT, 0, 0);
    flex(m_pBtnNextPage, ApplyAnchor(*nextAnchor), "", 4, "ANI_FLEX2", "ANI_ARROW_RIGHT", true, CMD_NEXT_PAGE);
    auto prevAnchor = MakeAnchor(this,
                                 {kPaneDesign.right - 2 * third, kPaneDesign.bottom, kPaneDesign.right - third,
                                  kPaneDesign.bottom + buttonHeight},
                                 kSizeWidth, kPlaceProportional);
    PlaceBeside(*prevAnchor, nextAnchor.get(), LEFT_OF, 0, 0);
    flex(m_pBtnPrevPage, ApplyAnchor(*prevAnchor), "", 4, "ANI_FLEX2", "ANI_ARROW_LEFT", true, CMD_PREV_PAGE);
    auto textAnchor = MakeAnchor(this,
                                 {kPaneDesign.right - 3 * third, kPaneDesign.bottom, kPaneDesign.right - 2 * third,
                                  kPaneDesign.bottom + buttonHeight},
                                 kSizeWidth, kPlaceProportional);
    PlaceBeside(*textAnchor, prevAnchor.get(), LEFT_OF, 0, 0);
    flex(m_pBtnText, ApplyAnchor(*textAnchor), GetAppString("TEXT"), 6, "DEFAULT", "DEFAULT", true, CMD_TEXT);
    // Must agree with m_bShowText, which InitializeCanvas sets to true: OnCommand later reads the
    // flag back from this button's selected state.
    m_pBtnText->SetSelected(true);

    // 4. The movie window.
    auto movieAnchor = MakeAnchor(this, kMovieDesign, kSizeBoth, kPlaceProportional);
    // Kept as a member because OpenStoryMovie creates the movie's picture in this rectangle and
    // OnWindowPosChanged lines up PLAY, STOP and the note box with it.
    m_rcMovie = ApplyAnchor(*movieAnchor);
    m_pMovie = MakeMovieWindow();
    m_pMovie->CreateChildWindow(0, ui::WS_CHILD, m_rcMovie, this);
    if (m_pMovie->HasWindow()) ui::setDlgCtrlID(m_pMovie->GetSafeHwnd(), kMovieId);
    const auto done = MakeCallback(this, &CCanvasStory::OnSegmentDone);
    const auto time = MakeCallback(this, &CCanvasStory::OnMovieTime);
    m_pMovie->SetEndListener(&done);
    m_pMovie->SetTimeListener(&time);

    // 5. PLAY and STOP under the movie.
    const int half = kMovieDesign.width() / 2;
    auto playAnchor = MakeAnchor(
        this, {kMovieDesign.left, kMovieDesign.bottom, kMovieDesign.left + half, kMovieDesign.bottom + buttonHeight},
        kSizeWidth, kPlaceProportional);
    PlaceBeside(*playAnchor, movieAnchor.get(), BELOW, 0, 0);
    flex(m_pBtnPlay, ApplyAnchor(*playAnchor), GetAppString("PLAY"), 3, "DEFAULT", "", false, CMD_PLAY);
    auto stopAnchor = MakeAnchor(
        this, {kMovieDesign.left + half, kMovieDesign.bottom, kMovieDesign.right, kMovieDesign.bottom + buttonHeight},
        kSizeWidth, kPlaceProportional);
    PlaceBeside(*stopAnchor, playAnchor.get(), RIGHT_OF, 0, 0);
    stopAnchor->SetRightPartner(movieAnchor.get());
    flex(m_pBtnStop, ApplyAnchor(*stopAnchor), GetAppString("STOP"), 3, "DEFAULT", "", false, CMD_STOP);
    ShowWnd(m_pBtnPlay.get(), true);
    ShowWnd(m_pBtnStop.get(), true);

    // 6. The record control above the pane.
    m_pSpeechRec = std::make_unique<TSpeechRec>();
    m_pSpeechRec->Create(this, kRecordId, nullptr, 1, KEY_TOP_LEFT);
    m_pSpeechRec->Initialize("ANI_SRCONTROLS_BGNOMETER", "", "ANI_SRCONTROLS_RECORD", "ANI_SRCONTROLS_PLAYBACK", "",
                             "STORY", ::GetLayoutMode());
    m_pSpeechRec->SetMaxRecordTime(kMaxRecordMs);
    m_pSpeechRec->SetNotifyParent(true);
    m_pSpeechRec->SetContext(m_bStoryMode ? "STORY" : "ACTION");
    m_pSpeechRec->SetExpectedPhrase(kExpectedPlaceholder);
    std::unique_ptr<LayoutAnchor> recordAnchor;
    if (m_pSpeechRec->HasWindow()) {
        // The control's size comes from its own window, not from a design rectangle, and kSizeKeep
        // holds it. Without a window the anchor stays null and is left out when the anchors are
        // handed over below.
        const Rect own = ui::getClientRect(m_pSpeechRec->GetSafeHwnd());
        recordAnchor = MakeAnchor(this, {0, 0, own.width(), own.height()}, kSizeKeep, kPlaceProportional);
        PlaceBeside(*recordAnchor, paneAnchor.get(), kAboveCentred, 0, kRecordAbovePane);
        ui::moveWindow(m_pSpeechRec->GetSafeHwnd(), ApplyAnchor(*recordAnchor));
    }

    // 7. The note box.
    m_edStoryNote = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    // Worked out in reference units, not scaled to the present size. With a button height of 24
    // and a tab height of 20, for instance, the box runs from 190 + 24 + 40 + 20 = 274 down to 375
    // + 24 = 399. OnWindowPosChanged puts it in its real place.
    const Rect note{kMovieDesign.left, kMovieDesign.bottom + buttonHeight + kNoteBelowPlay + tabHeight,
                    kMovieDesign.right, kPaneDesign.bottom + buttonHeight};
    m_edStoryNote->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::ES_MULTILINE, note, this,
                          kNoteId);
    m_edStoryNote->SetFont(m_fontNote);
    m_edStoryNote->SetTextColour(GetAppColor("BLACK_TEXT"), false);
    m_edStoryNote->SetBackColour(GetAppColor("WHITE_BACKGROUND"), false);
    m_edStoryNote->SetReadOnly(true);

    // 8. The tool tip: shown at once and kept up, as wide as its text.
    m_ttTips->Create(this);
    m_ttTips->Activate(false);
    m_ttTips->SetMaxTipWidth(32767);
    // Delays are in milliseconds: the tip stays for up to about 32.8 seconds and appears after a
    // hundredth of a second.
    m_ttTips->SetDelayTime(ui::TTDT_AUTOPOP, 32767);
    m_ttTips->SetDelayTime(ui::TTDT_INITIAL, 10);
    m_ttTips->SetDelayTime(ui::TTDT_RESHOW, 10);

    // 9. Children are drawn over, not under, by the screen.
    ui::desktop().setStyle(m_hWnd, ui::getStyle(m_hWnd) | ui::WS_CLIPCHILDREN);

    // 10. The tab over the note box.
    m_pTab = std::make_unique<TButtonTab>();
    m_pTab->Create(GetAppString("LEARNING_TIPS"), note.left, note.top - tabHeight, note.left + kTabWidth, note.top,
                   this, 31);
    // The tab serves as a heading only, so it takes no mouse input and stays selected.
    // OnCanvasSetActive gives it the text for the mode.
    m_pTab->SetMouseInput(false);
    m_pTab->SetSelected(true);
    ShowWnd(m_pTab.get(), true);

    // 11. The anchored windows.
    if (recordAnchor) AddAnchor(m_pSpeechRec->GetSafeHwnd(), std::move(recordAnchor));
    // Ownership of the anchors passes to the canvas here. The note box and the tab have none, so
    // OnWindowPosChanged alone places them.
    AddAnchor(m_pBtnText->GetSafeHwnd(), std::move(textAnchor));
    AddAnchor(m_pPane->GetSafeHwnd(), std::move(paneAnchor));
    AddAnchor(m_pBtnPrevPage->GetSafeHwnd(), std::move(prevAnchor));
    AddAnchor(m_pBtnNextPage->GetSafeHwnd(), std::move(nextAnchor));
    AddAnchor(m_pBtnPlay->GetSafeHwnd(), std::move(playAnchor));
    AddAnchor(m_pBtnStop->GetSafeHwnd(), std::move(stopAnchor));
    // The movie's anchor only gave its first place; the movie keeps its size from here on.
    OnWindowPosChanged();
}

// Corrects the places after the anchors have done their part. The steps build on each other: the
// control may push the pane down, the pane's right edge centres the movie, the movie's edges carry
// PLAY, STOP and the note box, and the box carries the tab. The guard is needed because size
// messages can arrive while ConstructObjects is still creating children; m_pTab is the last of
// them.
void CCanvasStory::OnWindowPosChanged() {
    if (!HasWindow() || !m_pPane || !m_pMovie || !m_pBtnPlay || !m_pBtnStop || !m_pBtnNextPage || !m_edStoryNote || !m_pTab)
        return;
    const Rect client = ui::getClientRect(m_hWnd);
    Rect pane = ChildRect(m_hWnd, m_pPane->GetSafeHwnd());
    // 0. The record control centred above the pane, wholly on the screen.
    if (m_pSpeechRec && m_pSpeechRec->HasWindow()) {
        const Rect own = ui::getClientRect(m_pSpeechRec->GetSafeHwnd());
        // With the pane at 100 and a control 60 high, top is 100 - 10 - 60 = 30 and the pane
        // stays. At a height of 90 the room would leave 0, so top becomes 5 and the pane must
        // start at 5 + 90 + 10 = 105.
        const int top = std::max(kRecordBelowTop, pane.top - kRecordAbovePane - own.height());
        const int left = pane.left + (pane.width() - own.width()) / 2;
        ui::moveWindow(m_pSpeechRec->GetSafeHwnd(), {left, top, left + own.width(), top + own.height()});
        if (pane.top < top + own.height() + kRecordAbovePane) {
            // Only the top moves. The bottom stays where the page buttons adjoin it, so the pane
            // gets shorter instead of covering them.
            pane.top = top + own.height() + kRecordAbovePane;
            ui::moveWindow(m_pPane->GetSafeHwnd(), pane);
        }
    }
    // 1. The movie, centred in the room right of the pane.
    Rect movie = ChildRect(m_hWnd, m_pMovie->GetSafeHwnd());
    if (m_pMovie->HasWindow()) {
        const int width = movie.width();
        // In the reference area: a client width of 632, a pane ending at 350 and a movie 240 wide
        // give 350 + (632 - 350 - 240) / 2 = 371.
        movie.left = pane.right + (client.width() - pane.right - width) / 2;
        movie.right = movie.left + width;
        ui::moveWindow(m_pMovie->GetSafeHwnd(), movie);
        m_rcMovie = movie;
    }
    // 2. PLAY and STOP under it.
    Rect play = ChildRect(m_hWnd, m_pBtnPlay->GetSafeHwnd());
    // Only the horizontal place changes. m_rcMovie is used in place of the local rectangle, which
    // is empty when the movie has no window.
    play = {m_rcMovie.left, play.top, m_rcMovie.left + play.width(), play.bottom};
    ui::moveWindow(m_pBtnPlay->GetSafeHwnd(), play);
    Rect stop = ChildRect(m_hWnd, m_pBtnStop->GetSafeHwnd());
    stop = {play.right, stop.top, play.right + stop.width(), stop.bottom};
    ui::moveWindow(m_pBtnStop->GetSafeHwnd(), stop);
    // 3. The note box from under the tab to the foot of the page buttons.
    const Rect next = ChildRect(m_hWnd, m_pBtnNextPage->GetSafeHwnd());
    const Rect note{m_rcMovie.left, play.bottom + kNoteBelowPlay + lessons::TabHeight(), m_rcMovie.right, next.bottom};
    ui::moveWindow(m_edStoryNote->GetSafeHwnd(), note);
    // 4. TEXT starts at the pane's left edge.
    if (m_pBtnText) {
        Rect text = ChildRect(m_hWnd, m_pBtnText->GetSafeHwnd());
        text.left = pane.left;
        ui::moveWindow(m_pBtnText->GetSafeHwnd(), text);
    }
    // 5. The tab on the note box.
    ui::moveWindow(m_pTab->GetSafeHwnd(), {note.left, note.top - lessons::TabHeight(), note.left + kTabWidth, note.top});
}

void CCanvasStory::EnablePlay(bool enabled) {
    if (m_pBtnPlay) m_pBtnPlay->Enable(enabled);
}

// Frees the sentences. The caller must first clear m_pFirstSentence, m_pCurrentSentence and
// m_pHighlighted, as both callers do, since they point into this list. The tips are removed before
// the list is cleared, because the text windows' handles are needed to name them.
void CCanvasStory::DeleteSentences() {
    m_pHotStatic = nullptr;
    if (m_ttTips && m_ttTips->HasWindow()) {
        for (const auto& s : m_lstStorySentences) {
            if (!s->m_pText || !s->m_pText->HasWindow()) continue;
            ui::TOOLINFO info;
            // With this flag the tool is identified by its window handle, so uId has to carry the
            // handle of the sentence's text window and hwnd the screen's.
            info.uFlags = ui::TTF_IDISHWND;
            info.hwnd = m_hWnd;
            info.uId = static_cast<ui::UINT_PTR>(s->m_pText->GetSafeHwnd().toParam());
            ui::sendMessage(m_ttTips->GetSafeHwnd(), ui::TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    m_lstStorySentences.clear();
    // Clearing the list leaves an iterator to an element invalid, so it is set back to "no next
    // sentence".
    m_posNext = m_lstStorySentences.end();
}

// Prepares a fresh showing. State, sentences, movie and any running recording are reset even when
// the screen has no window; everything after that check needs one. It can follow an
// OnCanvasKillActive directly, as CMD_REBUILD does.
void CCanvasStory::OnCanvasSetActive() {
    m_bActive = true;
    // 1. The record control listens again.
    if (m_pSpeechRec) {
        m_pSpeechRec->ReconnectClient();
        m_pSpeechRec->Activate();
    }
    // 2. A clean start.
    m_pFirstSentence = nullptr;
    m_nStoryStart = m_nStoryEnd = 0;
    m_nPage = 1;
    m_nPageCount = 1;
    m_nPlayState = 0;
    EnablePlay(true);
    m_nFirstStart = m_nFirstEnd = 0;
    m_pHighlighted = m_pCurrentSentence = nullptr;
    DeleteSentences();
    if (m_pMovie) m_pMovie->Stop();
    if (m_pSpeechRec && m_pSpeechRec->IsRecording()) m_pSpeechRec->ForceStop(0);
    if (!HasWindow()) return;

    // 3. The chapter's learning tip and cultural note.
    InfoManager* info = Info();
    const std::string chapter = ::GetCurrentChapterId();
    if (info) {
        if (info->m_GlobalDataManager.m_dlLearningTips.GetList()) {
            for (const auto* tip : StoryRecordsOf<CDATAGLearningTips>(info->m_GlobalDataManager.m_dlLearningTips)) {
                if (tip->m_strChapter != chapter) continue;
                m_strLearningTip = tip->m_strText1;
                break;
            }
        }
        if (info->m_GlobalDataManager.m_dlCulturalNotes.GetList()) {
            for (const auto* note : StoryRecordsOf<CDATAGCulturalNotes>(info->m_GlobalDataManager.m_dlCulturalNotes)) {
                if (note->m_strChapter != chapter) continue;
                m_strCulturalNote = note->m_strText1;
                break;
            }
        }
    }
    // 4. The note of this screen's mode.
    if (m_pTab) m_pTab->SetText(GetAppString(m_bStoryMode ? "LEARNING_TIPS" : "CULTURAL_NOTES"));
    // A line break in a note is written "/n" in the course.
    if (m_edStoryNote) m_edStoryNote->SetText(ConvertLineBreaks(m_bStoryMode ? m_strLearningTip : m_strCulturalNote));

    // 5, 6. The movie and its sentences, when the chapter has them.
    if (m_nCategoryKey == 0) LookUpCategory();
    // Without a category or one of the four chapter tables, neither the movie is opened nor
    // sentences laid out; the screen then comes up with its note and buttons.
    if (m_nCategoryKey != 0 && info) {
        ChapterDataManager& chapterData = info->m_ChapterDataManager;
        if (chapterData.m_dlStoryAndAction.GetMap() && chapterData.m_dlCharacters.GetMap() &&
            chapterData.m_dlWordByWord.GetList() && chapterData.m_dlChapterActivitiesManager.GetMap()) {
            std::uint32_t activityKey = 0;
            const SortedDataMap* activities = chapterData.m_dlChapterActivitiesManager.GetMap();
            // Takes the first activity of this category in map order. The key stays 0 when there
            // is none, and the layout is still called with it.
            for (POSITION p = activities->GetStartPosition(); p != nullptr;) {
                std::uint32_t key = 0;
                CDATABase* record = nullptr;
                activities->GetNextInOrder(p, key, record);
                const auto* activity = dynamic_cast<const CDATACActivitiesManager*>(record);
                if (activity && activity->m_nCategory == m_nCategoryKey) {
                    activityKey = key;
                    break;
                }
            }
            // The movie is opened while the sentence list is still empty and the first segment is
            // 0 to 0, so the ResetPlayback inside it has no sentence to mark.
            OpenStoryMovie();
            LayoutSentences(activityKey);
        }
    }
    // 7, 8.
    UpdatePageButtons();
    if (m_pSpeechRec) m_pSpeechRec->Activate();
    // The movie window is not in this list, because OpenStoryMovie sees to showing it once a movie
    // has opened. OnCanvasKillActive hides it along with the others.
    for (const TWnd* w : std::initializer_list<const TWnd*>{m_pBtnPrevPage.get(), m_pBtnNextPage.get(), m_pBtnPlay.get(),
                                                            m_pBtnStop.get(), m_pBtnText.get(), m_pPane.get()})
        ShowWnd(w, true);
    if (m_pMovie && m_pMovie->HasWindow()) ui::invalidateRect(m_pMovie->GetSafeHwnd(), nullptr, false);
}

void CCanvasStory::OpenStoryMovie() {
    const std::string name =
        GetAppString("LanguagePrefix") + ::GetCurrentChapterId() + (m_bStoryMode ? "ST.MOV" : "AC.MOV");
    TFrameworkApp* app = GetFrameworkApp();
    m_strMovieFile = platform::joinWindowsPath(app ? app->GetCDPath() : std::string(), "Movie\\" + name);
    // False until the opening succeeds. The play methods and ResetPlayback test this flag, so
    // after a failure they do nothing and the rest of the screen still works.
    m_bMovieOpen = false;
    if (!m_pMovie || !m_pMovie->OpenMovie(platform::readPath(m_strMovieFile).string())) {
        LogInfo("Story:  Movie %s could not be opened", m_strMovieFile.c_str());
        return;
    }
    // Has to be set before the ResetPlayback below, which otherwise returns at once.
    m_bMovieOpen = true;
    Rect rect = m_rcMovie;
    m_pMovie->CreateMovieWindow(rect, this, kMovieId, true, true, false);
    if (m_pMovie->HasWindow() && !ui::isWindowVisible(m_pMovie->GetSafeHwnd()))
        ui::showWindow(m_pMovie->GetSafeHwnd(), ui::SW_SHOW);
    // The movie rests at its beginning, its first picture shown: the window draws only a picture of
    // a selected segment, and the sentences' first segment is not known yet.
    m_pMovie->PlaySegment(0, m_pMovie->GetDuration(), "Play");
    ResetPlayback();
    m_pMovie->Idle();
}

// Shows the sentences of m_nPage and hides the others; callers change m_nPage first. showText is
// passed on to each sentence apart from its visibility, so the page can be shown with its text
// off.
void CCanvasStory::ShowSentencePage(bool showText) {
    for (const auto& s : m_lstStorySentences) s->Show(s->m_nPage == m_nPage, showText);
    UpdatePageButtons();
}

// Paging is locked during playback because MarkSentence turns the pages then. At rest, page 1 of 3
// allows only next, page 3 only previous, and a single page neither.
void CCanvasStory::UpdatePageButtons() {
    const bool playing = m_nPlayState == 1 || m_nPlayState == 2;
    if (m_pBtnPrevPage) m_pBtnPrevPage->Enable(!playing && m_nPage != 1);
    if (m_pBtnNextPage) m_pBtnNextPage->Enable(!playing && m_nPage != m_nPageCount);
}

// Moves the mark, shown by a disabled speaker button, to the sentence, or removes it for null.
// Null also ends playback by setting state 0, but leaves m_pCurrentSentence alone, so OnPlayModel
// can still play the sentence marked last.
void CCanvasStory::MarkSentence(CStorySentence* s) {
    if (s) {
        m_pCurrentSentence = s;
        // The old button is enabled before the new one is disabled. In the other order, marking
        // the same sentence twice would leave its button enabled.
        if (m_pHighlighted && m_pHighlighted->m_pButton) m_pHighlighted->m_pButton->Enable(true);
        // The marked sentence is always on the page shown.
        if (s->m_nPage != m_nPage) {
            m_nPage = s->m_nPage;
            ShowSentencePage(m_bShowText);
        }
        m_pHighlighted = s;
        if (s->m_pButton) s->m_pButton->Enable(false);
        LogInfo("Story:  Sentence %u marked", static_cast<unsigned>(s->m_nKey));
    } else {
        if (m_pHighlighted && m_pHighlighted->m_pButton) m_pHighlighted->m_pButton->Enable(true);
        m_pHighlighted = nullptr;
        // Must be read before the state is cleared below. When a single sentence on page 3 ends,
        // OnSegmentDone comes here with state 2 and page 3 stays; ResetPlayback sets state 0 first
        // and so returns to page 1.
        if (m_nPlayState == 0 || m_nPlayState == 1) m_nPage = 1;
        ShowSentencePage(m_bShowText);
        m_nPlayState = 0;
        EnablePlay(true);
    }
    // Needed although ShowSentencePage has already done it: in the null case the state may still
    // have been 2 at that time, which would leave the page buttons off.
    UpdatePageButtons();
}

// Only writes the segment to the log; the callers start the movie themselves.
void CCanvasStory::PlayAndLog(long start, long end) {
    LogInfo("Story:  Movie Segment Start %ld End %ld", start, end);
}

void CCanvasStory::OnPlayStory() {
    if (!m_bMovieOpen || !m_pMovie) return;
    m_nPlayState = 1;
    if (m_nPage != 1) {
        m_nPage = 1;
        ShowSentencePage(m_bShowText);
    }
    m_pHighlighted = nullptr;
    MarkSentence(m_pFirstSentence);
    m_posNext = m_lstStorySentences.begin();
    // PlaySegment selects the range and Play sets the movie going. ResetPlayback uses the first
    // without the second to leave the movie at rest.
    m_pMovie->PlaySegment(m_nStoryStart, m_nStoryEnd, "Play");
    PlayAndLog(m_nStoryStart, m_nStoryEnd);
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
    m_pMovie->Play();
    // PLAY is off while the whole story runs. OnPlaySentence leaves it on, so the story can be
    // started from a single sentence.
    EnablePlay(false);
}

void CCanvasStory::OnPlaySentence(CStorySentence* s) {
    if (!s || !m_bMovieOpen || !m_pMovie) return;
    MarkSentence(s);
    m_pMovie->PlaySegment(s->m_nStart, s->m_nEnd, "Play");
    PlayAndLog(s->m_nStart, s->m_nEnd);
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
    m_pMovie->Play();
    m_nPlayState = 2;
    m_pHighlighted = m_pCurrentSentence = s;
    EnablePlay(true);
    // MarkSentence updated the page buttons under the previous state; only now, with state 2, do
    // they go off.
    UpdatePageButtons();
}

// Brings everything back to rest at the first segment: page 1, no mark, PLAY enabled. The state is
// cleared before MarkSentence because that call chooses the page by it. Without an open movie
// nothing changes, not even the state.
void CCanvasStory::ResetPlayback() {
    if (!m_bMovieOpen || !m_pMovie) return;
    m_nPlayState = 0;
    m_pMovie->Stop();
    MarkSentence(nullptr);
    m_pMovie->PlaySegment(m_nFirstStart, m_nFirstEnd, "Play");
    PlayAndLog(m_nFirstStart, m_nFirstEnd);
    m_posNext = m_lstStorySentences.begin();
    EnablePlay(true);
}

void CCanvasStory::OnSegmentDone(void*) {
    LogInfo("Story:  Movie Segment Done");
    if (m_nPlayState == 1) {
        ResetPlayback();
    } else if (m_nPlayState == 2) {
        // ResetPlayback is not used here, as it would go back to page 1 and the first segment;
        // after a single sentence the reader stays on its page.
        if (m_pMovie) m_pMovie->Stop();
        MarkSentence(nullptr);
    }
    // Done in every state, since this is what lets the waiting loop in OnPlayModel finish.
    m_bWaitingForModel = false;
}

// Called with the movie's running time; a missing event counts as time 0. The stall check comes
// first and applies in every state, then the state decides what the time means.
void CCanvasStory::OnMovieTime(void* event) {
    const auto* movieEvent = static_cast<const MovieEvent*>(event);
    const long time = movieEvent ? movieEvent->value : 0;
    // 1. A movie whose time stands still is stopped; time 0 counts as well.
    if (time == m_nStallTime) {
        // The first report of a time counts 0 and only repeats add to it. If kStallReports were 3,
        // the fourth report of 500 in a row would stop the movie.
        if (++m_nStallCount >= kStallReports) {
            LogInfo("Story:  Movie stalled at %ld", time);
            m_nStallCount = 0;
            // -1 differs from any ordinary movie time, so the next report begins a new count even
            // when it is 0.
            m_nStallTime = -1;
            ResetPlayback();
            return;
        }
    } else {
        m_nStallCount = 0;
    }
    m_nStallTime = time;

    switch (m_nPlayState) {
    case 1: {
        if (!m_pCurrentSentence) {
            ResetPlayback();
            return;
        }
        // The mark moves on as soon as the sentence's end is passed, so a pause between two
        // sentences belongs to the later one. One report moves the mark by one sentence at most:
        // with the marked sentence ending at 100 and the following ones at 300 and 600, reports at
        // 500 and 510 mark those two in turn and 520 changes nothing.
        if (time <= m_pCurrentSentence->m_nEnd) return;
        if (time >= m_nStoryEnd) {
            ResetPlayback();
            return;
        }
        // Past the last sentence the iterator wraps to the first. If it is still end() after that,
        // the list is empty and there is nothing to read through it.
        if (m_posNext == m_lstStorySentences.end()) m_posNext = m_lstStorySentences.begin();
        if (m_posNext == m_lstStorySentences.end()) {
            ResetPlayback();
            return;
        }
        CStorySentence* next = m_posNext->get();
        ++m_posNext;
        MarkSentence(next);
        return;
    }
    case 0:
        // Playback started elsewhere (the movie's own controls) is stopped again.
        ResetPlayback();
        return;
    // In state 2 the time needs no action; the end of a single sentence arrives through
    // OnSegmentDone.
    default:
        return;
    }
}

// Answers the record control's request for the model and returns only when the model is over, so
// that the control's next step follows it. A request that arrives while one is already waiting
// does not start the movie again.
ui::LRESULT CCanvasStory::OnPlayModel() {
    // 1. The current sentence plays as the model.
    if (m_pCurrentSentence && m_bMovieOpen && m_pMovie && !m_bWaitingForModel) {
        CStorySentence* s = m_pCurrentSentence;
        MarkSentence(s);
        m_nPlayState = 0;
        m_pMovie->Stop();
        EnablePlay(true);
        UpdatePageButtons();
        m_pMovie->PlaySegment(s->m_nStart, s->m_nEnd, "Play");
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
        m_nPlayState = 2;
        if (!m_pMovie->Play()) m_nPlayState = 0;
        EnablePlay(true);
        UpdatePageButtons();
    }
    // 2.
    m_bWaitingForModel = true;
    if (!m_bMovieOpen) return 0;
    // 3. The recording waits for the model's end. The messages handled meanwhile may leave the screen
    // or delete it: then nothing of it is touched again.
    const auto life = GetLifeToken();
    ui::Desktop* desk = ui::Desktop::current();
    if (!desk) return 0;
    // life.expired() must stay the first test: the others read members, which no longer exist once
    // the screen is deleted. The wait ends with OnSegmentDone, with a command from the record
    // control, or when the screen is left.
    desk->runModalLoop([this, &life] { return life.expired() || !m_bActive || !m_bWaitingForModel || !m_bMovieOpen; });
    // Posted, not called directly, so that the stop is handled after this call has returned to the
    // record control that asked for the model.
    if (!life.expired() && !m_bActive) ui::postMessage(m_hWnd, MSG_STORY_STOP_LEFT_RECORDING, 0, 0);
    return 0;
}

// Undoes OnCanvasSetActive. Clearing m_bActive first is also what releases a wait in OnPlayModel.
// The sentence pointers are cleared before DeleteSentences frees what they point to.
void CCanvasStory::OnCanvasKillActive() {
    m_bActive = false;
    // 1. The record control lets go of the microphone.
    if (m_pSpeechRec) {
        // Stopping a recording may lead to the screen's deletion, so the token is taken beforehand
        // and checked before any member is used again.
        const auto life = GetLifeToken();
        if (m_pSpeechRec->IsRecording()) m_pSpeechRec->ForceStop(0);
        if (life.expired()) return;
        // The context is closed while the control is still connected; disconnecting comes last.
        if (CKWSpeechClient* client = m_pSpeechRec->GetClient()) client->CloseContext(0);
        m_pSpeechRec->Deactivate();
        m_pSpeechRec->DisconnectClient();
    }
    // 2. The movie.
    if (m_pMovie) {
        m_pMovie->Stop();
        m_pMovie->CloseMovie();
    }
    m_bMovieOpen = false;
    m_bWaitingForModel = false;
    // 3. The sentences.
    m_strMovieFile.clear();
    m_nPlayState = 0;
    m_pFirstSentence = nullptr;
    m_pHighlighted = m_pCurrentSentence = nullptr;
    // Makes the next OnCanvasSetActive look the category up again.
    m_nCategoryKey = 0;
    DeleteSentences();
    if (m_pSpeechRec)
        if (CKWSpeechClient* client = m_pSpeechRec->GetClient()) client->CloseContext(0);
    // 4.
    for (const TWnd* w :
         std::initializer_list<const TWnd*>{m_pBtnPrevPage.get(), m_pBtnNextPage.get(), m_pBtnPlay.get(),
                                            m_pBtnStop.get(), m_pBtnText.get(), m_pMovie.get(), m_pPane.get()})
        ShowWnd(w, false);
}

// Takes clicks of both button kinds. A sender that belongs to a sentence settles the matter and
// the number is not looked at further; flex buttons arrive with sender 0 and go straight to the
// switch.
void CCanvasStory::OnCommand(unsigned command, LPARAM sender) {
    // A speaker button names its sentence by itself, whatever its number.
    if (sender != 0) {
        for (const auto& s : m_lstStorySentences) {
            if (!s->IsButton(reinterpret_cast<const void*>(sender))) continue;
            // With this command number the click is used up but nothing plays.
            if (s->m_nCommand != kNoMovieSoundCommand) OnPlaySentence(s.get());
            return;
        }
    }
    switch (command) {
    case CMD_TEXT:
        m_bShowText = m_pBtnText && m_pBtnText->IsSelected();
        ShowSentencePage(m_bShowText);
        break;
    case CMD_PREV_PAGE:
        // The page is changed first and then checked: from page 1 it drops to 0, fails the test
        // and is set back to 1 without redrawing. CMD_NEXT_PAGE does the same at the upper end.
        if (--m_nPage >= 1)
            ShowSentencePage(m_bShowText);
        else
            m_nPage = 1;
        break;
    case CMD_NEXT_PAGE:
        if (++m_nPage <= m_nPageCount)
            ShowSentencePage(m_bShowText);
        else
            m_nPage = m_nPageCount;
        break;
    case CMD_PLAY: OnPlayStory(); break;
    case CMD_STOP: ResetPlayback(); break;
    case CMD_REBUILD:
        ShowSentencePage(false);
        // Leaving and entering again frees the sentences and the movie and loads them anew. The
        // iterator and the page shown therefore have to be set afterwards, from the new list.
        OnCanvasKillActive();
        OnCanvasSetActive();
        ShowSentencePage(m_bShowText);
        m_posNext = m_lstStorySentences.begin();
        break;
    default: break;
    }
}

bool CCanvasStory::PreTranslateMessage(const ui::MSG& message) {
    // The pane relays what is meant for its own windows.
    if (m_ttTips && m_ttTips->HasWindow() && CStoryTextPane::IsRelayedMouseMessage(message.message)) {
        const bool inPane = m_pPane && m_pPane->HasWindow() &&
                            Within(m_pPane->GetSafeHwnd(), message.hwnd);
        // Messages for the pane's windows are left out because the pane passes them on itself; the
        // tip would otherwise get them twice. The base class still sees the message in either
        // case.
        if (!inPane) m_ttTips->RelayEvent(message);
    }
    return TCanvas::PreTranslateMessage(message);
}

ui::LRESULT CCanvasStory::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
        OnCommand(static_cast<unsigned>(wParam), lParam);
        return 0;
    case MSG_FLEXBUTTON_UP:
        OnCommand(static_cast<unsigned>(wParam), 0);
        return 0;
    case MSG_HYPERTEXT: return OnHyperText(wParam, lParam);
    case MSG_RECOBJ_PLAY_MODEL: return OnPlayModel();
    // Ends the wait in OnPlayModel before the model has finished.
    case MSG_RECORDCONTROL_COMMAND: m_bWaitingForModel = false; return 1;
    case MSG_STORY_STOP_LEFT_RECORDING:
        // The screen may have been entered again between posting and handling, so m_bActive is
        // tested once more; a recording on an active screen is left running.
        if (!m_bActive && m_pSpeechRec && m_pSpeechRec->IsRecording()) m_pSpeechRec->ForceStop(0);
        return 0;
    case ui::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const ui::NMHDR*>(lParam);
        if (header && header->code == ui::TTN_NEEDTEXT) return OnNeedText(lParam);
        return TCanvas::WindowProc(message, wParam, lParam);
    }
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class handles the change first; OnWindowPosChanged then reads the children's
        // resulting rectangles and adjusts them.
        const LRESULT result = TCanvas::WindowProc(message, wParam, lParam);
        OnWindowPosChanged();
        return result;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}
