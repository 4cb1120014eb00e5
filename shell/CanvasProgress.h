#pragma once
// The progress screen: the course's lessons on the left (the installed downloaded lessons under a
// heading of their own after them), and for the lesson chosen the learner's results on the right,
// activity by activity under their categories, with a check mark or a percentage for each activity
// done.
#include <memory>
#include <string>
#include <vector>

#include "framework/Canvas.h"

class TButtonTab;
class TOWNERDRAWLB;

class CCanvasProgress : public TCanvas {
public:
    static constexpr unsigned kLessonListId = 2001;
    // The report's own id: measuring its rows reaches the list by its id, which no other control
    // of the screen may share.
    static constexpr unsigned kReportId = 2002;

    CCanvasProgress();
    ~CCanvasProgress() override;

    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    TOWNERDRAWLB* GetLessonList() const { return m_pLessons.get(); }
    TOWNERDRAWLB* GetReport() const { return m_pReport.get(); }
    TButtonTab* GetTitleTab() const { return m_pTitleTab.get(); }
    // The lesson code of each lesson row (empty for a course's heading), row by row.
    const std::vector<std::string>& GetRowCodes() const { return m_rowCodes; }
    int GetSelectedLesson() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillLessons();
    void FillDownloadedLessons();
    // The row of that downloaded lesson; -1 for none.
    int FindDownloadedRow(const std::string& code) const;
    void AddLessonRow(int at, const std::string& text, bool heading, const std::string& code);
    void ShowReport();
    void BuildReport(const std::string& lesson);
    // The first row whose text begins with `text` (case ignored); -1 for none or an empty text.
    int FindRowStarting(const std::string& text) const;

    std::unique_ptr<TOWNERDRAWLB> m_pLessons;
    std::unique_ptr<TButtonTab> m_pLessonTab;
    std::unique_ptr<TButtonTab> m_pTitleTab;
    std::unique_ptr<TOWNERDRAWLB> m_pReport;
    std::vector<std::string> m_rowCodes;
    // The first row after the courses' rows, where the downloaded lessons' heading goes; -1 before
    // the list is filled.
    int m_nDownloadedRow = -1;
};
