#pragma once
// The help: the course's page for a context shown in the program's own web browser, in a window of
// its own over the main frame with the text of HELP as its caption and a close button. The window
// is made at the first help and kept; closing it (its button or Escape) hides it.
#include <memory>
#include <string>

#include "framework/Dialog.h"

class TWebBrowser;

class CHelpWindow : public CDialog {
public:
    // Under the help's own screen id: the window's template, registered with the first window.
    static constexpr unsigned kTemplateId = 311;
    static constexpr unsigned kBrowserId = 1001;

    explicit CHelpWindow(TWnd* parent);
    ~CHelpWindow() override;

    // Shows the page of `context`, making the window first when there is none.
    bool ShowContext(int context);
    // The course's page for a context: DATA\HTML\help<context>.html, else the help's contents page
    // DATA\HTML\help.html.
    static std::string PageFor(int context);
    const std::string& GetPage() const { return m_strPage; }
    TWebBrowser* GetBrowser() const { return m_pBrowser.get(); }

    bool OnInitDialog() override;
    void OnCancel() override;
    // The program's loop runs no dialog keys for a window it did not open as modal: Escape, Enter
    // and Tab are the window's own here.
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    static platform::ui::DialogTemplate MakeTemplate();

private:
    std::unique_ptr<TWebBrowser> m_pBrowser;
    std::string m_strPage;
    bool m_bInDialogKeys = false;
};
