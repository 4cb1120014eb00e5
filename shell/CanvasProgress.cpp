/*
 * Fills a list of lessons and, for the selected one, a report of the learner's results.
 * ConstructObjects builds the controls and adds the course rows once; each activation then
 * replaces the downloaded lessons at the end of the list, selects the row of the open lesson and
 * shows its report. A later change of selection arrives as WM_COMMAND and takes the same path
 * through ShowReport and BuildReport. The list box and m_rowCodes run in parallel, so a row index
 * found in one is used in the other and both must change together.
 */
#include "shell/CanvasProgress.h"

#include <cstdio>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/ButtonTab.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/OwnerDrawListBox.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/CanvasMenuBase.h"
#include "shell/DownloadedLessons.h"
#include "shell/MainApp.h"
#include "shell/Progress.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

constexpr const char* kCheckBitmap = "IDB_CHECK";

// Size and position modes of an anchor set against the reference client area.
std::unique_ptr<LayoutAnchor> anchorAt(const IAnchorParent* parent, const Rect& reference, int sizeMode, int positionMode,
                                       Rect& placed) {
    auto anchor = shell::MakeMenuAnchor(parent, reference, sizeMode, positionMode);
    placed = shell::ApplyAnchor(*anchor);
    return anchor;
}

// The walk over the records cannot stop early, so `found` keeps the first match from being
// overwritten by a later one. The result is empty when no record has the code, which
// OnCanvasSetActive takes as a sign that the chapter has no row of its own among the courses.
std::string lessonTitle(InfoManager& info, const std::string& code) {
    std::string title;
    bool found = false;
    info.m_GlobalDataManager.m_dlCourseItems.ForEach([&](CDATABase* record) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
        if (!found && item && item->m_strChapter == code) {
            title = item->m_strTitle;
            found = true;
        }
    });
    return title;
}

} // namespace

CCanvasProgress::CCanvasProgress() = default;

// Defined here because the header only forward-declares the control classes, and unique_ptr needs
// the complete types to delete them.
CCanvasProgress::~CCanvasProgress() {
    m_pLessons.reset();
    m_pLessonTab.reset();
    m_pTitleTab.reset();
    m_pReport.reset();
}

void CCanvasProgress::ConstructObjects() {
    const int row = g_nRowHeight;
    const ui::DWORD listStyle = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_NOTIFY |
                                ui::LBS_HASSTRINGS | ui::LBS_NOINTEGRALHEIGHT;
    Rect r;
    // The lesson list grows with the screen from its fixed top-left corner.
    auto lessonAnchor = anchorAt(this, {25, 50, 345, 360}, 3, 0, r);
    m_pLessons = std::make_unique<TOWNERDRAWLB>();
    m_pLessons->Create(listStyle, r, this, kLessonListId, 1, 2, 3, 4);
    AddAnchor(m_pLessons->GetSafeHwnd(), std::move(lessonAnchor));

    auto reportAnchor = anchorAt(this, {375, 50, 605, 360}, 3, 1, r);
    m_pReport = std::make_unique<TOWNERDRAWLB>();
    m_pReport->Create(listStyle, r, this, kReportId, 1, 2, 3, 4);
    m_pReport->SetNoteBitmaps(kCheckBitmap, kCheckBitmap);
    AddAnchor(m_pReport->GetSafeHwnd(), std::move(reportAnchor));

    // Each tab sits directly on top of its list: its reference rectangle ends at 50, where the
    // list begins, and starts one row height above. `r` is shared scratch space, overwritten by
    // each anchorAt call, so it must be used before the next one.
    auto makeTab = [&](std::unique_ptr<TButtonTab>& tab, const char* key, const Rect& reference, int positionMode) {
        auto anchor = anchorAt(this, reference, 1, positionMode, r);
        tab = std::make_unique<TButtonTab>();
        tab->Create(GetAppString(key), r.left, r.top, r.right, r.bottom, this, 31, "DEFAULT");
        tab->SetMouseInput(0);
        tab->SetSelected(1);
        AddAnchor(tab->GetSafeHwnd(), std::move(anchor));
    };
    makeTab(m_pLessonTab, "LESSONS", {25, 50 - row, 345, 50}, 0);
    FillLessons();
    makeTab(m_pTitleTab, "DEF_TITLE", {375, 50 - row, 605, 50}, 1);

    for (TWnd* control : std::initializer_list<TWnd*>{m_pLessons.get(), m_pLessonTab.get(), m_pTitleTab.get(), m_pReport.get()})
        if (control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
}

// The only place that adds rows, which keeps the list and m_rowCodes at equal length. A negative
// `at` appends; otherwise the row goes in before index `at` and the later ones move down. Headings
// are given an empty code.
void CCanvasProgress::AddLessonRow(int at, const std::string& text, bool heading, const std::string& code) {
    const int kind = heading ? TOWNERDRAWLB::LINE_HEADING : TOWNERDRAWLB::LINE_NORMAL;
    if (at < 0) {
        m_pLessons->AddItem(text, kind, 0);
        m_rowCodes.push_back(code);
    } else {
        m_pLessons->InsertItem(at, text, kind, 0);
        m_rowCodes.insert(m_rowCodes.begin() + at, code);
    }
}

// Adds to whatever rows are present without clearing them, so it expects an empty list.
void CCanvasProgress::FillLessons() {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info || !m_pLessons) return;
    // While this is -1, FillDownloadedLessons and FindDownloadedRow do nothing, so the downloaded
    // part cannot be touched before the course rows are complete.
    m_nDownloadedRow = -1;
    GlobalDataManager& global = info->m_GlobalDataManager;
    global.m_dlCourses.ForEach([&](CDATABase* record) {
        const auto* course = dynamic_cast<const CDATAGCourse*>(record);
        if (!course) return;
        // The basic course stands at the top, whatever the courses' order.
        const bool basic = course->m_nID == 1;
        // The basic course is inserted at a moving index and the others are appended. If a course
        // with three rows was added earlier and the basic course has two lessons, its heading goes
        // to 0 and its lessons to 1 and 2, and the earlier rows move to 3, 4 and 5.
        int at = basic ? 0 : -1;
        AddLessonRow(at, course->m_strTitle, true, {});
        if (basic) ++at;
        global.m_dlCourseItems.ForEach([&](CDATABase* itemRecord) {
            const auto* item = dynamic_cast<const CDATAGCourseItems*>(itemRecord);
            if (!item || item->m_nCourse != static_cast<std::int32_t>(course->m_nID)) return;
            AddLessonRow(at, item->m_strTitle, false, item->m_strChapter);
            if (basic) ++at;
        });
    });
    // The downloaded lessons follow, filled at every activation.
    m_nDownloadedRow = static_cast<int>(m_rowCodes.size());
}

void CCanvasProgress::FillDownloadedLessons() {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info || !m_pLessons || m_nDownloadedRow < 0) return;
    // The downloaded lessons installed now, under their own heading after the courses: a lesson
    // installed or uninstalled since the last visit gains or loses its row.
    while (static_cast<int>(m_rowCodes.size()) > m_nDownloadedRow) {
        // Rows are removed from the end, so the indexes of the course rows before them never
        // shift.
        m_pLessons->DeleteItem(static_cast<int>(m_rowCodes.size()) - 1);
        m_rowCodes.pop_back();
    }
    const std::vector<shell::DownloadedLesson> lessons = shell::InstalledDownloadedLessons(*info);
    LogInfo("Progress screen: %zu downloaded lessons listed", lessons.size());
    // With nothing installed the heading is left out too, and the list ends with the courses.
    if (lessons.empty()) return;
    AddLessonRow(-1, GetAppString("NETPACK_TEXT"), true, {});
    for (const shell::DownloadedLesson& lesson : lessons) {
        AddLessonRow(-1, lesson.title, false, lesson.chapterId);
        LogInfo("Progress screen lists downloaded lesson %s: %s", lesson.chapterId.c_str(), lesson.title.c_str());
    }
}

int CCanvasProgress::FindDownloadedRow(const std::string& code) const {
    // Headings carry an empty code, so searching for an empty one would find the downloaded
    // lessons' heading.
    if (code.empty() || m_nDownloadedRow < 0) return -1;
    // Starting after the courses keeps a course lesson with the same code from being taken for the
    // downloaded one.
    for (std::size_t i = static_cast<std::size_t>(m_nDownloadedRow); i < m_rowCodes.size(); ++i)
        if (m_rowCodes[i] == code) return static_cast<int>(i);
    return -1;
}

int CCanvasProgress::FindRowStarting(const std::string& text) const {
    if (text.empty() || !m_pLessons) return -1;
    const std::string wanted = platform::cp1252::toUpper(text);
    for (std::size_t i = 0; i < m_pLessons->GetRecordCount(); ++i) {
        const std::string row = platform::cp1252::toUpper(m_pLessons->GetRecord(static_cast<int>(i))->m_strText);
        // A row shorter than the wanted text cannot match: "GREET" does not start with
        // "GREETINGS". Course headings are compared as well, since the search goes by text alone.
        if (row.compare(0, wanted.size(), wanted) == 0) return static_cast<int>(i);
    }
    return -1;
}

int CCanvasProgress::GetSelectedLesson() const {
    if (!m_pLessons || !m_pLessons->HasWindow()) return -1;
    // LB_GETCURSEL answers -1 when nothing is selected, the same value as for a missing list.
    return static_cast<int>(ui::sendMessage(m_pLessons->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
}

void CCanvasProgress::OnCanvasSetActive() {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!m_pLessons || !info) return;
    // Must come before the row lookup below, which would otherwise search the rows of the previous
    // visit.
    FillDownloadedLessons();
    const std::string chapter = GetCurrentChapterId();
    const std::string title = lessonTitle(*info, chapter);
    const CMainApp* app = GetMainApp();
    const bool downloaded = app && app->m_nCourseMode == 2;
    // Chapters with these special ids, downloaded lessons and chapters without a title do not
    // count as a course lesson; the search below then looks for the Greetings row instead.
    const bool ownLesson = !chapter.empty() && chapter != "0" && chapter != "00" && chapter != "99" &&
                           chapter != "CULTURAL" && !downloaded && !title.empty();
    // An open downloaded lesson is chosen on its own row.
    int row = downloaded ? FindDownloadedRow(chapter) : -1;
    if (row < 0) row = FindRowStarting(ownLesson ? title : GetAppString("Greetings"));
    // A row of -1 clears the selection. Setting the selection by message raises no LBN_SELCHANGE,
    // so the report has to be refreshed explicitly afterwards.
    ui::sendMessage(m_pLessons->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<ui::WPARAM>(row), 0);
    ShowReport();
}

void CCanvasProgress::ShowReport() {
    const int row = GetSelectedLesson();
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowCodes.size()) return;
    const TOWNERDRAWLB::Record* record = m_pLessons->GetRecord(row);
    // Choosing a heading leaves the previous report and its title in place; the report is emptied
    // only after this check.
    if (!record || record->m_nKind == TOWNERDRAWLB::LINE_HEADING) return;
    m_pReport->ResetContent();
    BuildReport(m_rowCodes[static_cast<std::size_t>(row)]);
    if (m_pTitleTab) m_pTitleTab->SetText(platform::cp1252::toUpper(record->m_strText));
}

void CCanvasProgress::BuildReport(const std::string& lesson) {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) return;
    const LessonBuckets results(*info, lesson);
    // Each row goes to the log as well, a check-marked one with "[done]" before it: what the learner
    // is shown can be followed there.
    auto add = [&](const std::string& text, int kind, int checked) {
        m_pReport->AddItem(text, kind, checked);
        LogInfo("Progress report of lesson %s: %s%s%s", lesson.c_str(), kind == TOWNERDRAWLB::LINE_HEADING ? "== " : "",
                checked ? "[done] " : "", text.c_str());
    };
    // No category is -1 at the start, so the first activity gets a heading. A new heading appears
    // whenever the category differs from that of the activity before: categories 1, 1, 3 give two
    // headings. Activities of one category must therefore come one after another, or its heading
    // is repeated.
    int category = -1;
    WalkLessonActivities(*info, lesson, [&](const LessonActivity& a) {
        if (a.category != category) {
            category = a.category;
            add(GetAppString("GlobalCategory" + std::to_string(a.category)), TOWNERDRAWLB::LINE_HEADING, 0);
        }
        const int score = results.Lookup(a.category, a.activity, a.index).score;
        // A negative score means there is no result. Zero counts as done and gets a percentage or
        // a check mark like any other score.
        if (score < 0) {
            add(a.name, TOWNERDRAWLB::LINE_NORMAL, 0);
        } else if ((a.activity >= 27 && a.activity <= 30) || a.category == 9) {
            char text[300];
            // The number is padded to two places, so a score of 7 gives "Name:  7%" and 85 gives
            // "Name: 85%". A text too long for the buffer is cut to 299 characters. These rows
            // carry no check mark, as the percentage already shows that they were done.
            std::snprintf(text, sizeof text, "%s: %2d%%", a.name.c_str(), score);
            add(text, TOWNERDRAWLB::LINE_NORMAL, 0);
        } else {
            add(a.name, TOWNERDRAWLB::LINE_NORMAL, 1);
        }
    });
}

ui::LRESULT CCanvasProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_FLEXBUTTON_UP:
        // The button's command id is the target screen's id; it moves from wParam to lParam, where
        // MSG_NAVIGATE carries it.
        if (TFrameWindow* frame = GetFrameWindow())
            ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, static_cast<ui::LPARAM>(wParam));
        return 0;
    case ui::WM_COMMAND:
        if (ui::LOWORD(wParam) == kLessonListId && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
            ShowReport();
            return 0;
        }
        return TCanvas::WindowProc(message, wParam, lParam);
    // Answered here, so the base class never handles a right click on this screen.
    case ui::WM_RBUTTONUP: return 0;
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}
