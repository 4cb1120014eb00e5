#pragma once
// The settings screen: the learner's extended course with its lessons and check marks, the spoken
// screen introductions on or off, the speech-recognition sensitivity, the microphone test program
// and the way to the credits. Every choice takes effect at once and is kept in the learner's file.
#include <array>
#include <memory>
#include <string>

#include "data/UserRecords.h"
#include "framework/Canvas.h"
#include "framework/ControlNotices.h"
#include "shell/CanvasCustomLaunch.h"

class IconListBox;
class TButtonText;
class TPicture;

// Posted to the screen when the microphone test program has ended (wParam: its exit status).
inline constexpr unsigned MSG_MICTEST_ENDED = 0x80E9;
// What the settings screen receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kCanvasCustomMessages =
    platform::ui::joinMessages(kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_MICTEST_ENDED)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasCustomMessages) == nullptr);

class CCanvasCustom : public TCanvas {
public:
    enum Command : int {
        kTravel = 1,
        kEveryday = 2,
        kBusiness = 3,
        kIntroOn = 6,
        kMicTest = 8,
        kSensitivityLow = 10,
        kSensitivityMedium = 11,
        kSensitivityHigh = 12,
        kIntroOff = 13,
        kCredits = 14,
    };

    CCanvasCustom();
    ~CCanvasCustom() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_HOMEMENU_TRAVEL"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The course radio of a course number (2 travel, 3 business or shopping, 4 everyday), the
    // sensitivity radio of 1 to 3, the intro radio (on true).
    TButtonText* GetCourseRadio(int course) const;
    TButtonText* GetSensitivityRadio(int level) const;
    TButtonText* GetIntroRadio(bool on) const;
    TButtonText* GetMicTestButton() const { return m_pMicTest.get(); }
    TButtonText* GetCreditsButton() const { return m_pCredits.get(); }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    IconListBox* GetLessonList() const { return m_pLessons.get(); }
    int GetSensitivity() const { return m_nSensitivity; }
    const ProgramLaunch& GetMicTest() const { return m_micTest; }
    // Every control window, for placement checks.
    std::vector<HWND> GetControlWindows() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ChooseCourse(int course);
    void ChooseSensitivity(int value);
    void ChooseIntroPrompt(int value);
    void StartMicTest();
    void OnMicTestEnded(int status);
    // The radio takes no mouse input and is selected; the others of its group the opposite.
    static void SelectRadio(TButtonText* chosen, std::initializer_list<TButtonText*> group);
    LayoutAnchor* Place(TWnd& control, std::unique_ptr<LayoutAnchor> anchor);

    std::unique_ptr<TButtonText> m_pCourseLabel;
    std::unique_ptr<TButtonText> m_pBusiness; // "SHOPPING" for a French course
    std::unique_ptr<TButtonText> m_pTravel;
    std::unique_ptr<TButtonText> m_pEveryday;
    std::unique_ptr<TPicture> m_pPicture;
    std::unique_ptr<IconListBox> m_pLessons;
    std::unique_ptr<TButtonText> m_pIntroLabel;
    std::unique_ptr<TButtonText> m_pIntroOn;
    std::unique_ptr<TButtonText> m_pIntroOff;
    std::unique_ptr<TButtonText> m_pSensitivityLabel;
    std::array<std::unique_ptr<TButtonText>, 3> m_pSensitivity;
    std::unique_ptr<TButtonText> m_pMicTest;
    std::unique_ptr<TButtonText> m_pCredits;
    CDATAUsrPreferences m_preferences;
    int m_nSensitivity = -1;
    ProgramLaunch m_micTest;
};
