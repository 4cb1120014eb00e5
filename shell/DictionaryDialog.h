#pragma once
// The dictionary window: a modeless window over any screen that lists the course's words
// alphabetically or by topic, native word first or foreign word first, finds a word as the learner
// types and plays a word's recording when the learner picks it. Direction and topic are kept for the
// whole run, so a reopened dictionary shows what it showed last.
#include <array>
#include <memory>
#include <vector>

#include "framework/PLVDialog.h"
#include "platform/ui/Font.h"
#include "shell/DictionaryWords.h"

class CDictionaryEdit;
class CDictionaryList;
class DataList;
class CDragAnimation;
class TPushButton;
class TToggleButton;

// Posted to the main window when the dictionary window has closed: the frame lets go of it.
inline constexpr unsigned MSG_DICTIONARY_CLOSED = 0x80E8;

class CDictionaryDialog : public PLVDialog {
public:
    static constexpr unsigned kTemplateId = 145;
    static constexpr unsigned kTopicButtonId = 99;
    static constexpr unsigned kModeToggleId = 1082;
    static constexpr unsigned kDirectionToggleId = 1083;
    static constexpr unsigned kListId = 1084;
    static constexpr unsigned kEditId = 1085;
    static constexpr unsigned kCloseId = 1088;
    static constexpr unsigned kNativeLabelId = 2;
    static constexpr unsigned kForeignLabelId = 3;

    explicit CDictionaryDialog(TWnd* parent = nullptr);
    ~CDictionaryDialog() override;

    bool OnInitDialog() override;
    void OnCancel() override;
    // Escape closes the window as its close button does; Enter stays dropped, as in every dialog.
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    // The choices kept between openings (user-interface thread only).
    static dictionary::DictionaryState& State();

    const std::vector<dictionary::DictionaryRow>& GetRows() const { return m_rows; }
    bool IsTopicChooserShown() const { return m_bTopicChooser; }
    CDictionaryList* GetList() const { return m_pList.get(); }
    CDictionaryEdit* GetEdit() const { return m_pEdit.get(); }
    TToggleButton* GetDirectionToggle() const { return m_pDirection.get(); }
    TToggleButton* GetModeToggle() const { return m_pMode.get(); }
    TPushButton* GetTopicButton() const { return m_pTopicButton.get(); }
    CDragAnimation* GetLabel(int direction) const { return direction == 0 ? m_pLabelNative.get() : m_pLabelForeign.get(); }
    int GetSelectedRow() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct Lists {
        DataList* words = nullptr;
        DataList* topics = nullptr;
        DataList* links = nullptr;
    };
    Lists CourseLists() const;
    void CreateControls();
    void ApplyVisibility();
    // The keyboard focus to the search field, or to the list while the field is hidden.
    void TakeKeyboard();
    void ListWords();
    void ShowTopicChooser();
    void FillRows(std::vector<dictionary::DictionaryRow> rows);
    void Search(bool again);
    void PickRow();
    void PlayWord(std::uint32_t key);
    void OnModeToggle();
    void OnDirectionToggle();
    void OnPopupCommand(WPARAM item);
    LRESULT OnButtonUp(WPARAM id, LPARAM button);
    LRESULT OnLButtonDown(platform::ui::Point p);
    LRESULT OnMouseMove(platform::ui::Point p);
    LRESULT OnLButtonUp();
    // The hot area under the point: 0-3 (direction left/right, mode left/right), -1 for none.
    int HotAreaAt(platform::ui::Point p) const;

    std::vector<dictionary::DictionaryRow> m_rows;
    platform::ui::FontPtr m_font;
    std::unique_ptr<CDictionaryList> m_pList;
    std::unique_ptr<CDictionaryEdit> m_pEdit;
    std::unique_ptr<TPushButton> m_pClose;
    std::unique_ptr<TPushButton> m_pTopicButton;
    std::unique_ptr<TToggleButton> m_pDirection;
    std::unique_ptr<TToggleButton> m_pMode;
    std::unique_ptr<CDragAnimation> m_pLabelNative;  // "type in the native language", direction 0
    std::unique_ptr<CDragAnimation> m_pLabelForeign; // direction 1
    bool m_bTopicChooser = false;
    std::array<Rect, 4> m_rcHot{};
    bool m_bDragging = false;
    bool m_bOverHot = false;
    platform::ui::Point m_ptDragOrigin;
};
