#pragma once
// The online catalog of downloadable chapters in the screen's own browser. A link of the online
// host's pages whose address holds "FTP=" starts that chapter's download in the download dialog
// instead of being followed; Back steps back through the pages opened.
#include <memory>
#include <optional>
#include <string>

#include "shell/CanvasMenuBase.h"

class DownloadDialog;
class TButtonFlex;
class TWebBrowser;

class CCanvasLessonsDownload : public CCanvasMenuBase {
public:
    static constexpr unsigned kBrowserId = 0xE900;
    static constexpr int kBackCommand = 100;

    CCanvasLessonsDownload();
    ~CCanvasLessonsDownload() override;

    std::string GetIntroPromptName() override;
    // Its art is the course's, whichever chapter is open (a downloaded one has a library of its own).
    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetPaletteName() override { return "ANI_IPAL"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // The catalog's address: every value percent-encoded; the port only when it is not 80.
    static std::string CatalogAddress(const std::string& host, int port, const std::string& clientId,
                                      const std::string& signInName, const std::string& programId);
    // The host of an address (no scheme, user or port), lower-cased; empty when it has none.
    static std::string HostOf(const std::string& address);
    // The download link an address carries: the text after its "FTP=", if it holds one.
    static std::optional<std::string> DownloadLinkOf(const std::string& address);
    // What the browser is about to open; true when the navigation is to be cancelled.
    bool OnBeforeNavigate(const std::string& address) override;

    TWebBrowser* GetBrowser() const { return m_pBrowser.get(); }
    TButtonFlex* GetBackButton() const { return m_pBack.get(); }
    DownloadDialog* GetDownloadDialog() const { return m_pDownload.get(); }
    const std::string& GetStartAddress() const { return m_strStartAddress; }
    const std::string& GetCurrentAddress() const { return m_strCurrentAddress; }
    bool BackEnabled() const { return m_bBackEnabled; }
    // The host download links are taken from (the online host unless set; tests set theirs).
    void SetOnlineHost(const std::string& host) { m_strOnlineHost = host; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnChoose(int commandId) override;

private:
    void StartDownload(const std::string& link);
    void EnableBack(bool enable);

    std::unique_ptr<TWebBrowser> m_pBrowser;
    std::unique_ptr<TButtonFlex> m_pPanel;
    std::unique_ptr<TButtonFlex> m_pBack;
    std::unique_ptr<DownloadDialog> m_pDownload;
    std::string m_strStartAddress;
    std::string m_strCurrentAddress;
    std::string m_strOnlineHost;
    bool m_bBackEnabled = false;
};
