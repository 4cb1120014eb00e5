#pragma once
// The online services: the study plan, the study group and the course's web page, each opened in
// the learner's web browser. The study plan and the study group first send the learner's progress
// to the service, so that their pages can show it. A label and a picture describe the service under
// the mouse.
#include <memory>
#include <string>

#include "framework/ButtonText.h"
#include "shell/CanvasMenuBase.h"

class TMenuButtonList;
class TPicture;

class CCanvasOnline : public CCanvasMenuBase {
public:
    enum Service { kStudyPlan = 1, kStudyGroup = 2, kWebPage = 3 };

    CCanvasOnline();
    ~CCanvasOnline() override;

    std::string GetPaletteName() override { return "ANI_ONLINE_STUDYPLAN"; }
    // The service pictures live in the course's global library, which a chapter's library would hide.
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;

    // The page of a service, every value percent-encoded; the port only when it is not 80. Empty for
    // no service.
    static std::string ServiceAddress(int service, const std::string& host, int port, const std::string& clientId,
                                      const std::string& signInName);
    // The label and the picture for the entry under the mouse (0: none).
    void ShowHover(int service);
    // Opens a service: the export first for the study plan and group; the page to the learner's
    // browser. True when the browser was started.
    bool OpenService(int service);

    std::string GetLabelText() const { return m_label.GetText(); }
    const std::string& GetPictureName() const { return m_strPicture; }
    const std::string& GetLastAddress() const { return m_strLastAddress; }
    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    // The two rule lines, in client coordinates: the horizontal one, then the vertical one.
    struct Line {
        platform::ui::Point from, to;
    };
    bool GetRuleLines(Line& horizontal, Line& vertical) const;

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowHover(0); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void OnEntryHover(void* event);
    void SetLabel(const std::string& text);

    TButtonText m_label{0x10}; // word break: the descriptions take several lines
    std::unique_ptr<TMenuButtonList> m_pMenu;
    std::unique_ptr<TPicture> m_pPicture;
    std::string m_strPicture;
    std::string m_strLastAddress;
};
