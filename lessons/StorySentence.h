#pragma once
// The sentences of the story screen's pane: each one a speaker button and a hypertext static under the
// pane, with its segment in the movie and the page it is on; and the pane itself, a white picture
// window that hands its children's notifications on to the screen and shows the screen's tool tips.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/FrameworkTypes.h"
#include "framework/Picture.h"
#include "platform/ui/Font.h"

class THyperStatic;
class TPushButton;
class TToolTip;
class CStoryTextPane;

class CStorySentence {
public:
    CStorySentence(framework::COLORREF backColour, framework::COLORREF textColour, platform::ui::FontPtr font);
    ~CStorySentence();
    CStorySentence(const CStorySentence&) = delete;
    CStorySentence& operator=(const CStorySentence&) = delete;

    // The button shows on its page, the text on its page while texts are shown.
    void Show(bool onPage, bool showText);
    bool IsButton(const void* sender) const;

    int m_nEnd = 0;
    int m_nStart = 0;
    framework::COLORREF m_crBack;
    framework::COLORREF m_crText;
    platform::ui::FontPtr m_font;
    std::unique_ptr<THyperStatic> m_pText;
    std::unique_ptr<TPushButton> m_pButton; // none when the artwork is missing
    std::string m_strText;
    platform::ui::Rect m_rcText;
    int m_nPage = 1;
    CStoryTextPane* m_pPane = nullptr;
    std::uint32_t m_nKey = 0;
    unsigned m_nCommand = 0;
};

class CStoryTextPane : public TPicture {
public:
    // `screen` hears the children's notifications; `tips` is the screen's tool tip.
    CStoryTextPane(TWnd* screen, TToolTip* tips);
    ~CStoryTextPane() override;

    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    // Mouse messages from WM_MOUSEMOVE to WM_MBUTTONUP, double clicks left out: what the tool tip sees.
    static bool IsRelayedMouseMessage(unsigned message);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintFill();

    TWnd* m_pScreen;
    TToolTip* m_pTips;
};
