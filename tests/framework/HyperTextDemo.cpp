#include "HyperTextDemo.h"

#include <chrono>
#include <thread>

#include "BuiltCourse.h"
#include "data/DictionaryRecords.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/HyperStatic.h"
#include "framework/ListCtrl.h"
#include "framework/ToolTip.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ListViewMessages.h"
#include "platform/ui/controls/ToolTip.h"

namespace hypertextdemo {
namespace {

namespace ui = platform::ui;

constexpr std::uint16_t kTextStyle = 10; // the controls demo's Arial 11 bold
constexpr std::uint32_t kStoryActivity = 6;

std::string builtData() { return builtcourse::dataFolder(); }

using builtcourse::records;

struct Story {
    std::string sentences, translations;
    std::vector<std::string> glosses, reverse; // "phrase:tip"
    std::vector<std::pair<std::string, std::string>> dictionary;
};

Story loadStory() {
    Story story;
    InfoManager info{""};
    info.m_strGlobalPath = builtData() + "global.plv";
    info.m_strChapterPath = builtData() + "CHAPTER01.PLV";
    if (!info.m_GlobalDataManager.LoadAll() || !info.m_ChapterDataManager.LoadAll()) return story;
    for (const auto* s : records<CDATACStoryAndAction>(info.m_ChapterDataManager.m_dlStoryAndAction)) {
        if (s->m_nActivityID != kStoryActivity) continue;
        story.sentences += (story.sentences.empty() ? "" : " ") + s->m_strText;
        story.translations += (story.translations.empty() ? "" : " ") + s->m_strText2;
    }
    for (const auto* w : records<CDATACWordByWord>(info.m_ChapterDataManager.m_dlWordByWord)) {
        story.glosses.push_back(w->m_strWord + ":" + w->m_strGloss);
        story.reverse.push_back(w->m_strGloss + ":" + w->m_strWord);
    }
    for (const auto* d : records<CDATAGDictionary>(info.m_GlobalDataManager.m_dlDictionary))
        story.dictionary.emplace_back(d->m_strWord1, d->m_strWord2);
    return story;
}

// The middle of the word `after` words past the first with this text.
ui::Point wordCentre(const THyperStatic& s, const std::string& word, int after = 0) {
    const auto& words = const_cast<THyperStatic&>(s).GetLayout().GetWords();
    for (std::size_t i = 0; i + after < words.size(); ++i) {
        if (words[i].text != word) continue;
        const ui::Rect r = words[i + after].rect;
        return ui::clientToScreen(s.GetSafeHwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    return {};
}

} // namespace

HyperTextScreen::HyperTextScreen() = default;

HyperTextScreen::~HyperTextScreen() { DestroyObjects(); }

void HyperTextScreen::DestroyObjects() {
    hot = nullptr;
    tip.reset();
    sentence.reset();
    translation.reset();
    list.reset();
}

void HyperTextScreen::ConstructObjects() {
    const Story story = loadStory();
    const auto hyper = [this](std::unique_ptr<THyperStatic>& s, const Rect& rect, unsigned id, const std::string& text,
                              const std::vector<std::string>& phrases) {
        s = std::make_unique<THyperStatic>(framework::PALETTERGB(0, 0, 0), framework::PALETTERGB(255, 255, 255), kTextStyle);
        s->SetHyperTextMode(true);
        s->Create("", ui::WS_VISIBLE, rect, this, id);
        s->GetLayout().SetHotFillColour(framework::PALETTERGB(0, 0, 128));
        s->GetLayout().SetHotTextColour(framework::PALETTERGB(255, 255, 255));
        s->SetText(text);
        s->GetLayout().AddHotPhrases(phrases);
    };
    hyper(sentence, Rect::fromSize(20, 20, 520, 150), kSentenceId, story.sentences, story.glosses);
    hyper(translation, Rect::fromSize(20, 190, 520, 150), kTranslationId, story.translations, story.reverse);

    list = std::make_unique<TListCtrl>();
    list->Create(ui::WS_VISIBLE | ui::WS_BORDER | ui::LVS_REPORT | ui::LVS_SINGLESEL, Rect::fromSize(560, 20, 220, 500),
                 this, kListId);
    list->SetTextStyle(kTextStyle);
    list->InsertColumn(0, "English", 100);
    ui::sendMessage(list->GetSafeHwnd(), ui::LVM_INSERTCOLUMN, 1, [] {
        static char heading[] = "Espa\xF1ol";
        static ui::LVCOLUMN c;
        c.mask = ui::LVCF_TEXT | ui::LVCF_WIDTH;
        c.cx = 100;
        c.pszText = heading;
        return reinterpret_cast<ui::LPARAM>(&c);
    }());
    for (const auto& [english, spanish] : story.dictionary) {
        const int row = list->InsertItem(list->GetItemCount(), english);
        std::string text = spanish;
        ui::LVITEM item;
        item.mask = ui::LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = 1;
        item.pszText = text.data();
        ui::sendMessage(list->GetSafeHwnd(), ui::LVM_SETITEM, 0, reinterpret_cast<ui::LPARAM>(&item));
    }

    // As the lesson screens set theirs up: shown at once, kept up, as wide as the tip.
    tip = std::make_unique<TToolTip>(0, 0);
    tip->Create(this);
    tip->SetMaxTipWidth(32767);
    tip->SetDelayTime(ui::TTDT_AUTOPOP, 32767);
    tip->SetDelayTime(ui::TTDT_INITIAL, 10);
    tip->SetDelayTime(ui::TTDT_RESHOW, 10);
    tip->AddTool(sentence.get(), this);
    tip->AddTool(translation.get(), this);
    tip->Activate(false);
}

bool HyperTextScreen::TipShown() const { return tip && ui::isWindowVisible(tip->GetSafeHwnd()); }

bool HyperTextScreen::Busy() const { return hot && !hot->GetTip().empty() && !TipShown(); }

ui::LRESULT HyperTextScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_HYPERTEXT) {
        hot = dynamic_cast<THyperStatic*>(TWnd::FromHandle(HWND::fromParam(static_cast<std::uintptr_t>(lParam))));
        if (wParam == HYPERTEXT_CHANGED && hot) {
            tip->Reset(); // the new tip shows at once
            ui::MSG move;
            move.hwnd = hot->GetSafeHwnd();
            move.message = ui::WM_MOUSEMOVE;
            move.pt = ui::getCursorPos();
            tip->RelayEvent(move);
        } else {
            tip->Activate(false);
        }
        return 0;
    }
    if (message == ui::WM_NOTIFY) {
        auto* info = reinterpret_cast<ui::NMTTDISPINFO*>(lParam);
        if (info && info->hdr.code == ui::TTN_NEEDTEXT) {
            const std::string text = hot ? hot->GetTip() : std::string();
            tipsAsked.push_back(text);
            info->lpszText = const_cast<char*>(tip->FormatText(text));
            return 1;
        }
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}

bool ShowScreen(TFrameWindow& frame, controlsdemo::DemoBar& bar) {
    if (!frame.CreateFrame(0)) return false;
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    if (!bar.Create(&frame, "DEFAULT")) return false;
    bar.SetHeights(24, 24, 24);
    ui::showWindow(bar.GetSafeHwnd(), ui::SW_SHOW);
    frame.RegisterCanvas<HyperTextScreen>("HyperTextScreen", kScreenId, 0, "BCK_HOME");
    if (!frame.ActivateCanvasById(kScreenId)) return false;
    frame.RecalcBars();
    return true;
}

std::vector<Step> Script(const HyperTextScreen& s) {
    return {
        {"park the pointer", {795, 595}},
        {"over \"next\" of \"next to\"", wordCentre(*s.sentence, "next")},
        {"over \"to\", the same phrase", wordCentre(*s.sentence, "next", 1)},
        {"over \"taxi\"", wordCentre(*s.sentence, "taxi?")},
        {"over \"al\" of \"al lado de\"", wordCentre(*s.translation, "al")},
        {"over a word without a gloss", wordCentre(*s.translation, "Gracias.")},
        {"out of the texts", {540, 560}},
    };
}

void Settle(ui::Desktop& desk, const HyperTextScreen& screen, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        desk.pumpPending();
        if (!screen.Busy()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    desk.pumpPending();
}

} // namespace hypertextdemo
