/*
 * Runs the vocabulary lesson: a list of the chapter's words under headings, and for the chosen
 * word its texts, picture, sound, sentences and movie segment. Activation goes through
 * PrepareMovieNames to BuildWordList, which fills the list, opens the movies and calls SelectWord;
 * BuildSentenceList, ShowSentence and ShowMovieSegment follow from there. A word is spoken by a
 * chain of timer, posted message, sound and stop event, then its translation if wanted;
 * m_chainMutex guards the chain's timer and names. List rows and sentences point into the
 * chapter's records. ConstructObjects has to come before activation.
 */
#include "lessons/CCanvasVocabulary.h"

#include <algorithm>
#include <map>

#include "data/ChapterDataManager.h"
#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/Button.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/MultimediaTimer.h"
#include "framework/Picture.h"
#include "framework/QuickTimeWin.h"
#include "framework/Sound.h"
#include "lessons/LessonMessages.h"
#include "lessons/LessonLayout.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "speech/KWSpeechClient.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The reference rectangles of the screen's controls in the 632 x 426 client area; `h` is the
// button height of the layout, `T` and `B` the word list's top and bottom.
struct ListBounds {
    int top, bottom;
};
// The tabs are measured up from `top` and the word panes down from `bottom`, so a change here
// moves them as well.
ListBounds WordListBounds() { return GetLayoutMode() == 0 ? ListBounds{29, 191} : ListBounds{44, 215}; }

constexpr Rect kMovieArea{420, 15, 620, 172};
constexpr Rect kPicture{38, 230, 197, 389};
constexpr Rect kNoteArea{253, 342, 623, 400};
Rect WordListRect(ListBounds l) { return {10, l.top, 230, l.bottom}; }
Rect EssentialTabRect(ListBounds l, int h) { return {10, l.top - h, 115, l.top}; }
Rect ExtraTabRect(ListBounds l, int h) { return {115, l.top - h, 220, l.top}; }
// The two word panes stack under the list with gaps of 5. For a list bottom of 191 and a button
// height of 20, the native word takes 196 to 216 and the foreign word 221 to 241.
Rect NativeWordRect(ListBounds l, int h) { return {10, l.bottom + 5, 230, l.bottom + h + 5}; }
Rect ForeignWordRect(ListBounds l, int h) { return {10, l.bottom + h + 10, 230, l.bottom + 2 * h + 10}; }
Rect PreviousRect(int h) { return {420, 172, 459, 172 + h}; }
Rect HearContextRect(int h) { return {459, 172, 581, 172 + h}; }
Rect NextRect(int h) { return {581, 172, 620, 172 + h}; }
Rect NativeSentenceRect(int h) { return {240, 248, 623, 248 + 2 * h}; }
Rect ForeignSentenceRect(int h) { return {240, 202, 623, 202 + 2 * h}; }
Rect NoteTabRect(int h) { return {243, 342 - h, 348, 342}; }
Rect ForeignToggleRect(int h) { return {459, 172, 591, 172 + h}; }
Rect NativeToggleRect(int h) { return {327, 172, 459, 172 + h}; }
Rect PanelRect(int h) { return {240, 248 + 2 * h, 359, 248 + 3 * h}; }

constexpr const char* kMoviePalette = "ANI_MOVIE_PALETTE_";

// The high bit of the key state says that the key is down; the low bit is the toggle state and
// must not count.
bool IsKeyHeld(int key) { return (ui::getKeyState(key) & 0x8000) != 0; }

// The word timer's callback, on the timer thread: it only posts, so it holds the screen's window
// handle, which is simply dead when the screen has gone.
void WordTimerProc(ui::HWND screen) { ui::postMessage(screen, MSG_VOCAB_WORD_TIMER, 0, 0); }

} // namespace

// The panes start with empty rectangles because ConstructObjects gives them their real places. The
// translation starts switched on when FOREIGN_IS_NATIVE is 0.
CCanvasVocabulary::CCanvasVocabulary()
    : m_edNativeWord(0, 0, 0, 0), m_edForeignWord(0, 0, 0, 0), m_edNativeSentence(0, 0, 0, 0),
      m_edForeignSentence(0, 0, 0, 0), m_edNote(0, 0, 0, 0), m_bShowNative(GetAppInt("FOREIGN_IS_NATIVE") == 0) {}

// OnCanvasKillActive comes first because it still uses the record control and both movies.
// DropWordSound then takes this object off the sound's listeners, so no stop event can reach it
// once it is gone.
CCanvasVocabulary::~CCanvasVocabulary() {
    OnCanvasKillActive();
    DropWordSound();
    CancelWordChain();
    m_pSpeechRec.reset();
    m_pMovieST.reset();
    m_pMovieAC.reset();
    m_pPicture.reset();
    m_pPanel.reset();
    m_pToggleNative.reset();
    m_pToggleForeign.reset();
    m_pBtnNext.reset();
    m_pBtnHearContext.reset();
    m_pBtnPrev.reset();
    m_pTabNote.reset();
    m_pTabExtra.reset();
    m_pTabEssential.reset();
}

std::string CCanvasVocabulary::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("VocabSound"); }

std::unique_ptr<TQuickTimeWin> CCanvasVocabulary::MakeMovieWindow() { return std::make_unique<TQuickTimeWin>(); }

// ---- texts of a word ----

std::string CCanvasVocabulary::ForeignText(const CDATACVocabulary& word) {
    // The first text goes behind the second, so "der" and "Tisch" are shown as "Tisch, der".
    // ExpectedPhrase puts them the other way round, as they are spoken.
    return word.m_strText1.empty() ? word.m_strText2 : word.m_strText2 + ", " + word.m_strText1;
}

// Builds what the learner is expected to say. The phrase is cut at the first ", -" or ",-", which
// drops an ending written after the word: "der" and "Tisch, -e" join to "der Tisch, -e" and leave
// "der Tisch". A marker at the very start is not cut, since that would leave an empty phrase.
std::string CCanvasVocabulary::ExpectedPhrase(const CDATACVocabulary& word) {
    std::string phrase = word.m_strText1.empty() ? word.m_strText2 : word.m_strText1 + " " + word.m_strText2;
    for (const char* cut : {", -", ",-"}) {
        const auto at = phrase.find(cut);
        if (at != std::string::npos && at > 0) phrase.resize(at);
    }
    return phrase;
}

// Derives the translation's sound from the word's own by turning the first "VSS" into "VSNS", so
// "AVSS01" becomes "AVSNS01". A name without "VSS" gives an empty result, and SelectWord then
// queues no translation.
std::string CCanvasVocabulary::TranslationSound(const std::string& wordSound) {
    const auto at = wordSound.find("VSS");
    if (at == std::string::npos) return {};
    std::string name = wordSound;
    name.replace(at, 3, "VSNS");
    return name;
}

// ---- controls ----

void CCanvasVocabulary::ConstructObjects() {
    using namespace lessons;
    // The controls below are made in the order in which they hang on each other: PlaceBy takes the
    // anchor that Keep returned for an earlier control. Moving a block up past the one it refers
    // to leaves it without its reference.
    m_nListMode = ESSENTIAL;
    const int h = ButtonHeight();
    const int tabH = TabHeight();
    const ListBounds l = WordListBounds();
    const bool foreignIsNative = GetAppInt("FOREIGN_IS_NATIVE") == 1;

    // The word list, and the tabs above it.
    Placement p = PlaceBy(this, WordListRect(l), 3);
    m_lbWords.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::LBS_NOTIFY | ui::LBS_OWNERDRAWVARIABLE, p.rect,
                     this, kWordListId, 1, 2, 3, 4);
    LayoutAnchor* list = Keep(this, m_lbWords, p);

    auto makeTab = [&](std::unique_ptr<TButtonTab>& tab, Placement placed, const char* caption, int command,
                       bool selected) {
        tab = std::make_unique<TButtonTab>();
        const Rect& at = placed.rect;
        tab->Create(GetAppString(caption), at.left, at.top, at.right, at.bottom, this, 31);
        // The NOTE tab passes 0 and gets no command, as it is just a caption for its pane.
        if (command) tab->SetCommandId(command);
        tab->SetClickMode(0);
        tab->SetSelected(selected);
        ui::showWindow(tab->GetSafeHwnd(), ui::SW_SHOW);
        return Keep(this, *tab, placed);
    };
    LayoutAnchor* essential =
        makeTab(m_pTabEssential, PlaceBy(this, EssentialTabRect(l, tabH), 1, list, ABOVE), "ESSENTIAL", CMD_ESSENTIAL,
                true);
    makeTab(m_pTabExtra, PlaceBy(this, ExtraTabRect(l, tabH), 1, essential, RIGHT_OF), "EXTRA", CMD_EXTRA, false);

    platform::ui::FontPtr font = CreatePointFont(nullptr, 12, "Times New Roman", 400, false, 0);
    auto makePane = [&](TEditBox& pane, Placement placed, unsigned id, bool scroll) {
        pane.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::ES_READONLY | ui::ES_MULTILINE |
                        (scroll ? ui::WS_VSCROLL : 0),
                    placed.rect, this, id);
        pane.SetReadOnly(1);
        pane.SetBackColour(GetAppColor("WHITE_BACKGROUND"), 0);
        pane.SetTextColour(GetAppColor("BLACK_TEXT"), 0);
        if (font) pane.SetFont(font);
        return Keep(this, pane, placed);
    };
    LayoutAnchor* nativeWord =
        makePane(m_edNativeWord, PlaceBy(this, NativeWordRect(l, h), 1, list, BELOW_CENTRED, 0, 5), kNativeWordId, false);

    // The movie area both movie windows follow; it is the screen's own, placed at every resize.
    m_pMovieAnchor = MakeAnchor(this, kMovieArea);
    // The result is dropped on purpose. The call lets the anchor work out its rectangle before the
    // buttons and sentences are placed against it.
    MovieAreaRect();
    // These are objects without windows; OpenMovieWindow creates the windows later. That is why
    // the code here tests HasWindow before it moves or shows a movie.
    m_pMovieST = MakeMovieWindow();
    m_pMovieAC = MakeMovieWindow();

    // A flex button; `icon` is drawn on it as its lamp (a toggle's lamp is the default one).
    auto makeFlex = [&](std::unique_ptr<TButtonFlex>& button, Placement placed, const std::string& text, int kind,
                        const std::string& artwork, int command, const std::string& icon = {}) {
        button = std::make_unique<TButtonFlex>();
        const Rect& at = placed.rect;
        // The last argument switches the lamp on for kind 6, the toggles, and for a button that
        // has an icon of its own.
        button->Create(text, at.left, at.top, at.right, at.bottom, this, 12, 13, kind, artwork,
                       icon.empty() ? "DEFAULT" : icon, kind == 6 || !icon.empty());
        // The command is what WindowProc later gets as wParam and hands to OnCommand.
        button->SetCommandId(command);
        button->SetUserValue(command);
        button->SetClickMode(0);
        ui::showWindow(button->GetSafeHwnd(), ui::SW_SHOW);
        return Keep(this, *button, placed);
    };
    LayoutAnchor* previous =
        makeFlex(m_pBtnPrev, PlaceBy(this, PreviousRect(h), 1, m_pMovieAnchor.get(), BELOW), "", 4, "ANI_FLEX2",
                 CMD_PREVIOUS, "ANI_ARROW_LEFT");
    LayoutAnchor* hear = makeFlex(m_pBtnHearContext, PlaceBy(this, HearContextRect(h), 1, previous, RIGHT_OF),
                                  GetAppString("HEAR_CONTEXT"), 3, "DEFAULT", CMD_HEAR_CONTEXT);
    makeFlex(m_pBtnNext, PlaceBy(this, NextRect(h), 1, hear, RIGHT_OF), "", 4, "ANI_FLEX2", CMD_NEXT, "ANI_ARROW_RIGHT");

    m_pSpeechRec = std::make_unique<TSpeechRec>();
    // If the control's window cannot be created, the object stays. Code that moves it therefore
    // tests HasWindow and not just the pointer.
    if (m_pSpeechRec->Create(this, kRecordControlId, nullptr, 1, -1)) {
        m_pSpeechRec->Initialize("ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD",
                                 "ANI_SRCONTROLS_PLAYBACK", "", "VOCABULARY", GetLayoutMode());
        m_pSpeechRec->SetMaxRecordTime(5000);
        m_pSpeechRec->SetNotifyParent(true);
        ui::showWindow(m_pSpeechRec->GetSafeHwnd(), ui::SW_SHOW);
    }

    // The sentences below the movie area, right-aligned with it, under the row of buttons.
    LayoutAnchor* nativeSentence =
        makePane(m_edNativeSentence, PlaceBy(this, NativeSentenceRect(h), 1, m_pMovieAnchor.get(), BELOW_RIGHT, 0, h + 5),
                 kNativeSentenceId, false);
    // With the foreign language as the learner's own, the foreign sentence takes the native one's place.
    LayoutAnchor* foreignSentence =
        makePane(m_edForeignSentence,
                 foreignIsNative ? PlaceBy(this, ForeignSentenceRect(h), 1, m_pMovieAnchor.get(), BELOW_RIGHT, 0, h + 5)
                                 : PlaceBy(this, ForeignSentenceRect(h), 1, nativeSentence, BELOW_RIGHT, 0, 1),
                 kForeignSentenceId, false);
    // The foreign word hangs on the native word's pane even when that pane is going to be hidden,
    // and the picture hangs on the foreign word in turn.
    LayoutAnchor* foreignWord =
        makePane(m_edForeignWord, PlaceBy(this, ForeignWordRect(l, h), 1, nativeWord, BELOW, 0, 1), kForeignWordId, false);

    m_pPicture = std::make_unique<TPicture>(true);
    Placement picture = PlaceBy(this, kPicture, 3, foreignWord, BELOW_CENTRED, 0, 2);
    m_pPicture->CreateBlank(0, picture.rect, this);
    Keep(this, *m_pPicture, picture);
    ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);

    // The gap of 2 * h + 5 under the foreign sentence is where the row of toggles and the NOTE tab
    // stand.
    LayoutAnchor* note = makePane(m_edNote, PlaceBy(this, kNoteArea, 2, foreignSentence, BELOW_SAME_WIDTH, 0, 2 * h + 5),
                                  kNoteId, true);
    makeTab(m_pTabNote, PlaceBy(this, NoteTabRect(tabH), 1, note, ABOVE), "NOTE", 0, true);

    // With FOREIGN_IS_NATIVE set to 1 there are no toggles and no panel, and their pointers stay
    // null. ToggleOn reads a null toggle as off, so SetListMode treats that setting separately.
    if (!foreignIsNative) {
        LayoutAnchor* foreign = makeFlex(m_pToggleForeign, PlaceBy(this, ForeignToggleRect(h), 1, foreignSentence, BELOW_RIGHT),
                                         GetAppString("FOREIGN"), 6, "DEFAULT", CMD_FOREIGN);
        makeFlex(m_pToggleNative, PlaceBy(this, NativeToggleRect(h), 1, foreign, LEFT_OF), GetAppString("NATIVE"), 6,
                 "DEFAULT", CMD_NATIVE);
        // Both toggles start on, which agrees with the visible panes and with m_bShowNative as the
        // constructor set it.
        m_pToggleForeign->SetSelected(1);
        m_pToggleNative->SetSelected(1);
        makeFlex(m_pPanel, PlaceBy(this, PanelRect(h), 1, foreignSentence, BELOW), "", 1, "ANI_PANEL", 0);
        m_pPanel->SetMouseInput(0);
    }
    OnWindowPosChanged();
}

// ---- layout ----

void CCanvasVocabulary::OnWindowPosChanged() {
    // The list is the first window ConstructObjects makes, so without it there is nothing to
    // arrange yet. Size messages during construction and calls from ShowMovieSegment both pass
    // this test.
    if (!m_lbWords.HasWindow()) return;
    const HWND self = m_hWnd;
    // Window rectangles come in screen coordinates, while a child is moved in its parent's client
    // coordinates; the mapping turns the first into the second.
    auto rectOf = [self](const TWnd& w) { return ui::mapWindowRect({}, self, ui::getWindowRect(w.GetSafeHwnd())); };
    // 1.
    if (m_pPicture && m_pPicture->HasWindow()) ui::invalidateRect(m_pPicture->GetSafeHwnd(), nullptr, true);
    // 2. The panel from the foreign sentence's left edge to the NATIVE toggle's (or the pane's right).
    if (m_pPanel && m_pPanel->HasWindow()) {
        Rect panel = rectOf(*m_pPanel);
        const Rect pane = rectOf(m_edForeignSentence);
        panel.left = pane.left;
        panel.right = m_pToggleNative && m_pToggleNative->HasWindow() ? rectOf(*m_pToggleNative).left : pane.right;
        ui::moveWindow(m_pPanel->GetSafeHwnd(), panel);
    }
    // 3.
    if (GetAppInt("FOREIGN_IS_NATIVE") == 1) {
        // Here the foreign word pane moves level with the foreign sentence, and the list grows or
        // shrinks to end 5 above it. With the sentence's top at 250 the list ends at 245. This has
        // to come before the picture is placed, since the picture hangs below the word pane.
        Rect word = rectOf(m_edForeignWord);
        const Rect sentence = rectOf(m_edForeignSentence);
        word.top = sentence.top;
        word.bottom = sentence.bottom;
        ui::moveWindow(m_edForeignWord.GetSafeHwnd(), word);
        Rect list = rectOf(m_lbWords);
        list.bottom = word.top - 5;
        ui::moveWindow(m_lbWords.GetSafeHwnd(), list);
    }
    // 4. and 5.
    const Rect word = rectOf(m_edForeignWord);
    Rect picture = m_pPicture ? rectOf(*m_pPicture) : Rect{};
    if (m_pPicture && m_pPicture->HasWindow()) {
        // Below the word panes the scaled picture may not fit in the larger layouts: it is made
        // smaller about its middle, in its proportions, to end a gap above the screen's bottom.
        int height = picture.height();
        picture.top = word.bottom + 5;
        // A 160 by 160 picture with room for 120 becomes 160 * 120 / 160 = 120 wide, and its left
        // edge moves in by 20 to keep its middle. When there is no room at all, the picture keeps
        // its size.
        const int room = ui::getClientRect(self).bottom - lessons::kBottomGap - picture.top;
        if (height > room && room > 0 && height > 0) {
            const int width = picture.width() * room / height;
            picture.left += (picture.width() - width) / 2;
            picture.right = picture.left + width;
            height = room;
        }
        picture.bottom = picture.top + height;
        ui::moveWindow(m_pPicture->GetSafeHwnd(), picture);
        Rect note = rectOf(m_edNote);
        // The note pane ends level with the picture, so it has to be sized after the picture.
        note.bottom = picture.bottom;
        ui::moveWindow(m_edNote.GetSafeHwnd(), note);
    }
    // 6. Without a current movie the record control stands where it will once one is current.
    if (m_pSpeechRec && m_pSpeechRec->HasWindow()) {
        const Rect list = rectOf(m_lbWords);
        const Rect movie = m_pMovieCurrent && m_pMovieCurrent->HasWindow() ? rectOf(*m_pMovieCurrent) : MovieAreaRect();
        const Rect rec = rectOf(*m_pSpeechRec);
        // Centres the control between the list and the movie: a list ending at 230, a movie
        // starting at 420 and a control 150 wide give 230 + (190 - 150) / 2 = 250.
        const int x = list.right + (movie.left - list.right - rec.width()) / 2;
        // The control's bottom lines up with the movie's, but a control taller than the movie
        // starts at the movie's top instead of above it.
        const int y = std::max(movie.bottom - rec.height(), movie.top);
        ui::moveWindow(m_pSpeechRec->GetSafeHwnd(), {x, y, x + rec.width(), y + rec.height()});
    }
    for (TQuickTimeWin* movie : {m_pMovieST.get(), m_pMovieAC.get()})
        if (movie && movie->HasWindow()) PlaceMovie(movie);
}

Rect CCanvasVocabulary::MovieAreaRect() const {
    if (!m_pMovieAnchor) return {};
    int w = 0, h = 0;
    GetAnchorClientSize(w, h);
    // The anchor computes from the reference rectangle and the current client size at each call,
    // so the area follows a resize without being stored here.
    return m_pMovieAnchor->Compute(kMovieArea, w, h);
}

void CCanvasVocabulary::PlaceMovie(TQuickTimeWin* movie) {
    if (movie && movie->HasWindow()) ui::moveWindow(movie->GetSafeHwnd(), MovieAreaRect());
}

// ---- activation ----

void CCanvasVocabulary::OnCanvasSetActive() {
    // The speech client is reconnected first, because BuildWordList, reached through
    // PrepareMovieNames, sets the grammar on it.
    const bool foreignIsNative = GetAppInt("FOREIGN_IS_NATIVE") == 1;
    if (m_pSpeechRec) m_pSpeechRec->ReconnectClient();
    ShowPane(m_edForeignSentence, true);
    ShowPane(m_edNativeSentence, !foreignIsNative);
    EnableButton(m_pBtnHearContext.get(), true);
    if (m_pTabEssential) m_pTabEssential->SetSelected(1);
    if (m_pTabExtra) m_pTabExtra->Deselect();
    ShowButton(m_pBtnHearContext.get(), true);
    ShowButton(m_pBtnNext.get(), true);
    ShowButton(m_pBtnPrev.get(), true);
    m_nListMode = ESSENTIAL;
    // Has to be cleared before PrepareMovieNames. OnCanvasKillActive closed the movies, and
    // BuildWordList opens them again only while this flag is false.
    m_bMoviesOpened = false;
    m_bExtraPicture = false;
    PrepareMovieNames();
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    if (m_pSpeechRec) m_pSpeechRec->Activate();
    // The keyboard comes to the screen, so that Up and Down pass its PreTranslateMessage whatever
    // the learner clicks first (the tabs, toggles and panes take no focus; the frame passes none on).
    if (HasWindow()) ui::setFocus(m_hWnd);
}

// Undoes activation in a fixed order. The word chain is cancelled first so that no timer starts a
// sound while the screen is leaving; then the recording stops, the speech context closes and the
// client disconnects. The movie objects survive with their movies closed, so the current pointer
// is cleared and the next activation chooses again.
void CCanvasVocabulary::OnCanvasKillActive() {
    CancelWordChain();
    if (m_pSpeechRec) {
        StopRecording();
        if (CKWSpeechClient* client = m_pSpeechRec->GetClient()) client->CloseContext(0);
        m_pSpeechRec->Deactivate();
        m_pSpeechRec->DisconnectClient();
    }
    m_pCurrentWord = nullptr;
    m_nSentence = 0;
    if (m_pMovieCurrent) m_pMovieCurrent->Pause();
    if (m_pMovieST) m_pMovieST->CloseMovie();
    if (m_pMovieAC) m_pMovieAC->CloseMovie();
    m_pMovieCurrent = nullptr;
}

// Both names share one stem: prefix "G" and chapter "01" give Movie\G01ST.MOV and Movie\G01AC.MOV.
// BuildWordList comes last because it may open these files at once.
void CCanvasVocabulary::PrepareMovieNames() {
    const std::string prefix = GetAppString("LanguagePrefix");
    const std::string cd = GetFrameworkApp() ? GetFrameworkApp()->GetCDPath() : std::string();
    const std::string base = platform::joinWindowsPath(cd, "Movie\\" + prefix + GetCurrentChapterId());
    m_strMovieST = base + "ST.MOV";
    m_strMovieAC = base + "AC.MOV";
    m_nMovieType = 0;
    m_strPaletteName = MoviePaletteName("AC");
    BuildWordList();
}

std::string CCanvasVocabulary::MoviePaletteName(const char* suffix) const {
    return kMoviePalette + GetAppString("LanguagePrefix") + GetCurrentChapterId() + suffix;
}

void CCanvasVocabulary::LoadPalette() {
    // Gives the base class a palette name even when the palette is loaded before PrepareMovieNames
    // has run.
    if (m_strPaletteName.empty()) m_strPaletteName = MoviePaletteName("AC");
    TCanvas::LoadPalette();
}

void CCanvasVocabulary::SetPaletteName(const std::string& name) {
    // Words that share a movie ask for the same palette again and again; an unchanged name costs
    // no reload.
    if (name == m_strPaletteName) return;
    m_strPaletteName = name;
    LoadPalette();
}

// ---- data ----

DataList* CCanvasVocabulary::ChapterList(const char* name) const {
    // Returns null when the frame, its info manager or the list is missing, so callers have to
    // test the result.
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    return info ? info->m_ChapterDataManager.FindList(name) : nullptr;
}

// Follows a sentence to the story record that holds its texts, movie type and frames. The result
// is null when the sentence, the list or its map is missing, or when the record found is of
// another type; callers take that as a sentence without a movie.
const CDATACStoryAndAction* CCanvasVocabulary::SegmentOf(const CDATACHearInContext* sentence) const {
    if (!sentence || !m_pStoryAndAction || !m_pStoryAndAction->GetMap()) return nullptr;
    return dynamic_cast<const CDATACStoryAndAction*>(m_pStoryAndAction->GetMap()->Lookup(sentence->m_nSegmentID));
}

// Returns the record behind a row, or null. Heading rows carry item data 0, so null stands for a
// heading as well as for a row outside the list, and the selection code relies on that to step
// over headings.
CDATACVocabulary* CCanvasVocabulary::WordAt(int index) const {
    if (!m_lbWords.HasWindow() || index < 0) return nullptr;
    const LRESULT count = ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_GETCOUNT, 0, 0);
    if (index >= count) return nullptr;
    const LRESULT data = ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == ui::LB_ERR ? nullptr : reinterpret_cast<CDATACVocabulary*>(data);
}

// Gives -1 both without a list window and with nothing selected, as LB_ERR is -1.
int CCanvasVocabulary::CurrentSelection() const {
    if (!m_lbWords.HasWindow()) return -1;
    return static_cast<int>(ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
}

// Refills the list for the current list mode and selects its first word. m_nListMode must be set
// beforehand, and the movie names too if the movies are not open yet.
void CCanvasVocabulary::BuildWordList() {
    // 1.
    if (m_pSpeechRec) {
        std::string grammar;
        if (TFrameWindow* frame = GetFrameWindow(); frame && frame->GetInfoManager())
            frame->GetInfoManager()->m_ChapterDataManager.GetGrammarName(grammar, 20);
        m_pSpeechRec->SetContext(grammar);
    }
    // 2.
    m_lbWords.ResetContent();
    m_pHearInContext = ChapterList("HearInContext");
    m_pStoryAndAction = ChapterList("StoryAndAction");
    DataList* vocabulary = ChapterList("Vocabulary");
    DataList* headings = ChapterList("Headings");

    // 3. and 4.
    std::map<std::uint32_t, std::vector<CDATACVocabulary*>> byHeading;
    // The map yields the headings in ascending order of their ids, while the words under one
    // heading keep the order of the vocabulary list. The two flags collect which movies the words
    // need.
    bool needStory = false, needAction = false;
    if (vocabulary && vocabulary->GetMap()) {
        vocabulary->ForEach([&](CDATABase* record) {
            auto* word = dynamic_cast<CDATACVocabulary*>(record);
            if (!word) return;
            // Kinds 1 and 2 belong to one list each, kind 3 to both.
            const bool taken = m_nListMode == ESSENTIAL ? (word->m_nKind == 1 || word->m_nKind == 3)
                                                        : (word->m_nKind == 2 || word->m_nKind == 3);
            if (!taken) return;
            byHeading[word->m_nHeadingID].push_back(word);
            // A movie is opened for a word on the strength of its first sentence alone. The search
            // is skipped in the EXTRA list and once the movies are open.
            if (m_nListMode != ESSENTIAL || m_bMoviesOpened || !m_pHearInContext) return;
            const CDATACHearInContext* first = nullptr;
            m_pHearInContext->ForEach([&](CDATABase* r) {
                auto* h = dynamic_cast<CDATACHearInContext*>(r);
                // ForEach runs through to the end, so the test of `first` keeps later matches from
                // replacing the first one.
                if (!first && h && h->m_nVocabularyID == word->m_nID) first = h;
            });
            if (const CDATACStoryAndAction* segment = SegmentOf(first)) {
                if (segment->m_nActivityID == 6) needStory = true;
                if (segment->m_nActivityID == 7) needAction = true;
            }
        });
    }
    // 5. Filled hidden: a shown list would work out what to redraw at every row. Hiding takes the
    // keyboard focus from it, which it gets back.
    const bool shown = ui::isWindowVisible(m_lbWords.GetSafeHwnd());
    const bool focused = ui::getFocus() == m_lbWords.GetSafeHwnd();
    if (shown) ui::showWindow(m_lbWords.GetSafeHwnd(), ui::SW_HIDE);
    for (const auto& [key, words] : byHeading) {
        const auto* heading =
            headings && headings->GetMap() ? dynamic_cast<const CDATACHeadings*>(headings->GetMap()->Lookup(key)) : nullptr;
        // A heading id without a record still gets its row, with an empty caption, so the words
        // below it stay apart from the group above.
        const int row = m_lbWords.AddItem(heading ? heading->m_strHeading : std::string(), 1, 0);
        // The 0 marks the row as a heading for WordAt. Any other value would be taken for a
        // pointer to a word.
        ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_SETITEMDATA, static_cast<WPARAM>(row), 0);
        for (CDATACVocabulary* word : words) {
            const int at = m_lbWords.AddItem("   " + ForeignText(*word), 0, 0);
            // The row holds the address of the chapter's record, not a copy, so it is valid just
            // as long as that record is.
            ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_SETITEMDATA, static_cast<WPARAM>(at),
                            reinterpret_cast<LPARAM>(word));
        }
    }
    if (shown) ui::showWindow(m_lbWords.GetSafeHwnd(), ui::SW_SHOW);
    if (focused) ui::setFocus(m_lbWords.GetSafeHwnd());
    // 6.
    if (!m_bMoviesOpened) {
        if (needStory) OpenMovieWindow(6);
        if (needAction) OpenMovieWindow(7);
        // Set even when no movie was needed, so that switching between the lists does not open
        // them again during this activation.
        m_bMoviesOpened = true;
    }
    // 7.
    ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_SETCURSEL, 1, 0);
    // Row 0 is the first heading, so row 1 is the first word. Selecting by message sends no
    // LBN_SELCHANGE, hence the direct call; `false` keeps the word silent. On an empty list
    // SelectWord clears the texts instead.
    SelectWord(1, false);
}

// Type 7 gives the AC movie, and any other value the ST movie.
TQuickTimeWin* CCanvasVocabulary::MovieOfType(int type) const { return type == 7 ? m_pMovieAC.get() : m_pMovieST.get(); }

void CCanvasVocabulary::OpenMovieWindow(int type) {
    TQuickTimeWin* movie = MovieOfType(type);
    if (!movie) return;
    // The palette is switched before the movie is opened and its window made, so the movie comes
    // up with its own colours selected.
    SetPaletteName(MoviePaletteName(type == 7 ? "AC" : "ST"));
    // The course's paths are written the Windows way; the path layer finds the file they name.
    movie->OpenMovie(platform::readPath(type == 7 ? m_strMovieAC : m_strMovieST).string());
    Rect area = MovieAreaRect();
    movie->CreateMovieWindow(area, this, 0, false, true, false);
    PlaceMovie(movie);
}

// ---- words ----

void CCanvasVocabulary::SelectWord(int index, bool play) {
    // 1.
    m_nWordIndex = index;
    // A null segment stops a running movie and refreshes which movie window is visible; `play` has
    // no effect then.
    ShowMovieSegment(nullptr, true);
    m_pCurrentWord = nullptr;
    // 2.
    const LRESULT count = m_lbWords.HasWindow() ? ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_GETCOUNT, 0, 0) : 0;
    // With no such row, the expected phrase, the sentences and the texts are cleared so that
    // nothing of the previous word is left.
    if (count <= 0 || index < 0 || index >= count) {
        if (m_pSpeechRec) m_pSpeechRec->SetExpectedPhrase("");
        BuildSentenceList();
        ShowWordTexts();
        return;
    }
    // 3.
    CDATACVocabulary* word = WordAt(index);
    // A heading was chosen, so the selection moves one row down and starts over through
    // OnWordSelChange: a click on the heading in row 3 ends up at the word in row 4. A heading in
    // the last row has no word to move to and leaves the texts empty.
    if (!word) {
        if (index + 1 < count) {
            ui::sendMessage(m_lbWords.GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<WPARAM>(index + 1), 0);
            OnWordSelChange();
        } else {
            BuildSentenceList();
            ShowWordTexts();
        }
        return;
    }
    // 4.
    m_pCurrentWord = word;
    if (m_pSpeechRec) {
        m_pSpeechRec->SetExpectedPhrase(ExpectedPhrase(*word));
        m_pSpeechRec->SetModelSound(word->m_strSound);
    }
    // 5.
    if (m_pPicture && m_pPicture->HasWindow()) {
        if (!word->m_strPicture.empty()) {
            // The picture is set with library 0 open, and library 1 is opened again afterwards, as
            // PlayPendingWordSound also does before it makes a sound.
            OpenLibrary(0);
            m_pPicture->SetResource(word->m_strPicture);
            if (m_nListMode == EXTRA) m_bExtraPicture = true;
            OpenLibrary(1);
            if (!ui::isWindowVisible(m_pPicture->GetSafeHwnd())) ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);
        } else if (m_nListMode == EXTRA && m_bExtraPicture) {
            // In the EXTRA list a word without a picture hides the one still standing from an
            // earlier word. SetListMode sets the flag on entry, so this also removes a picture
            // left from the ESSENTIAL list.
            ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_HIDE);
            m_bExtraPicture = false;
        } else if (m_nListMode == ESSENTIAL && !ui::isWindowVisible(m_pPicture->GetSafeHwnd())) {
            // Brings back the picture window that the EXTRA list may have hidden.
            ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);
        }
    }
    // 6.
    BuildSentenceList();
    // 7.
    if (play && !word->m_strSound.empty()) {
        // Everything that could sound over the word is stopped before the chain is set up: the
        // recording, other media and the frame's prompt.
        StopRecording();
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
        if (m_pSpeechRec) m_pSpeechRec->SetModelSound(word->m_strSound);
        OpenLibrary(1);
        if (TFrameWindow* frame = GetFrameWindow()) frame->StopPrompt();
        // The lock lasts to the end of this block, so both names and the timer change together and
        // a stop event cannot see one without the other.
        std::lock_guard lock(m_chainMutex);
        // An empty name here ends the chain after the word itself, either because the translation
        // is off or because no name could be derived.
        m_strNativeSound = m_bShowNative ? TranslationSound(word->m_strSound) : std::string();
        m_strPendingSound = word->m_strSound;
        StartWordTimer();
    }
    // 8.
    ShowWordTexts();
}

// The caller must hold m_chainMutex, as SelectWord and OnWordSoundEvent do. A timer still running
// is replaced, so quick changes of word leave one timer and not several.
void CCanvasVocabulary::StartWordTimer() {
    if (m_nWordTimer) framework::KillTimerEvent(m_nWordTimer);
    const HWND target = m_hWnd;
    m_nWordTimer = framework::SetTimerEvent(kWordDelayMs, false, [target](std::uint32_t) { WordTimerProc(target); });
}

// Clearing the names matters as much as killing the timer: its message may already be posted, and
// PlayPendingWordSound then finds no name and plays nothing.
void CCanvasVocabulary::CancelWordChain() {
    std::lock_guard lock(m_chainMutex);
    if (m_nWordTimer) framework::KillTimerEvent(m_nWordTimer);
    m_nWordTimer = 0;
    m_strPendingSound.clear();
    m_strNativeSound.clear();
}

// The listener goes before Kill, so that ending the sound by hand is not taken by OnWordSoundEvent
// for a word that has finished.
void CCanvasVocabulary::DropWordSound() {
    if (!m_pWordSound) return;
    m_pWordSound->RemoveListeners(this);
    m_pWordSound->Kill();
    m_pWordSound = nullptr;
    m_strWordSoundName.clear();
}

// Silences the previous word at once, but loads the new one only when neither Up nor Down is held.
// Running through the list with a key down therefore does not load each word passed; a later call
// with both keys up loads the word reached.
void CCanvasVocabulary::OnWordSelChange() {
    CancelWordChain();
    DropWordSound();
    const int selection = CurrentSelection();
    if (!IsKeyHeld(ui::VK_UP) && !IsKeyHeld(ui::VK_DOWN) && selection >= 0) SelectWord(selection, true);
}

// Runs twice for a word with a translation. First the pending name is set and the word is played;
// its stop event clears that name and restarts the timer, so the second run finds the
// translation's name. The event after that clears this one too, and the chain ends.
void CCanvasVocabulary::PlayPendingWordSound() {
    std::string name;
    {
        // The lock covers just the choice of the name. CancelWordChain, called below on failure,
        // takes the same mutex, so it must be free by then.
        std::lock_guard lock(m_chainMutex);
        if (m_nWordTimer) framework::KillTimerEvent(m_nWordTimer);
        m_nWordTimer = 0;
        name = !m_strPendingSound.empty() ? m_strPendingSound : m_strNativeSound;
    }
    if (name.empty()) return;
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    OpenLibrary(1);
    DropWordSound();
    LogInfo("CCanvasVocabulary: play %s", name.c_str());
    m_pWordSound = new TSound(name, 3, SOUND_STREAM | SOUND_KEEP);
    m_strWordSoundName = name;
    if (!m_pWordSound->GetResource()) {
        // Not even the fallback sound: the chain stops here.
        DropWordSound();
        CancelWordChain();
        return;
    }
    const auto listener = MakeCallback(this, &CCanvasVocabulary::OnWordSoundEvent);
    // The listener is added before Play, so that the stop event of even a very short sound is not
    // missed.
    m_pWordSound->AddListener(&listener);
    m_pWordSound->Play(1);
}

// Moves the chain on when a sound stops and ignores other events. It restarts the timer instead of
// playing, so the next sound is made when the window handles the posted message.
void CCanvasVocabulary::OnWordSoundEvent(void* event) {
    const auto* e = static_cast<const SoundEvent*>(event);
    if (!e || e->code != E_SOUND_STOPPLAY) return;
    std::lock_guard lock(m_chainMutex);
    if (!m_strPendingSound.empty()) {
        m_strPendingSound.clear();
        StartWordTimer();
    } else {
        m_strNativeSound.clear();
    }
}

// This and the two getters below return copies taken under the lock, because the chain may change
// the values right afterwards.
std::string CCanvasVocabulary::GetPendingSound() {
    std::lock_guard lock(m_chainMutex);
    return m_strPendingSound;
}

std::string CCanvasVocabulary::GetNativeSound() {
    std::lock_guard lock(m_chainMutex);
    return m_strNativeSound;
}

std::uint32_t CCanvasVocabulary::GetWordTimer() {
    std::lock_guard lock(m_chainMutex);
    return m_nWordTimer;
}

// Moves the selection itself for Up and Down, stepping over headings, and returns true so that the
// list does not move it a second time. Setting the selection sends no LBN_SELCHANGE; the word is
// loaded when MSG_LIST_ARROW_KEY brings WindowProc to OnWordSelChange.
bool CCanvasVocabulary::PreTranslateMessage(const ui::MSG& message) {
    if (message.message != ui::WM_KEYDOWN || (message.wParam != ui::VK_UP && message.wParam != ui::VK_DOWN) ||
        !m_lbWords.HasWindow())
        return TCanvas::PreTranslateMessage(message);
    const HWND list = m_lbWords.GetSafeHwnd();
    if (ui::getFocus() != list) ui::setFocus(list);
    const int selection = CurrentSelection();
    const int last = static_cast<int>(ui::sendMessage(list, ui::LB_GETCOUNT, 0, 0)) - 1;
    int target = -1;
    if (message.wParam == ui::VK_UP) {
        // With headings in rows 0 and 3, Up from row 4 finds the heading and goes to row 2. Rows 0
        // and 1 have no word above them, so the selection stays.
        if (selection >= 2) target = WordAt(selection - 1) ? selection - 1 : selection - 2;
    } else if (selection < last) {
        target = selection + 1;
        // Down from row 2 goes past the heading in row 3 to row 4. If the heading were the last
        // row, -1 would leave the selection where it is.
        if (!WordAt(target)) target = target + 1 <= last ? target + 1 : -1;
    }
    if (target >= 0) ui::sendMessage(list, ui::LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    return true;
}

void CCanvasVocabulary::ShowWordTexts() {
    const CDATACVocabulary* word = m_pCurrentWord;
    m_edForeignWord.SetText(word ? ForeignText(*word) : std::string());
    std::string native;
    // The third text comes before the fourth with a space, or is left out when empty;
    // OnNativeToggle builds the same string.
    if (word) native = word->m_strText3.empty() ? word->m_strText4 : word->m_strText3 + " " + word->m_strText4;
    m_edNativeWord.SetText(native);
    if (GetAppInt("FOREIGN_IS_NATIVE") == 1) ShowPane(m_edNativeWord, false);
    m_edNote.SetText(word ? word->m_strText6 : std::string());
}

// ---- sentences and movies ----

void CCanvasVocabulary::BuildSentenceList() {
    // Collects the sentences of the row selected in the list, not of m_pCurrentWord, so the
    // selection has to be set before this is called. An index of -1 means that there is no
    // sentence.
    m_lstSentences.clear();
    m_nSentence = -1;
    const int selection = CurrentSelection();
    const CDATACVocabulary* word = WordAt(selection);
    if (word && m_pHearInContext) {
        m_pHearInContext->ForEach([&](CDATABase* r) {
            auto* h = dynamic_cast<CDATACHearInContext*>(r);
            if (h && h->m_nVocabularyID == word->m_nID) m_lstSentences.push_back(h);
        });
    }
    if (!m_lstSentences.empty()) {
        const CDATACStoryAndAction* segment = SegmentOf(m_lstSentences.front());
        // The type is set from the first sentence before ShowMovieSegment runs. That method then
        // sees no change of type and does not reopen a movie that is already open.
        m_nMovieType = segment ? static_cast<int>(segment->m_nActivityID) : 0;
        if (!segment) {
            // A sentence without its segment record has no movie.
            if (m_pMovieCurrent && m_pMovieCurrent->HasWindow())
                ui::showWindow(m_pMovieCurrent->GetSafeHwnd(), ui::SW_HIDE);
        } else if (m_nListMode == ESSENTIAL) {
            SetPaletteName(MoviePaletteName(m_nMovieType == 6 ? "ST" : "AC"));
            TQuickTimeWin* movie = MovieOfType(m_nMovieType == 6 ? 6 : 7);
            // The other movie is hidden afterwards, so that two windows never stay stacked in the
            // same area.
            TQuickTimeWin* other = movie == m_pMovieST.get() ? m_pMovieAC.get() : m_pMovieST.get();
            PlaceMovie(movie);
            m_pMovieCurrent = movie;
            ShowMovieSegment(segment, false);
            if (other && other->HasWindow()) ui::showWindow(other->GetSafeHwnd(), ui::SW_HIDE);
        }
        m_nSentence = 0;
        ShowSentence();
    } else {
        if (selection >= 0 && m_pMovieCurrent && m_pMovieCurrent->HasWindow())
            ui::showWindow(m_pMovieCurrent->GetSafeHwnd(), ui::SW_HIDE);
        ShowSentence();
    }
}

// Shows sentence m_nSentence and sets both arrow buttons. With an index outside the list the texts
// are emptied and both buttons disabled. A sentence without its record also shows empty texts, but
// the learner can still step on from it.
void CCanvasVocabulary::ShowSentence() {
    const int n = static_cast<int>(m_lstSentences.size());
    if (n == 0 || m_nSentence < 0 || m_nSentence >= n) {
        m_edForeignSentence.SetText("");
        m_edNativeSentence.SetText("");
        EnableButton(m_pBtnPrev.get(), false);
        EnableButton(m_pBtnNext.get(), false);
        return;
    }
    if (const CDATACStoryAndAction* segment = SegmentOf(m_lstSentences[static_cast<std::size_t>(m_nSentence)])) {
        m_edForeignSentence.SetText(segment->m_strText);
        m_edNativeSentence.SetText(segment->m_strText2);
        ShowMovieSegment(segment, false);
    } else {
        m_edForeignSentence.SetText("");
        m_edNativeSentence.SetText("");
    }
    // With three sentences, the first enables NEXT alone, the second both buttons and the third
    // PREVIOUS alone. In the EXTRA list NEXT stays disabled.
    EnableButton(m_pBtnNext.get(), m_nSentence + 1 < n && m_nListMode == ESSENTIAL);
    EnableButton(m_pBtnPrev.get(), m_nSentence > 0);
}

// Makes the segment's movie the current one and sets it to the segment, either standing at its
// start or playing. With a null segment it stops the current movie and refreshes the windows'
// visibility.
void CCanvasVocabulary::ShowMovieSegment(const CDATACStoryAndAction* segment, bool play) {
    // 1.
    if (m_pMovieCurrent && m_pMovieCurrent->IsPlaying()) m_pMovieCurrent->Stop();
    // 2.
    if (segment) {
        const int type = static_cast<int>(segment->m_nActivityID);
        bool switched = false;
        // Reached when a later sentence of the same word comes from the other movie. Both windows
        // are hidden first, then OpenMovieWindow opens the new movie and switches the palette with
        // it.
        if (m_pMovieCurrent && m_nMovieType != type) {
            if (m_pMovieCurrent->HasWindow()) ui::showWindow(m_pMovieCurrent->GetSafeHwnd(), ui::SW_HIDE);
            m_nMovieType = type;
            for (TQuickTimeWin* movie : {m_pMovieST.get(), m_pMovieAC.get()})
                if (movie && movie->HasWindow()) ui::showWindow(movie->GetSafeHwnd(), ui::SW_HIDE);
            OpenMovieWindow(type == 7 ? 7 : 6);
            switched = true;
        }
        m_pMovieCurrent = MovieOfType(type == 7 ? 7 : 6);
        PlaceMovie(m_pMovieCurrent);
        if (switched && m_pMovieCurrent && m_pMovieCurrent->HasWindow())
            ui::showWindow(m_pMovieCurrent->GetSafeHwnd(), ui::SW_SHOW);
        // 3.
        if (m_pMovieCurrent && segment->m_nStartFrame < segment->m_nEndFrame) {
            // Frame numbers are multiplied by 20 for the player, so frames 100 to 150 become 2000
            // to 3000. A segment whose start is not below its end is left out, and the movie stays
            // where it was.
            const long start = static_cast<long>(segment->m_nStartFrame) * 20;
            if (!play) {
                // A segment one unit long without a following Play call sets the movie at the
                // segment's start.
                m_pMovieCurrent->PlaySegment(start, start + 1, "Play");
            } else {
                if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(2);
                m_pMovieCurrent->PlaySegment(start, static_cast<long>(segment->m_nEndFrame) * 20, "Play");
                if (m_pMovieCurrent->HasWindow()) ui::showWindow(m_pMovieCurrent->GetSafeHwnd(), ui::SW_SHOW);
                m_pMovieCurrent->Play();
            }
        }
    }
    // 4.
    for (TQuickTimeWin* movie : {m_pMovieST.get(), m_pMovieAC.get()}) {
        if (!movie || !movie->HasWindow()) continue;
        // The visibility rule for both movies: a window shows when it is the current movie and the
        // ESSENTIAL list is on.
        const bool show = movie == m_pMovieCurrent && m_nListMode == ESSENTIAL;
        ui::showWindow(movie->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
    }
    // The record control stands beside the movie now current.
    OnWindowPosChanged();
}

void CCanvasVocabulary::OnHearContext() {
    // The recording stops first, so that the movie's sound does not run into it.
    StopRecording();
    if (m_nSentence < 0 || m_nSentence >= static_cast<int>(m_lstSentences.size())) return;
    if (const CDATACStoryAndAction* segment = SegmentOf(m_lstSentences[static_cast<std::size_t>(m_nSentence)]))
        ShowMovieSegment(segment, true);
}

// ---- modes and toggles ----

void CCanvasVocabulary::SetListMode(int mode) {
    // The mode is set before BuildWordList, which filters by it, and the current word is dropped
    // because the rows are about to be replaced.
    m_pCurrentWord = nullptr;
    m_nListMode = mode;
    const bool foreignIsNative = GetAppInt("FOREIGN_IS_NATIVE") == 1;
    if (mode == EXTRA) {
        // Makes the first EXTRA word without a picture hide the picture left from the ESSENTIAL
        // list.
        m_bExtraPicture = true;
        BuildWordList();
        // These controls are hidden after the list is built, as they belong to the sentences and
        // movies of the ESSENTIAL list.
        ShowButton(m_pBtnHearContext.get(), false);
        ShowButton(m_pBtnNext.get(), false);
        ShowButton(m_pBtnPrev.get(), false);
        ShowPane(m_edForeignSentence, false);
        ShowPane(m_edNativeSentence, false);
        for (TQuickTimeWin* movie : {m_pMovieST.get(), m_pMovieAC.get()}) {
            if (!movie) continue;
            if (movie->IsPlaying()) movie->Stop();
            if (movie->HasWindow()) ui::showWindow(movie->GetSafeHwnd(), ui::SW_HIDE);
        }
        return;
    }
    BuildWordList();
    BuildSentenceList();
    ShowButton(m_pBtnHearContext.get(), true);
    ShowButton(m_pBtnNext.get(), true);
    ShowButton(m_pBtnPrev.get(), true);
    if (!foreignIsNative) {
        // The toggles decide which sentences come back, so a language the learner switched off
        // stays hidden after a visit to the EXTRA list.
        ShowPane(m_edForeignSentence, ToggleOn(m_pToggleForeign.get()));
        ShowPane(m_edNativeSentence, ToggleOn(m_pToggleNative.get()));
    } else {
        ShowPane(m_edForeignSentence, true);
        ShowPane(m_edNativeSentence, false);
    }
}

bool CCanvasVocabulary::ToggleOn(const TButtonFlex* toggle) const { return toggle && toggle->IsSelected(); }

void CCanvasVocabulary::OnForeignToggle() {
    if (GetAppInt("FOREIGN_IS_NATIVE") == 1) return;
    // The toggle already holds its new state when the command arrives, so "not on" means that it
    // has just been switched off.
    if (!ToggleOn(m_pToggleForeign.get())) {
        ShowPane(m_edForeignWord, false);
        ShowPane(m_edForeignSentence, false);
        return;
    }
    ShowPane(m_edForeignWord, true);
    // The sentence stays hidden in the EXTRA list; SetListMode brings it back from the toggle's
    // state.
    if (m_nListMode == ESSENTIAL) ShowPane(m_edForeignSentence, true);
    const CDATACVocabulary* word = WordAt(CurrentSelection());
    m_edForeignWord.SetText(word ? ForeignText(*word) : std::string());
}

// Shows or hides the native texts and also sets m_bShowNative, which SelectWord reads when it
// queues the translation's sound. The sound setting therefore applies from the next word selected.
void CCanvasVocabulary::OnNativeToggle() {
    if (!ToggleOn(m_pToggleNative.get())) {
        m_bShowNative = false;
        ShowPane(m_edNativeWord, false);
        ShowPane(m_edNativeSentence, false);
        return;
    }
    ShowPane(m_edNativeWord, true);
    if (m_nListMode == ESSENTIAL) ShowPane(m_edNativeSentence, true);
    m_bShowNative = true;
    if (GetAppInt("FOREIGN_IS_NATIVE") == 1) {
        ShowPane(m_edNativeWord, false);
        ShowPane(m_edNativeSentence, false);
        m_bShowNative = false;
    }
    const CDATACVocabulary* word = WordAt(CurrentSelection());
    std::string native;
    if (word) native = word->m_strText3.empty() ? word->m_strText4 : word->m_strText3 + " " + word->m_strText4;
    m_edNativeWord.SetText(native);
}

// ---- recording ----

void CCanvasVocabulary::StopRecording() {
    if (m_pSpeechRec && m_pSpeechRec->IsRecording()) m_pSpeechRec->ForceStop(0);
}

// Plays the word's model sound for the record control. The result is 1 even when there is no
// control or no model to play.
ui::LRESULT CCanvasVocabulary::OnPlayModel(TSpeechRec* rec) {
    const std::string model = rec ? rec->GetModelSound() : std::string();
    if (model.empty()) return 1;
    // The model is heard whole and alone: no translation of the word may start over the recording.
    CancelWordChain();
    DropWordSound();
    TFrameworkApp* app = GetFrameworkApp();
    if (app) app->StopMedia(1);
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(model, 0, false, true);
    if (app) app->StopMedia(3);
    return 1;
}

// ---- helpers ----

void CCanvasVocabulary::ShowPane(TEditBox& pane, bool show) {
    // A pane without a window is passed over, so this may be called before the controls exist.
    if (pane.HasWindow()) ui::showWindow(pane.GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CCanvasVocabulary::ShowButton(TButtonFlex* button, bool show) {
    if (button && button->HasWindow()) ui::showWindow(button->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CCanvasVocabulary::EnableButton(TButtonFlex* button, bool enable) {
    if (button) button->Enable(enable ? 1 : 0);
}

// ---- messages ----

void CCanvasVocabulary::OnCommand(int command) {
    switch (command) {
    // The tabs do not release each other, so each case selects one and deselects the other before
    // the list is rebuilt.
    case CMD_ESSENTIAL:
        if (m_pTabEssential) m_pTabEssential->SetSelected(1);
        if (m_pTabExtra) m_pTabExtra->Deselect();
        SetListMode(ESSENTIAL);
        break;
    case CMD_EXTRA:
        if (m_pTabExtra) m_pTabExtra->SetSelected(1);
        if (m_pTabEssential) m_pTabEssential->Deselect();
        SetListMode(EXTRA);
        break;
    case CMD_PREVIOUS:
        if (m_nSentence > 0) {
            --m_nSentence;
            ShowSentence();
        }
        break;
    case CMD_NEXT:
        // The index is tested here as well as through the disabled buttons, so a stray command
        // cannot move it past the last sentence.
        if (m_nSentence >= 0 && m_nSentence + 1 < static_cast<int>(m_lstSentences.size())) {
            ++m_nSentence;
            ShowSentence();
        }
        break;
    case CMD_HEAR_CONTEXT: OnHearContext(); break;
    case CMD_FOREIGN: OnForeignToggle(); break;
    case CMD_NATIVE: OnNativeToggle(); break;
    default: break;
    }
}

// Turns the controls' messages into calls. Other notices under WM_COMMAND and unknown messages go
// on to the base class.
ui::LRESULT CCanvasVocabulary::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP:
        OnCommand(static_cast<int>(wParam));
        return 0;
    case ui::WM_COMMAND:
        if (ui::LOWORD(wParam) == kWordListId && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
            OnWordSelChange();
            return 0;
        }
        return TCanvas::WindowProc(message, wParam, lParam);
    case MSG_LIST_ARROW_KEY:
        OnWordSelChange();
        return 0;
    case MSG_RECOBJ_PLAY_MODEL:
        // wParam is the asking control: the screen's own, the only one it has.
        return OnPlayModel(wParam ? m_pSpeechRec.get() : nullptr);
    case MSG_RECOBJ_SCORE: return 0;
    case MSG_VOCAB_WORD_TIMER:
        // The timer only posted this message, so the sound is made while the window handles it and
        // not on the timer's thread.
        PlayPendingWordSound();
        return 1;
    case ui::WM_WINDOWPOSCHANGED: {
        // The controls below the movie area follow it: it is placed before them.
        MovieAreaRect();
        // The base class goes first and moves the anchored controls; OnWindowPosChanged then
        // corrects the panel, picture, note and record control from their new places. In the other
        // order the corrections would be overwritten.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        OnWindowPosChanged();
        return r;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}
