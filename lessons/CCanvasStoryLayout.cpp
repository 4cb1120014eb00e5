// The story screen's sentences: laid out from the chapter's records into the pane, and their hot
// words' tips.
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/Animation.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "framework/ToolTip.h"
#include "lessons/CCanvasStory.h"
#include "platform/core/Log.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/ToolTip.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kSpeakerArtwork = "ANI_BUTTONS_SPEAKER";
constexpr const char* kNoSoundArtwork = "ANI_STORY_NO_MOVIE_SOUND";
// What a sentence counts as when nothing can measure it.
constexpr int kUnmeasuredHeight = 20;
constexpr std::uint16_t kSentenceTextStyle = 1;

// The first frame's size of an artwork loaded into `animation`; 0 x 0 when it cannot be loaded.
ui::Size FirstFrameSize(CAnimation& animation, const std::string& name) {
    if (!animation.LoadAnimation(name, 1, 0)) return {0, 0};
    const TResourceAnimation* resource = animation.GetAnimation();
    if (!resource || resource->GetFrames().empty()) return {0, 0};
    const TFrame& frame = resource->GetFrames().front();
    return {frame.m_nWidth, frame.m_nHeight};
}

} // namespace

int CCanvasStory::ArtworkWidth(const std::string& name) const {
    CAnimation probe;
    return FirstFrameSize(probe, name).cx;
}

void CCanvasStory::LayoutSentences(std::uint32_t activityKey) {
    InfoManager* info = Info();
    if (!info) return;
    const ui::Rect client = m_pPane && m_pPane->HasWindow() ? ui::getClientRect(m_pPane->GetSafeHwnd()) : m_rcPane;
    m_nPageCount = 1;
    m_fontSentence = CreatePointFont(nullptr, ::GetLayoutMode() == 0 ? kSentencePoints640 : kSentencePoints,
                                     kTextFace, 400, false, 0);

    // One scratch surface measures every sentence in the sentence font.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(m_fontSentence);
    // The sentence's text lays its lines out a font height and its external leading apart.
    const ui::TEXTMETRIC metrics = dc.getTextMetrics();
    const auto measure = [this, &dc, &metrics](std::string_view text, int width) {
        if (m_measure) return m_measure(text, width);
        if (!m_fontSentence) return kUnmeasuredHeight;
        ui::Rect box{0, 0, std::max(width, 1), 0};
        dc.drawText(text, box, ui::DT_CALCRECT | ui::DT_WORDBREAK);
        const int lines = metrics.tmHeight > 0 ? box.height() / metrics.tmHeight : 0;
        return box.height() + std::max(0, lines - 1) * metrics.tmExternalLeading;
    };
    m_nLineHeight = measure("Test", client.width());

    StoryLayoutInput in;
    in.records = StoryRecordsOf<CDATACStoryAndAction>(info->m_ChapterDataManager.m_dlStoryAndAction);
    in.words = StoryRecordsOf<CDATACWordByWord>(info->m_ChapterDataManager.m_dlWordByWord);
    in.activityKey = activityKey;
    in.paneClient = client;
    // Both artworks are looked at once, before the first sentence is measured.
    in.speakerWidth = ArtworkWidth(kSpeakerArtwork);
    in.noSoundWidth = ArtworkWidth(kNoSoundArtwork);
    in.lineHeight = m_nLineHeight;
    in.hotWords = GetAppInt("FOREIGN_IS_NATIVE") == 0;
    in.measure = measure;
    const StoryPlan plan = PlanStory(in);

    m_rcPane = {client.left + kStoryPaneMargin, client.top + kStoryPaneMargin, client.right - kStoryPaneMargin,
                client.bottom - kStoryPaneMargin};
    m_nPageCount = plan.pageCount;
    m_nFirstStart = plan.firstStart;
    m_nFirstEnd = plan.firstEnd;
    m_nStoryStart = plan.storyStart;
    m_nStoryEnd = plan.storyEnd;
    for (const StorySentencePlan& s : plan.sentences) {
        CreateSentence(s);
        CStorySentence* made = m_lstStorySentences.back().get();
        if (m_ttTips && made->m_pText) m_ttTips->AddTool(made->m_pText.get(), this);
        if (!m_pFirstSentence) {
            m_pFirstSentence = made;
            m_pCurrentSentence = made;
        }
    }
    m_posNext = m_lstStorySentences.begin();
}

void CCanvasStory::CreateSentence(const StorySentencePlan& plan) {
    auto s = std::make_unique<CStorySentence>(GetAppColor("WHITE_BACKGROUND"), GetAppColor("BLACK"), m_fontSentence);
    s->m_strText = plan.shown;
    s->m_nKey = plan.record ? plan.record->m_nID : 0;
    s->m_nCommand = plan.command;
    s->m_nPage = plan.page;
    s->m_pPane = m_pPane.get();
    s->m_nStart = plan.start;
    s->m_nEnd = plan.end;
    const ui::Rect& r = plan.rect;

    // The speaker button at the sentence's top left, as large as its artwork; the text right of it,
    // hot where the chapter explains a word. The button is made last, so it lies over the text.
    auto button = std::make_unique<TPushButton>();
    const ui::Size size = FirstFrameSize(*button, plan.noMovieSound ? kNoSoundArtwork : kSpeakerArtwork);
    const int w = size.cx > 0 ? size.cx : 0;

    s->m_rcText = {r.left + w + kStoryTextGap, r.top, r.right, r.bottom};
    s->m_pText = std::make_unique<THyperStatic>(s->m_crText, s->m_crBack, kSentenceTextStyle);
    THyperStatic& text = *s->m_pText;
    text.SetFont(m_fontSentence);
    text.SetHyperTextMode(true);
    TextLayout& layout = text.GetLayout();
    layout.SetBox(0, 0, s->m_rcText.width(), s->m_rcText.height());
    layout.SetTextColour(GetAppColor("BLACK_TEXT"));
    layout.SetBackColour(GetAppColor("WHITE_BACKGROUND"));
    layout.SetHotFillColour(GetAppColor("WHITE_TEXT"));
    layout.SetHotTextColour(GetAppColor("BLACK_TEXT"));
    if (m_pPane) {
        text.Create("", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_NOTIFY, s->m_rcText, m_pPane.get(), s->m_nKey);
        if (text.HasWindow())
            ui::desktop().setExStyle(text.GetSafeHwnd(),
                                     ui::desktop().getExStyle(text.GetSafeHwnd()) | ui::WS_EX_TRANSPARENT);
    }
    text.SetText(s->m_strText);
    for (const auto& [phrase, tip] : plan.hotPhrases) layout.AddHotPhrase(phrase, tip);
    text.SetTextColour(s->m_crText, false);
    text.SetBackColour(s->m_crBack, false);

    // Without its artwork the sentence has no button.
    if (w > 0 && m_pPane) {
        const ui::Rect at{r.left, r.top, r.left + size.cx, r.top + size.cy};
        if (button->CreateAt(m_pPane.get(), &at, 0, plan.command, 0, KEY_TOP_LEFT)) s->m_pButton = std::move(button);
    }

    s->Show(plan.page == 1, m_bShowText);
    m_lstStorySentences.push_back(std::move(s));
}

ui::LRESULT CCanvasStory::OnHyperText(WPARAM wParam, LPARAM lParam) {
    m_pHotStatic = dynamic_cast<THyperStatic*>(TWnd::FromHandle(ui::HWND::fromParam(static_cast<std::uintptr_t>(lParam))));
    if (!m_ttTips) return 0;
    if (wParam == HYPERTEXT_CHANGED && m_pHotStatic) {
        m_ttTips->Reset();
        // The pointer may rest from here on: the tool tip sees where it is now, so the tip shows
        // without a further move.
        ui::MSG move;
        move.hwnd = m_pHotStatic->GetSafeHwnd();
        move.message = ui::WM_MOUSEMOVE;
        move.pt = ui::getCursorPos();
        m_ttTips->RelayEvent(move);
    } else {
        m_ttTips->Activate(false);
    }
    return 0;
}

ui::LRESULT CCanvasStory::OnNeedText(LPARAM lParam) {
    auto* info = reinterpret_cast<ui::NMTTDISPINFO*>(lParam);
    const std::string tip = m_pHotStatic ? m_pHotStatic->GetTip() : std::string();
    if (info && m_ttTips) info->lpszText = const_cast<char*>(m_ttTips->FormatText(tip));
    if (!tip.empty()) LogInfo("Story:  Tip \"%s\"", tip.c_str());
    return 1;
}
