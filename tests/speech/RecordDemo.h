#pragma once
// The record control demo: a screen of the built course with a record-and-score control on the
// context "EN01VCBN" expecting "the passport", with the word's picture and its model sound, on the
// real recognizer and the course's speech database; the microphone speaks a wave file. The steps:
// record (the model plays, then the recording runs and its meter fills), let the phrase be spoken,
// stop (the recording is scored and the gauge shows the level), play the recording back to its end.
// Shared by the headless test and the program that shows the same under a real display.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "platform/ui/Desktop.h"
#include "speech/SpeechRec.h"

class CKWSpeechServer;

namespace recorddemo {

inline constexpr std::uint16_t kScreenId = 5;
inline constexpr const char* kContext = "EN01VCBN";
inline constexpr const char* kPhrase = "the passport";
inline constexpr const char* kModelSound = "SND_VS_EN01VSS0014";
inline constexpr const char* kPicture = "ANI_VS_EN01VSP0014";
inline constexpr std::uint32_t kMaxRecordMs = 10000;

// The built course's artwork, chapter 01's pictures and sounds, and its application variables.
class DemoApp : public TFrameworkApp {
public:
    DemoApp();
    NamedValueTable* GetAppVariables() override { return &table_; }
    bool OpenLibraries() override;

private:
    NamedValueTable table_;
};

// The control, counting the ends of its play-back.
class DemoRec : public TSpeechRec {
public:
    int playFinished = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class RecordScreen : public TCanvas {
public:
    RecordScreen();
    ~RecordScreen() override;
    void ConstructObjects() override;
    void DestroyObjects() override;

    std::unique_ptr<CAnimation> picture;
    std::unique_ptr<DemoRec> rec;
    std::vector<int> commands;                          // MSG_RECORDCONTROL_COMMAND
    std::vector<std::pair<int, std::string>> scores;    // MSG_RECOBJ_SCORE
    std::size_t scoresAtStop = 0;                       // scores heard before the stop click

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Everything the demo runs on: the course folder as the working directory with its writable copy
// in `out`, the sound device without output, the microphone speaking `spoken`, the speech server
// on the course's database, the frame and the screen.
class Demo {
public:
    Demo(platform::ui::Desktop& desk, const std::filesystem::path& out, const std::filesystem::path& spoken);
    ~Demo();
    // False (with the reason in `error`) when something did not start.
    bool Start(std::string& error);

    // Settles the screen for snapshot `step` (0 idle, 1 recording, 2 the phrase spoken, 3 scored,
    // 4 played back); false when it did not get there in time.
    bool Settle(int step, int limitMs = 90000);
    // Where a step clicks, in screen coordinates (none for the step that only waits).
    std::optional<platform::ui::Point> ClickPoint(int step) const;
    static constexpr int kSteps = 4;
    // One line per fact, for the test: "score P PHRASE", "commands ...", "finished N", "boxes N".
    std::string Facts() const;

    RecordScreen* screen = nullptr;
    std::vector<std::string> boxes;

private:
    platform::ui::Desktop& desk_;
    std::filesystem::path out_;
    std::filesystem::path spoken_;
    std::filesystem::path previousFolder_;
    double spokenMs_ = 0;
    std::unique_ptr<DemoApp> app_;
    std::unique_ptr<TFrameWindow> frame_;
    std::unique_ptr<CKWSpeechServer> server_;
};

// The meter's rectangle on the screen, and how many of its pixels are its bar colour (the course's red).
platform::ui::Rect MeterRect(const RecordScreen& screen);
int RedPixels(const platform::ui::Bitmap& frame, const platform::ui::Rect& r);

} // namespace recorddemo
