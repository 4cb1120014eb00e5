#pragma once
// The drag-and-match activity (types 13 to 17): the learner drags words, phrases or pictures onto
// the boxes they belong to. Types 13 to 16 judge each drop at once; type 17 lays pictures over
// numbered boxes and judges them all at CHECK_ANSWER. A finished deal records its score once;
// START_NEW deals the next pairs of the activity, going round the list.
#include <memory>
#include <utility>
#include <vector>

#include "exercises/ExerciseBase.h"
#include "framework/DragAnimation.h"
#include "platform/ui/Font.h"

class CDATACStaticPrompts;
class CDATACDraggablePrompts;
class CDATACDragManager;

// What the activity receives beside every activity dialog's messages.
inline constexpr std::array kDragAndMatchMessages = platform::ui::joinMessages(
    kExerciseMessages, std::array{PARLAVO_RECEIVED(MSG_DRAG_DROP), PARLAVO_RECEIVED(MSG_DRAG_MOVE)});
static_assert(platform::ui::firstRepeatedNumber(kDragAndMatchMessages) == nullptr);

class CExDragAndMatch : public CExerciseBase {
public:
    static constexpr unsigned kTemplate = 173;
    static constexpr unsigned kStartNew = 1574;
    static constexpr unsigned kCheckAnswer = 1575;
    static constexpr unsigned kBegin = 1596;
    static constexpr unsigned kHearAgain = 1597;
    static constexpr unsigned kPanelCommandBase = 20000;
    static constexpr int kRowGap = 3;
    static constexpr int kMaxRedeals = 3;

    using Pair = std::pair<CDATACStaticPrompts*, CDATACDraggablePrompts*>;

    CExDragAndMatch(const framework::Rect& activityArea, CCanvasExercise* screen);
    ~CExDragAndMatch() override;

    // The activity's pairs, from the chapter's drag-and-match records.
    void SetActivity(int key, int type, int section);

    bool OnInitDialog() override;
    void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) override;
    int OnExerciseCommand(unsigned command, int value) override;

    // One deal from the deal start (one random draw per new prompt picks end or front).
    void DealPairs();
    // Deals again while the deal has at most one box, three times at most.
    void DealWithRedeals();
    void BuildPieces();
    void DeletePieces();
    // The box under `point` (parent coordinates) for `piece`, or the first box it overlaps; null.
    CDragAnimation* FindDropTarget(platform::ui::Point point, CDragAnimation* piece);
    void OnDragMove(CDragAnimation* piece, platform::ui::Point point);
    void OnDragDrop(CDragAnimation* piece, platform::ui::Point point);
    void CheckAnswer();
    void StartNew();
    void OnPieceClicked(CDragAnimation* piece);

    const std::vector<Pair>& GetPairs() const { return m_pairs; }
    const std::vector<CDATACStaticPrompts*>& GetDealtStatics() const { return m_dealtStatics; }
    const std::vector<CDATACDraggablePrompts*>& GetDealtDraggables() const { return m_dealtDraggables; }
    std::vector<CDragAnimation*> GetBoxes() const;
    std::vector<CDragAnimation*> GetPieces() const; // the draggable ones
    int GetDealtPairs() const { return m_nDealtPairs; }
    int GetMatched() const { return m_nMatched; }
    int GetWrong() const { return m_nWrong; }
    int GetDealStart() const { return m_nDealStart; }
    int GetPairsPerDeal() const { return m_nPairsPerDeal; }
    CDragAnimation* GetHighlight() const { return m_pHighlight; }
    bool IsDealRecorded() const { return m_bDealRecorded; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Geometry {
        const char* boxArt;
        const char* pieceArt;
        framework::Rect box;   // x, y, right, bottom
        framework::Rect piece;
    };
    Geometry TypeGeometry() const;
    void SetupButtons(bool begun);
    void LogDeal() const; // the dealt boxes and pieces by key, in their order
    void SetPanelButton(TButtonFlex* button, const char* text, unsigned command, bool shown);
    void PlayChapterSound(const std::string& name, int tag, bool noWait);
    void RecordDeal(int section);
    const CDATACDragManager* FindRow(const CDragAnimation* box, const CDragAnimation* piece) const;
    void SetHighlight(CDragAnimation* target);
    CDragAnimation* FromParam(WPARAM wParam) const;
    void LoadPicture(CDragAnimation& window, const std::string& name, bool global);

    framework::Rect m_rcActivity;
    int m_nDragAndMatch = 0;
    std::string m_strInstructionSound;
    std::vector<Pair> m_pairs;
    int m_nPairsPerDeal = 0;
    int m_nDealStep = 0; // how far each deal moves the deal start on, below the number of pairs
    int m_nDealStart = 0;
    std::vector<CDATACStaticPrompts*> m_dealtStatics;
    std::vector<CDATACDraggablePrompts*> m_dealtDraggables;
    int m_nDealtPairs = 0;
    int m_nMatched = 0;
    int m_nWrong = 0;
    bool m_bDealRecorded = false;
    std::vector<std::unique_ptr<CDragAnimation>> m_pieces; // boxes first, then the draggable pieces
    std::vector<framework::Rect> m_pieceSlots;              // each draggable piece's place in the rows
    platform::ui::FontPtr m_font;
    TButtonFlex* m_pButton1 = nullptr; // the screen's
    TButtonFlex* m_pButton2 = nullptr;
    CDragAnimation* m_pHighlight = nullptr;
};
