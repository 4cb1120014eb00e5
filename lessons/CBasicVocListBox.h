#pragma once
// A word list of the basic vocabulary screens: an owner-drawn list whose selection changes reach its
// parent as MSG_VOCLIST_SELECT, wParam the list's window handle and lParam the way the learner was
// moving (1 with the Up key held, 2 with the Down key held, else 0). Each row's data is its
// vocabulary record, or none for a heading row.
#include "framework/OwnerDrawListBox.h"

class CDATACVocabulary;

inline constexpr unsigned MSG_VOCLIST_SELECT = 0x8020;

class CBasicVocListBox : public TOWNERDRAWLB {
public:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Appends a row for a record (null: no record) with the line kind given.
    int AddRow(const std::string& text, int kind, CDATACVocabulary* record);
    int GetCount() const;
    int GetCurSel() const;
    void SetCurSel(int index) const;
    // The record of a row; null for a heading row or outside the list.
    CDATACVocabulary* GetWord(int index) const;
    // A heading row (its line kind); false outside the list.
    bool IsHeading(int index) const;
    // The way the learner is moving through the list now (see above).
    static LPARAM Direction();
};
