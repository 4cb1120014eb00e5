/*
 * Runs a vocabulary drill screen: section tabs with word lists, a translation pane, a note, a
 * picture and a record control. Choosing a row goes through ImplementSelection, which shows the
 * word and may play it. A drill is a chain of messages: the word's sound ends, recording starts,
 * the score comes in, a right or wrong sound plays, a timer ticks and NextDrillItem asks the next
 * row. Sound and timer callbacks only post messages or start the timer; every posted drill message
 * carries the drill's number, and one from an earlier drill is dropped.
 */
#include "lessons/CCanvasBasicVoc.h"

#include "data/ChapterDataManager.h"
#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "data/InfoManager.h"
#include "exercises/ResultsDialog.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/MultimediaTimer.h"
#include "framework/Picture.h"
#include "framework/Sound.h"
#include "lessons/LessonLayout.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainApp.h"
#include "shell/ScreenIds.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordControl.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace basicvoc {

// Reference rectangles in the 632 x 426 client area; `h` is the button height of the layout.
constexpr Rect kFirstTab{30, 20, 130, 50};
constexpr int kNextTabWidth = 64, kTabHeight = 30, kTabGap = 10;
constexpr Rect kList{30, 50, 321, 320};
constexpr Rect kTranslation{50, 330, 320, 360};
// Without the translation button the panel widens from 62 to 188 reference units, since the drill
// button then follows it directly.
Rect PanelRect(int h, bool foreignIsNative) { return {50, 360, foreignIsNative ? 238 : 112, 360 + h}; }
Rect TransOnRect(int h) { return {100, 360, 225, 360 + h}; }
Rect DrillRect(int h) { return {225, 360, 330, 360 + h}; }
constexpr Rect kNoteTab{360, 120, 460, 150};
constexpr Rect kNote{0, 0, 291, 50};
constexpr int kPictureLeft = 350, kPictureRight = 586, kPictureHeight = 188;

// Vertical distance from the picture to the record control, by layout mode.
int RecordControlGap() {
    switch (GetLayoutMode()) {
    case 0: return 10;
    case 1: return 30;
    default: return 70;
    }
}

std::string SoundEventName(int code) { return code == E_SOUND_STARTPLAY ? "E_SOUND_STARTPLAY" : "E_SOUND_STOPPLAY"; }

} // namespace basicvoc

using namespace basicvoc;

CCanvasBasicVoc::CCanvasBasicVoc() : m_edTranslation(0, 0, 0, 0), m_edNote(0, 0, 0, 0) {}

// Timer and drill number go first, so that sound callbacks find no running drill and return; the
// sounds then lose their listeners before the controls are destroyed. Replaced lists are kept up
// to this point.
CCanvasBasicVoc::~CCanvasBasicVoc() {
    KillDrillTimer();
    m_nDrillNumber = 0;
    DropWordSound();
    DropFeedbackSound();
    DropIntroSound();
    m_pSpeechRec.reset();
    m_pPicture.reset();
    m_pNoteTab.reset();
    m_pDrill.reset();
    m_pTransOn.reset();
    m_pPanel.reset();
    m_sections.clear();
    m_replacedLists.clear();
}

std::string CCanvasBasicVoc::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("VocabSound"); }

// ---- texts of a word ----

std::string CCanvasBasicVoc::RowText(const CDATACVocabulary& word) {
    // Texts "the" and "dog" are joined by two spaces here but by one in ExpectedPhrase, which goes
    // to the recogniser. A missing first text leaves one leading space in the row.
    return word.m_strText1.empty() ? " " + word.m_strText2 : word.m_strText1 + "  " + word.m_strText2;
}

std::string CCanvasBasicVoc::ExpectedPhrase(const CDATACVocabulary& word) {
    return word.m_strText1.empty() ? word.m_strText2 : word.m_strText1 + " " + word.m_strText2;
}

std::string CCanvasBasicVoc::TranslationText(const CDATACVocabulary& word) {
    return word.m_strText3.empty() ? word.m_strText4 : word.m_strText3 + " " + word.m_strText4;
}

// ---- data ----

DataList* CCanvasBasicVoc::ChapterList(const char* name) const {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    return info ? info->m_ChapterDataManager.FindList(name) : nullptr;
}

bool CCanvasBasicVoc::IsDownloadedLesson() {
    const CMainApp* app = GetMainApp();
    return app && app->m_nCourseMode == 2;
}

// A downloaded lesson's sounds are looked up in library 0, otherwise in library 1. The choice has
// to be made again before a sound is named, because picture lookups leave library 1 current.
void CCanvasBasicVoc::OpenSoundLibrary() { OpenLibrary(IsDownloadedLesson() ? 0 : 1); }

CBasicVocListBox* CCanvasBasicVoc::CurrentList() const {
    if (m_nCurrentSection < 0 || m_nCurrentSection >= GetSectionCount()) return nullptr;
    return m_sections[static_cast<std::size_t>(m_nCurrentSection)].list.get();
}

// ---- controls ----

void CCanvasBasicVoc::ConstructObjects() {
    // The order matters: InitBase anchors its panes to the first section's list and tab,
    // InitSpeechRec centres the record control under the picture made by InitBase, and
    // ShowNewNavSection uses both the picture and the record control for the first word.
    LogInfo("CCanvasBasicVoc::ConstructObjects");
    BuildNavSections();
    LogInfo("CCanvasBasicVoc::ConstructObjects initbase");
    InitBase();
    LogInfo("CCanvasBasicVoc::ConstructObjects InitSpeechRec");
    InitSpeechRec();
    LogInfo("CCanvasBasicVoc::ConstructObjects ShowNewNavSection");
    ShowNewNavSection(0);
    LogInfo("CCanvasBasicVoc::ConstructObjects setatb");
    if (!m_sections.empty() && m_sections.front().tab) m_sections.front().tab->SetSelected(1);
    LogInfo("CCanvasBasicVoc::ConstructObjects End");
}

CCanvasBasicVoc::NavSection& CCanvasBasicVoc::AddSection(const std::string& caption, const Rect& firstTab,
                                                         int nextTabWidth, int tabHeight) {
    using namespace lessons;
    const int index = GetSectionCount();
    NavSection section;
    section.tab = std::make_unique<TButtonTab>();
    Placement p = index == 0 ? Placement{MakeAnchor(this, firstTab, 1, 0), firstTab}
                             : PlaceBy(this,
                                       Rect{firstTab.right, firstTab.top, firstTab.right + nextTabWidth,
                                            firstTab.top + tabHeight},
                                       1, m_sections.back().tabAnchor, RIGHT_OF, kTabGap, 0);
    if (index == 0) p.anchor->Apply(p.rect);
    section.tab->Create(caption, p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, this, 31);
    // Tab n sends CMD_SECTION + n, and OnCommand subtracts the base to find the section, so
    // indexes have to follow the order of creation.
    section.tab->SetCommandId(CMD_SECTION + index);
    section.tab->SetClickMode(0);
    section.tabAnchor = Keep(this, *section.tab, p);
    m_sections.push_back(std::move(section));
    return m_sections.back();
}

std::unique_ptr<CBasicVocListBox> CCanvasBasicVoc::MakeList(unsigned id, const Rect& reference, bool visible,
                                                            LayoutAnchor** anchor) {
    using namespace lessons;
    auto list = std::make_unique<CBasicVocListBox>();
    Placement p{MakeAnchor(this, reference, 3, 0), reference};
    p.anchor->Apply(p.rect);
    list->Create(ui::WS_CHILD | (visible ? ui::WS_VISIBLE : 0) | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_NOTIFY |
                     ui::LBS_OWNERDRAWVARIABLE | ui::LBS_NOINTEGRALHEIGHT,
                 p.rect, this, id, 1, 2, 3, 4);
    LayoutAnchor* kept = Keep(this, *list, p);
    if (anchor) *anchor = kept;
    return list;
}

void CCanvasBasicVoc::BuildNavSections() {
    DataList* vocabulary = ChapterList("Vocabulary");
    bool walkedAny = false;
    std::int32_t previousColumn = 0;
    if (vocabulary) {
        vocabulary->ForEach([&](CDATABase* record) {
            auto* word = dynamic_cast<CDATACVocabulary*>(record);
            if (!word) return;
            const std::int32_t column = word->m_nOrder;
            // The first word counts as a change whatever its column. The column is remembered
            // before the heading filter below, so words under other headings take part in the
            // comparison too.
            const bool columnChanged = !walkedAny || column != previousColumn;
            walkedAny = true;
            previousColumn = column;
            if (word->m_nHeadingID != 1) return;
            // 1. A new section when the column is not the one after the current (last made) section's.
            if (m_sections.empty() || column != static_cast<std::int32_t>(m_sections.size() - 1) + 1) {
                // The test comes down to column != number of sections. Columns 1, 1, 2 give:
                // section one for the first word, none for the second as 1 equals the count,
                // section two for the third as 2 differs from 1.
                const int index = GetSectionCount();
                static const char* const kNames[] = {"NAV1", "NAV2", "NAV3", "NAV4"};
                AddSection(GetAppString(index < 4 ? kNames[index] : "NAV0"), kFirstTab, kNextTabWidth, kTabHeight);
            }
            // 2. A new list for the current section when the column changed since the record before.
            NavSection& section = m_sections.back();
            if (!section.list || columnChanged) {
                // The old list is set aside rather than destroyed; being made hidden and no longer
                // in a section, it stays out of sight until the destructor frees it.
                if (section.list) m_replacedLists.push_back(std::move(section.list));
                section.list = MakeList(static_cast<unsigned>(column) + kListIdBase, kList, false, &section.listAnchor);
            }
            // 3.
            section.list->AddRow(RowText(*word), 0, word);
        });
    }
    // 4.
    m_nLastSection = GetSectionCount() - 1;
    // A lone section needs no tab.
    if (m_sections.size() == 1 && m_sections.front().tab && m_sections.front().tab->HasWindow())
        ui::showWindow(m_sections.front().tab->GetSafeHwnd(), ui::SW_HIDE);
}

// Places the controls as a chain: first list, translation pane, panel, buttons, note tab, note.
// Later steps need the anchors that Keep returned for earlier ones, so the order of creation is
// also the order of layout. Without sections the translation pane falls back to its own reference
// rectangle.
void CCanvasBasicVoc::InitBase() {
    using namespace lessons;
    const int h = ButtonHeight();
    const bool foreignIsNative = GetAppInt("FOREIGN_IS_NATIVE") == 1;
    LayoutAnchor* firstList = m_sections.empty() ? nullptr : m_sections.front().listAnchor;

    // The translation pane, below the first list with its width.
    Placement p = firstList ? PlaceBy(this, kTranslation, 2, firstList, BELOW_SAME_WIDTH, 0, 2)
                            : PlaceBy(this, kTranslation, 3);
    m_edTranslation.Create(ui::WS_CHILD | ui::WS_BORDER | ui::ES_READONLY | ui::ES_CENTER, p.rect, this, kTranslationId);
    m_edTranslation.SetReadOnly(1);
    m_edTranslation.SetTextStyle(36);
    m_edTranslation.SetBackColour(GetAppColor("WHITE"), 0);
    m_edTranslation.SetTextColour(GetAppColor("BLACK"), 0);
    LayoutAnchor* translation = Keep(this, m_edTranslation, p);

    auto makeFlex = [&](std::unique_ptr<TButtonFlex>& button, Placement placed, const std::string& text, int kind,
                        const std::string& artwork, int command) {
        button = std::make_unique<TButtonFlex>();
        const Rect& at = placed.rect;
        button->Create(text, at.left, at.top, at.right, at.bottom, this, 12, 13, kind, artwork, "DEFAULT", kind == 6);
        // The panel passes command 0 and so gets neither a command id nor a user value.
        if (command) {
            button->SetCommandId(command);
            button->SetUserValue(command);
        }
        button->SetClickMode(0);
        return Keep(this, *button, placed);
    };
    // With FOREIGN_IS_NATIVE at 1 the translation pane is hidden further down, so the panel hangs
    // on the list itself and leaves no gap.
    LayoutAnchor* panel =
        makeFlex(m_pPanel,
                 foreignIsNative && firstList ? PlaceBy(this, PanelRect(h, true), 1, firstList, BELOW, 0, 5)
                                              : PlaceBy(this, PanelRect(h, foreignIsNative), 1,
                                                        translation, BELOW, 0, 5),
                 "", 1, "ANI_PANEL", 0);
    if (m_pPanel) {
        m_pPanel->SetMouseInput(0);
        if (m_pPanel->HasWindow()) ui::showWindow(m_pPanel->GetSafeHwnd(), ui::SW_SHOW);
    }
    LayoutAnchor* transOn = makeFlex(m_pTransOn, PlaceBy(this, TransOnRect(h), 1, panel, RIGHT_OF),
                                     GetAppString("TRANS_ON"), 6, "DEFAULT", CMD_TRANS_ON);
    if (m_pTransOn) m_pTransOn->SetSelected(1);
    {
        Placement drill = PlaceBy(this, DrillRect(h), 1, foreignIsNative ? panel : transOn, RIGHT_OF);
        if (firstList) {
            // The right partner has to be set before Apply, since the button is created from the
            // rectangle Apply leaves in drill.rect.
            drill.anchor->SetRightPartner(firstList);
            drill.anchor->Apply(drill.rect);
        }
        makeFlex(m_pDrill, std::move(drill), GetAppString("DRILL"), 6, "DEFAULT", CMD_DRILL);
        if (m_pDrill) m_pDrill->SetSelected(0);
    }

    // The note: its tab below the panel, the pane below the tab; both left hidden here.
    m_pNoteTab = std::make_unique<TButtonTab>();
    Placement noteTab = PlaceBy(this, kNoteTab, 1, panel, BELOW, 0, 5);
    m_pNoteTab->Create(GetAppString("NOTE"), noteTab.rect.left, noteTab.rect.top, noteTab.rect.right,
                       noteTab.rect.bottom, this, 31);
    m_pNoteTab->SetSelected(1);
    m_pNoteTab->SetClickMode(0);
    LayoutAnchor* noteTabAnchor = Keep(this, *m_pNoteTab, noteTab);
    Placement note = PlaceBy(this, kNote, 3, noteTabAnchor, BELOW);
    m_edNote.Create(ui::WS_CHILD | ui::WS_BORDER | ui::WS_VSCROLL | ui::ES_READONLY | ui::ES_MULTILINE, note.rect,
                    this, 0);
    m_edNote.SetReadOnly(1);
    m_edNote.SetTextStyle(49);
    m_edNote.SetTextColour(GetAppColor("BLACK_TEXT"), 0);
    m_edNote.SetBackColour(GetAppColor("WHITE_BACKGROUND"), 0);
    Keep(this, m_edNote, note);
    FitAboveBottom(this, m_edNote);

    // The picture, level with the first tab; its height follows its width.
    const int top = m_sections.empty() ? kFirstTab.top : m_sections.front().tabAnchor
                                                              ? m_sections.front().tabAnchor->GetLastRect().top
                                                              : kFirstTab.top;
    // With the first tab at its reference top of 20 this runs from 350, 20 to 586, 208: 236 wide
    // and 188 high.
    const Rect pictureRef{kPictureLeft, top, kPictureRight, top + kPictureHeight};
    Placement picture{MakeAnchor(this, pictureRef, 5, 1), pictureRef};
    picture.anchor->Apply(picture.rect);
    m_pPicture = std::make_unique<TPicture>(true);
    m_pPicture->Create("ANI_CHECK", picture.rect, this);
    Keep(this, *m_pPicture, picture);

    for (TWnd* shown : {static_cast<TWnd*>(m_pPicture.get()), static_cast<TWnd*>(m_pTransOn.get()),
                        static_cast<TWnd*>(m_pDrill.get()), static_cast<TWnd*>(&m_edTranslation)})
        if (shown && shown->HasWindow()) ui::showWindow(shown->GetSafeHwnd(), ui::SW_SHOW);
    if (foreignIsNative) {
        if (m_pTransOn && m_pTransOn->HasWindow()) ui::showWindow(m_pTransOn->GetSafeHwnd(), ui::SW_HIDE);
        ui::showWindow(m_edTranslation.GetSafeHwnd(), ui::SW_HIDE);
    }
    if (!m_sections.empty() && m_sections.front().list) m_sections.front().list->SetCurSel(0);
}

void CCanvasBasicVoc::InitSpeechRec() {
    m_pSpeechRec = std::make_unique<TSpeechRec>();
    if (!m_pSpeechRec->Create(this, kRecordControlId, nullptr, 1, -1)) return;
    m_pSpeechRec->Initialize("ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD",
                             "ANI_SRCONTROLS_PLAYBACK", "", "BASICVOC", GetLayoutMode());
    // Centred below the picture.
    if (m_pPicture && m_pPicture->HasWindow()) {
        // Window rectangles come in screen coordinates and moveWindow wants the parent's, hence
        // the mapping. For a picture from 350 to 586 and a control 200 wide, x is 350 + (236 -
        // 200) / 2 = 368; y is the picture's bottom plus the gap of the layout mode.
        const Rect picture = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pPicture->GetSafeHwnd()));
        const Rect rec = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pSpeechRec->GetSafeHwnd()));
        const int x = picture.left + (picture.width() - rec.width()) / 2;
        const int y = picture.bottom + RecordControlGap();
        ui::moveWindow(m_pSpeechRec->GetSafeHwnd(), {x, y, x + rec.width(), y + rec.height()});
    }
    ui::showWindow(m_pSpeechRec->GetSafeHwnd(), ui::SW_SHOW);
    m_pSpeechRec->SetMaxRecordTime(5000);
    m_pSpeechRec->SetNotifyParent(true);
}

// ---- sections ----

void CCanvasBasicVoc::ShowNewNavSection(int n) {
    if (n < 0) return;
    for (NavSection& s : m_sections)
        if (s.tab && s.tab->HasWindow()) ui::showWindow(s.tab->GetSafeHwnd(), ui::SW_SHOW);
    // Called again for the current section, the method merely shows the tabs: nothing is
    // reselected and the speech context stays as it was.
    if (n != m_nCurrentSection) {
        for (int i = 0; i < GetSectionCount(); ++i) {
            NavSection& s = m_sections[static_cast<std::size_t>(i)];
            if (i == n) {
                if (s.list && s.list->HasWindow()) {
                    ui::showWindow(s.list->GetSafeHwnd(), ui::SW_SHOW);
                    ui::setFocus(s.list->GetSafeHwnd());
                    // Row 0 may be a heading; ImplementSelection then moves on to row 1. It is
                    // told not to play, so opening a section is silent.
                    s.list->SetCurSel(0);
                    ImplementSelection(s.list.get(), false, 1);
                }
                SetSRContext(n);
            } else {
                if (s.list && s.list->HasWindow()) ui::showWindow(s.list->GetSafeHwnd(), ui::SW_HIDE);
                if (s.tab) s.tab->Deselect();
            }
        }
    }
    // Set last: during the calls above this member still holds the previous section, which is why
    // the list and the new number are passed to them.
    m_nCurrentSection = n;
}

void CCanvasBasicVoc::SetSRContext(int) {
    // One context serves every section here, hence the unused argument; a subclass with a context
    // per page overrides this.
    if (!m_pSpeechRec) return;
    m_pSpeechRec->SetContext("BasicVocab");
    m_pSpeechRec->Activate();
}

// ---- words ----

CDATACVocabulary* CCanvasBasicVoc::ImplementSelection(CBasicVocListBox* list, bool play, LPARAM direction) {
    // 1.
    m_pCurrentWord = nullptr;
    if (!list) return nullptr;
    int row = list->GetCurSel();
    CDATACVocabulary* word = list->GetWord(row);
    if (!word && row >= 0) {
        // A heading has no record, so the selection moves one row on in the learner's direction.
        // Going up from a heading at row 5 gives row 4, but at row 0 there is nothing above and
        // row 1 is taken. One step is tried, so two headings in a row can yield no word.
        row = direction == 1 ? (row == 0 ? 1 : row - 1) : row + 1;
        if (row < list->GetCount()) {
            list->SetCurSel(row);
            word = list->GetWord(row);
        }
    }
    if (!word) return nullptr;
    m_pCurrentWord = word;
    // 2.
    if (m_pPicture) {
        OpenLibrary(0);
        m_pPicture->SetResource(word->m_strPicture, false);
        OpenLibrary(1);
    }
    // 3.
    m_strTranslation = TranslationText(*word);
    if (m_pSpeechRec) m_pSpeechRec->SetExpectedPhrase(ExpectedPhrase(*word));
    // The text is kept in m_strTranslation even while hidden, for ToggleTranslation to show later.
    if (m_bTranslationOn) m_edTranslation.SetText(m_strTranslation);
    // 4.
    if (!word->m_strSound.empty()) {
        m_edNote.SetText(word->m_strText6);
        StopRecording();
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
        OpenSoundLibrary();
        DropWordSound();
        if (play) {
            LogInfo("CCanvasBasicVoc::ImplementSelection play %s", word->m_strSound.c_str());
            m_pWordSound = new TSound(word->m_strSound, 3, m_bDrill ? 0x34 : 0x14);
            m_strWordSoundName = word->m_strSound;
            const auto listener = MakeCallback(this, &CCanvasBasicVoc::SoundCallBack);
            // The listener is added before Play, so that the end of even a very short sound is
            // reported; in a drill that report is what starts recording.
            m_pWordSound->AddListener(&listener);
            m_pWordSound->Play(1);
        }
        // A drill runs with an empty model sound. EndDrill clears m_bDrill before ResetDrill
        // selects again, which gives the control its model back.
        if (m_pSpeechRec) m_pSpeechRec->SetModelSound(m_bDrill ? std::string() : word->m_strSound);
    }
    // 5.
    return word;
}

void CCanvasBasicVoc::ToggleTranslation() {
    m_bTranslationOn = !m_bTranslationOn;
    m_edTranslation.SetText(m_bTranslationOn ? m_strTranslation : std::string());
    if (m_pTransOn) m_pTransOn->SetSelected(m_bTranslationOn ? 1 : 0);
}

ui::LRESULT CCanvasBasicVoc::OnPlayModel(WPARAM control) {
    // The message's wParam is the record control itself. In a drill the model is not played; a
    // request from this screen's own control just stops the pause timer.
    auto* rec = reinterpret_cast<TSpeechRec*>(control);
    if (m_bDrill) {
        if (rec && rec == m_pSpeechRec.get()) KillDrillTimer();
        return 1;
    }
    const std::string model = rec ? rec->GetModelSound() : std::string();
    if (model.empty()) return 1;
    DropWordSound();
    TFrameworkApp* app = GetFrameworkApp();
    if (app) app->StopMedia(1);
    OpenSoundLibrary();
    // The prompt's wait lets other messages run: a navigation may delete this screen meanwhile.
    const auto life = GetLifeToken();
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(model, 0, false, true);
    if (life.expired()) return 1;
    OpenLibrary(m_bGlobalAfterModel);
    if (app) app->StopMedia(3);
    return 1;
}

void CCanvasBasicVoc::OnPlayIntroPrompt() {
    TFrameWindow* frame = GetFrameWindow();
    CanvasEntry* entry = frame ? frame->FindCanvasEntry(GetCanvasIdValue()) : nullptr;
    // The played mark lives in the frame's canvas entry, not in this object, so the prompt stays
    // silent when the screen is made anew under the same entry.
    if (!entry || (entry->flags & CANVAS_INTRO_PLAYED)) return;
    DropIntroSound();
    m_pIntroSound = new TSound(GetIntroPromptName(), 3, 0x14);
    m_pIntroSound->Play(1);
    entry->flags |= CANVAS_INTRO_PLAYED;
}

void CCanvasBasicVoc::OnVocListSelect(WPARAM listHandle, LPARAM direction) {
    DropIntroSound();
    CBasicVocListBox* list = nullptr;
    // The list is found by its window handle, so a message from a list that has since been
    // replaced matches nothing and is ignored.
    for (NavSection& s : m_sections)
        if (s.list && s.list->HasWindow() && static_cast<WPARAM>(s.list->GetSafeHwnd().toParam()) == listHandle)
            list = s.list.get();
    if (!list) return;
    if (m_bDrill) {
        // A drill keeps its own row: a click or key on a list adds no answer.
        if (list == CurrentList() && m_nDrillPos > 0) list->SetCurSel(m_nDrillPos - 1);
        return;
    }
    ImplementSelection(list, true, direction);
}

// ---- the drill ----

void CCanvasBasicVoc::ToggleDrill() {
    if (!m_bDrill) {
        m_bDrill = true;
        // The number comes from a running count, so a new drill differs from the last and late
        // messages can be told apart. It is set before NextDrillItem, whose sound callback reads
        // it.
        m_nDrillNumber = ++m_nDrillCount;
        if (m_pSpeechRec) m_pSpeechRec->Enable(0);
        EnableSections(false);
        ResetDrill();
        NextDrillItem();
    } else {
        EndDrill();
    }
    if (m_pDrill) m_pDrill->SetSelected(m_bDrill ? 1 : 0);
}

// The drill is closed before the results box opens, because the box runs its own message loop:
// with m_bDrill false and the number 0, messages of this drill that are still queued do nothing
// and a second call returns at once. The counts are zeroed by ResetDrill after the box has shown
// them.
void CCanvasBasicVoc::EndDrill() {
    if (!m_bDrill) return;
    DropFeedbackSound();
    KillDrillTimer();
    m_edTranslation.SetText("");
    m_bDrill = false;
    m_nDrillNumber = 0;
    StopRecording();
    const auto life = GetLifeToken();
    ShowResults(m_nTotal, m_nCorrect);
    // The box's message loop may also have let the screen be deleted; its members are then gone.
    if (life.expired()) return;
    ResetDrill();
    if (m_pSpeechRec) m_pSpeechRec->Enable(1);
    EnableSections(true);
    if (m_pDrill) m_pDrill->SetSelected(0);
}

void CCanvasBasicVoc::ShowResults(int total, int correct) {
    LogInfo("CCanvasBasicVoc: drill results %i/%i", correct, total);
    // The box's artwork is in the screen's own library, which the screen being left for may have
    // replaced by its own already.
    OpenLibrary(1);
    CResultsDialog dialog(total, correct, this, "ANI_RESULTS");
    dialog.DoModal();
}

void CCanvasBasicVoc::EnableSections(bool on) {
    for (int i = 0; i < GetSectionCount(); ++i) {
        NavSection& s = m_sections[static_cast<std::size_t>(i)];
        // A page without words stays closed after a drill too.
        const bool empty = !s.list || s.list->GetCount() == 0;
        if (s.tab && i != m_nCurrentSection) s.tab->Enable(on && !empty ? 1 : 0);
        if (s.list) s.list->SetActive(on ? 1 : 0);
    }
}

void CCanvasBasicVoc::ResetDrill() {
    if (CBasicVocListBox* list = CurrentList()) {
        // The selection is silent, and a leading heading is stepped over to row 1. m_nDrillPos
        // still starts at 0, as NextDrillItem does its own skipping.
        list->SetCurSel(0);
        ImplementSelection(list, false, 1);
    }
    m_nDrillPos = 0;
    m_nCorrect = 0;
    m_nTotal = 0;
}

void CCanvasBasicVoc::NextDrillItem() {
    if (!m_bDrill) return;
    CBasicVocListBox* list = CurrentList();
    const int n = list ? list->GetCount() : 0;
    if (m_nDrillPos < n) {
        // Rows heading, word, word run like this: position 0 is a heading, so row 1 is asked and
        // the position becomes 2; then row 2 with position 3; then 3 is not below the count of 3
        // and the drill ends. An empty list ends it at once with 0 of 0.
        int row = m_nDrillPos;
        if (list->IsHeading(row)) ++row;
        m_nDrillPos = row + 1;
        if (row < n) {
            list->SetCurSel(row);
            if (m_pSpeechRec) m_pSpeechRec->Enable(0);
            ImplementSelection(list, true, 1);
        }
        return;
    }
    ToggleDrill();
}

ui::LRESULT CCanvasBasicVoc::OnVocSoundDone() {
    if (m_pCurrentWord && m_pSpeechRec) m_pSpeechRec->SetExpectedPhrase(ExpectedPhrase(*m_pCurrentWord));
    StopRecording();
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    // This waits for the end of the word's sound, so that the learner is not recorded over it. The
    // answer returns as MSG_RECOBJ_SCORE.
    if (m_bDrill && m_pSpeechRec) m_pSpeechRec->StartRecording(0);
    return 1;
}

ui::LRESULT CCanvasBasicVoc::OnVocScore(int score) {
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    const bool right = score >= kPassScore;
    if (right) ++m_nCorrect;
    DropFeedbackSound();
    const std::string name = right ? "SND_EX_CORRECT" : "SND_EX_WRONG";
    m_pFeedbackSound = new TSound(name, 3, 0x14);
    m_strFeedbackSoundName = name;
    const auto listener = MakeCallback(this, &CCanvasBasicVoc::OnFeedbackSoundEvent);
    m_pFeedbackSound->AddListener(&listener);
    m_pFeedbackSound->Play(1);
    ++m_nTotal;
    LogInfo("Current Score %i/%i", m_nCorrect, m_nTotal);
    return 1;
}

bool CCanvasBasicVoc::IsCurrentDrill(LPARAM drill) const {
    // Number 0 means no drill and never matches. A tick posted in drill 1 that arrives during
    // drill 2 fails, as 1 differs from 2.
    return m_bDrill && drill != 0 && drill == static_cast<LPARAM>(m_nDrillNumber.load());
}

void CCanvasBasicVoc::SoundCallBack(void* event) {
    const auto* e = static_cast<const SoundEvent*>(event);
    // The number is read once into a local, so the test and the posted message agree even if the
    // drill ends on another thread meanwhile. Outside a drill the sound's end needs no answer.
    const int drill = m_nDrillNumber.load();
    if (!e || drill == 0) return;
    if (e->code == E_SOUND_STARTPLAY || e->code == E_SOUND_STOPPLAY)
        LogInfo("CCanvasBasicVoc::SoundCallBack %s %u", SoundEventName(e->code).c_str(),
                static_cast<unsigned>(platform::tickCount64()));
    if (e->code == E_SOUND_STOPPLAY && HasWindow()) ui::postMessage(m_hWnd, MSG_VOC_SOUND_DONE, 0, drill);
}

void CCanvasBasicVoc::OnFeedbackSoundEvent(void* event) {
    const auto* e = static_cast<const SoundEvent*>(event);
    const int drill = m_nDrillNumber.load();
    if (!e || e->code != E_SOUND_STOPPLAY || drill == 0) return;
    // Started straight from the sound's callback, which can run on another thread than
    // KillDrillTimer; the mutex taken in both guards the timer id.
    StartDrillTimer(drill);
}

void CCanvasBasicVoc::StartDrillTimer(int drill) {
    std::lock_guard lock(m_timerMutex);
    if (m_nDrillTimer) framework::KillTimerEvent(m_nDrillTimer);
    // The callback runs on the timer thread: it only posts, to a handle that is simply dead when the
    // screen has gone.
    const HWND target = m_hWnd;
    m_nDrillTimer = framework::SetTimerEvent(kDrillPauseMs, false, [target, drill](std::uint32_t) {
        LogInfo("Timer Tick!!");
        ui::postMessage(target, MSG_VOC_TIMER_TICK, 0, drill);
    });
    if (!m_nDrillTimer) LogError("timeSetEvent FAILED!!");
}

void CCanvasBasicVoc::KillDrillTimer() {
    std::lock_guard lock(m_timerMutex);
    // Clearing the id makes a repeated call harmless. A tick already in the message queue is not
    // recalled; IsCurrentDrill drops it once the drill is over.
    if (m_nDrillTimer) framework::KillTimerEvent(m_nDrillTimer);
    m_nDrillTimer = 0;
}

std::uint32_t CCanvasBasicVoc::GetDrillTimer() {
    std::lock_guard lock(m_timerMutex);
    return m_nDrillTimer;
}

// ---- sounds ----

namespace basicvoc {
// A sound loses the screen's listeners and is killed (the sound system deletes it); its name goes.
void DropSound(TSound*& sound, std::string& name, const void* owner) {
    if (!sound) return;
    // Listeners go before the kill, so that a stop it may cause is not reported to the screen. The
    // pointer is cleared because the sound is no longer this screen's to use.
    sound->RemoveListeners(owner);
    sound->Kill();
    sound = nullptr;
    name.clear();
}
} // namespace basicvoc

void CCanvasBasicVoc::DropWordSound() { DropSound(m_pWordSound, m_strWordSoundName, this); }

void CCanvasBasicVoc::DropFeedbackSound() { DropSound(m_pFeedbackSound, m_strFeedbackSoundName, this); }

void CCanvasBasicVoc::DropIntroSound() {
    if (!m_pIntroSound) return;
    m_pIntroSound->Kill();
    m_pIntroSound = nullptr;
}

void CCanvasBasicVoc::StopRecording() {
    if (m_pSpeechRec && m_pSpeechRec->IsRecording()) m_pSpeechRec->ForceStop(0);
}

// ---- activation ----

void CCanvasBasicVoc::OnCanvasSetActive() {
    LogInfo("CCanvasBasicVoc::OnCanvasSetActive()");
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    if (TFrameWindow* frame = GetFrameWindow()) frame->GetInfoManager();
    if (m_nCurrentSection < 0) m_nCurrentSection = 0;
    LogInfo("CCanvasBasicVoc::OnCanvasSetActive() SR");
    if (m_pSpeechRec) {
        // Undoes the DisconnectClient of OnCanvasKillActive; the client is back before the control
        // is activated.
        m_pSpeechRec->ReconnectClient();
        m_pSpeechRec->Activate();
    }
    LogInfo("CCanvasBasicVoc::OnCanvasSetActive() SR end");
    ShowNewNavSection(0);
    LogInfo("CCanvasBasicVoc::OnCanvasSetActive() end");
}

void CCanvasBasicVoc::OnCanvasKillActive() {
    KillDrillTimer();
    // The timer and sounds stop before EndDrill opens the results box, so the drill does not play
    // on or advance behind it.
    DropWordSound();
    DropFeedbackSound();
    DropIntroSound();
    // A drill left midway ends here, its results shown and answered before the next screen comes.
    EndDrill();
    if (m_pSpeechRec) {
        StopRecording();
        // The context is closed while the client is still attached; DisconnectClient comes last.
        if (CKWSpeechClient* client = m_pSpeechRec->GetClient()) client->CloseContext(0);
        m_pSpeechRec->Deactivate();
        m_pSpeechRec->DisconnectClient();
    }
}

// ---- messages ----

void CCanvasBasicVoc::OnCommand(int command) {
    TFrameWindow* frame = GetFrameWindow();
    if (!frame || !frame->HasWindow()) return;
    DropIntroSound();
    // Three sections give m_nLastSection 2 and accept CMD_SECTION to CMD_SECTION + 2. Without
    // sections it is -1 and no command matches.
    if (command >= CMD_SECTION && command <= CMD_SECTION + m_nLastSection) {
        const int n = command - CMD_SECTION;
        if (n != m_nCurrentSection) ShowNewNavSection(n);
        return;
    }
    switch (command) {
    case CMD_TRANS_ON: ToggleTranslation(); break;
    case CMD_DRILL: ToggleDrill(); break;
    case CMD_BACK_TO_MAIN:
        // The rest of the drill is ended by OnCanvasKillActive; stopping the timer keeps a pending
        // pause from asking the next row before then. The navigation is posted, so this handler
        // finishes first.
        if (m_bDrill) KillDrillTimer();
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdBasicMain);
        break;
    default: break;
    }
}

ui::LRESULT CCanvasBasicVoc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP:
        OnCommand(static_cast<int>(wParam));
        return 0;
    case MSG_VOCLIST_SELECT:
        OnVocListSelect(wParam, lParam);
        return 1;
    case MSG_RECORDCONTROL_COMMAND:
        if (wParam != kRecordCommand) return 0;
        OpenSoundLibrary();
        return 1;
    case MSG_RECOBJ_PLAY_MODEL: return OnPlayModel(wParam);
    case MSG_RECOBJ_SCORE:
        // A drill's score is posted back to this window with the number of the running drill, so
        // that a score overtaken by the drill's end is dropped. Outside a drill the score is not
        // counted.
        if (m_bDrill)
            ui::postMessage(m_hWnd, MSG_VOC_SCORE, wParam, m_nDrillNumber.load());
        else
            OpenLibrary(IsDownloadedLesson() ? 1 : 0);
        return 1;
    case MSG_VOC_SOUND_DONE: return IsCurrentDrill(lParam) ? OnVocSoundDone() : 0;
    case MSG_VOC_SCORE: return IsCurrentDrill(lParam) ? OnVocScore(static_cast<int>(wParam)) : 0;
    case MSG_VOC_TIMER_TICK:
        if (IsCurrentDrill(lParam)) NextDrillItem();
        return 1;
    case MSG_PLAY_INTRO_PROMPT:
        OnPlayIntroPrompt();
        return 1;
    case ui::WM_WINDOWPOSCHANGED: {
        // The note pane, last below the lists, keeps above the bottom edge in every layout.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // The base class handles the new size first, and the pane is then fitted to what that
        // leaves.
        lessons::FitAboveBottom(this, m_edNote);
        return r;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}
