#pragma once
// What the simulation tests share: a headless desktop on a fake clock, a small application, the log
// line by line, course records built in the test, and a stub simulation screen that hands the
// queue's messages to its manager and records what the manager asks of it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/DataList.h"
#include "data/SimulationRecords.h"
#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "framework/SoundManager.h"
#include "framework/Wnd.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "sims/SimsManager.h"
#include "sims/SimsRecords.h"
#include "tests/support/LogLines.h"

namespace simstest {

namespace ui = platform::ui;

using testsupport::LogLines;

class TestApp : public TFrameworkApp {
public:
    TestApp() {
        AppVariable prefix;
        prefix.name = "LanguagePrefix";
        prefix.type = AppVariable::Text;
        prefix.text = "EN";
        table.Add(prefix);
    }
    NamedValueTable* GetAppVariables() override { return &table; }
    // The sound objects, filled by hand (SoundManager::FillAll) on the test's clock.
    void MakeSound() {
        m_pDirectSound = std::make_unique<TDirectSound>();
        m_pSoundManager = std::make_unique<SoundManager>(m_pDirectSound.get(), false);
    }
    // The course folder whose "Movie" the movies come from.
    std::string GetCDPath() override { return cdPath; }
    NamedValueTable table;
    std::string cdPath = PARLAVO_TEST_TMP;
};

// The five simulation lists, filled by the test.
struct SimData {
    SimData() {
        for (DataList* l : {&state, &trans, &utter, &aoAct, &aoSrc}) l->SetMode(DataList::Ordered);
    }
    template <class Record>
    Record& Add(DataList& list) {
        auto record = std::make_unique<Record>();
        Record& ref = *record;
        list.Add(std::move(record));
        return ref;
    }
    CDATACSimSTATE& State(int sim, int id, int type, int utterId = 0, int next = 0, const std::string& label = "") {
        auto& s = Add<CDATACSimSTATE>(state);
        s.m_nSimID = sim;
        s.m_iSTATE_ID = id;
        s.m_nStateType = type;
        s.m_nUtteranceID = utterId;
        s.m_nNextState = next;
        s.m_strLabel = label;
        s.m_nContextType = 1;
        s.m_strContext = "EN51";
        s.m_strMovie = "m.mov";
        return s;
    }
    CDATACSimUTTER& Utter(int sim, int utterId, const std::string& text = "Hello", int length = 600) {
        auto& u = Add<CDATACSimUTTER>(utter);
        u.m_nSimID = sim;
        u.m_nUtteranceID = utterId;
        u.m_strLine = text;
        u.m_strTranslation = "Hola";
        u.m_nMovieStart = 0;
        u.m_nMovieLength = length;
        return u;
    }
    CDATACSimTRANS& Trans(int sim, int stateId, std::vector<std::pair<int, int>> pairs) {
        auto& t = Add<CDATACSimTRANS>(trans);
        t.m_nSimID = sim;
        t.m_nStateID = stateId;
        for (std::size_t i = 0; i < pairs.size() && i < 10; ++i) t.m_aKeys[i] = {pairs[i].first, pairs[i].second};
        return t;
    }
    CDATACSimAOACT& Action(int sim, int stateId, int source, int command) {
        auto& a = Add<CDATACSimAOACT>(aoAct);
        a.m_nSimID = sim;
        a.m_nStateID = stateId;
        a.m_nSourceID = source;
        a.m_nAction = command;
        return a;
    }
    CDATACSimAOSRC& Source(int sim, int source, int x = 10, int y = 20) {
        auto& s = Add<CDATACSimAOSRC>(aoSrc);
        s.m_nSimID = sim;
        s.m_nSourceID = source;
        s.m_nX = x;
        s.m_nY = y;
        return s;
    }

    DataList state, trans, utter, aoAct, aoSrc;
};

// The debug panel as a test drives it: the flags of each break in turn, the lines it was given.
struct StubPanel : ISimsDebugPanel {
    void SimsDebugLog(const std::string& line) override { lines.push_back(line); }
    void ClearLog() override { ++clears; }
    int DoDebugStep() override { return flags; }
    std::vector<std::string> lines;
    int clears = 0;
    int flags = 0;
};

class StubScreen : public TWnd, public ISimsHost {
public:
    explicit StubScreen(SimData* data) : m_data(data) {
        CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 640, 480}, nullptr);
    }
    ~StubScreen() override { DestroyWindow(); }

    TWnd* GetSimsWnd() override { return this; }
    bool GetDataLists(SimsDataLists& lists) override {
        if (m_data == nullptr) return false;
        lists = {&m_data->aoAct, &m_data->aoSrc, &m_data->state, &m_data->trans, &m_data->utter};
        return true;
    }
    std::unique_ptr<ISimsDebugPanel> CreateDebugPanel() override {
        auto p = std::make_unique<StubPanel>();
        panel = p.get();
        return p;
    }
    void SetStateButtons() override { ++stateButtons; }
    void SetMovieBackGround(const std::string& name) override { backgrounds.push_back(name); }
    void OnSimEnd() override { ++simEnds; }
    void SetupPanels(int layout, bool) override { layouts.push_back(layout); }
    void PauseSims() override { ++pauses; }
    void SetResponseText(int slot, const std::string& text) override { responses[static_cast<std::size_t>(slot)] = text; }
    void SetTextButtonText(const std::string& text) override { textButton = text; }
    void InvalidateAOs() override { ++aoRedraws; }
    void RefreshMovieBackGround() override { ++aoRedraws; }
    void Beep() override { ++beeps; }
    void StartListeningTimer() override { ++listeningTimers; }
    ui::Point GetLayoutOrigin() override { return origin; }

    CSimsManagerBase* manager = nullptr;
    StubPanel* panel = nullptr;
    std::vector<std::string> backgrounds;
    std::vector<int> layouts;
    std::vector<int> events; // MSG_SIM_EVENT codes in the order they arrived
    std::array<std::string, 3> responses;
    std::string textButton;
    int stateButtons = 0;
    int simEnds = 0;
    int pauses = 0;
    int beeps = 0;
    int aoRedraws = 0;
    int listeningTimers = 0;
    int depth = 0;    // simulation events being handled now
    int maxDepth = 0; // the most handled inside one another
    ui::Point origin;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (manager != nullptr) manager->ServiceQueue();
        if (message == MSG_SIM_EVENT && manager != nullptr) {
            events.push_back(static_cast<int>(wParam));
            maxDepth = std::max(maxDepth, ++depth);
            manager->OnSimEvent(wParam, lParam);
            --depth;
            return 0;
        }
        if (message == ui::WM_TIMER && manager != nullptr) {
            if (auto* basic = dynamic_cast<CPLVSimsManager*>(manager)) return basic->OnTimerMsg();
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }

private:
    SimData* m_data;
};

// A desktop, the fake clock, the application and the log of one test.
class SimsFixture : public testing::Test {
protected:
    void SetUp() override {
        platform::setLogSink(&log);
        platform::setClock(&clock);
        desk.setClock([this] { return clock.monotonicMs(); });
    }
    void TearDown() override {
        platform::setClock(nullptr);
        platform::setLogSink(nullptr);
    }
    // Moves the clock on in steps of `step` ms, handling what becomes due.
    void advance(std::uint64_t ms, std::uint64_t step = 10) {
        for (std::uint64_t done = 0; done < ms; done += step) {
            clock.advance(step);
            desk.pumpPending();
        }
    }
    // Handles the first waiting message only.
    bool pumpOne() {
        ui::MSG m;
        if (!ui::peekMessage(m, {}, 0, 0, ui::PM_REMOVE)) return false;
        ui::translateMessage(m);
        ui::dispatchMessage(m);
        return true;
    }
    // The log lines that contain `text`, in order.
    std::vector<std::string> linesWith(const std::string& text) const {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.find(text) != std::string::npos) out.push_back(l);
        return out;
    }

    platform::FakeClock clock{1000};
    LogLines log;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    TestApp app;
};

// A manager over a stub screen, initialised on `data`.
template <class Manager>
struct ManagedScreen {
    ManagedScreen(SimData& data, SimsVariant variant) : screen(&data), screenData(variant), manager(screen, screenData) {
        screen.manager = &manager;
    }
    ~ManagedScreen() {
        manager.ShutDown();
        screen.manager = nullptr;
    }
    HRESULT Init() {
        SimsInitStruct init;
        return manager.InitSimsManager(&init);
    }
    HRESULT Command(int command) {
        CommandStruct c;
        c.m_eCommand = command;
        return manager.HandleCommand(&c);
    }
    StubScreen screen;
    SimsScreenData screenData;
    Manager manager;
};

} // namespace simstest
