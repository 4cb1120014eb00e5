#pragma once
// The outcome of a test as a popup: the right answers, the questions and the score in percent, with
// an OK button.
#include <array>
#include <memory>
#include <string>

#include "exercises/PopupDialog.h"

class THyperStatic;

class CResultsDialog : public CPopupDialog {
public:
    // The top of the OK button, centred across the dialog.
    static constexpr int kOkButtonTop = 180;

    CResultsDialog(int total, int correct, TWnd* parent, const std::string& backdropName);
    ~CResultsDialog() override;

    bool OnInitDialog() override;

    // 0 without questions, else the right answers in percent (the fraction dropped).
    static int Score(int total, int correct);
    int GetTotal() const { return m_nTotal; }
    int GetCorrect() const { return m_nCorrect; }
    // The three lines shown (the right answers, the questions, the score).
    THyperStatic* GetLine(int n) const { return m_statics[static_cast<std::size_t>(n) + 1].get(); }

private:
    // The width of the client area as the dialog shows.
    int ShownWidth() const;

    // The first static is kept but not shown.
    std::array<std::unique_ptr<THyperStatic>, 4> m_statics;
    int m_nTotal;
    int m_nCorrect;
};
