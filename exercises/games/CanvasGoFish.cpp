/*
 * Runs the card game's screen: it builds the controls on a panel, carries out what the game object
 * asks for, and hands input, sounds, movie ends and speech scores back to it. OnCanvasSetActive
 * rebuilds the whole screen and posts the first step. Much of the traffic goes through posted
 * messages, which WindowProc sorts out, so the game goes on from the message loop and not from
 * inside a callback. Two conditions guard many handlers: the screen-active flag of this file and
 * the game's Busy state. DestroyControls takes everything down in a fixed order and runs before
 * each rebuild as well as in the destructor.
 */
#include "exercises/games/CanvasGoFish.h"

#include <algorithm>
#include <cstdio>

#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "exercises/games/GamePanel.h"
#include "exercises/games/GoFishAnimation.h"
#include "exercises/games/GoFishCard.h"
#include "exercises/games/GoFishMovie.h"
#include "exercises/games/GoFishPanel.h"
#include "framework/Button.h"
#include "framework/DataBarToolBar.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/LayoutString.h"
#include "framework/Picture.h"
#include "framework/ProgramCursors.h"
#include "framework/Sound.h"
#include "framework/StringTable.h"
#include "framework/TextStyle.h"
#include "framework/Timer.h"
#include "platform/core/Clock.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/Log.h"
#include "platform/media/Movie.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "speech/KWSpeechClient.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// One flag for the whole program, not one per canvas. It is set in OnCanvasSetActive and cleared
// on leaving, and late timer ticks, movie events and the loop in PumpMessages test it before they
// touch the game.
bool g_gameScreenActive = false;

// A point of one window's client area in another's.
ui::Point MapPoint(ui::HWND from, ui::HWND to, ui::Point p) {
    // The way leads through screen coordinates because the two client areas have different
    // origins. With origins at (300,200) and (100,100) on the screen, the point (10,10) becomes
    // (310,210) and then (210,110).
    return ui::screenToClient(to, ui::clientToScreen(from, p));
}

constexpr unsigned kMovieId = 1625;
constexpr unsigned kCharBarId = 1734;
// The recognizer state that SRState passes on as a score message with lParam 1; other states are
// just logged.
constexpr int kRecover = 7;
constexpr int kAnswerMargin = 4; // between the answer line's box and its text

} // namespace

bool CCanvasGoFish::IsGameScreenActive() { return g_gameScreenActive; }

CCanvasGoFish::CCanvasGoFish() {
    LogInfo("GoFish ==> Created");
    g_gameScreenActive = false;
    InitControls();
}

CCanvasGoFish::~CCanvasGoFish() {
    LogInfo("GoFish ==> Destructed");
    DestroyControls();
    g_gameScreenActive = false;
}

// Null for a slot outside 0 to 4, and also for a valid slot while the cards are not built, so
// callers have to test the result.
CGoFishCard* CCanvasGoFish::GetCard(int slot) const { return slot >= 0 && slot < 5 ? m_pCards[slot].get() : nullptr; }

// The broken bottles share their ids with the whole ones and are left out here, so an id from 1615
// to 1617 finds the whole bottle. Null means an unknown id or a control that does not exist at the
// moment.
CGoFishAnimation* CCanvasGoFish::GetAnimation(unsigned id) const {
    for (const auto* a : {&m_pDoor, &m_pSound, &m_pSpeak, &m_pMic, &m_pEyes, &m_pPainting, &m_pRight, &m_pLeft, &m_pRules})
        if (*a && (*a)->GetId() == id) return a->get();
    for (int i = 0; i < 3; ++i)
        if (m_pBottles[i] && m_pBottles[i]->GetId() == id) return m_pBottles[i].get();
    return nullptr;
}

Rect CCanvasGoFish::Layout(unsigned id) const {
    framework::Rect rect;
    framework::COLORREF first = 0, second = 0;
    // The layout entry holds two colours as well; they are read because the call wants them, and
    // dropped.
    LoadLayoutString(id, rect, first, second, false);
    return rect;
}

// ---- lifecycle ----

void CCanvasGoFish::InitControls() {
    LogInfo("GoFish ==> InitControls");
    m_game.Reset();
    m_bListening = false;
    m_nMicState = 0;
    // 1624 stands for no fly-over running: OnSetCursor goes back to it after resetting the
    // painting and the eyes.
    m_nFlyOver = 1624;
    m_hotSpots.clear();
}

// A valid future means the decoder's load has already been started, so a later activation does not
// start a second one.
void CCanvasGoFish::ActivateCanvas(bool activate) {
    LogInfo("GoFish ==> ActivateCanvas");
    // The decoder is the heaviest part of a first visit: it loads beside the activation's own work.
    if (activate && !m_movieDecoder.valid())
        m_movieDecoder = std::async(std::launch::async, [] { return platform::media::Movie::loadDecoder(); });
    TCanvas::ActivateCanvas(activate);
    LogInfo("GoFish =========> Our View");
    if (activate) {
        LogInfo("GoFish ==> Activating");
        // Coming back to the screen plays the segment that was current when it was left; -1 means
        // there is none.
        if (!m_game.Busy() && m_game.CurrentSegment() != -1) m_game.PlaySegment(m_game.CurrentSegment(), 0);
        if (m_pIdleTimer) m_pIdleTimer->StartTimer();
    } else {
        LogInfo("GoFish ==> DeActivating");
        // Busy is dropped before the movie stops, since the next activation replays the current
        // segment only when the game is not busy.
        m_game.SetBusy(false);
        StopMovie();
        SpeechStop();
        if (m_pIdleTimer) m_pIdleTimer->StopTimer();
    }
}

// Also called on WM_WINDOWPOSCHANGED, which can arrive while there is no panel, hence the test
// before the panel's handle is used.
void CCanvasGoFish::CentrePanel() {
    CentreGamePanel(*this, m_pPanel.get());
    if (!m_pPanel || !m_pPanel->HasWindow()) return;
    // Where the panel lies in the main window, for whoever follows the game in the log.
    ui::HWND top = m_hWnd;
    while (ui::getParent(top)) top = ui::getParent(top);
    // The window rectangle is in screen coordinates; mapping it from the empty handle to the
    // topmost parent makes it relative to the main window.
    const Rect at = ui::mapWindowRect({}, top, ui::getWindowRect(m_pPanel->GetSafeHwnd()));
    LogInfo("GoFish ==> Panel at %d,%d", at.left, at.top);
}

void CCanvasGoFish::OnCanvasSetActive() {
    if (m_pSpeechClient) m_pSpeechClient->Reregister();
    // Controls of an earlier visit may still stand, because OnCanvasKillActive leaves them in
    // place. They have to go before new ones are made under the same ids.
    DestroyControls();
    // Must be set before SetupGameScreen, whose closing PumpMessages handles no message and
    // presents nothing while the flag is false.
    g_gameScreenActive = true;
    LogInfo("GoFish ==> ViewSetActive");
    InitControls();
    const bool small = GetLayoutMode() == 0;
    m_pPanel = std::make_unique<CGoFishPanel>();
    const ui::Size size = GamePanelSize();
    m_pPanel->Create(small ? "ANI_GOFISH_GOFISH640" : "ANI_GOFISH_GOFISH800", Rect{0, 0, size.cx, size.cy}, this, this);
    CentrePanel();
    ui::showWindow(m_pPanel->GetSafeHwnd(), ui::SW_SHOW);
    SetupGameScreen();
    LogInfo("GoFish ==> Done Setting Up");
    // The game begins with this posted step, after this function has returned, so the first step
    // finds the screen complete.
    PostStep();
}

void CCanvasGoFish::OnCanvasKillActive() {
    if (m_pSpeechClient) {
        // The recognition context is closed before the client is unregistered; the client object
        // itself stays until DestroyControls.
        SRClose();
        m_pSpeechClient->Unregister();
    }
    g_gameScreenActive = false;
    LogInfo("GoFish ==> ViewKillActive");
    if (CMainFrame* frame = GetMainFrame()) {
        // Hiding the bar returns its place. With m_bCharBarKnown set, the next SetupGameScreen
        // keeps that place and does not fall back to the layout's.
        m_ptCharBar = frame->ShowCharBar(false);
        m_bCharBarKnown = true;
    }
}

void CCanvasGoFish::MakeText(std::unique_ptr<THyperStatic>& text, unsigned id, const std::string& value, bool large) {
    framework::Rect rect;
    framework::COLORREF back = 0, fore = 0;
    LoadLayoutString(id, rect, back, fore, false);
    // At least one line of its font high: the score's layout is a pixel lower than its digits.
    const ui::FontPtr& font = large ? m_largeFont : m_smallFont;
    // With a font 15 pixels high, a layout from 100 to 114 is stretched to 115, while a taller
    // layout stays as it is.
    if (font) rect.bottom = std::max(rect.bottom, rect.top + font->height());
    // The layout entry gives the ground colour first and the text colour second; the control takes
    // them the other way round.
    text = std::make_unique<THyperStatic>(fore, back, 0);
    text->Create(value, ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_CENTER, rect, m_pPanel.get(), id);
    text->SetFont(font);
}

void CCanvasGoFish::SetupGameScreen() {
    LogInfo("GoFish ==> Setup Game Screen");
    m_game.SetState(22);
    const std::string face = GetAppString("FISH_FACE_NAME");
    m_largeFont = TTextStyle::CreateFont(nullptr, 10, face, 400, false, false, 0);
    m_smallFont = TTextStyle::CreateFont(nullptr, 9, face, 400, false, false, 0);
    // Library 1 is the one to leave open, as the animations below take their artwork from it.
    // SetSlot switches to library 0 for a card picture and then returns here.
    OpenLibrary(1);
    // Replaces whatever the pointer held and creates the window at once; the last argument decides
    // whether it starts visible.
    auto animation = [this](std::unique_ptr<CGoFishAnimation>& a, const char* artwork, unsigned id, unsigned cursor,
                            int show) {
        a = std::make_unique<CGoFishAnimation>();
        a->Create(m_pPanel.get(), artwork, id, cursor, show);
    };
    animation(m_pDoor, "ANI_GOFISH_DOOR", 1614, 168, ui::SW_SHOW);
    animation(m_pSound, "ANI_GOFISH_SOUND", 1621, 303, ui::SW_SHOW);
    // Frame 1 is the picture for on and frame 0 the one for off, here as in OnButtonUp and
    // SpeechModeChanged.
    m_pSound->SetFrame(m_game.SoundOn() ? 1 : 0);
    animation(m_pSpeak, "ANI_GOFISH_SPEAK", 1622, 303, ui::SW_SHOW);
    m_pSpeak->SetFrame(m_game.SpeechOn() ? 1 : 0);
    const Rect bar = Layout(kCharBarId);
    // The layout's place for the character bar serves until the frame has reported a real one.
    if (!m_bCharBarKnown) m_ptCharBar = {bar.left, bar.top};

    framework::COLORREF back = 0, fore = 0;
    framework::Rect answerRect;
    LoadLayoutString(1601, answerRect, back, fore, false);
    // The answer line keeps the layout's rectangle, which its longest prompt fills; a box in the
    // line's ground stands round it by a margin, inside the panel.
    const Rect boxRect = Rect{answerRect.left - kAnswerMargin, answerRect.top - kAnswerMargin,
                              answerRect.right + kAnswerMargin, answerRect.bottom + kAnswerMargin}
                             .intersect(ui::getClientRect(m_pPanel->GetSafeHwnd()));
    // With a margin of 4, an answer line starting at 2 would put the box at -2; the intersection
    // with the panel's client area moves that edge to 0.
    m_pAnswerBox = std::make_unique<THyperStatic>(fore, back, 0);
    m_pAnswerBox->Create("", ui::WS_CHILD | ui::WS_VISIBLE, boxRect, m_pPanel.get(), 0);
    const Rect& lineRect = answerRect;
    m_pAnswer = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    m_pAnswer->Create(ui::WS_VISIBLE | ui::WS_TABSTOP | ui::ES_MULTILINE, lineRect, m_pPanel.get(), 1601);
    m_pAnswer->SetFont(m_smallFont);
    // The layout's colours replace the two passed to the constructor, so the line matches the box
    // around it.
    m_pAnswer->SetBackColour(back, 0);
    m_pAnswer->SetTextColour(fore, 0);
    if (m_pAnswer->HasWindow()) ui::setFocus(m_pAnswer->GetSafeHwnd());

    // The microphone is created in both modes and just hidden when speech is off, so
    // SpeechModeChanged can switch it by showing the window.
    animation(m_pMic, "ANI_GOFISH_SRMIKE", 1630, 303, m_game.SpeechOn() ? ui::SW_SHOW : ui::SW_HIDE);
    // The game needs its words before the score line below is written, since that line reads the
    // pairs left and the deck from it.
    m_game.InitData(Vocabulary());
    LockUpdates(true);
    MakeText(m_pDorvoPairs, 1610, "0", true);
    MakeText(m_pPlayerPairs, 1609, "0", true);
    MakeText(m_pMessage, 1611, "", true);
    char score[32];
    // Pairs still to be found, then cards still in the deck: 12 pairs left and a deck of 24 at
    // position 10 give "12-14".
    std::snprintf(score, sizeof score, "%d-%d", m_game.PairsLeft(), m_game.DeckSize() - m_game.DeckPosition());
    MakeText(m_pScore, 1623, score, false);
    animation(m_pEyes, "ANI_GOFISH_EYES", 1619, 303, ui::SW_SHOW);
    m_pEyes->SetFlyOverEnabled(true);
    animation(m_pPainting, "ANI_GOFISH_PAINTING", 1620, 303, ui::SW_SHOW);
    m_pPainting->SetFlyOverEnabled(true);
    animation(m_pRight, "ANI_GOFISH_ARROWRIGHT", 1607, 168, ui::SW_HIDE);
    animation(m_pLeft, "ANI_GOFISH_ARROWLEFT", 1608, 168, ui::SW_HIDE);
    // The panel receives plain pointers while m_pCards keeps ownership, so the panel's list must
    // be emptied before the cards are freed.
    std::vector<CGoFishCard*> cards;
    for (int i = 0; i < 5; ++i) {
        m_pCards[i] = std::make_unique<CGoFishCard>(m_pPanel.get(), i);
        cards.push_back(m_pCards[i].get());
    }
    m_pPanel->SetCards(cards);
    for (int i = 0; i < 3; ++i) {
        // A whole bottle and its broken twin share one id and so one layout place. The twin starts
        // hidden, and its clicks are switched off so that it does not report itself as the same
        // button.
        const unsigned id = 1615u + static_cast<unsigned>(i);
        animation(m_pBottles[i], "ANI_GOFISH_BOTTLE", id, 303, ui::SW_SHOW);
        animation(m_pBroken[i], "ANI_GOFISH_BOTTLEBROKEN", id, 163, ui::SW_HIDE);
        m_pBroken[i]->SetClickEnabled(false);
    }
    // Rectangle in panel coordinates, button id, cursor id. A cursor of -1 selects the system's
    // "no" cursor. Where spots overlap, the earlier entry wins, because the searches stop at the
    // first hit.
    m_hotSpots = {{Layout(1629), 1629, -1}, {Layout(1627), 1627, 301}, {Layout(1612), 1612, 297}};
    ui::invalidateRect(m_hWnd, nullptr, true);
    // Ends the lock taken before the counters were made, so the controls created in between appear
    // together.
    LockUpdates(false);
    PumpMessages();
}

// Can be called at any time, also with nothing built or twice in a row, because every pointer is
// tested or reset. The order matters: timers and speech go first so that they stop calling in,
// then the controls, and the panel they stand on goes after them.
void CCanvasGoFish::DestroyControls() {
    LogInfo("GoFish ==> Destroy Controls");
    m_pBlinkTimer.reset();
    m_pIdleTimer.reset();
    // Reaches SetMicState(0) through SpeechStop, so it runs while the microphone animation still
    // exists.
    SRClose();
    m_pSpeechClient.reset();
    if (m_pNotified) {
        // m_pNotified is not owned and may be out of date. It is dereferenced only if the frame
        // still reports the same sound as its prompt; otherwise the pointer is just forgotten.
        if (TFrameWindow* frame = GetFrameWindow(); frame && frame->GetPromptSound() == m_pNotified)
            m_pNotified->RemoveListeners(this);
        m_pNotified = nullptr;
    }
    if (m_pMovie) {
        // The listeners come off before CloseMovie, so that closing cannot call back into a screen
        // that is half taken down.
        m_pMovie->SetEndListener(nullptr);
        m_pMovie->SetMouseUpListener(nullptr);
        m_pMovie->SetMouseMoveListener(nullptr);
        m_pMovie->CloseMovie();
        m_pMovie.reset();
    }
    m_bMovieOpen = false;
    m_pAnswer.reset();
    m_pAnswerBox.reset();
    m_pPlayerPairs.reset();
    m_pDorvoPairs.reset();
    m_pMessage.reset();
    m_pScore.reset();
    for (auto* a : {&m_pDoor, &m_pSound, &m_pSpeak, &m_pMic, &m_pEyes, &m_pPainting, &m_pRules}) a->reset();
    LogInfo("GoFish ==> Destroying Decks");
    LogInfo("GoFish ==> Decks Destroyed");
    m_pRight.reset();
    m_pLeft.reset();
    LogInfo("GoFish ==> Arrows Destroyed");
    // The panel drops its plain card pointers before the cards they point to are freed.
    if (m_pPanel) m_pPanel->SetCards({});
    for (auto& card : m_pCards) card.reset();
    LogInfo("GoFish ==> Cards Destroyed");
    m_hotSpots.clear();
    LogInfo("GoFish ==> HotSpots Destroyed");
    for (int i = 0; i < 3; ++i) {
        m_pBottles[i].reset();
        m_pBroken[i].reset();
    }
    // A lock still held here would leave the window without painting, so the count is forced to
    // zero and the system lock released.
    if (m_nLocks > 0) {
        m_nLocks = 0;
        ui::lockWindowUpdate(ui::HWND{});
    }
    m_pPanel.reset();
    LogInfo("GoFish ==> Bottles Destroyed");
    m_game.Reset();
    LogInfo("GoFish ==> Done Destroying Controls");
}

std::vector<GoFishWord> CCanvasGoFish::Vocabulary() {
    std::vector<GoFishWord> words;
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    // Without a frame or its info manager the list is empty, and the game is then set up with no
    // words.
    if (!info) return words;
    info->m_ChapterDataManager.m_dlVocabulary.ForEach([&words](CDATABase* record) {
        // The list holds records of a common base type; any that is not a vocabulary record is
        // skipped.
        const auto* v = dynamic_cast<const CDATACVocabulary*>(record);
        if (!v) return;
        GoFishWord w;
        w.key = v->m_nID;
        w.flags = v->m_nFlags;
        w.article = v->m_strArticle();
        w.word = v->m_strWord();
        w.nativeArticle = v->m_strNativeArticle();
        w.nativeWord = v->m_strNativeWord();
        w.sound = v->m_strSound;
        w.picture = v->m_strPicture;
        words.push_back(std::move(w));
    });
    return words;
}

// ---- the port ----

bool CCanvasGoFish::IsActive() { return g_gameScreenActive; }

// Posting lets the current handler finish before the game moves on, and avoids steps nesting
// inside one another. Without a window the request is dropped.
void CCanvasGoFish::PostStep() {
    if (HasWindow()) ui::postMessage(m_hWnd, MSG_GOFISH_STEP, 0, 0);
}

void CCanvasGoFish::PostIdle() {
    if (HasWindow()) ui::postMessage(m_hWnd, MSG_GOFISH_IDLE, 0, 0);
}

// The failure takes the same route through the message queue, so the game hears of it after the
// call that tried to start the segment has returned.
void CCanvasGoFish::PostSegmentFailed() {
    if (HasWindow()) ui::postMessage(m_hWnd, MSG_GOFISH_SEGMENT_FAILED, 0, 0);
}

void CCanvasGoFish::SetupMovie() {
    LogInfo("GoFish ==> Setup Movie");
    if (!m_pPanel) return;
    m_pMovie = std::make_unique<CGoFishMovie>();
    const auto done = MakeCallback(this, &CCanvasGoFish::OnMovieDone);
    const auto up = MakeCallback(this, &CCanvasGoFish::OnMovieMouseUp);
    const auto move = MakeCallback(this, &CCanvasGoFish::OnMovieMouseMove);
    m_pMovie->SetEndListener(&done);
    m_pMovie->SetMouseUpListener(&up);
    m_pMovie->SetMouseMoveListener(&move);
    // The movie reports points in its own coordinates while the hot spots are kept in the panel's,
    // so the point is mapped before the search.
    m_pMovie->SetHotSpotCursor([this](ui::Point p) {
        const ui::Point panel = MapPoint(m_pMovie->GetSafeHwnd(), m_pPanel->GetSafeHwnd(), p);
        return HotSpotCursor(panel);
    });
    TFrameworkApp* app = GetFrameworkApp();
    const std::string path = platform::joinWindowsPath(app ? app->GetCDPath() : std::string(), "Movie\\GoFish.MOV");
    // A movie that fails to open does not stop the set-up: its window is still created, and
    // m_bMovieOpen makes StartSegment answer kNoMovie.
    m_bMovieOpen = m_pMovie->OpenMovie(platform::readPath(path).string());
    if (!m_bMovieOpen) LogError("GoFish ==> Movie %s could not be opened", path.c_str());
    Rect rect = Layout(kMovieId);
    m_pMovie->CreateMovieWindow(rect, m_pPanel.get(), kMovieId, false, false, false);
    if (m_pMovie->HasWindow()) {
        ui::setDlgCtrlID(m_pMovie->GetSafeHwnd(), kMovieId);
        ui::moveWindow(m_pMovie->GetSafeHwnd(), Layout(kMovieId));
        ui::showWindow(m_pMovie->GetSafeHwnd(), ui::SW_SHOW);
    }
}

GoFishPort::Segment CCanvasGoFish::StartSegment(int id, long start, long end) {
    // The caller can tell three cases apart: no movie object, a movie that did not open, and a
    // segment now playing.
    if (!m_pMovie) return Segment::kNoWindow;
    if (!m_bMovieOpen) return Segment::kNoMovie;
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
    m_pMovie->PlaySegment(start, end, "");
    m_pMovie->Play();
    return Segment::kPlaying;
}

void CCanvasGoFish::StopMovie() {
    if (m_pMovie && m_bMovieOpen) m_pMovie->Stop();
}

void CCanvasGoFish::OnMovieDone(void*) {
    // An end that arrives after the screen was left must not drive the game on.
    if (!g_gameScreenActive) return;
    m_game.OnSegmentDone();
}

void CCanvasGoFish::OnMovieMouseUp(void* event) {
    const auto* e = static_cast<const MovieEvent*>(event);
    // The movie window takes its own mouse events, so clicks on it do not reach OnLButtonUp. This
    // repeats the hot spot search for them and posts the same button message.
    if (!e || !m_pMovie || !m_pPanel || m_game.Busy()) return;
    const ui::Point p = MapPoint(m_pMovie->GetSafeHwnd(), m_pPanel->GetSafeHwnd(),
                                           ui::lParamToPoint(static_cast<ui::LPARAM>(e->value)));
    for (const GoFishHotSpot& spot : m_hotSpots) {
        if (spot.rect.contains(p)) {
            LogInfo("GoFish ==> LButtonUp --> x: %d  y: %d  HotSpot: %u", p.x, p.y, spot.id);
            ui::postMessage(m_hWnd, MSG_BUTTON_UP, spot.id, 0);
            return;
        }
    }
}

void CCanvasGoFish::OnMovieMouseMove(void* event) {
    const auto* e = static_cast<const MovieEvent*>(event);
    if (!e || !m_pMovie || !m_pPanel) return;
    const ui::Point p = MapPoint(m_pMovie->GetSafeHwnd(), m_pPanel->GetSafeHwnd(),
                                           ui::lParamToPoint(static_cast<ui::LPARAM>(e->value)));
    HotSpotCursor(p);
}

bool CCanvasGoFish::StartSound(const std::string& name, bool notify) {
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    TFrameWindow* frame = GetFrameWindow();
    TSound* sound = frame ? frame->PlayPrompt(name, 0, true, true) : nullptr;
    // No frame, or a prompt that could not be played, gives false; no listener is set then, so no
    // MSG_GOFISH_SOUND_DONE will follow.
    if (!sound) return false;
    if (notify) {
        // The sound may be one this canvas already listens to. Removing first keeps it at one
        // listener, so one stop gives one message.
        sound->RemoveListeners(this);
        const auto listener = MakeCallback(this, &CCanvasGoFish::OnSoundEvent);
        sound->AddListener(&listener);
        // Kept so that DestroyControls can take the listener off; the pointer does not own the
        // sound.
        m_pNotified = sound;
    }
    return true;
}

void CCanvasGoFish::OnSoundEvent(void* event) {
    // Sound events come on the sound timer's thread: the screen's own thread takes it from here.
    const auto* e = static_cast<const SoundEvent*>(event);
    if (e && e->code == E_SOUND_STOPPLAY && HasWindow()) ui::postMessage(m_hWnd, MSG_GOFISH_SOUND_DONE, 0, 0);
}

// ---- speech ----

std::string CCanvasGoFish::GrammarName() {
    std::string name;
    TFrameWindow* frame = GetFrameWindow();
    if (InfoManager* info = frame ? frame->GetInfoManager() : nullptr) info->m_ChapterDataManager.GetGrammarName(name, 20);
    return name;
}

// The old context is closed and its client freed before a new one is made, so the canvas holds one
// client at most.
void CCanvasGoFish::OpenSpeech(const std::string& grammar) {
    LogInfo("GoFish ==> SROpen: %s", grammar.c_str());
    SRClose();
    m_pSpeechClient.reset();
    auto client = std::make_unique<CKWSpeechClient>(true, &CCanvasGoFish::SRResult, &CCanvasGoFish::SRState, this);
    const int code = client->OpenContext(grammar, 0);
    if (code != 0) {
        LogError("GoFish ==> SpeechRec could not open %s: %d", grammar.c_str(), code);
        return;
    }
    // The member is set only after the context has opened. On failure it stays null, and
    // SpeechStart, SpeechStop and SRClose cope with that.
    m_pSpeechClient = std::move(client);
    m_pSpeechClient->SetActivate(1, false);
    m_pSpeechClient->Launch();
}

void CCanvasGoFish::SRClose() {
    if (!m_pSpeechClient) return;
    LogInfo("GoFish ==> SRClose");
    // Listening ends before the context closes. The client object remains, so m_pSpeechClient
    // alone does not tell whether a context is open.
    SpeechStop();
    m_pSpeechClient->CloseContext(0);
}

void CCanvasGoFish::SpeechStart() {
    if (!m_pSpeechClient || m_bListening) return;
    // Playing media is stopped before the microphone opens.
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    const int code = m_pSpeechClient->MicOn(true);
    LogInfo("GoFish ==> SRStart  Error: %d", code);
    if (code == 0) {
        m_bListening = true;
        // The state changes only when the microphone really opened; after an error the picture and
        // m_bListening stay as they were.
        SetMicState(3);
    }
}

// May be called while nothing is listening: the microphone is then left alone, but the picture
// still goes back to state 0 and the blinking stops.
void CCanvasGoFish::SpeechStop() {
    int code = 0;
    if (m_pSpeechClient && m_bListening) code = m_pSpeechClient->MicOff();
    m_bListening = false;
    LogInfo("GoFish ==> SRStop -- Error: %d", code);
    SetMicState(0);
}

void CCanvasGoFish::SetMicState(int state) {
    m_nMicState = state;
    if (m_pMic) m_pMic->SetFrame(state);
    // States 1 and 3 each begin a blinking pair, 1 with 2 and 3 with 4. The timer is made on first
    // need and reused afterwards; state 0 stops it.
    if (state == 1 || state == 3) {
        if (!m_pBlinkTimer) {
            m_pBlinkTimer = std::make_unique<TTimer>(250, true);
            const auto tick = MakeCallback(this, &CCanvasGoFish::OnBlinkTick);
            m_pBlinkTimer->SetListener(&tick);
        }
        m_pBlinkTimer->StartTimer();
    } else if (state == 0 && m_pBlinkTimer) {
        m_pBlinkTimer->StopTimer();
    }
}

void CCanvasGoFish::OnBlinkTick(void*) {
    if (!g_gameScreenActive) return;
    // Indexed by the current state: 1 goes to 2 and 2 back to 1, 3 goes to 4 and 4 back to 3.
    // OnButtonUp therefore has to accept 1 and 2 alike as the same condition.
    static const int kNext[] = {0, 2, 1, 4, 3};
    if (m_nMicState >= 1 && m_nMicState <= 4) {
        m_nMicState = kNext[m_nMicState];
        if (m_pMic) m_pMic->SetFrame(m_nMicState);
    }
}

int CCanvasGoFish::SRResult(SRResultRecord* record, void* user) {
    auto* self = static_cast<CCanvasGoFish*>(user);
    LogInfo("GoFish ==> SRResult");
    // A result that comes while the game expects no answer is ignored.
    if (!self || !record || self->m_game.ExpectedAnswer().empty()) return 1;
    std::vector<std::pair<std::string, int>> results;
    if (self->m_pSpeechClient) {
        SRResultRecord entry;
        // Collects the recognizer's alternatives with their scores until a call returns something
        // other than 0; the game weighs them together with the main result.
        for (int r = self->m_pSpeechClient->GetFirstResult(entry); r == 0; r = self->m_pSpeechClient->GetNextResult(entry))
            results.emplace_back(entry.phrase, entry.score);
    }
    const int score = self->m_game.SpeechScore(record->phrase, record->score, results);
    // The score is posted, so the game takes it up in WindowProc and not inside the recognizer's
    // callback.
    if (self->HasWindow()) ui::postMessage(self->m_hWnd, MSG_RECOBJ_SCORE, static_cast<ui::WPARAM>(score), 0);
    return 1;
}

void CCanvasGoFish::SRState(int state, int, void* user) {
    LogInfo("GoFish ==> SRState");
    auto* self = static_cast<CCanvasGoFish*>(user);
    if (!self) {
        LogError("Could not get a valid view");
        return;
    }
    if (state == kRecover && self->HasWindow()) ui::postMessage(self->m_hWnd, MSG_RECOBJ_SCORE, 0, 1);
}

// Typing and speaking exclude each other on screen: speech hides the character bar and shows the
// microphone; typing brings the bar back to its remembered place and puts the focus in the answer
// line.
void CCanvasGoFish::SpeechModeChanged(bool on) {
    CMainFrame* frame = GetMainFrame();
    if (on) {
        if (m_pSpeak) m_pSpeak->SetFrame(1);
        if (frame) {
            m_ptCharBar = frame->ShowCharBar(false);
            m_bCharBarKnown = true;
        }
    } else {
        if (m_pSpeak) m_pSpeak->SetFrame(0);
        if (frame) frame->ShowCharBar(true, &m_ptCharBar);
        FocusAnswer();
    }
    if (m_pMic && m_pMic->HasWindow()) ui::showWindow(m_pMic->GetSafeHwnd(), on ? ui::SW_SHOW : ui::SW_HIDE);
}

void CCanvasGoFish::OnScore(int score) { m_game.OnScore(score); }

// ---- lines, counters, cards ----

void CCanvasGoFish::SetMessage(const std::string& text) {
    if (m_pMessage) m_pMessage->SetText(text);
}

// The caret after the text, where the learner goes on.
void CCanvasGoFish::SetAnswerText(const std::string& text) {
    if (!m_pAnswer) return;
    m_pAnswer->SetText(text);
    if (m_pAnswer->HasWindow())
        ui::sendMessage(m_pAnswer->GetSafeHwnd(), ui::EM_SETSEL, static_cast<ui::WPARAM>(text.size()),
                        static_cast<ui::LPARAM>(text.size()));
}

std::string CCanvasGoFish::GetAnswerText() { return m_pAnswer && m_pAnswer->HasWindow() ? ui::getWindowText(m_pAnswer->GetSafeHwnd()) : std::string(); }

void CCanvasGoFish::SelectAnswer(int from, int to) {
    if (!m_pAnswer || !m_pAnswer->HasWindow()) return;
    const ui::HWND h = m_pAnswer->GetSafeHwnd();
    // A negative start is raised to 0 because EM_SETSEL would take -1 there as a request to clear
    // the selection. The end is passed unchanged, and -1 there means the end of the text.
    ui::sendMessage(h, ui::EM_SETSEL, static_cast<ui::WPARAM>(from < 0 ? 0 : from), static_cast<ui::LPARAM>(to));
    ui::sendMessage(h, ui::EM_SCROLLCARET, 0, 0);
}

void CCanvasGoFish::FocusAnswer() {
    if (m_pAnswer && m_pAnswer->HasWindow()) ui::setFocus(m_pAnswer->GetSafeHwnd());
}

void CCanvasGoFish::SetPairs(bool dorvo, int pairs) {
    THyperStatic* counter = dorvo ? m_pDorvoPairs.get() : m_pPlayerPairs.get();
    if (counter) counter->SetText(std::to_string(pairs));
}

void CCanvasGoFish::SetScoreLine(const std::string& text) {
    if (m_pScore) m_pScore->SetText(text);
}

void CCanvasGoFish::ShowArrows(bool show) {
    // The arrows exist from SetupGameScreen on and start hidden; before that, or after
    // DestroyControls, the call does nothing.
    for (auto* a : {m_pRight.get(), m_pLeft.get()})
        if (a && a->HasWindow()) ui::showWindow(a->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CCanvasGoFish::ClearSlots() {
    for (auto& card : m_pCards) {
        if (!card) continue;
        card->SetHighlight(false, false);
        card->SetShown(false, true);
    }
}

bool CCanvasGoFish::SetSlot(int slot, const GoFishWord& word, const std::string& text) {
    CGoFishCard* card = GetCard(slot);
    if (!card) return false;
    // The card pictures are the chapter's.
    OpenLibrary(0);
    // The result is kept and not returned at once, so that library 1 is open again even when the
    // picture could not be loaded.
    const bool ok = card->SetCard(static_cast<int>(word.key), word.picture, text);
    OpenLibrary(1);
    return ok;
}

bool CCanvasGoFish::IsSlotShown(int slot) {
    CGoFishCard* card = GetCard(slot);
    return card && card->IsShown();
}

void CCanvasGoFish::HighlightSlot(int slot, bool on) {
    if (CGoFishCard* card = GetCard(slot)) card->SetHighlight(on, false);
}

void CCanvasGoFish::FlashSlot(int slot) {
    CGoFishCard* card = GetCard(slot);
    if (!card) return;
    // Seven blinks, each 125 ms off and 125 ms on, waited without handling messages.
    for (int i = 0; i < 7 && card->IsShown(); ++i) {
        card->SetHighlight(false, true);
        platform::sleepMs(125);
        if (!card->IsShown()) break;
        card->SetHighlight(true, true);
        platform::sleepMs(125);
    }
    card->SetHighlight(false, true);
}

void CCanvasGoFish::MessageBox(const std::string& text, const std::string& caption) {
    ui::messageBox(m_hWnd, text, caption, ui::MB_OK | ui::MB_ICONERROR);
}

// Locks nest: of two locks and two unlocks, the first lock and the last unlock reach the system.
// An unlock without a lock is ignored, so the count cannot fall below zero.
void CCanvasGoFish::LockUpdates(bool lock) {
    if (lock) {
        if (m_nLocks++ == 0) ui::lockWindowUpdate(m_hWnd);
    } else if (m_nLocks > 0 && --m_nLocks == 0) {
        ui::lockWindowUpdate(ui::HWND{});
    }
}

void CCanvasGoFish::ShowCharBar(bool show) {
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (show) {
        frame->ShowCharBar(true, &m_ptCharBar);
    } else {
        // The place is read back on hiding, so a bar the learner has moved returns to where it
        // was.
        m_ptCharBar = frame->ShowCharBar(false);
        m_bCharBarKnown = true;
    }
}

void CCanvasGoFish::StartIdleTimer() {
    // A new timer replaces any earlier one, so calling this again starts the waiting time afresh.
    m_pIdleTimer = std::make_unique<TTimer>(9000, true);
    const auto tick = MakeCallback(this, &CCanvasGoFish::OnIdleTick);
    m_pIdleTimer->SetListener(&tick);
    m_pIdleTimer->StartTimer();
}

void CCanvasGoFish::OnIdleTick(void*) { m_game.IdleTick(); }

void CCanvasGoFish::StartEyes() {
    if (m_pEyes) m_pEyes->Play(0);
}

void CCanvasGoFish::PumpMessages() {
    ui::MSG msg;
    // Dispatched messages may leave the screen, which clears the flag and ends the loop. Code that
    // calls this must expect the state of the screen to have changed.
    while (g_gameScreenActive && ui::peekMessage(msg, ui::HWND{}, 0, 0, ui::PM_REMOVE)) {
        if (msg.message == ui::WM_QUIT) {
            // The quit message was taken from the queue here, so it is posted again for the main
            // loop to see.
            ui::postQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Gives the windows' PreTranslateMessage handlers their turn, as this loop stands in for
        // the main one.
        if (!TWnd::WalkPreTranslateTree(msg)) {
            ui::translateMessage(msg);
            ui::dispatchMessage(msg);
        }
    }
    // What was painted is on show before the work that follows (the movie's set-up after the first
    // activation, a card's blinks), as a window's painting is at once on the screen.
    if (g_gameScreenActive) ui::desktop().present();
}

std::string CCanvasGoFish::AppText(const char* key) { return GetAppString(key); }

// An id without an entry gives an empty string.
std::string CCanvasGoFish::Entry(unsigned id) { return framework::ProgramStringTable().Find(id).value_or(""); }

// ---- input ----

bool CCanvasGoFish::HotSpotCursor(ui::Point p) {
    for (const GoFishHotSpot& spot : m_hotSpots) {
        if (!spot.rect.contains(p)) continue;
        ui::setCursor(spot.cursor < 0 ? ui::loadCursor(ui::SystemCursor::No)
                                      : framework::LoadProgramCursor(static_cast<unsigned>(spot.cursor)));
        return true;
    }
    return false;
}

void CCanvasGoFish::RemoveRules() {
    m_pRules.reset();
    // The message line was hidden when the rules opened and has to come back with their removal.
    if (m_pMessage && m_pMessage->HasWindow()) ui::showWindow(m_pMessage->GetSafeHwnd(), ui::SW_SHOW);
}

// Sees keys and mouse presses before the window they are meant for; returning true swallows them.
// The order of the tests gives the priority: a busy game first, then open rules, then the answer
// and arrow keys.
bool CCanvasGoFish::PreTranslateMessage(const ui::MSG& message) {
    if (!g_gameScreenActive) return false;
    const bool down = message.message == ui::WM_KEYDOWN || message.message == ui::WM_LBUTTONDOWN;
    if (message.message == ui::WM_MOUSEMOVE) m_game.OnActivity();
    if (!down) return false;
    // While the game is busy, it decides alone whether the press is used up.
    if (m_game.Busy()) return m_game.OnInputDown();
    m_game.OnActivity();
    // With the rules open, any key or left press just closes them and does nothing else.
    if (m_pRules) {
        RemoveRules();
        return true;
    }
    if (message.message != ui::WM_KEYDOWN) return false;
    const int state = m_game.State();
    // Return counts as an answer only in state 4, with speech off and the caret's window being the
    // answer line; elsewhere it passes through.
    if (message.wParam == ui::VK_RETURN && !m_game.SpeechOn() && m_pAnswer && message.hwnd == m_pAnswer->GetSafeHwnd() &&
        state == 4) {
        m_game.ProcessAnswer();
        return true;
    }
    // Five slots show five cards, so paging makes sense from the sixth on. The keys post the ids
    // of the arrow buttons and so take the same path as clicks.
    if ((message.wParam == ui::VK_RIGHT || message.wParam == ui::VK_LEFT) && (state == 3 || state == 7) &&
        m_game.PlayerCount() > 5) {
        ui::postMessage(m_hWnd, MSG_BUTTON_UP, message.wParam == ui::VK_RIGHT ? 1607 : 1608, 0);
        return true;
    }
    return false;
}

bool CCanvasGoFish::OnSetCursor(ui::HWND window) {
    // A cursor message for the backdrop or the panel itself means the pointer has left the
    // animations, so the painting and the eyes return to rest.
    if ((window == m_hWnd || (m_pPanel && window == m_pPanel->GetSafeHwnd())) && m_nFlyOver != 1624) {
        LogInfo("GoFish ==> Resetting FlyOvers");
        if (m_pPainting) m_pPainting->SetFrame(0);
        if (m_pEyes) m_pEyes->Stop();
        m_nFlyOver = 1624;
    }
    if (m_pRules || m_game.Busy() || !m_pPanel) return false;
    // The message carries no position, so the pointer is asked for and converted to panel
    // coordinates, in which hot spots and cards are kept.
    const ui::Point p = ui::screenToClient(m_pPanel->GetSafeHwnd(), ui::getCursorPos());
    if (HotSpotCursor(p)) return true;
    for (auto& card : m_pCards) {
        if (card && card->IsShown() && card->GetRect().contains(p)) {
            ui::setCursor(framework::LoadProgramCursor(framework::kHandCursorId));
            return true;
        }
    }
    return false;
}

void CCanvasGoFish::OnLButtonUp(ui::Point p) {
    if (m_game.Busy()) {
        LogInfo("GoFish ==> Ignoring OnLButtonUp");
        return;
    }
    // Hot spots are searched before the cards, so a hot spot wins where the two overlap. The hit
    // is posted as a button message and handled in OnButtonUp.
    for (const GoFishHotSpot& spot : m_hotSpots) {
        if (spot.rect.contains(p)) {
            LogInfo("GoFish ==> LButtonUp --> x: %d  y: %d  HotSpot: %u", p.x, p.y, spot.id);
            ui::postMessage(m_hWnd, MSG_BUTTON_UP, spot.id, 0);
            return;
        }
    }
    for (auto& card : m_pCards) {
        if (card && card->IsShown() && card->GetRect().contains(p)) {
            LogInfo("GoFish ==> LButtonUp --> x: %d  y: %d  HotSpot: %d", p.x, p.y, card->GetSlot());
            ui::postMessage(m_hWnd, MSG_BUTTON_UP, card->GetId(), 0);
            return;
        }
    }
}

void CCanvasGoFish::OnAnimMouseOver(unsigned id) {
    if (!g_gameScreenActive || m_game.Busy()) {
        LogInfo("GoFish ==> Ignoring OnAnimMouseOver");
        return;
    }
    // Moves within the same animation stop here; otherwise the eyes would start over with every
    // message.
    if (id == m_nFlyOver) return;
    LogInfo("GoFish ==> AnimMouseOver ButtonID: %u", id);
    m_nFlyOver = id;
    if (id == 1619 && m_pEyes) m_pEyes->Play(1);
    if (id == 1620 && m_pPainting) m_pPainting->SetFrame(1);
}

void CCanvasGoFish::OnButtonUp(unsigned id) {
    if (!g_gameScreenActive || m_game.Busy()) {
        LogInfo("GoFish ==> Ignoring OnPLVButtonUp");
        return;
    }
    LogInfo("GoFish ==> PLVButton Up");
    // The game has the first say on every button. What it does not take is dealt with below: the
    // door, bottles, sound, speech, rules and microphone.
    if (m_game.OnButton(id)) return;
    if (id == 1614) {
        if (m_pDoor) m_pDoor->SetFrame(1);
        // The box runs its own message loop, during which the screen may change, so m_pDoor is
        // tested again before its frame is set back.
        const int answer = ui::messageBox(m_hWnd, GetAppString("FISH_VERIFY_EXIT"), "", ui::MB_YESNO | ui::MB_ICONQUESTION);
        if (answer == ui::IDYES) {
            if (TFrameWindow* frame = GetFrameWindow())
                ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, static_cast<ui::LPARAM>(kIdGameSelection));
        }
        if (m_pDoor) m_pDoor->SetFrame(0);
    } else if (id >= 1615 && id <= 1617) {
        // Ids 1615 to 1617 become the indexes 0 to 2, so 1616 swaps bottle 1 for its broken twin.
        const int i = static_cast<int>(id - 1615);
        m_game.PlaySound("SND_GOFISH_GUNSHOT", false);
        if (m_pBottles[i] && m_pBottles[i]->HasWindow()) ui::showWindow(m_pBottles[i]->GetSafeHwnd(), ui::SW_HIDE);
        if (m_pBroken[i] && m_pBroken[i]->HasWindow()) ui::showWindow(m_pBroken[i]->GetSafeHwnd(), ui::SW_SHOW);
    } else if (id == 1621) {
        m_game.PlaySound("SND_GOFISH_GUNBELL", false);
        // SoundOn still gives the old setting here, as the toggle follows. Switching off stores
        // the volume and sets its negative, 200 becoming -200; switching on puts the stored 200
        // back.
        if (m_game.SoundOn()) {
            if (m_pMovie) {
                m_nVolume = m_pMovie->GetVolume();
                m_pMovie->SetVolume(static_cast<short>(-m_nVolume));
            }
        } else if (m_pMovie) {
            m_pMovie->SetVolume(m_nVolume);
        }
        m_game.ToggleSound();
        if (m_pSound) m_pSound->SetFrame(m_game.SoundOn() ? 1 : 0);
    } else if (id == 1622) {
        m_game.ToggleSpeech();
    } else if (id == 1627) {
        // The rules are created on the first request and kept until RemoveRules; a further request
        // just raises them to the top.
        if (!m_pRules) {
            m_pRules = std::make_unique<CGoFishAnimation>();
            m_pRules->Create(m_pPanel.get(), "ANI_GOFISH_RULES", 1613, 165, ui::SW_SHOW);
        }
        if (m_pRules->HasWindow()) ui::setWindowPos(m_pRules->GetSafeHwnd(), ui::HWND_TOP, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        if (m_pMessage && m_pMessage->HasWindow()) ui::showWindow(m_pMessage->GetSafeHwnd(), ui::SW_HIDE);
    } else if (id == 1630) {
        if (!m_game.SpeechOn()) return;
        // States 1 and 2 are the two pictures of one blinking pair, so a click starts listening in
        // either. In the remaining states it stops.
        if (m_nMicState == 1 || m_nMicState == 2)
            SpeechStart();
        else
            SpeechStop();
    }
}

// Where posted requests, recognizer scores and window input meet. The game's own messages end
// here; a cursor message that sets nothing and all other messages go on to TCanvas.
ui::LRESULT CCanvasGoFish::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
        OnButtonUp(static_cast<unsigned>(wParam));
        return 0;
    case MSG_ANIM_MOUSEOVER:
        OnAnimMouseOver(static_cast<unsigned>(wParam));
        return 0;
    case MSG_GOFISH_STEP:
        m_game.Step();
        return 0;
    case MSG_GOFISH_IDLE:
        if (g_gameScreenActive) m_game.OnIdle();
        return 0;
    case MSG_GOFISH_SOUND_DONE:
        // Cleared before the game is told, because OnSoundDone may start another sound that sets
        // the pointer anew.
        m_pNotified = nullptr;
        m_game.OnSoundDone();
        return 0;
    case MSG_GOFISH_SEGMENT_FAILED:
        m_game.OnSegmentFailed();
        return 0;
    case MSG_RECOBJ_SCORE:
        // lParam 1: the recognizer recovered and stopped listening.
        if (lParam == 1 && g_gameScreenActive)
            m_game.OnRecover();
        else
            OnScore(static_cast<int>(wParam));
        return 0;
    case ui::WM_LBUTTONUP:
        OnLButtonUp(ui::lParamToPoint(lParam));
        return 0;
    case ui::WM_SETCURSOR:
        if (OnSetCursor(ui::HWND::fromParam(static_cast<std::uintptr_t>(wParam)))) return 1;
        break;
    case ui::WM_PAINT: {
        // Constructing the paint object validates the window; without it the system would keep
        // sending WM_PAINT. Nothing is drawn here.
        ui::PaintDC validate(m_hWnd);
        return 0;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class handles the new size first, so that the panel is then centred in the
        // canvas as it now stands.
        const LRESULT result = TCanvas::WindowProc(message, wParam, lParam);
        CentrePanel();
        return result;
    }
    default:
        break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
