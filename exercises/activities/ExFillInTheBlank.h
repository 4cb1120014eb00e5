#pragma once
// The fill-in-the-blank activity (types 8 to 11): numbered sentences with gaps that the learner fills
// from a drop-down list of the gap's alternatives or by typing. Every filled gap is checked and
// coloured at once; when all are right the answers are shown and the run is recorded. In the reading
// category a reading text with translation tips stands above the questions.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "exercises/ActivityTable.h"
#include "exercises/ExerciseBase.h"
#include "exercises/activities/FIBLayout.h"
#include "framework/Callback.h"
#include "platform/ui/Font.h"

class CDATACQuestions;
class SortedDataMap;
class TButton;
class TButtonFlex;
class TEditBox;
class THyperStatic;
class TPopupMenu;
class TPushButton;

// One text piece, gap box (with its drop-down button) or speaker button of a question page.
class CFIBPiece {
public:
    CFIBPiece();
    ~CFIBPiece();

    std::string m_strNumber;
    const CDATACQuestions* m_pQuestion = nullptr;
    framework::Rect m_rc;
    int m_nPage = 0;
    std::string m_strGap;
    std::string m_strSaved;
    std::unique_ptr<THyperStatic> m_pLabel;
    std::unique_ptr<TEditBox> m_pBox;
    std::unique_ptr<TPushButton> m_pButton;
};

// One page of the reading text.
class CFIBReadingPage {
public:
    CFIBReadingPage();
    ~CFIBReadingPage();

    int m_nIndex = 0;
    std::string m_strText;
    std::unique_ptr<THyperStatic> m_pStatic;
};

class CExFillInTheBlank : public CExerciseBase {
public:
    static constexpr unsigned kTemplate = 180;
    static constexpr int kFirstType = 8;
    static constexpr int kLastType = 11;
    static constexpr int kReadingCategory = 5;

    // Commands (the panel buttons' less 20000).
    static constexpr unsigned kCommandMore = 1565;
    static constexpr unsigned kCommandPrevious = 1567;
    static constexpr unsigned kCommandAnswers = 1569;
    static constexpr unsigned kCommandReadingUp = 1651;
    static constexpr unsigned kCommandReadingDown = 1652;
    static constexpr unsigned kCommandStartNew = 61262;
    static constexpr unsigned kDropDownBase = 1000;

    CExFillInTheBlank(CCanvasExercise* screen, int category, int activityKey, int type);
    // The dialog of an exercise row. The category is the activity record's own: on the grammar
    // exercise screens a row's category is its topic's key.
    static std::unique_ptr<CExerciseBase> Make(const ActivityRequest& request);
    ~CExFillInTheBlank() override;

    bool OnInitDialog() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) override;
    std::string GetToolTipText() override;
    void OnShow() override;
    int OnHide() override;
    int OnExerciseCommand(unsigned command, int value) override;
    // Room for a later addition; nothing calls it.
    virtual void OnReserved() {}

    // What the tests and the walk look at.
    const std::vector<std::unique_ptr<CFIBPiece>>& GetPieces() const { return m_lstPieces; }
    const std::vector<std::unique_ptr<CFIBReadingPage>>& GetReadingPages() const { return m_apReadingPages; }
    TPopupMenu* GetPopup() const { return m_pPopup.get(); }
    TPushButton* GetReadingUp() const { return m_pReadingUp.get(); }
    TPushButton* GetReadingDown() const { return m_pReadingDown.get(); }
    int GetPage() const { return m_nPage; }
    int GetLastPage() const { return m_nLastPage; }
    int GetReadingPage() const { return m_nReadingPage; }
    int GetLastReadingPage() const { return m_nLastReadingPage; }
    int GetBlankCount() const { return m_nBlankCount; }
    bool AnswersShown() const { return m_bAnswersShown; }
    bool Completed() const { return m_bCompleted; }
    bool CharBarShown() const { return m_bCharBarShown; }
    const framework::Rect& GetQuestionArea() const { return m_rcArea; }
    const framework::Rect& GetReadingArea() const { return m_rcReading; }
    int GetCategory() const { return m_nCategory; }
    // A drop-down choice as the list reports it: `item` of the list opened from `button`.
    void ApplyAlternative(TPushButton* button, const std::string& text);
    // The gap's check when its box loses the focus.
    void CheckTypedAnswer(void* args);

protected:
    platform::ui::LRESULT WindowProc(platform::ui::UINT message, platform::ui::WPARAM wParam,
                                     platform::ui::LPARAM lParam) override;

private:
    void Measure();
    void BuildReadingPages();
    void BuildQuestionPages();
    void MakePieces(const fib::FIBLayoutResult& layout);
    void ShowPage(int page);
    void ShowReadingPage(int page);
    void DeletePieces();
    void DeleteReadingPages();
    void OpenAlternatives(TPushButton* sender);
    void PlayQuestionSound(unsigned key);
    void PlayAnswerSound(const CFIBPiece& piece);
    void PlaySound(const std::string& name);
    void ColourBox(CFIBPiece& piece, const std::string& text);
    void CheckComplete();
    void ToggleAnswers();
    void NextPage(int step);
    void NextReadingPage(int step);
    bool ChecksOnFocusLoss() const;
    CFIBPiece* PieceOfButton(const TPushButton* button) const;
    CFIBPiece* PieceOfSender(const TButton* sender) const;

    int m_nCategory;
    int m_nActivityKey;
    int m_nType;
    SortedDataMap* m_pQuestions = nullptr;
    std::vector<std::unique_ptr<CFIBPiece>> m_lstPieces;
    std::unique_ptr<TPopupMenu> m_pPopup;
    std::vector<std::unique_ptr<CFIBReadingPage>> m_apReadingPages;
    int m_nReadingPage = 0;
    int m_nLastReadingPage = 0;
    int m_nPage = 0;
    int m_nLastPage = 0;
    int m_nBlankCount = 0;
    bool m_bAnswersShown = false;
    bool m_bCompleted = false;
    bool m_bCharBarShown = false;
    TButtonFlex* m_pAnswerButton = nullptr;
    TButtonFlex* m_pMoreButton = nullptr;
    TButtonFlex* m_pPreviousButton = nullptr;
    std::unique_ptr<TPushButton> m_pReadingUp;
    std::unique_ptr<TPushButton> m_pReadingDown;
    std::unique_ptr<TPushButton> m_pStartNew;
    platform::ui::FontPtr m_font;
    fib::FIBMetrics m_metrics;
    bool m_bMeasured = false;
    bool m_bStylesRead = false;
    platform::ui::DWORD m_dwEditStyle = 0;
    platform::ui::DWORD m_dwReadingStyle = 0;
    framework::Rect m_rcArea;
    framework::Rect m_rcReading;
    const TButton* m_pPressedButton = nullptr; // the sender of the drop-down command being handled
    TCallbackFor<CExFillInTheBlank> m_changeCallback;
};
