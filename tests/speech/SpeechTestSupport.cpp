/*
 * Builds a fresh world for each test and takes it down again. SetUp empties the folder and routes
 * log and message boxes into the fixture, makeServer installs an engine factory and constructs the
 * server on the settings path, and start and listening carry it on to a launched client. The calls
 * and speak helpers go through the raw engine pointer, so a scripted engine has to exist first.
 * TearDown clears the process-wide hooks, then searches the collected log for waits that expired.
 */
#include "SpeechTestSupport.h"

#include "platform/audio/Microphone.h"
#include "platform/speech/SphinxEngine.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace speechtest {

void ServerFixture::SetUp() {
    dir = std::filesystem::path(PARLAVO_TEST_TMP) / testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ini = dir / "Parlavo.ini";
    platform::setLogSink(&log);
    desk.setMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back({r.caption, r.text});
        return ui::IDOK;
    });
}

void ServerFixture::TearDown() {
    // The server goes while the log sink is still attached, so what it logs during destruction is
    // searched below too.
    server.reset();
    // The factory captures this fixture, so it must not stay installed once the fixture is gone.
    CKWSpeechServer::SetEngineFactory({});
    platform::audio::setMicrophoneOptions({});
    platform::setLogSink(nullptr);
    if (!expectWaitFailure) {
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("KWSS: Wait failed"), std::string::npos) << "a wait reached its limit: " << line;
    }
}

CKWSpeechServer& ServerFixture::makeServer(EngineKind kind) {
    CKWSpeechServer::SetEngineFactory([this, kind](platform::speech::MessageSink sink)
                                          -> std::unique_ptr<platform::speech::Engine> {
        if (kind == EngineKind::Sphinx) return std::make_unique<platform::speech::SphinxEngine>(std::move(sink));
        auto scripted = std::make_unique<ScriptedEngine>(std::move(sink));
        // Keeps a plain pointer before ownership moves to the caller; it is valid only while that
        // owner keeps the engine. The Sphinx branch leaves it unchanged.
        engine = scripted.get();
        return scripted;
    });
    server = std::make_unique<CKWSpeechServer>(ini);
    return *server;
}

void ServerFixture::dropServer() {
    server.reset();
    ui::MSG m;
    ui::peekMessage(m, {}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE);
}

std::vector<int> ServerFixture::start(const std::string& database) {
    if (!server) makeServer();
    std::vector<int> results;
    for (int i = 0; i < 3; ++i) results.push_back(server->Initialize(database, database, 3));
    return results;
}

std::unique_ptr<CKWSpeechClient> ServerFixture::listening(Listener& listener, const std::string& context,
                                                          bool isDefault) {
    auto client = listener.make(isDefault);
    // These are EXPECTs because an ASSERT cannot be used in a function that returns a value; after
    // a failure the later steps still run.
    EXPECT_EQ(client->OpenContext(context, 0), 0) << context;
    EXPECT_EQ(client->SetActivate(1, false), 0);
    EXPECT_EQ(client->Launch(), 0);
    return client;
}

std::vector<std::string> ServerFixture::calls(std::size_t from, const std::string& prefix) const {
    std::vector<std::string> out;
    const auto all = engine->calls();
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].rfind(prefix, 0) == 0) out.push_back(all[i]);
    return out;
}

void ServerFixture::speak() {
    // A failed ASSERT leaves only this helper, without pumping; the calling test carries on.
    ASSERT_TRUE(engine->speak(server->GetRecognizer()));
    desk.pumpPending();
}

bool ServerFixture::pumpUntil(const std::function<bool()>& done, int watchdogMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchdogMs);
    // The condition is tested before the deadline, so one that already holds returns without
    // pumping, and one met in the last round still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ServerFixture::writeIni(const std::string& text) {
    std::ofstream(ini, std::ios::binary) << text;
    return ini.string();
}

std::filesystem::path writeWave(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
                                std::uint32_t rate, std::uint16_t bits) {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t v, int bytes) {
        // Lowest byte first, as RIFF wants: put(11025, 4) writes 11 2B 00 00 in hex.
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint32_t align = bits / 8;
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size()) * align;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size excludes the first 8 bytes: 100 samples of 16 bits give 200 data bytes, 236 here
    // and a 244-byte file.
    put(36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * align, 4);
    put(align, 2);
    put(bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (const auto s : samples) {
        // 8-bit WAVE samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
        // becomes 255.
        if (bits == 8)
            out.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
        else
            put(static_cast<std::uint16_t>(s), 2);
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
    return file;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes; a file that cannot be opened gives an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace speechtest
