#pragma once
// The learner's progress sent to the online study-plan service before the study plan or the study
// group opens: a plain text of who the learner is and every result, kept in "Progress.txt" in the
// learner's copy of the course, sent through the data-transfer dialog; the course name the service
// answers is kept in the learner's preferences.
#include <string>
#include <vector>

class CDATAUsrProgress;

class CPLVOnlineExport {
public:
    // Who the export names, and when it was made.
    struct Identity {
        std::string signInName;
        std::string clientId;
        std::string program;   // the value of the course's Info record 0
        std::string localTime; // "%m/%d/%Y %H:%M"
    };

    // The export text for these results, in list order.
    static std::string BuildExportText(const Identity& identity, const std::vector<const CDATAUsrProgress*>& results);
    // "French", "German", "Spanish" or "English" by the program value's first letter.
    static std::string LanguageOf(const std::string& program);
    static bool ReplyIsFailure(const std::string& reply);
    // The course name the reply carries; empty when it carries none.
    static std::string CourseNameOf(const std::string& reply);

    // Builds the export of the current learner and writes it to "Progress.txt"; 1 on success. When the
    // file cannot be written, says so and answers 0.
    int BuildExportFile();
    // The export built, sent and answered: 1 when the service took it, else 0 (cancelled, refused,
    // or the file could not be written).
    int Export();
    // Keeps `name` as the current learner's course name; nothing without a learner.
    static void StoreCourseName(const std::string& name);

    const std::string& GetExportText() const { return m_strExport; }
    const std::string& GetSignInName() const { return m_strSignInName; }
    const std::string& GetClientId() const { return m_strClientId; }

private:
    std::string m_strExport;
    std::string m_strSignInName;
    std::string m_strClientId;
};
