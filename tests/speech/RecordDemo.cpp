/*
 * Runs a record-and-score control on a screen of the built course, from the first click to the end
 * of the play-back, and gathers what a test can check. Demo::Start builds the surroundings and
 * opens the screen, whose window procedure collects button commands and scores while the control
 * counts finished play-backs. For each step the caller clicks at ClickPoint, if there is one, and
 * then calls Settle, which polls that state until the step is reached. Facts finally prints it as
 * text. ClickPoint, Settle and Facts use the screen pointer unchecked, so they need a Start that
 * returned true, and the steps must run in order.
 */
#include "RecordDemo.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/DirectSound.h"
#include "framework/SpeechRecGauge.h"
#include "framework/ToggleButton.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/WaveFile.h"
#include "platform/core/CourseFolders.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceManager.h"
#include "speech/KWSpeechServer.h"
#include "speech/RecordMeter.h"

namespace recorddemo {

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

std::string builtCourse() { return std::string(PARLAVO_SOURCE_DIR) + "/course/built"; }

ui::Point centreOf(const TWnd& w) {
    const ui::Rect r = ui::getWindowRect(w.GetSafeHwnd());
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

DemoApp::DemoApp() {
    // Binary mode hands the bytes over unchanged. If the file cannot be opened, no error is raised
    // here and ReadAppVariables gets an empty text.
    std::ifstream in(builtCourse() + "/DATA/App.plv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    framework::ReadAppVariables(table_, text.str());
}

bool DemoApp::OpenLibraries() {
    TResourceManager* manager = GetResourceManager();
    // The interface library comes first. If it fails, or there is no manager, the chapter's
    // library is not tried and the result is false.
    return manager && manager->OpenLibrary(builtCourse() + "/TRL/interface.trl", 1, 0x40, 1) != nullptr &&
           manager->OpenLibrary(builtCourse() + "/DATA/Chapter Libraries/Chap01.trl", 0, 0x40, 1) != nullptr;
}

ui::LRESULT DemoRec::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is only counted here and still goes on to the base class. Settle waits for this
    // count in step 4.
    if (message == MSG_PLAY_FINISHED) ++playFinished;
    return TRecordControl::WindowProc(message, wParam, lParam);
}

RecordScreen::RecordScreen() = default;
// Calling this again after the objects are gone does no harm, since resetting an empty pointer
// does nothing. From a destructor the call reaches this class's own version.
RecordScreen::~RecordScreen() { DestroyObjects(); }

void RecordScreen::ConstructObjects() {
    picture = std::make_unique<CAnimation>(0, CAnimation::DRAW_DIB);
    picture->LoadAnimation(kPicture);
    const Rect at = Rect::fromSize(24, 190, 180, 150);
    picture->Create(this, 0, &at, 1, KEY_TOP_LEFT);

    rec = std::make_unique<DemoRec>();
    // The screen is the parent, so the control's commands and scores arrive in
    // RecordScreen::WindowProc.
    rec->Create(this, 0, nullptr, 1, KEY_TOP_LEFT);
    rec->Initialize("ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD",
                    "ANI_SRCONTROLS_PLAYBACK", "", "VOCABULARY", GetLayoutMode());
    // This follows Initialize because it sets the range of the control's meter: 10000 ms make it 0
    // to 100.
    rec->SetMaxRecordTime(kMaxRecordMs);
    rec->SetContext(kContext);
    rec->SetExpectedPhrase(kPhrase);
    rec->SetModelSound(kModelSound);
}

void RecordScreen::DestroyObjects() {
    rec.reset();
    picture.reset();
}

ui::LRESULT RecordScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Start and stop send the same button id, and IsRecording tells them apart: it is still true
    // when the stop command arrives. Scores from index scoresAtStop on belong to the stopped
    // recording.
    case MSG_RECORDCONTROL_COMMAND:
        // The stop click: what was heard while recording is set apart from the score.
        if (wParam == TRecordControl::kRecordButtonId && rec && rec->IsRecording()) scoresAtStop = scores.size();
        commands.push_back(static_cast<int>(wParam));
        return 0;
    case MSG_RECOBJ_SCORE:
        // lParam points to the sender's string. The text is copied, so the list does not depend on
        // that string after the return.
        scores.emplace_back(static_cast<int>(wParam), *reinterpret_cast<const std::string*>(lParam));
        return 0;
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}

Demo::Demo(ui::Desktop& desk, const fs::path& out, const fs::path& spoken) : desk_(desk), out_(out), spoken_(spoken) {}

Demo::~Demo() {
    // The order is explicit because the members' own destruction would end the server before the
    // frame. The screen's control works on the server, so the frame goes first. The process-wide
    // settings are put back after the objects that use them.
    frame_.reset();
    server_.reset();
    app_.reset();
    TDirectSound::SetDeviceFactory({});
    platform::audio::setMicrophoneOptions({});
    platform::closeCourseFolders();
    // The path is empty when Start never ran, and then the working directory was not changed.
    if (!previousFolder_.empty()) fs::current_path(previousFolder_);
}

bool Demo::Start(std::string& error) {
    // Each box is answered with OK at once, so no step waits for a user. The texts are kept for
    // Facts.
    desk_.setMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return ui::IDOK;
    });
    // The program runs in the course folder; the learner's recording goes to the writable copy.
    previousFolder_ = fs::current_path();
    fs::current_path(builtCourse());
    if (const std::error_code problem = platform::openCourseFolders(builtCourse(), out_ / "copy")) {
        error = "the writable copy: " + problem.message();
        return false;
    }
    // Sounds play on the clock, without a sound card: a test machine has none.
    TDirectSound::SetDeviceFactory([](std::unique_ptr<platform::audio::SoundDevice>& device) {
        platform::audio::SoundDeviceOptions options;
        options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
        return platform::audio::SoundDevice::create(options, device);
    });
    const auto wave = platform::audio::readWaveFile(spoken_, &error);
    if (!wave) return false;
    // The sample data is counted in bytes, so it is divided by the bytes per frame and then by the
    // rate: 64000 bytes of 16-bit mono at 16000 Hz are 2000 ms. Starting with 1000.0 keeps the
    // fractions.
    spokenMs_ = 1000.0 * static_cast<double>(wave->samples.size()) / wave->format.blockAlign() / wave->format.samplesPerSec;
    platform::audio::CaptureOptions microphone;
    microphone.waveFile = spoken_;
    platform::audio::setMicrophoneOptions(microphone);

    app_ = std::make_unique<DemoApp>();
    if (!app_->InitFramework()) {
        error = "the framework did not start";
        return false;
    }
    frame_ = std::make_unique<TFrameWindow>();
    app_->SetMainWindow(frame_.get());
    if (!frame_->CreateFrame(0)) {
        error = "no frame";
        return false;
    }
    ui::showWindow(frame_->GetSafeHwnd(), ui::SW_SHOW);
    // The device factory has to be set by now, so that the sound started here gets the device
    // without output.
    if (!app_->InitSound()) {
        error = "no sound";
        return false;
    }
    server_ = std::make_unique<CKWSpeechServer>(out_ / "record-demo.ini");
    const std::string database = builtCourse() + "/Speech";
    int started = KW_NOT_STARTED;
    // Up to three attempts, ending at the first that reports ready. The last status goes into the
    // error text.
    for (int i = 0; i < 3 && started != KW_READY; ++i) started = server_->Initialize(database, database, 3);
    if (started != KW_READY) {
        error = "the speech server did not start (" + std::to_string(started) + ")";
        return false;
    }
    // The server is ready before the screen opens, because ConstructObjects gives the control its
    // context and the check below expects that context to be open.
    frame_->RegisterCanvas<RecordScreen>("RecordScreen", kScreenId, 0, "BCK_EXTEND");
    if (!frame_->ActivateCanvasById(kScreenId)) {
        error = "the screen did not open";
        return false;
    }
    frame_->RecalcBars();
    // The frame keeps the canvas and this pointer only borrows it. A canvas of another type gives
    // null, which the next check catches before anything is dereferenced.
    screen = dynamic_cast<RecordScreen*>(frame_->GetCurrentCanvas());
    if (!screen || !screen->rec || !screen->rec->IsContextOpen()) {
        error = "no record control on the context";
        return false;
    }
    return true;
}

bool Demo::Settle(int step, int limitMs) {
    DemoRec& rec = *screen->rec;
    const auto reached = [&] {
        switch (step) {
        case 0: return !rec.GetRecordButton()->IsPlaying();
        // Position 3 makes sure some of the bar shows: on a meter 87 pixels wide, 1 of 100 paints
        // no pixel, while 3 of 100 paints 2.
        case 1: return rec.IsRecording() && rec.GetMeter()->GetPos() >= 3;
        // The extra 800 ms let the phrase end before the stop: a phrase of 1200 ms is given 2000
        // ms of recording.
        case 2: return rec.IsRecording() && rec.GetElapsed() >= spokenMs_ + 800;
        // Only a score that came after the stop counts, and the gauge must have come to rest,
        // since Facts reports its current frame.
        case 3: return !rec.IsRecording() && screen->scores.size() > screen->scoresAtStop && !rec.GetGauge()->IsPlaying();
        // The count is needed because IsPlaying is also false before the play-back has begun.
        case 4: return rec.playFinished >= 1 && !rec.IsPlaying() && !rec.GetPlayButton()->IsPlaying();
        default: return true;
        }
    };
    // Only the sleeps count towards the limit; time spent pumping comes on top. The default 90000
    // ms allow 4500 rounds, and a limit of 0 returns false without looking.
    for (int waited = 0; waited < limitMs; waited += 20) {
        desk_.pumpPending();
        if (reached()) {
            // The state can be reached before its repaint, so one more pump brings the frame up to
            // date for the caller's snapshot.
            desk_.pumpPending();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::optional<ui::Point> Demo::ClickPoint(int step) const {
    switch (step) {
    case 1:
    case 3: return centreOf(*screen->rec->GetRecordButton());
    case 4: return centreOf(*screen->rec->GetPlayButton());
    default: return std::nullopt;
    }
}

std::string Demo::Facts() const {
    const DemoRec& rec = *screen->rec;
    std::ostringstream out;
    // With three scores and scoresAtStop at 2, only the third gets a line; the 2 is reported as
    // heard while recording.
    for (std::size_t i = screen->scoresAtStop; i < screen->scores.size(); ++i)
        out << "score " << screen->scores[i].first << " " << screen->scores[i].second << "\n";
    out << "heard-while-recording " << screen->scoresAtStop << "\n";
    out << "commands";
    for (const int c : screen->commands) out << " " << c;
    out << "\nfinished " << rec.playFinished << "\n";
    out << "gauge " << rec.GetGauge()->GetCurrentFrame() << " " << rec.GetGauge()->GetLastFrame() << "\n";
    const ui::Rect meter = MeterRect(*screen);
    out << "meter " << meter.left << " " << meter.top << " " << meter.right << " " << meter.bottom << "\n";
    const ui::Rect gauge = ui::getWindowRect(rec.GetGauge()->GetSafeHwnd());
    out << "gaugeRect " << gauge.left << " " << gauge.top << " " << gauge.right << " " << gauge.bottom << "\n";
    out << "boxes " << boxes.size() << "\n";
    for (const auto& b : boxes) out << "box " << b << "\n";
    return out.str();
}

ui::Rect MeterRect(const RecordScreen& screen) { return ui::getWindowRect(screen.rec->GetMeter()->GetSafeHwnd()); }

int RedPixels(const ui::Bitmap& frame, const ui::Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // The bar is the course's red: a pure red of any strength that stands out on black.
            const ui::Pixel p = frame.at(x, y) & 0xFFFFFF;
            // Red sits in bits 16 to 23. 0xC00000 counts; 0x400000 is too dark, and 0xFF1000 has
            // green in it. The rectangle must lie inside the frame, and its right and bottom edges
            // are excluded.
            n += (p & 0xFFFF) == 0 && (p >> 16) >= 0x80;
        }
    return n;
}

} // namespace recorddemo
