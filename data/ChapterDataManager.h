#pragma once
// The data of the open chapter, in its chapter file "CHAPTERnn.PLV"; also the authoring operations
// that check chapter lists and write the chapter's speech grammar files.

#include "data/DataFileManager.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ChapterDataManager : public DataFileManager {
public:
    explicit ChapterDataManager(InfoManager* owner);
    ~ChapterDataManager() override;

    bool Save(std::uint32_t group, bool keepOpen) override;
    bool Load(std::uint32_t group, bool keepOpen) override;
    // The authoring checks of one group; messages go to the debug log (category 0).
    bool CheckActivityListsValid(std::uint32_t group) override;
    // Sorts the seven lists with a display order, each after reseeding rand.
    void SortLists() override;
    // Writes the speech grammar files of groups 20 and 22.
    bool SaveAdditional(const std::vector<std::uint32_t>* groups) override { return SaveActivitiesAdditional(groups); }

    // The speech grammar (context) name of the open chapter for group 20 ("<stem>nnVCBN") or 22
    // ("<stem>nnHSBN"); empty for other groups or when no chapter is open.
    void GetGrammarName(std::string& out, std::uint32_t group);
    // Fills the how-do-you-say answers from the answer-text file of the authoring folder.
    bool FillHDSText();
    // Creates a grammar file under the authoring folder's "Generated\" and writes its head.
    bool OpenBNFFile(std::FILE*& file, std::uint32_t group, const char* suffix);
    bool SaveActivitiesAdditional(const std::vector<std::uint32_t>* groups);

    // The records whose texts would lead the grammar files or the answer-text reads out of their
    // folders: the Info record (number 0) that starts every grammar name, and the first
    // how-do-you-say item, whose answer file names the answer texts. The writers refuse such names
    // anyway; this lets an import name the table line to mend.
    struct NameProblem {
        const CDATABase* record; // null when no record holds the text
        std::string message;
    };
    std::vector<NameProblem> CheckAuthoringNames();

    DataList m_dlIntroduction;
    DataList m_dlDialogManager;
    DataList m_dlVocabWordByWord;
    DataList m_dlMatchItExersizes;
    DataList m_dlChapterActivitiesManager;
    DataList m_dlChapterGrammarManager;
    DataList m_dlHeadings;
    DataList m_dlVocabulary;
    DataList m_dlHearInContext;
    DataList m_dlCharacters;
    DataList m_dlStoryAndAction;
    DataList m_dlWordByWord;
    DataList m_dlHowDoYouSay;
    DataList m_dlFeedbacks;
    DataList m_dlBlanks;
    DataList m_dlGrammarAction;
    DataList m_dlFillInTheBlankQuestions;
    DataList m_dlReadingActivities;
    DataList m_dlDragAndMatch;
    DataList m_dlStaticPrompts;
    DataList m_dlDraggablePrompts;
    DataList m_dlDragManager;
    DataList m_dlSimAOAct;
    DataList m_dlSimAOSrc;
    DataList m_dlState;
    DataList m_dlTrans;
    DataList m_dlUtter;

private:
    DataList* ListByName(const std::string& name);
    // Where grammar files go: the grammar folder, else the authoring folder's "Generated\"; empty
    // when neither is set.
    std::string GrammarFolder() const;
    // The grammar file or answer text `name` inside its folder; nothing when the name would leave it.
    std::optional<std::filesystem::path> GrammarFilePath(const std::string& name) const;
    std::optional<std::filesystem::path> AuthoringTextPath(const std::string& name) const;
    // Closes a grammar file; false (and a logged message) when any of it could not be written.
    bool CloseBNFFile(std::FILE* file);
};

// Turns a phrase of the course data into the text recognition compares with: parenthesised parts
// removed, a trailing " ." closed up, white space trimmed.
void CleanPhrase(std::string& text);
