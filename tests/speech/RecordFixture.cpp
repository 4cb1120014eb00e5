/*
 * Builds the surroundings a record control test needs and drives the control by injected clicks.
 * SetUp installs the test clock, makes the course folder the working directory, writes a small
 * resource library and opens it through the application; TearDown undoes this. The speech server
 * is not part of SetUp: startServer has to run before recordAndStop, because its factory sets the
 * `engine` pointer that takes the scripted results. The parent window keeps the control's messages
 * in `heard`, and Commands, Scores and Count read them back from there.
 */
#include "RecordFixture.h"

#include <unistd.h>

#include "framework/NamedValueTable.h"
#include "framework/ToggleButton.h"
#include "framework/SoundManager.h"
#include "platform/audio/Microphone.h"
#include "platform/core/CourseFolders.h"
#include "platform/speech/AsrTypes.h"
#include "platform/ui/WindowSystem.h"
#include "speech/WaveCapture.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"
#include "tests/framework/ControlsFixture.h"

namespace recordtest {

using controls_test::AddArtwork;
using controls_test::Frame;
using controls_test::kKey;
using controls_test::Solid;

namespace {

TSequence sequence(const std::string& name, ui::Point at640, ui::Point at800) {
    TSequence s;
    s.m_strName = name;
    s.m_points = {{0, at640.x, at640.y, 0, 0}, {0, at800.x, at800.y, 0, 0}};
    return s;
}

// A picture whose four corners are the key colour, so the region cut by either corner is the same.
resources::FrameSource keyedCorners(int w, int h, std::uint8_t fill) {
    return Frame(w, h, [=](int x, int y) {
        // Both coordinates must lie within 4 pixels of an edge, so a 156 wide picture is keyed at
        // x 0-3 and 152-155, and only in its top and bottom four rows.
        const bool corner = (x < 4 || x >= w - 4) && (y < 4 || y >= h - 4);
        return corner ? kKey : fill;
    });
}

// Toggle artwork: frames 0-8 in one colour each from `first`.
std::vector<resources::FrameSource> toggleFrames(std::uint8_t first) {
    std::vector<resources::FrameSource> frames;
    // Fills count up from `first`: 30 gives 30-38 and 60 gives 60-68. The ranges used in
    // writeArtwork do not overlap, so a pixel read back tells both the artwork and the frame; keep
    // new artwork out of them.
    for (int i = 0; i < 9; ++i) frames.push_back(Solid(kButtonSize, kButtonSize, static_cast<std::uint8_t>(first + i)));
    return frames;
}

void writeArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_SRCONTROLS_BACKGROUND", 100, {keyedCorners(kBackgroundW, kBackgroundH, 20)},
               {sequence("BASICVOC", {10, 20}, {30, 40}), sequence("VOCABULARY", kVocabulary640, kVocabulary800)});
    // Without a meter only the bottom-left corner is the key: the top edge is drawn.
    AddArtwork(w, "ANI_SRCONTROLS_BGNOMETER", 101,
               {Frame(kBackgroundW, kBackgroundH, [](int x, int y) { return x < 4 && y >= kBackgroundH - 4 ? kKey : 21; })},
               {sequence("VOCABULARY", kVocabulary640, kVocabulary800)});
    std::vector<resources::FrameSource> gauge;
    // Eleven frames make the last index 10, so a score of 95 percent lands on frame 95 * 10 / 100
    // = 9.
    for (int i = 0; i < 11; ++i) gauge.push_back(Solid(136, 20, static_cast<std::uint8_t>(100 + i)));
    AddArtwork(w, "ANI_SRCONTROLS_SRMETER", 102, gauge, {sequence("Meter", kGaugeAt, kGaugeAt)});
    // One artwork carries two placings, and the sequence name picks between them. Each passes its
    // point twice because the place is the same for both screen sizes.
    AddArtwork(w, "ANI_SRCONTROLS_RECORD", 103, toggleFrames(30),
               {sequence("Meter", kRecordAt, kRecordAt), sequence("NoMeter", kRecordNoMeterAt, kRecordNoMeterAt)});
    AddArtwork(w, "ANI_SRCONTROLS_PLAYBACK", 104, toggleFrames(60),
               {sequence("Meter", kPlayAt, kPlayAt), sequence("NoMeter", kPlayNoMeterAt, kPlayNoMeterAt)});
    AddArtwork(w, "ANI_DECORATION", 105, {Solid(16, 16, 80), Solid(16, 16, 81)},
               {sequence("VOCABULARY", kDecoration640, kDecoration800)});
    AddArtwork(w, "ANI_SRCONTROLS_EXBACKGROUND", 106, {Solid(kCompactW, kCompactH, 22)},
               {sequence("HowDoYouSay", kHowDoYouSay, kHowDoYouSay)});
    AddArtwork(w, "ANI_SRCONTROLS_GOFISHBACK", 107, {Solid(90, kCompactH, 23)},
               {sequence("HowDoYouSay", kHowDoYouSay, kHowDoYouSay)});
    std::vector<resources::FrameSource> small;
    for (int i = 0; i < 9; ++i) small.push_back(Solid(24, 24, static_cast<std::uint8_t>(40 + i)));
    AddArtwork(w, "ANI_SRCONTROLS_EXRECORD", 108, small);
    AddArtwork(w, "BCK_MEDIA", 9999, {Solid(8, 8, 10)}, {}, RES_BACKDROP);
    w.addSound("SND_MODEL", 200, "Model", soundtest::ToneWave(200));
}

} // namespace

ui::LRESULT Parent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_RECORDCONTROL_COMMAND || message == MSG_RECOBJ_SCORE || message == MSG_RECOBJ_PLAY_MODEL) {
        // Only a score's lParam is read as a string pointer; for the other two messages it must
        // not be dereferenced. The phrase is copied, so the entry does not depend on the sender's
        // string.
        heard.push_back({message, wParam,
                         message == MSG_RECOBJ_SCORE ? *reinterpret_cast<const std::string*>(lParam) : std::string()});
        // The entry is already in `heard` when the hook runs, and the hook finishes before this
        // handler returns, so a test can change the engine's state in the middle of the control's
        // work.
        if (onMessage) onMessage(message, wParam, lParam);
        return 0;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}

std::vector<int> Parent::Commands() const {
    std::vector<int> out;
    for (const Heard& h : heard)
        if (h.message == MSG_RECORDCONTROL_COMMAND) out.push_back(static_cast<int>(h.wParam));
    return out;
}

std::vector<std::pair<int, std::string>> Parent::Scores() const {
    std::vector<std::pair<int, std::string>> out;
    for (const Heard& h : heard)
        if (h.message == MSG_RECOBJ_SCORE) out.emplace_back(static_cast<int>(h.wParam), h.phrase);
    return out;
}

int Parent::Count(unsigned message) const {
    int n = 0;
    for (const Heard& h : heard) n += h.message == message;
    return n;
}

void RecordFixture::SetUp() {
    ServerFixture::SetUp();
    previousClock_ = platform::setClock(&clock);
    // The course folder is the working directory, as when the program runs; what the control
    // writes lands in the learner's writable copy.
    course = dir / "course";
    copy = dir / "copy";
    std::filesystem::create_directories(course);
    // Read before the change below, since TearDown needs the folder the process started in.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(course);
    // A false result is the success here. A failed assertion ends SetUp early, yet GoogleTest
    // still runs TearDown, which therefore has to cope with an application that was not made.
    ASSERT_FALSE(platform::openCourseFolders(course, copy));

    const auto library = dir / "Record.TRL";
    {
        // The inner block finishes and destroys the writer before the library is opened for
        // reading.
        resources::LibraryWriter writer(library);
        writeArtwork(writer);
        writer.finish();
    }
    devices = std::make_unique<soundtest::DeviceFactory>(&clock);
    app = std::make_unique<soundtest::TestApp>();
    auto resources = std::make_unique<TResourceManager>();
    resources->OpenLibrary(library.string(), 1, 0x40, 1);
    app->SetResourceManager(std::move(resources));
    framework::ReadAppVariables(app->table, "RED = RGB(255, 0, 0)\n");
    app->MakeSound(false);
    ASSERT_TRUE(app->GetDirectSound()->Initialize({}));
    ASSERT_TRUE(parent.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 640, 480}, nullptr));

    speakTone(300);
}

// Takes things down in roughly the reverse order: the application goes before the devices, and
// both before the clock is put back. The clock must be put back here because `clock` is a member
// and dies with the fixture.
void RecordFixture::TearDown() {
    parent.DestroyWindow();
    app.reset();
    devices.reset();
    platform::closeCourseFolders();
    std::filesystem::current_path(previousFolder_);
    platform::setClock(previousClock_);
    ServerFixture::TearDown();
}

void RecordFixture::startServer(const std::string& ini) {
    if (!ini.empty()) writeIni(ini);
    CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) -> std::unique_ptr<platform::speech::Engine> {
        auto scripted = std::make_unique<speechtest::ScriptedEngine>(std::move(sink));
        // Taken before the move below, which leaves `scripted` empty. The server's engine chain
        // owns both objects; `engine` and `holdBack` only observe them and are set afresh when the
        // factory runs again.
        engine = scripted.get();
        auto wrapper = std::make_unique<HoldBackEngine>(std::move(scripted));
        holdBack = wrapper.get();
        return wrapper;
    });
    // The parameter `ini` is the settings text and hides the member, which is the file's path.
    server = std::make_unique<CKWSpeechServer>(this->ini);
    ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
}

void RecordFixture::speakTone(int ms) {
    // 300 ms gives 11025 * 300 / 1000 = 3307 samples, the half sample being cut off.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(11025) * static_cast<std::size_t>(ms) / 1000);
    // A sawtooth of 40 samples from -12000 up to 39 * 600 - 12000 = 11400. The subtraction wraps
    // in the unsigned type, and the cast to 16 bits brings the negative value back.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i % 40) * 600 - 12000);
    speechtest::writeWave(dir / "tone.wav", samples, 11025);
    platform::audio::CaptureOptions microphone;
    microphone.waveFile = dir / "tone.wav";
    microphone.realTime = false;
    microphone.silenceAfterEnd = false;
    platform::audio::setMicrophoneOptions(microphone);
}

std::unique_ptr<TSpeechRec> RecordFixture::makeRec(const std::string& context) {
    auto rec = std::make_unique<TSpeechRec>();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(rec->Create(&parent, kPlaceholderId, nullptr, 1, KEY_TOP_LEFT));
    rec->Initialize("ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER", "ANI_SRCONTROLS_RECORD",
                    "ANI_SRCONTROLS_PLAYBACK", "", "VOCABULARY", 0);
    rec->SetMaxRecordTime(5000);
    // An empty name skips SetContext, so a test can make that call itself and check a failure.
    if (!context.empty()) {
        EXPECT_EQ(rec->SetContext(context), 0);
    }
    desk.pumpPending();
    return rec;
}

void RecordFixture::click(const TWnd& window) {
    const ui::Rect r = ui::getWindowRect(window.GetSafeHwnd());
    const ui::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    desk.injectMouseMove(centre);
    desk.injectMouseDown(centre);
    desk.injectMouseUp(centre);
    desk.pumpPending();
}

void RecordFixture::recordAndStop(TSpeechRec& rec, std::vector<speechtest::ScriptedEngine::Entry> result) {
    // Queued before the first click, so the answer is waiting when the second click hands the
    // recording over.
    engine->queueResult(std::move(result));
    click(*rec.GetRecordButton());
    ASSERT_TRUE(rec.IsRecording());
    ASSERT_TRUE(heardABuffer());
    click(*rec.GetRecordButton());
    ASSERT_FALSE(rec.IsRecording());
}

bool RecordFixture::heardABuffer() {
    const std::uintmax_t full = 44 + 2 * WaveCapture::kSamplesPerBuffer;
    return pumpUntil([&] {
        // While the file does not exist, file_size returns the largest value, which would pass the
        // comparison; the error check after it is what keeps the wait going.
        std::error_code error;
        return std::filesystem::file_size(recordFile(), error) >= full && !error;
    });
}

bool RecordFixture::playToEnd(TSpeechRec& rec, int limitMs) {
    // Tested before the first step, so a control that is not playing returns true at once. The
    // default limit allows 200 steps of 50 ms, and in each the clock moves before the sound is
    // filled and the messages are handled.
    for (int t = 0; t < limitMs && rec.IsPlaying(); t += 50) {
        clock.advance(50);
        app->GetSoundManager()->FillAll();
        desk.pumpPending();
    }
    return !rec.IsPlaying();
}

ui::Rect RecordFixture::placeOf(const TWnd& window) {
    const ui::HWND h = window.GetSafeHwnd();
    // Window rectangles are in screen coordinates; the empty first handle stands for the screen as
    // the source.
    return ui::mapWindowRect({}, ui::getParent(h), ui::getWindowRect(h));
}

} // namespace recordtest
