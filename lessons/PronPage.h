#pragma once
// One page of a pronunciation drill: its page button (a radio-style text button) and up to three
// columns, each a header button over a list of items. The screen owns the pages; the anchors that
// place the controls are the screen's.
#include <memory>
#include <vector>

#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "lessons/PronListBox.h"

class LayoutAnchor;

class CPronPage {
public:
    struct Column {
        std::unique_ptr<TButtonFlex> header;
        std::unique_ptr<CPronListBox> list;
        LayoutAnchor* headerAnchor = nullptr;
        LayoutAnchor* listAnchor = nullptr;
    };

    std::unique_ptr<TButtonText> m_pButton;
    LayoutAnchor* m_pButtonAnchor = nullptr;
    int m_nColumns = 0;
    std::vector<Column> m_aColumns;

    // Shows or hides every header and list.
    void ShowColumns(bool show) const;
    CPronListBox* FirstList() const { return m_aColumns.empty() ? nullptr : m_aColumns.front().list.get(); }
    CPronListBox* LastList() const { return m_aColumns.empty() ? nullptr : m_aColumns.back().list.get(); }
};
