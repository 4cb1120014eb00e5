#pragma once
// One row of the exercise screen's list: an activity of the open chapter, or the header above a run
// of activities of one category. Deleting the item destroys its row control.
#include <memory>
#include <string>

#include "framework/ButtonText.h"

class CActivityListItem {
public:
    // The type that marks a header row.
    static constexpr int kHeaderType = 99;

    CActivityListItem() = default;
    CActivityListItem(const CActivityListItem&) = delete;
    CActivityListItem& operator=(const CActivityListItem&) = delete;

    bool IsHeader() const { return m_nType == kHeaderType; }

    std::string m_strText; // the row's caption
    std::unique_ptr<TButtonText> m_btnRow; // the row's control, made when the list is laid out
    int m_nKey = 0;        // the chapter activity record (headers: the first record of their run)
    int m_nCategory = 0;   // 2, 5, 8...; the grammar topic's key on the grammar exercise screen
    int m_nType = 0;       // the activity type; 99 for a header
    int m_nGroup = 0;      // sort group: 1 vocabulary, 2 dialog, 3 other categories
    int m_nOrder = 0;      // display order of the record
    int m_nIndex = 0;      // position of the record in the chapter's activity list
};
