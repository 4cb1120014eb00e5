// The simulations' costs against the least the same work can take, in one run:
// - preparing a state (its data gathered from the five lists, background, objects, texts, movie)
//   among three simulations of 500 states each, against a plain walk of the five lists that picks
//   out the same records;
// - a screen message with the queue serviced first (idle queue), against the same message to a
//   window that does nothing.
#include "bench/BenchSupport.h"

#include "data/DataList.h"
#include "data/SimulationRecords.h"
#include "framework/FrameworkApp.h"
#include "framework/Wnd.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "sims/SimsManager.h"

#include <memory>

namespace {

namespace ui = platform::ui;

// State ids run from 1 to kStates without gaps, so a random draw taken modulo kStates plus 1 names
// a state that exists.
constexpr int kStates = 500;
constexpr int kSimulations = 3;

// Registers itself as the log sink on construction and drops every message. The destructor takes
// the registration back, so no pointer to a dead object stays behind.
class QuietLog : public platform::LogSink {
public:
    QuietLog() { platform::setLogSink(this); }
    ~QuietLog() { platform::setLogSink(nullptr); }
    void write(std::string_view) override {}
};

class BenchApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    std::string GetCDPath() override { return "."; }
    NamedValueTable table;
};

// Three simulations of 500 states, each with a transition, two utterances and an animated object,
// mixed in the lists as a chapter holds them.
struct Course {
    // The state id is the outer loop and the simulation the inner one, so records are added as
    // 511/1, 512/1, 513/1, 511/2 and so on. That makes 1500 states, transitions and actions each,
    // 3000 utterances and 3 sources.
    Course() {
        for (DataList* l : {&state, &trans, &utter, &aoAct, &aoSrc}) l->SetMode(DataList::Ordered);
        for (int id = 1; id <= kStates; ++id) {
            for (int sim = 511; sim < 511 + kSimulations; ++sim) {
                auto s = std::make_unique<CDATACSimSTATE>();
                s->m_nSimID = sim;
                s->m_iSTATE_ID = id;
                s->m_nStateType = 3;
                s->m_nUtteranceID = id;
                // Cycles through 0 to 6, so neighbouring states have different backgrounds: state
                // 6 has 6, state 7 has 0.
                s->m_nBackgroundID = id % 7;
                s->m_strLabel = std::to_string(id);
                s->m_strMovie = "m.mov";
                state.Add(std::move(s));
                auto t = std::make_unique<CDATACSimTRANS>();
                t->m_nSimID = sim;
                t->m_nStateID = id;
                trans.Add(std::move(t));
                for (int k = 0; k < 2; ++k) {
                    auto u = std::make_unique<CDATACSimUTTER>();
                    u->m_nSimID = sim;
                    u->m_nUtteranceID = id;
                    u->m_strLine = "Hello there";
                    // The doubled backslash puts a backslash and the letter n into the text, not a
                    // line break.
                    u->m_strResponse1 = "Yes\\nNo\\nMaybe";
                    u->m_nMovieLength = 600;
                    utter.Add(std::move(u));
                }
                auto a = std::make_unique<CDATACSimAOACT>();
                a->m_nSimID = sim;
                a->m_nStateID = id;
                a->m_nSourceID = 1;
                a->m_nAction = 4;
                aoAct.Add(std::move(a));
            }
        }
        // One source for each simulation. Its id 1 is the one that all the actions above name.
        for (int sim = 511; sim < 511 + kSimulations; ++sim) {
            auto s = std::make_unique<CDATACSimAOSRC>();
            s->m_nSimID = sim;
            s->m_nSourceID = 1;
            aoSrc.Add(std::move(s));
        }
    }
    DataList state, trans, utter, aoAct, aoSrc;
};

// Window and simulation host in one. It borrows the course and the manager, so both must outlive
// their use here; the manager stays null until Scene has built it.
class Screen : public TWnd, public ISimsHost {
public:
    explicit Screen(Course* course) : m_course(course) {
        CreateChildWindow(0, ui::WS_POPUP, {0, 0, 640, 480}, nullptr);
    }
    ~Screen() override { DestroyWindow(); }
    TWnd* GetSimsWnd() override { return this; }
    bool GetDataLists(SimsDataLists& l) override {
        // The lists are matched by position and are all of type DataList, so a swapped pair would
        // still compile.
        l = {&m_course->aoAct, &m_course->aoSrc, &m_course->state, &m_course->trans, &m_course->utter};
        return true;
    }
    void SetStateButtons() override {}
    void SetMovieBackGround(const std::string&) override {}
    void OnSimEnd() override {}
    CSimsManagerBase* manager = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Messages can arrive while no manager is set, during creation and teardown of the window,
        // hence the test.
        if (manager != nullptr) manager->ServiceQueue();
        return message == ui::WM_USER ? 0 : TWnd::WindowProc(message, wParam, lParam);
    }

private:
    Course* m_course;
};

// A window that only answers.
class Empty : public TWnd {
public:
    Empty() { CreateChildWindow(0, ui::WS_POPUP, {0, 0, 10, 10}, nullptr); }
    ~Empty() override { DestroyWindow(); }

protected:
    // Gives WM_USER the same answer as Screen, so the two differ by the manager test and the queue
    // service.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        return message == ui::WM_USER ? 0 : TWnd::WindowProc(message, wParam, lParam);
    }
};

// Member order matters: the quiet log comes first and goes last, the desktop exists before the
// window, and the course, screen and data exist before the manager that uses them.
struct Scene {
    Scene() : screen(&course), data(SimsVariant::Basic), manager(screen, data) {
        screen.manager = &manager;
        data.m_nSimNumber = 2;
        SimsInitStruct init;
        manager.InitSimsManager(&init);
    }
    ~Scene() {
        // The manager is destroyed before the screen, whose destructor still destroys a window.
        // Clearing the pointer first keeps late messages from reaching a manager that is shutting
        // down or gone.
        screen.manager = nullptr;
        manager.ShutDown();
    }
    QuietLog quiet;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    BenchApp app;
    Course course;
    Screen screen;
    SimsScreenData data;
    CPLVSimsManager manager;
};

// Both sides draw from one seed, so they prepare different states from the same range. A draw of
// 1234 gives 1234 % 500 + 1 = 235.
void BM_PrepareState(benchmark::State& state) {
    Scene scene;
    std::uint32_t seed = 7;
    int oursId = 1;
    int peerId = 1;
    std::size_t found = 0;
    bench::timePair(
        state,
        [&] {
            oursId = platform::crtRandStep(seed) % kStates + 1;
            if (scene.manager.InitForState(oursId) != S_OK) state.SkipWithError("state not prepared");
        },
        [&] {
            peerId = platform::crtRandStep(seed) % kStates + 1;
            const std::int32_t sim = 513;
            CDATACSimSTATE* hit = nullptr;
            // Stops at the first match. Simulation 513 is added last for each id, so state 235 was
            // the 705th record added.
            for (CDATABase* r : *scene.course.state.GetList()) {
                auto* s = static_cast<CDATACSimSTATE*>(r);
                if (s->m_nSimID == sim && s->m_iSTATE_ID == peerId) {
                    hit = s;
                    break;
                }
            }
            // The hit is not tested for null because the course holds every id from 1 to 500 for
            // simulation 513. This walk and the next three have no early exit, and together they
            // visit 6003 records.
            for (CDATABase* r : *scene.course.trans.GetList())
                found += static_cast<CDATACSimTRANS*>(r)->m_nStateID == hit->m_iSTATE_ID;
            for (CDATABase* r : *scene.course.utter.GetList())
                found += static_cast<CDATACSimUTTER*>(r)->m_nUtteranceID == hit->m_nUtteranceID;
            for (CDATABase* r : *scene.course.aoAct.GetList())
                found += static_cast<CDATACSimAOACT*>(r)->m_nStateID == hit->m_iSTATE_ID;
            for (CDATABase* r : *scene.course.aoSrc.GetList())
                found += static_cast<CDATACSimAOSRC*>(r)->m_nSourceID == 1;
            // Keeps the compiler from dropping the walks, whose count is not used otherwise.
            benchmark::DoNotOptimize(found);
        },
        "list_walk");
}
BENCHMARK(BM_PrepareState)->Unit(benchmark::kMicrosecond);

// This scene never calls InitForState, so the cost measured is that of servicing the queue on the
// way to a trivial answer. The empty window is declared after the scene because it needs the
// scene's desktop, and it is destroyed before it.
void BM_IdleService(benchmark::State& state) {
    Scene scene;
    Empty empty;
    bench::timePair(
        state, [&] { ui::sendMessage(scene.screen.GetSafeHwnd(), ui::WM_USER, 0, 0); },
        [&] { ui::sendMessage(empty.GetSafeHwnd(), ui::WM_USER, 0, 0); }, "empty_dispatch");
}
BENCHMARK(BM_IdleService)->Unit(benchmark::kMicrosecond);

} // namespace
