#pragma once
// The phrase groups of the basic course's communication lesson: a question and the answers the
// learner may say to it, each answer with the reply that belongs to it. Records stay the chapter's;
// groups keep pointers only.
#include <memory>
#include <string>
#include <vector>

class CDATACDialogManager;
class CDATACVocabulary;
class DataList;

struct CComAnswer {
    const CDATACDialogManager* row = nullptr;
    const CDATACVocabulary* answer = nullptr;
    const CDATACVocabulary* reply = nullptr;  // null when the answer has none
};

struct CComGroup {
    std::vector<CComAnswer> answers;  // in display order
    std::string m_strSound;           // the question's
    std::string m_strText;
    std::string m_strNative;
    std::string m_strPicture;
};

// The groups of the chapter's communication activity (the first of type 27, category 3, by key):
// rows of one question and one group number make a group, groups ordered by their first row's key,
// each answer added at the end or the front as the random sequence falls. Rows whose question or
// answer is not in the vocabulary are left out (logged). `firstPicture` receives the first picture
// name met. In a downloaded lesson the pictures are the answers' own.
std::vector<std::unique_ptr<CComGroup>> BuildComGroups(const DataList* activities, const DataList* dialogs,
                                                       const DataList* vocabulary, bool downloaded,
                                                       std::string* firstPicture);
