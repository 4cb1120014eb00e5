#pragma once
// The dictionary window's search field: a click in it tells the window to search again from the
// row after the selection.
#include "framework/EditBox.h"

class CDictionaryEdit : public TEditBox {
public:
    static constexpr unsigned kId = 1085;
    CDictionaryEdit(COLORREF text, COLORREF back);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
