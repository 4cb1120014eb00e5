#pragma once
// A column of pronunciation items: an owner-drawn list whose selection changes reach its parent
// as MSG_PRONLIST_SELECT (wParam the list's window handle). Each entry's data is its vocabulary record.
#include "framework/OwnerDrawListBox.h"

class CDATACVocabulary;

class CPronListBox : public TOWNERDRAWLB {
public:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Appends an entry for a record.
    int AddEntry(const std::string& text, CDATACVocabulary* record);
    int GetCount() const;
    int GetCurSel() const;
    void SetCurSel(int index) const;
    // The record of an entry; null outside the list.
    CDATACVocabulary* GetEntry(int index) const;
};
