#pragma once
// The dialog that removes a downloaded chapter: the installed chapters without headings, an
// Uninstall button that removes the chosen one, and a Done button.
#include <memory>
#include <string>
#include <vector>

#include "framework/PLVDialog.h"

class NetpackListBox;
class TPushButton;

class NetpackUninstallDialog : public PLVDialog {
public:
    static constexpr unsigned kTemplateId = 281;
    static constexpr unsigned kListId = 8;
    static constexpr unsigned kDoneId = 5;
    static constexpr unsigned kUninstallId = 6;

    explicit NetpackUninstallDialog(TWnd* parent);
    ~NetpackUninstallDialog() override;

    bool OnInitDialog() override;

    // Removes chapter `chapterId`: its library closed, its records removed from the course data;
    // the library is opened again when the course data refuses. True when the chapter was removed.
    static bool UninstallChapter(const std::string& chapterId);
    // The chapter's library and grammar folder removed from the learner's writable copy.
    static void RemoveChapterFiles(const std::string& chapterId);
    // The uninstaller run after a removal (the profile value "IUCHECK" of section "Path") and its
    // argument, the chapter's grammar folder; empty when no uninstaller is set.
    static std::vector<std::string> UninstallerArguments(const std::string& chapterId);
    // The removal of the chosen line's chapter; the dialog ends unless nothing was chosen.
    void UninstallChosen();

    NetpackListBox* GetList() const { return m_pList.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<NetpackListBox> m_pList;
    std::unique_ptr<TPushButton> m_pUninstall;
    std::unique_ptr<TPushButton> m_pDone;
};
