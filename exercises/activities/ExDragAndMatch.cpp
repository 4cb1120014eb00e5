/*
 * Runs the drag and match exercise: pieces are dropped on boxes, and the chapter's rows decide
 * which pairs are right. SetActivity gathers the pairs, DealPairs picks the next stretch of them,
 * and BuildPieces makes the windows for the dealt boxes and pieces, so they must run in that
 * order. The windows report drags through WindowProc to OnDragDrop, which judges at once, except
 * in type 17, where pieces are merely placed and CheckAnswer judges them later. Both end in
 * RecordDeal once the matches reach the number of dealt pairs. Sounds and chapter pictures switch
 * the screen's library, which is afterwards switched back to 1.
 */
#include "exercises/activities/ExDragAndMatch.h"

#include <algorithm>

#include "data/ChapterRecords.h"
#include "data/ExerciseRecords.h"
#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ActivitySupport.h"
#include "framework/Button.h"
#include "framework/ButtonFlex.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/Progress.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;
using framework::Rect;

namespace {

// A record of a chapter list by its id, keyed or not.
template <class Record>
Record* FindRecord(const DataList& list, std::uint32_t id) {
    // The id is compared again after the lookup, and a miss in the map falls through to the scan,
    // so a record filed under another key is still found.
    if (const SortedDataMap* map = list.GetMap())
        if (auto* keyed = dynamic_cast<Record*>(map->Lookup(id)); keyed && keyed->m_nID == id) return keyed;
    Record* found = nullptr;
    list.ForEach([&](CDATABase* r) {
        auto* record = dynamic_cast<Record*>(r);
        if (!found && record && record->m_nID == id) found = record;
    });
    return found;
}

// The two layouts' rectangles (x, y, width, height) of the type table.
struct TypeRow {
    // The two activity types that share this row; a type with a row to itself is entered twice.
    int types[2];
    const char* boxArt; // without the layout suffix; null: the prompt's own picture
    const char* pieceArt;
    // In piece640 and piece800 the y is the distance from the bottom of the activity, as the
    // pieces are stacked upwards. Types 14 and 16 line their pieces up with the boxes instead and
    // do not use it.
    int box640[4], piece640[4], box800[4], piece800[4];
};
const TypeRow kTypeRows[] = {
    {{13, 13}, "ANI_EXERCISE_ITEMS_DRAGANDMATCH_STATLONG", "ANI_EXERCISE_ITEMS_DRAGANDMATCH_DRAGLONG",
     {-323, 20, 323, 25}, {-323, 35, 323, 25}, {-468, 35, 468, 30}, {-468, 35, 468, 30}},
    {{15, 15}, "ANI_EXERCISE_ITEMS_DRAGANDMATCH_SNDLONG", "ANI_EXERCISE_ITEMS_DRAGANDMATCH_DRAGLONG",
     {-323, 20, 323, 25}, {-323, 35, 323, 25}, {-468, 35, 468, 30}, {-468, 35, 468, 30}},
    {{14, 16}, "ANI_EXERCISE_ITEMS_DRAGANDMATCH_STATSHORT", "ANI_EXERCISE_ITEMS_DRAGANDMATCH_DRAGSHORT",
     {8, 5, 65, 65}, {200, 35, 125, 65}, {13, 55, 75, 75}, {300, 35, 185, 75}},
    {{17, 17}, "ANI_EXERCISE_ITEMS_DRAGANDMATCH_STATSHORT", nullptr,
     {10, 5, 65, 65}, {10, 5, 65, 65}, {40, 15, 85, 85}, {40, 15, 85, 85}},
};

// A negative x centres the width in the activity: (W - width) / 2.
Rect placed(const int r[4], int width) {
    // The negative x is minus the width: -323 in an activity 600 wide gives (600 - 323) / 2 = 138.
    const int x = r[0] < 0 ? (width + r[0]) / 2 : r[0];
    return Rect::fromSize(x, r[1], r[2], r[3]);
}

} // namespace

CExDragAndMatch::CExDragAndMatch(const Rect& activityArea, CCanvasExercise* screen)
    : CExerciseBase(kTemplate, screen, "", GetAppString("TITLE")), m_rcActivity(activityArea) {
    m_font = CreatePointFont(nullptr, GetLayoutMode() == 0 ? 8 : 11, "Times New Roman", 400, false, 0);
}

CExDragAndMatch::~CExDragAndMatch() {
    // m_pHighlight points to one of the windows in m_pieces, so it is cleared before they are
    // destroyed.
    m_pHighlight = nullptr;
    m_pieces.clear();
}

// Gathers what the deals draw on, and has to run before OnInitDialog, which deals at once. The
// pairs are pointers to the chapter's records, so the chapter's data must outlive them.
void CExDragAndMatch::SetActivity(int key, int type, int section) {
    m_nActivityType = type;
    m_nProgressSection = section;
    m_nDragAndMatch = 0;
    m_strInstructionSound.clear();
    m_pairs.clear();
    InfoManager* info = ActivityInfo();
    if (!info) return;
    ChapterDataManager& data = info->m_ChapterDataManager;
    bool found = false;
    data.m_dlDragAndMatch.ForEach([&](CDATABase* r) {
        const auto* record = dynamic_cast<const CDATACDragAndMatch*>(r);
        // The first exercise record of the activity wins; `found` stands in for a break, which
        // ForEach does not offer here.
        if (found || !record || record->m_nActivityID != static_cast<std::uint32_t>(key)) return;
        found = true;
        m_nDragAndMatch = static_cast<int>(record->m_nID);
        m_strInstructionSound = record->m_strSound;
    });
    m_nPairsPerDeal = 0;
    if (const auto* activity = FindRecord<CDATACActivitiesManager>(data.m_dlChapterActivitiesManager,
                                                                    static_cast<std::uint32_t>(key)))
        m_nPairsPerDeal = activity->m_nValue;
    if (found) {
        const auto ours = static_cast<std::uint32_t>(m_nDragAndMatch);
        data.m_dlDragManager.ForEach([&](CDATABase* r) {
            const auto* row = dynamic_cast<const CDATACDragManager*>(r);
            if (!row) return;
            auto* box = FindRecord<CDATACStaticPrompts>(data.m_dlStaticPrompts, row->m_nStaticPromptID);
            auto* piece = FindRecord<CDATACDraggablePrompts>(data.m_dlDraggablePrompts, row->m_nDraggablePromptID);
            // A row counts when both of its prompts exist and both belong to this exercise. One
            // prompt may occur in several pairs, which is why DealPairs looks for duplicates.
            if (box && piece && box->m_nExerciseID == ours && piece->m_nExerciseID == ours) m_pairs.emplace_back(box, piece);
        });
    }
    // The count comes from the chapter file as it stands: more than the pairs deals each pair once,
    // and the next deal starts as far on round the list as the count says, taken modulo the pairs
    // here (a count near the integer's limit would overflow the sum; one below 0 would leave the list).
    const int pairs = static_cast<int>(m_pairs.size());
    if (m_nPairsPerDeal <= 0)
        LogError("Drag and match %d: %d pairs a deal; nothing is dealt", m_nDragAndMatch, m_nPairsPerDeal);
    // The step is taken before the clamp below, which would lose it: with 4 pairs and a count of
    // 6, each deal has 4 pairs and the next starts 6 % 4 = 2 further on, while the clamped count
    // would give 0.
    m_nDealStep = pairs > 0 && m_nPairsPerDeal > 0 ? m_nPairsPerDeal % pairs : 0;
    m_nPairsPerDeal = std::clamp(m_nPairsPerDeal, 0, pairs);
}

bool CExDragAndMatch::OnInitDialog() {
    const bool result = CExerciseBase::OnInitDialog();
    // The dialog's own buttons are hidden because the panel buttons set up next carry these
    // commands.
    for (unsigned id : {kStartNew, kCheckAnswer, kBegin})
        if (const HWND item = ui::getDlgItem(m_hWnd, id)) ui::showWindow(item, ui::SW_HIDE);
    SetupButtons(false);
    // Dealing precedes building, as BuildPieces reads the dealt lists.
    DealWithRedeals();
    BuildPieces();
    LogInfo("Drag and match %d (type %d): %zu pairs, %d dealt, %zu pieces", m_nDragAndMatch, m_nActivityType,
            m_pairs.size(), m_nDealtPairs, m_pieces.size());
    LogDeal();
    return result;
}

void CExDragAndMatch::LogDeal() const {
    std::string boxes, pieces;
    for (const auto* s : m_dealtStatics) boxes += " " + std::to_string(s->m_nID);
    for (const auto* d : m_dealtDraggables) pieces += " " + std::to_string(d->m_nID);
    LogInfo("Drag and match %d deals boxes%s; pieces%s", m_nDragAndMatch, boxes.c_str(), pieces.c_str());
}

void CExDragAndMatch::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* /*button3*/) {
    m_pButton1 = button1;
    m_pButton2 = button2;
    if (m_pButton1) {
        m_pButton1->SetText({});
        ShowAndRepaint(m_pButton1);
        m_pButton1->Enable(1);
    }
    if (m_pButton2) {
        m_pButton2->SetText(GetAppString("BEGIN"));
        ShowAndRepaint(m_pButton2);
    }
}

void CExDragAndMatch::SetPanelButton(TButtonFlex* button, const char* text, unsigned command, bool shown) {
    if (!button) return;
    button->SetText(text ? GetAppString(text) : std::string());
    button->SetCommandId(static_cast<int>(command + kPanelCommandBase));
    if (shown) {
        ShowAndRepaint(button);
    } else if (button->HasWindow()) {
        ui::showWindow(button->GetSafeHwnd(), ui::SW_HIDE);
    }
}

// Types 14 and 17 open with a Begin button, and their working buttons appear once `begun` is true;
// the other types offer a new start from the outset.
void CExDragAndMatch::SetupButtons(bool begun) {
    if (m_pScreen) m_pScreen->OpenLibrary(1);
    switch (m_nActivityType) {
    case 14:
    case 17:
        if (!begun) {
            SetPanelButton(m_pButton2, "BEGIN", kBegin, true);
            // Without a text the button stays visible but blank, and already carries the Hear
            // Again command.
            SetPanelButton(m_pButton1, nullptr, kHearAgain, true);
        } else {
            SetPanelButton(m_pButton1, "HEAR_AGAIN", kHearAgain, true);
            SetPanelButton(m_pButton2, m_nActivityType == 14 ? "START_NEW" : "CHECK_ANSWER",
                           m_nActivityType == 14 ? kStartNew : kCheckAnswer, true);
        }
        break;
    default:
        SetPanelButton(m_pButton2, nullptr, kBegin, false);
        SetPanelButton(m_pButton1, "START_NEW", kStartNew, true);
        break;
    }
}

// Deals m_nPairsPerDeal pairs from m_nDealStart on, going round the end of the list: with 5 pairs,
// a start of 3 and 4 a deal, pairs 3, 4, 0 and 1 are dealt. The start then moves on by the step,
// so the next call continues from there.
void CExDragAndMatch::DealPairs() {
    m_dealtStatics.clear();
    m_dealtDraggables.clear();
    m_nDealtPairs = 0;
    m_bDealRecorded = false;
    const int count = static_cast<int>(m_pairs.size());
    if (count == 0) {
        m_nDealStart = m_nMatched = m_nWrong = 0;
        return;
    }
    // SetActivity leaves the start as it was, so it may lie beyond the end of a shorter new list.
    m_nDealStart %= count;
    for (int i = 0; i < m_nPairsPerDeal; ++i) {
        const Pair& pair = m_pairs[static_cast<std::size_t>((m_nDealStart + i) % count)];
        CDATACStaticPrompts* box = pair.first;
        if (std::find(m_dealtStatics.begin(), m_dealtStatics.end(), box) == m_dealtStatics.end()) {
            // m_nState belongs to the chapter's record and is reused as a counter. It is reset
            // when the box first enters the deal and then counts the dealt pairs that use it: a
            // box in 3 of them ends at 3, which BuildPieces turns into its number of uses.
            box->m_nState = 0;
            // Type 17 numbers its boxes, so they keep the list's order, and no random number is
            // drawn for them.
            if (m_nActivityType == 17 || platform::crtRand() % 2 == 1)
                m_dealtStatics.push_back(box);
            else
                m_dealtStatics.insert(m_dealtStatics.begin(), box);
        }
        ++box->m_nState;
        CDATACDraggablePrompts* piece = pair.second;
        // Types 14 and 16 get a piece for every dealt pair, even when two pairs share a record; in
        // the other types one piece serves all its pairs.
        const bool perPair = m_nActivityType == 14 || m_nActivityType == 16;
        if (perPair || std::find(m_dealtDraggables.begin(), m_dealtDraggables.end(), piece) == m_dealtDraggables.end()) {
            piece->m_nState = 0;
            if (platform::crtRand() % 2 == 1)
                m_dealtDraggables.push_back(piece);
            else
                m_dealtDraggables.insert(m_dealtDraggables.begin(), piece);
        }
        ++piece->m_nState;
        // Pairs are counted, not windows: this is the total that the matches must reach, however
        // many boxes or pieces are shared.
        ++m_nDealtPairs;
    }
    m_nMatched = m_nWrong = 0;
    m_nDealStart = (m_nDealStart + m_nDealStep) % count;
}

void CExDragAndMatch::DealWithRedeals() {
    DealPairs();
    // With a single box there would be nothing to choose between, so the next stretch is tried.
    // The number of tries is limited because the list may hold just one box.
    for (int i = 0; i < kMaxRedeals && !m_pairs.empty() && m_dealtStatics.size() <= 1; ++i) DealPairs();
}

CExDragAndMatch::Geometry CExDragAndMatch::TypeGeometry() const {
    const bool small = GetLayoutMode() == 0;
    const int width = m_rcActivity.width();
    for (const TypeRow& row : kTypeRows) {
        if (m_nActivityType != row.types[0] && m_nActivityType != row.types[1]) continue;
        return {row.boxArt, row.pieceArt, placed(small ? row.box640 : row.box800, width),
                placed(small ? row.piece640 : row.piece800, width)};
    }
    // An unknown type gets no box artwork, which BuildPieces takes as the sign to make no windows.
    return {nullptr, nullptr, {}, {}};
}

void CExDragAndMatch::LoadPicture(CDragAnimation& window, const std::string& name, bool global) {
    // The exercise artwork is the screen's own; the prompts' pictures are the chapter's.
    if (m_pScreen) m_pScreen->OpenLibrary(name.find("EXERCISE_ITEM", 1) != std::string::npos ? 1 : 0);
    window.SetPicture(name, global);
}

void CExDragAndMatch::BuildPieces() {
    const Geometry g = TypeGeometry();
    if (!g.boxArt || !HasWindow()) return;
    const std::string suffix = GetLayoutMode() == 0 ? "640" : "800";
    const int width = m_rcActivity.width();
    const int height = m_rcActivity.height();
    const int type = m_nActivityType;
    const bool shortRows = type == 14 || type == 16;

    // The boxes, top down (type 17 left to right, then down).
    Rect at = g.box;
    Rect lastBox = at;
    for (std::size_t i = 0; i < m_dealtStatics.size(); ++i) {
        CDATACStaticPrompts* record = m_dealtStatics[i];
        if (i > 0) {
            // Type 17 fills a row while another box fits: from x = 10 with boxes 65 wide in an
            // activity 400 wide, the sixth ends exactly at 400 and the seventh starts a new row.
            if (type == 17 && at.right + at.width() <= width)
                at = at.offset(at.width(), 0);
            else
                at = Rect::fromSize(g.box.left, at.top + at.height() + kRowGap, at.width(), at.height());
        }
        lastBox = at;
        auto box = std::make_unique<CDragAnimation>(false);
        box->m_bKeepSize = true;
        box->Create(0, ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS, at, this, static_cast<int>(i));
        // A box of type 13 can be used as often as it occurs in the deal; -1 marks boxes without
        // such a count.
        box->m_nUsesLeft = type == 13 ? static_cast<int>(record->m_nState) : -1;
        box->m_nInitialUses = box->m_nUsesLeft;
        box->m_pFont = m_font;
        // The type of this record is what tells a box from a piece later on: GetBoxes, GetPieces,
        // FindDropTarget and FindRow go by it.
        box->m_pRecord = record;
        box->m_bHoverCursor = type == 15;
        const bool ownPicture = shortRows && !record->m_strPicture.empty();
        LoadPicture(*box, ownPicture ? record->m_strPicture : g.boxArt + suffix, type == 13 || type == 15 || type == 17);
        if (type == 17)
            box->SetText(std::to_string(i + 1));
        else if (type != 15 && !ownPicture)
            box->SetText(record->m_strText1);
        m_pieces.push_back(std::move(box));
    }

    // The pieces, bottom up (type 17 left to right, then up).
    const int rowHeight = g.piece.height() + kRowGap;
    // In an activity 400 high, a piece of 25 with a y of 35 starts at 400 - 35 - 25 = 340, which
    // leaves 35 free below it.
    int top = height - g.piece.top - g.piece.height();
    if (shortRows) {
        const int extra = std::max(0, static_cast<int>(m_dealtDraggables.size()) - static_cast<int>(m_dealtStatics.size()));
        // Box and piece heights are equal for these types, so without extra pieces the first one
        // stands level with the last box and the others rise beside the boxes. With 3 boxes and 5
        // pieces it starts 2 rows lower, and the fifth piece is level with the first box.
        top = lastBox.bottom + kRowGap + extra * rowHeight - rowHeight;
    }
    Rect p = Rect::fromSize(g.piece.left, top, g.piece.width(), g.piece.height());
    m_pieceSlots.clear();
    for (std::size_t i = 0; i < m_dealtDraggables.size(); ++i) {
        CDATACDraggablePrompts* record = m_dealtDraggables[i];
        if (i > 0) {
            if (type == 17 && p.right + p.width() <= width)
                p = p.offset(p.width(), 0);
            else
                p = Rect::fromSize(g.piece.left, p.top - rowHeight, p.width(), p.height());
        }
        auto piece = std::make_unique<CDragAnimation>(true);
        piece->m_bKeepSize = true;
        piece->Create(0, ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS, p, this, static_cast<int>(i));
        // Kept in the order the pieces are created, since CheckAnswer finds a piece's place by its
        // index after SetHomeRect has changed its home.
        m_pieceSlots.push_back(p);
        // Outside types 14 and 16 a piece may be needed by several boxes, and this is the number
        // of dealt pairs it takes part in.
        piece->m_nUsesLeft = shortRows ? -1 : static_cast<int>(record->m_nState);
        piece->m_nInitialUses = piece->m_nUsesLeft;
        piece->m_pFont = m_font;
        piece->m_pRecord = record;
        LoadPicture(*piece, g.pieceArt ? g.pieceArt + suffix : record->m_strPicture, type != 17);
        if (type != 17) piece->SetText(record->m_strText1);
        m_pieces.push_back(std::move(piece));
    }
    if (m_pScreen) m_pScreen->OpenLibrary(1);
    ShowFeedbackAnimation(-1);
}

void CExDragAndMatch::DeletePieces() {
    // Cleared first, or the next SetHighlight would call into a destroyed window.
    m_pHighlight = nullptr;
    m_pieces.clear();
    m_dealtStatics.clear();
    m_dealtDraggables.clear();
}

std::vector<CDragAnimation*> CExDragAndMatch::GetBoxes() const {
    std::vector<CDragAnimation*> out;
    for (const auto& p : m_pieces)
        if (dynamic_cast<CDATACStaticPrompts*>(p->m_pRecord)) out.push_back(p.get());
    return out;
}

std::vector<CDragAnimation*> CExDragAndMatch::GetPieces() const {
    std::vector<CDragAnimation*> out;
    for (const auto& p : m_pieces)
        if (dynamic_cast<CDATACDraggablePrompts*>(p->m_pRecord)) out.push_back(p.get());
    return out;
}

CDragAnimation* CExDragAndMatch::FromParam(WPARAM wParam) const {
    // The parameter is compared with the windows held now and not dereferenced, so a message about
    // a window that is gone gives null.
    for (const auto& p : m_pieces)
        if (reinterpret_cast<WPARAM>(p.get()) == wParam) return p.get();
    return nullptr;
}

// Finds the box a piece is held over: first by the window under the pointer, then by overlap, so
// that a piece counts as on a box even when the pointer itself is beside it.
CDragAnimation* CExDragAndMatch::FindDropTarget(ui::Point point, CDragAnimation* piece) {
    const HWND under = ui::childWindowFromPointEx(m_hWnd, point, ui::CWP_SKIPDISABLED | ui::CWP_SKIPINVISIBLE);
    for (const auto& p : m_pieces) {
        if (p->GetSafeHwnd() != under || p.get() == piece) continue;
        // Another piece under the pointer ends the search with no target; overlap is not tried
        // then.
        return dynamic_cast<CDATACStaticPrompts*>(p->m_pRecord) ? p.get() : nullptr;
    }
    const Rect pieceRect = piece ? piece->GetParentRect() : Rect{};
    for (const auto& p : m_pieces) {
        if (p.get() == piece || !dynamic_cast<CDATACStaticPrompts*>(p->m_pRecord)) continue;
        // The first overlapping box in creation order is taken, not the one that is covered most.
        if (!p->GetParentRect().intersect(pieceRect).empty()) return p.get();
    }
    return nullptr;
}

void CExDragAndMatch::SetHighlight(CDragAnimation* target) {
    if (target == m_pHighlight) return;
    if (m_pHighlight) m_pHighlight->SetHighlighted(false);
    m_pHighlight = target;
    if (m_pHighlight) m_pHighlight->SetHighlighted(true);
}

void CExDragAndMatch::OnDragMove(CDragAnimation* piece, ui::Point point) { SetHighlight(FindDropTarget(point, piece)); }

// Searches the whole list of rows and not just the dealt pairs, so a combination is right whenever
// some row joins the two records. The row is returned because its text and sound are needed after
// a match.
const CDATACDragManager* CExDragAndMatch::FindRow(const CDragAnimation* box, const CDragAnimation* piece) const {
    const auto* boxRecord = dynamic_cast<const CDATACStaticPrompts*>(box->m_pRecord);
    const auto* pieceRecord = dynamic_cast<const CDATACDraggablePrompts*>(piece->m_pRecord);
    InfoManager* info = ActivityInfo();
    if (!boxRecord || !pieceRecord || !info) return nullptr;
    const CDATACDragManager* found = nullptr;
    info->m_ChapterDataManager.m_dlDragManager.ForEach([&](CDATABase* r) {
        const auto* row = dynamic_cast<const CDATACDragManager*>(r);
        if (!found && row && row->m_nStaticPromptID == boxRecord->m_nID &&
            row->m_nDraggablePromptID == pieceRecord->m_nID)
            found = row;
    });
    return found;
}

void CExDragAndMatch::PlayChapterSound(const std::string& name, int tag, bool noWait) {
    LogInfo("Drag and match %d plays %s", m_nDragAndMatch, name.c_str());
    // The chapter's library stays open after this call; callers open library 1 again, directly or
    // through SetupButtons.
    if (m_pScreen) m_pScreen->OpenLibrary(0);
    if (m_pMainFrame) m_pMainFrame->PlayPrompt(name, tag, noWait, true);
}

void CExDragAndMatch::RecordDeal(int section) {
    // A deal is recorded once: CheckAnswer can be called again after everything is right, and the
    // flag keeps that from recording twice. DealPairs clears it.
    if (m_nDealtPairs <= 0 || m_bDealRecorded) return;
    m_bDealRecorded = true;
    // Each wrong drop costs its share of the pairs, down to a floor of 10: 2 wrong with 5 pairs
    // give 100 - 200 / 5 = 60, while 20 wrong would give -300 and are recorded as 10.
    const int score = std::max(10, 100 - m_nWrong * 100 / m_nDealtPairs);
    RecordProgress(section, m_nActivityType, static_cast<unsigned>(score), m_nActivityOrdinal, true, "", GetUserCourse());
    PlayPraise();
}

void CExDragAndMatch::OnDragDrop(CDragAnimation* piece, ui::Point point) {
    ShowFeedbackAnimation(-1);
    CDragAnimation* target = FindDropTarget(point, piece);
    const auto attachedTo = [](CDragAnimation* box, CDragAnimation* p) {
        return std::find(box->m_attached.begin(), box->m_attached.end(), p) != box->m_attached.end();
    };
    const int type = m_nActivityType;
    const char* outcome = "right";
    // Neither a miss, a piece already on this box nor an occupied box in type 17 counts as wrong:
    // the piece goes back without touching the score.
    if (!target || attachedTo(target, piece) || (type == 17 && !target->m_attached.empty())) {
        outcome = "sent home";
        piece->ReturnHome(false);
    } else if (type == 17) {
        outcome = "placed";
        target->m_attached.push_back(piece);
        // The piece takes the hidden box's place. Right or wrong stays open until CheckAnswer,
        // which shows the box again if the piece does not belong there.
        ui::showWindow(target->GetSafeHwnd(), ui::SW_HIDE);
        piece->m_bDraggable = false;
        piece->m_bKeepSize = true;
        piece->SetHomeRect(target->GetParentRect());
    } else if (const CDATACDragManager* row = FindRow(target, piece)) {
        if (type == 13 || type == 15) {
            target->SetText(row->m_strText);
            if (type == 15) target->SetFrame(1);
            // The row's sound replaces the box's, so a later click on the box in type 15 plays the
            // sound of the match.
            if (!row->m_strSound.empty()) target->m_strSound = row->m_strSound;
        } else {
            piece->m_bDraggable = false;
            const Rect box = target->GetParentRect();
            // The piece settles one pixel to the right of its box: a box from 8 to 73 puts a piece
            // 125 wide at 74 to 199.
            const Rect home{box.right + 1, box.top, box.right + 1 + piece->GetParentRect().width(), box.bottom};
            // Every match on this box gets the same place, so the earlier pieces are hidden and
            // the newest one shows.
            for (CDragAnimation* earlier : target->m_attached)
                if (earlier->HasWindow()) ui::showWindow(earlier->GetSafeHwnd(), ui::SW_HIDE);
            piece->SetHomeRect(home);
        }
        ++m_nMatched;
        target->m_attached.push_back(piece);
        target->CountUse(false);
        piece->CountUse(false);
        // Read after the increment above, so it is true for the drop that completes the deal. That
        // drop's sound is played with noWait false, ahead of the praise in RecordDeal.
        const bool last = m_nMatched == m_nDealtPairs;
        if (m_bSoundOn) {
            if (!row->m_strSound.empty())
                PlayChapterSound(row->m_strSound, 0, !last);
            else
                PlayChapterSound("SND_EX_CORRECT", 1, !last);
            if (m_pScreen) m_pScreen->OpenLibrary(1);
        }
        if (last && m_nDealtPairs > 0) {
            const bool grammar = m_pScreen && (m_pScreen->GetMode() & (EXERCISE_GRAMMAR | EXERCISE_GRAMMAR_BASIC)) != 0;
            RecordDeal(grammar ? 7 : m_nProgressSection);
        }
        // The piece goes home after a right match too, as further boxes may need it; in types 14
        // and 16 it stays beside its box.
        if (type == 13 || type == 15) piece->ReturnHome(false);
    } else {
        outcome = "wrong";
        ++m_nWrong;
        if (m_bSoundOn) {
            PlayChapterSound("SND_EX_WRONG", 1, true);
            if (m_pScreen) m_pScreen->OpenLibrary(1);
        }
        piece->ReturnHome(false);
    }
    const auto keyOf = [](const CDragAnimation* w) {
        if (const auto* box = w ? dynamic_cast<const CDATACStaticPrompts*>(w->m_pRecord) : nullptr)
            return static_cast<int>(box->m_nID);
        const auto* piece = w ? dynamic_cast<const CDATACDraggablePrompts*>(w->m_pRecord) : nullptr;
        return piece ? static_cast<int>(piece->m_nID) : 0;
    };
    LogInfo("Drag and match %d: piece %d dropped on box %d, %s", m_nDragAndMatch, keyOf(piece), keyOf(target), outcome);
    if (piece->HasWindow()) ui::invalidateRect(piece->GetSafeHwnd(), nullptr, false);
    SetHighlight(nullptr);
}

// Judges the placed pieces of type 17. Right ones stay locked on their boxes and wrong ones go
// back to be tried again, so the learner can check repeatedly until the deal is complete.
void CExDragAndMatch::CheckAnswer() {
    // Nothing dealt, nothing to judge: the deal would count as complete and divide by nothing.
    if (m_nActivityType != 17 || m_nDealtPairs <= 0) return;
    int right = 0;
    for (CDragAnimation* box : GetBoxes()) {
        if (box->m_attached.empty()) continue;
        // OnDragDrop refuses a second piece on an occupied box in type 17, so the first entry is
        // the only one.
        CDragAnimation* piece = box->m_attached.front();
        if (FindRow(box, piece)) {
            ++right;
            continue;
        }
        ui::showWindow(box->GetSafeHwnd(), ui::SW_SHOW);
        piece->m_bDraggable = true;
        piece->m_bKeepSize = false;
        // The box must be emptied, or it would count as occupied and send the next piece home.
        box->m_attached.clear();
        // Its home became the box's place at the drop: it goes back to its own place in the rows.
        const auto slot = static_cast<std::size_t>(piece->m_nUserValue);
        if (slot < m_pieceSlots.size()) piece->SetHomeRect(m_pieceSlots[slot]);
        piece->ReturnHome(false);
    }
    // Set to the fresh count rather than added to, as pieces found right in an earlier check are
    // counted again here.
    m_nMatched = right;
    LogInfo("Drag and match %d checked: %d of %d right", m_nDragAndMatch, m_nMatched, m_nDealtPairs);
    if (m_nMatched != m_nDealtPairs) {
        PlayCorrectWrong(0);
        return;
    }
    // The same rule as the drops of the other types: the grammar screens record in section 7.
    const bool grammar = m_pScreen && (m_pScreen->GetMode() & (EXERCISE_GRAMMAR | EXERCISE_GRAMMAR_BASIC)) != 0;
    RecordDeal(grammar ? 7 : m_nProgressSection);
}

void CExDragAndMatch::StartNew() {
    // The old windows go before the new deal, which refills the lists that DeletePieces clears.
    // The deal goes on from where the last one stopped, so it usually brings other pairs.
    DeletePieces();
    DealWithRedeals();
    BuildPieces();
    LogDeal();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void CExDragAndMatch::OnPieceClicked(CDragAnimation* piece) {
    if (!piece || (m_nActivityType != 15 && m_nActivityType != 16)) return;
    const auto* box = dynamic_cast<const CDATACStaticPrompts*>(piece->m_pRecord);
    // Clicks on draggable pieces are ignored: just the boxes of types 15 and 16 have a sound to
    // play.
    if (!box) return;
    // The window's own sound is set by a match in OnDragDrop; until then the prompt's sound is
    // played.
    const std::string& sound = piece->m_strSound.empty() ? box->m_strSound : piece->m_strSound;
    PlayChapterSound(sound, 0, true);
    if (m_pScreen) m_pScreen->OpenLibrary(1);
}

int CExDragAndMatch::OnExerciseCommand(unsigned command, int value) {
    if (CExerciseBase::OnExerciseCommand(command, value)) return 1;
    switch (command) {
    case kStartNew: StartNew(); return 1;
    case kCheckAnswer: CheckAnswer(); return 1;
    case kBegin:
    case kHearAgain:
        if (!m_strInstructionSound.empty()) {
            PlayChapterSound(m_strInstructionSound, 0, true);
        }
        // Runs with or without an instruction sound: it changes Begin to the working buttons and
        // reopens library 1 after the sound. Repeating it for Hear Again sets the same buttons
        // once more.
        SetupButtons(true);
        if (m_pButton1) m_pButton1->Enable(1);
        return 1;
    default: return 0;
    }
}

ui::LRESULT CExDragAndMatch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_DRAG_MOVE:
    case MSG_DRAG_DROP: {
        CDragAnimation* piece = FromParam(wParam);
        if (!piece || !lParam) return 0;
        // lParam is the address of the sender's point, so these messages have to be sent and not
        // posted; the point is copied before the handlers run.
        const ui::Point point = *reinterpret_cast<const ui::Point*>(lParam);
        if (message == MSG_DRAG_MOVE)
            OnDragMove(piece, point);
        else
            OnDragDrop(piece, point);
        return 0;
    }
    case MSG_BUTTON_UP:
        // A button message that does not come from one of these windows goes on to the base class.
        if (CDragAnimation* piece = FromParam(wParam)) {
            OnPieceClicked(piece);
            return 0;
        }
        break;
    default: break;
    }
    return CExerciseBase::WindowProc(message, wParam, lParam);
}
