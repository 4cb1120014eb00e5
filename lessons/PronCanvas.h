#pragma once
// The pronunciation drills (alphabet, vowels, vowel combinations, consonants, consonant
// combinations), one class for the five screens: the variant's items in columns of lists, three
// columns to a page with radio-style page buttons; a click on an item plays its recording, shows its
// translation and makes it the record control's model; a column's header plays the whole column,
// one item a second after the other, until a click anywhere stops it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/EditBox.h"
#include "lessons/PronPage.h"

class CDATACVocabulary;
class TButtonTab;
class TSound;
class TSpeechRec;

class CPronCanvas : public TCanvas {
public:
    static constexpr int CMD_TRANSLATION = 111;
    static constexpr int CMD_FIRST_PAGE = 3942;
    static constexpr int CMD_MENU = 99999;
    static constexpr unsigned kTranslationId = 11;
    static constexpr unsigned kRecordControlId = 1311;
    static constexpr unsigned kFirstListId = 88898;
    static constexpr unsigned kPlayAllTimer = 1;
    static constexpr unsigned kPlayAllPauseMs = 1000;
    static constexpr int kColumnsPerPage = 3;

    // A drill: its title text, the vocabulary heading of its items, its speech context (empty: the
    // chapter's vocabulary grammar) and the record control's artwork.
    struct Variant {
        const char* title;
        std::uint32_t heading;
        const char* context;
        const char* background;
        const char* meter;
    };
    static const Variant& VariantOf(int variant);

    CPronCanvas();
    ~CPronCanvas() override;

    // ---- screen protocol ----
    void SetCanvasId(std::uint16_t id) override;
    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override;
    void DestroyObjects() override;
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;

    int SetCanvasValue(int value) { return m_nVariant = value; }
    void ShowPage(int page);

    // The caption parts of a note: the column header's and the page button's.
    static std::string HeaderPart(const std::string& note);
    static std::string PagePart(const std::string& note);
    // An item's entry text and expected phrase.
    static std::string EntryText(const CDATACVocabulary& item);
    static std::string ExpectedPhrase(const CDATACVocabulary& item);

    // ---- what tests and the walk read ----
    int GetVariant() const { return m_nVariant; }
    int GetLastPage() const { return m_nLastPage; }
    int GetCurPage() const { return m_nCurPage; }
    const std::vector<std::unique_ptr<CPronPage>>& GetPages() const { return m_aPages; }
    const CDATACVocabulary* GetCurItem() const { return m_pCurItem; }
    const std::string& GetTranslation() const { return m_strTranslation; }
    bool IsTranslationShown() const { return m_bShowTranslation; }
    bool IsPlayingAll() const { return m_pPlayAllList != nullptr; }
    int GetPlayAllEntry() const { return m_nPlayAllEntry; }
    TSound* GetItemSound() const { return m_pItemSound; }
    TSpeechRec* GetRecordControl() const { return m_pRecordControl.get(); }
    TEditBox* GetTranslationBox() const { return m_edTranslation.get(); }
    TButtonFlex* GetTranslationToggle() const { return m_pToggleTranslation.get(); }
    TButtonFlex* GetBar() const { return m_pBar.get(); }
    TButtonTab* GetHeading() const { return m_pTabHeading.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // An entry of the screen's control layout, or null.
    virtual const TCtrlInfo* LayoutEntry(const std::string& name) const { return GetCtrlInfo(name); }

    void BuildTranslationArea();
    void BuildPages();
    void LayoutColumns();
    void CreateRecordControl();
    void CentreRecordControl();
    void MakeRoomForRecordControl(const CPronPage& page, int right);
    void OnCommand(int command);
    void OnListSelect(HWND list);
    void SelectItem(CPronListBox* list, bool withSound);
    LRESULT OnPlayModel(TSpeechRec* rec);

    // The column play-through: each entry's prompt, its end, a one-second pause, the next entry.
    void PlayAll(CPronListBox* list);
    void PlayAllEntry();
    void OnPlayAllPromptEnded(WPARAM sequence);
    void OnPlayAllTimer();
    void EndPlayAll();

private:
    void OnHeaderClick(void* event);
    // The rectangle of a layout entry, or the fallback.
    Rect LayoutRect(const std::string& name, const Rect& fallback) const;
    void KillItemSound();
    void SetTranslationText(const std::string& text);
    void DestroyControls();

    int m_nVariant = 0;
    std::vector<std::unique_ptr<CPronPage>> m_aPages;
    int m_nLastPage = -1;
    int m_nCurPage = -1;
    CDATACVocabulary* m_pCurItem = nullptr;
    std::string m_strTranslation;
    bool m_bShowTranslation = true;
    bool m_bStopPlayAll = false;
    TSound* m_pItemSound = nullptr; // killed, never deleted, here
    std::unique_ptr<TSpeechRec> m_pRecordControl;
    std::unique_ptr<TEditBox> m_edTranslation;
    std::unique_ptr<TButtonFlex> m_pToggleTranslation;
    std::unique_ptr<TButtonFlex> m_pBar;
    std::unique_ptr<TButtonTab> m_pTabHeading;
    LayoutAnchor* m_pBoxAnchor = nullptr;
    unsigned m_nNextListId = kFirstListId;

    // The play-through in progress: its list (null when none), its entry, and the number that tells
    // this entry's prompt end from a late one.
    CPronListBox* m_pPlayAllList = nullptr;
    int m_nPlayAllEntry = 0;
    WPARAM m_nPlayAllSequence = 0;
};
