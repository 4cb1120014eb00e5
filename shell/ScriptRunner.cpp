#include "shell/ScriptRunner.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/DataBarToolBar.h"
#include "platform/core/Clock.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/TypedText.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Dialog.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kWindowClass = "ParlavoScript";
constexpr ui::UINT_PTR kStepTimer = 1;
constexpr ui::UINT kPollMs = 25;
// A wait for the log that lasts longer than this stops polling: the log's growth wakes it.
constexpr std::uint64_t kQuietWaitAfterMs = 10000;
// A wait for the log allowed more than this (a program left waiting, as the benchmarks leave it)
// is woken only by the log's growth from its start.
constexpr std::uint64_t kQuietWaitLongerThanMs = 120000;
constexpr double kDefaultWaitSeconds = 10;

std::mutex g_speakMutex; // guards g_speak, set at start-up
ScriptRunner::SpeakHook g_speak;

std::uint64_t steadyMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool toInt(const std::string& word, long long& value) {
    if (word.empty()) return false;
    std::size_t used = 0;
    try {
        value = std::stoll(word, &used, 10);
    } catch (...) {
        return false;
    }
    return used == word.size();
}

bool toSeconds(const std::string& word, double& value) {
    std::size_t used = 0;
    try {
        value = std::stod(word, &used);
    } catch (...) {
        return false;
    }
    return used == word.size() && value >= 0 && value <= 3600;
}

struct Shape {
    int minArgs;
    int maxArgs;
    bool rest; // the command takes the rest of the line as its one argument
};

const std::map<std::string, Shape>& shapes() {
    static const std::map<std::string, Shape> table = {
        {"click", {2, 2, false}},    {"drag", {4, 4, false}},       {"key", {1, 1, false}},
        {"click-control", {1, 1, true}}, {"hover", {2, 2, false}},     {"hover-control", {1, 1, true}},
        {"type", {1, 1, true}},      {"navigate", {1, 1, false}},   {"wait-screen", {1, 2, false}},
        {"wait-log", {1, 2, true}},  {"wait-file", {1, 2, false}}, {"shot", {1, 1, false}},       {"speak", {1, 1, false}},
        {"clock", {1, 1, false}},    {"log", {1, 1, true}},         {"quit", {0, 0, false}},
        {"check-screen", {0, 0, false}},
    };
    return table;
}

// What a control shows as its caption: a framework button's text, else its window text; without '&'.
std::string captionOf(ui::HWND h) {
    std::string text;
    TWnd* wnd = TWnd::FromHandle(h);
    if (const auto* b = dynamic_cast<TButtonText*>(wnd))
        text = b->GetText();
    else if (const auto* f = dynamic_cast<TButtonFlex*>(wnd))
        text = f->GetText();
    else
        text = ui::getWindowText(h);
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

// The point of a shown control a click aims at: its middle, or for a framework button the point of
// its hit area nearest the middle (a text button answers only over its text).
std::optional<ui::Point> aimAt(ui::HWND h) {
    const ui::Rect r = ui::shownWindowRect(h);
    if (r.empty()) return std::nullopt;
    const ui::Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    auto* button = dynamic_cast<TButtonBase*>(TWnd::FromHandle(h));
    if (!button) return middle;
    const ui::Point origin = ui::clientToScreen(h, {0, 0});
    std::optional<ui::Point> best;
    long long bestDistance = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (!button->HitTest(x - origin.x, y - origin.y)) continue;
            const long long d = 1LL * (x - middle.x) * (x - middle.x) + 1LL * (y - middle.y) * (y - middle.y);
            if (!best || d < bestDistance) {
                best = ui::Point{x, y};
                bestDistance = d;
            }
        }
    return best;
}

} // namespace

std::string ScriptRunner::FitForLog(std::string line, std::vector<std::string> files) {
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& file : files) {
        if (line.size() <= platform::kLogMessageMax) break;
        const std::size_t at = file.empty() ? std::string::npos : line.find(file);
        if (at == std::string::npos) continue;
        // What stays of the file: its end, at least its own name with the slash before it, after "...".
        const std::size_t slash = file.find_last_of('/');
        const std::size_t name = slash == std::string::npos ? file.size() : file.size() - slash;
        const std::size_t excess = line.size() - platform::kLogMessageMax + 3;
        const std::size_t kept = std::max(name, file.size() > excess ? file.size() - excess : std::size_t{0});
        if (kept + 3 >= file.size()) continue;
        line.replace(at, file.size(), "..." + file.substr(file.size() - kept));
    }
    return line;
}

// The window the steps run from: posted steps and the poll timer arrive through the message loop,
// between the program's own messages.
class ScriptRunner::Window {
public:
    explicit Window(ScriptRunner& runner) {
        ui::WindowClass cls;
        cls.name = kWindowClass;
        ui::registerClass(cls);
        hwnd = ui::createWindowEx(0, kWindowClass, "", ui::WS_POPUP, {0, 0, 1, 1}, {});
        ui::desktop().setWindowProc(hwnd, [&runner](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
            if (m == MSG_SCRIPT_STEP || (m == ui::WM_TIMER && w == kStepTimer)) {
                runner.Step();
                return 0;
            }
            return ui::defWindowProc(h, m, w, l);
        });
    }
    ~Window() {
        if (ui::Desktop::current() && ui::isWindow(hwnd)) ui::destroyWindow(hwnd);
    }
    ui::HWND hwnd;
};

// Everything the program logs goes on to where it went before, and is kept for `wait-log`.
class ScriptRunner::LogTee final : public platform::LogSink {
public:
    LogTee() { previous_ = platform::setLogSink(this); }
    ~LogTee() { platform::setLogSink(previous_); }
    void write(std::string_view piece) override {
        if (previous_)
            previous_->write(piece);
        else
            std::fwrite(piece.data(), 1, piece.size(), stderr);
        ui::HWND waiter{};
        {
            std::lock_guard lock(mutex_);
            seen_ += piece;
            waiter = std::exchange(waiter_, {});
        }
        // A wait for a text looks again when the log grows, not on a clock: a poll's period after
        // the growth, as a polling wait would, so that what the logging handler goes on to do
        // has its time before the next command.
        if (waiter) ui::setTimer(waiter, kStepTimer, kPollMs);
    }
    // Whether the log has shown the text; when it has not, the next piece logged arms the step
    // timer of `waiter` (once).
    bool Contains(const std::string& text, ui::HWND waiter = {}) {
        std::lock_guard lock(mutex_);
        const bool found = seen_.find(text) != std::string::npos;
        waiter_ = found ? ui::HWND{} : waiter;
        return found;
    }

private:
    platform::LogSink* previous_ = nullptr;
    std::mutex mutex_; // guards seen_ and waiter_: every thread logs
    std::string seen_;
    ui::HWND waiter_{};
};

// The wall clock standing at a set time; the monotonic clock goes on as the one it replaced.
class ScriptRunner::StandingClock final : public platform::Clock {
public:
    explicit StandingClock(std::int64_t wallMs) : wall_(wallMs) { previous_ = platform::setClock(this); }
    ~StandingClock() override { platform::setClock(previous_); }
    std::uint64_t monotonicMs() override { return base().monotonicMs(); }
    std::int64_t wallMs() override { return wall_.load(std::memory_order_relaxed); }
    void sleepMs(std::uint32_t ms) override { base().sleepMs(ms); }
    void Set(std::int64_t wallMs) { wall_.store(wallMs, std::memory_order_relaxed); }

private:
    platform::Clock& base() { return previous_ ? *previous_ : system_; }
    std::atomic<std::int64_t> wall_;
    platform::Clock* previous_ = nullptr;
    platform::SystemClock system_;
};

ScriptRunner::ScriptRunner() = default;

ScriptRunner::~ScriptRunner() {
    RemoveModalHooks();
    if (m_log) m_log->Contains({}); // found at once: no logging thread arms the step timer any more
    m_window.reset();
    m_clock.reset();
    m_log.reset();
}

void ScriptRunner::SetSpeakHook(SpeakHook hook) {
    std::lock_guard lock(g_speakMutex);
    g_speak = std::move(hook);
}

int ScriptRunner::VirtualKeyFromName(const std::string& name) {
    static const std::map<std::string, int> keys = {
        {"return", ui::VK_RETURN}, {"enter", ui::VK_RETURN}, {"escape", ui::VK_ESCAPE}, {"tab", ui::VK_TAB},
        {"space", ui::VK_SPACE},   {"backspace", ui::VK_BACK}, {"left", ui::VK_LEFT},   {"right", ui::VK_RIGHT},
        {"up", ui::VK_UP},         {"down", ui::VK_DOWN},      {"home", ui::VK_HOME},   {"end", ui::VK_END},
        {"pageup", ui::VK_PRIOR},  {"pagedown", ui::VK_NEXT},  {"delete", ui::VK_DELETE}, {"insert", ui::VK_INSERT},
        {"left shift", ui::VK_SHIFT}, {"left ctrl", ui::VK_CONTROL}, {"left alt", ui::VK_MENU},
    };
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto it = keys.find(lower); it != keys.end()) return it->second;
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return std::toupper(static_cast<unsigned char>(lower[0]));
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        long long n = 0;
        if (toInt(lower.substr(1), n) && n >= 1 && n <= 12) return ui::VK_F1 + static_cast<int>(n) - 1;
    }
    return 0;
}

bool ScriptRunner::Load(const std::string& file) {
    std::string text;
    if (platform::readWholeFile(file, text)) {
        m_error = "script " + file + ": cannot be read";
        m_failed = true;
        return false;
    }
    return LoadText(text, file);
}

bool ScriptRunner::LoadText(const std::string& text, const std::string& name) {
    m_name = name;
    m_commands.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        Command command;
        command.line = number;
        const std::size_t end = line.find_first_of(" \t", start);
        command.name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t restStart = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
        command.text = restStart == std::string::npos ? std::string() : line.substr(restStart);
        const auto shape = shapes().find(command.name);
        auto fail = [&](const std::string& why) {
            m_error = "script " + m_name + " line " + std::to_string(number) + ": " + why;
            m_failed = true;
            return false;
        };
        if (shape == shapes().end()) return fail("unknown command \"" + command.name + "\"");
        if (shape->second.rest) {
            if (!command.text.empty()) command.args.push_back(command.text);
            // `wait-log TEXT SECONDS`: a last word that is a number of seconds is the time allowed.
            const std::size_t last = command.text.find_last_of(" \t");
            double seconds = 0;
            if (command.name == "wait-log" && last != std::string::npos && toSeconds(command.text.substr(last + 1), seconds)) {
                const std::size_t textEnd = command.text.find_last_not_of(" \t", last);
                command.args = {command.text.substr(0, textEnd + 1), command.text.substr(last + 1)};
            }
        } else {
            std::istringstream words(command.text);
            for (std::string w; words >> w;) command.args.push_back(w);
        }
        const int count = static_cast<int>(command.args.size());
        if (count < shape->second.minArgs || count > shape->second.maxArgs)
            return fail(command.name + ": wrong number of arguments");
        m_commands.push_back(std::move(command));
    }
    return true;
}

void ScriptRunner::Start(ui::HWND frame) {
    m_frame = frame;
    m_log = std::make_unique<LogTee>();
    m_window = std::make_unique<Window>(*this);
    InstallModalHooks();
    LogInfo("Script %s: %d commands", m_name.c_str(), static_cast<int>(m_commands.size()));
    ui::postMessage(m_window->hwnd, MSG_SCRIPT_STEP, 0, 0);
}

ui::Point ScriptRunner::ToScreen(int x, int y) const { return ui::clientToScreen(m_frame, {x, y}); }

void ScriptRunner::Fail(const Command& command, const std::string& why) {
    m_failed = true;
    m_error = "script " + m_name + " line " + std::to_string(command.line) + ": " + command.name + ": " + why;
    std::vector<std::string> files{m_name};
    if (!command.args.empty()) files.push_back(command.args.front());
    LogError("%s", FitForLog(m_error, files).c_str());
    End();
}

void ScriptRunner::End() {
    if (m_finished) return;
    m_finished = true;
    if (m_window) ui::killTimer(m_window->hwnd, kStepTimer);
    if (!m_failed) LogInfo("Script %s: done", m_name.c_str());
    if (ui::isWindow(m_frame)) ui::postMessage(m_frame, ui::WM_CLOSE, 0, 0);
}

void ScriptRunner::InstallModalHooks() {
    ui::Desktop& desk = ui::desktop();
    if (desk.messageBoxHook()) return; // a test answers the boxes itself
    m_hooked = true;
    desk.setMessageBoxHook([this](const ui::MessageBoxRequest& request) {
        LogInfo("Script: the message box \"%s\" waits for its answer", request.text.c_str());
        const auto answered = [&] { return !ui::isWindow(request.box) || ui::messageBoxAnswer(request.box) != 0; };
        if (!m_finished) ui::desktop().runModalLoop([&] { return m_finished || answered(); });
        if (const int answer = ui::messageBoxAnswer(request.box)) return answer;
        // Unanswered when the run ended: as the box's own loop, Cancel where there is one.
        const auto buttons = ui::messageBoxButtons(request.box);
        for (const ui::MessageBoxButton& b : buttons)
            if (b.id == ui::IDCANCEL) return ui::IDCANCEL;
        return buttons.empty() ? ui::IDOK : buttons.front().id;
    });
    ui::setModalDialogHook([this](ui::HWND dialog) {
        ui::Desktop& d = ui::desktop();
        const auto ended = [&] { return !ui::isWindow(dialog) || !ui::isWindowVisible(dialog); };
        ui::MSG msg;
        while (!m_finished && !ended()) {
            if (!d.getMessage(msg, {}, 0, 0)) {
                d.postQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            if (d.preTranslate(msg)) continue;
            if (ui::isDialogMessage(dialog, msg)) continue;
            d.translateMessage(msg);
            d.dispatchMessage(msg);
        }
        // Unanswered when the run ended (a box its closing brought): Cancel, as for message boxes,
        // so that the program ends after the run under a display too.
        if (m_finished && !ended()) ui::endDialog(dialog, ui::IDCANCEL);
    });
}

void ScriptRunner::RemoveModalHooks() {
    if (!m_hooked || !ui::Desktop::current()) return;
    m_hooked = false;
    ui::desktop().setMessageBoxHook({});
    ui::setModalDialogHook({});
}

bool ScriptRunner::Settled() {
    // Timers are left out: they come only when nothing else waits, and some run all the time.
    ui::MSG m;
    return !ui::peekMessage(m, {}, 0, ui::WM_TIMER - 1, ui::PM_NOREMOVE) &&
           !ui::peekMessage(m, {}, ui::WM_TIMER + 1, 0xFFFFFFFF, ui::PM_NOREMOVE);
}

bool ScriptRunner::QuietWait(const Command& command) const {
    // Polling keeps a short wait's timing (the next command a poll's period after the text); a
    // program left waiting for long, as at rest, is woken only by what it logs, so that what it
    // costs meanwhile is its own.
    return command.name == "wait-log" &&
           (steadyMs() - m_waitSince >= kQuietWaitAfterMs || m_deadline - m_waitSince > kQuietWaitLongerThanMs);
}

bool ScriptRunner::NavigationPending() {
    // A bar's arrow navigates when its step is committed, a while after the click.
    CMainFrame* frame = GetMainFrame();
    return frame && (frame->GetLessonBar().IsCommitPending() || frame->GetGlobalBar().IsCommitPending());
}

void ScriptRunner::Arm(unsigned ms) {
    // A timer message comes only when no posted message, input or painting waits.
    if (m_window) ui::setTimer(m_window->hwnd, kStepTimer, std::max(ms, 1u));
}

void ScriptRunner::Step() {
    // A step that opens a modal loop (a box the program shows) runs the next steps from that loop.
    if (m_finished || m_inStep) return;
    m_inStep = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inStep};
    if (m_window) ui::killTimer(m_window->hwnd, kStepTimer);
    if (m_next >= m_commands.size()) {
        End();
        return;
    }
    const Command& command = m_commands[m_next];
    if (!m_waiting) {
        // The next command starts once what the previous one caused has been handled, including a
        // navigation still to come; a program that never stops posting does not hold the run up for
        // more than the default wait.
        if (m_settleSince == 0) m_settleSince = steadyMs();
        const bool settled = Settled();
        if ((!settled || NavigationPending()) &&
            steadyMs() - m_settleSince < static_cast<std::uint64_t>(kDefaultWaitSeconds * 1000)) {
            Arm(settled ? kPollMs : 1);
            return;
        }
        m_settleSince = 0;
        m_waiting = true;
        double seconds = kDefaultWaitSeconds;
        if ((command.name == "wait-screen" || command.name == "wait-log" || command.name == "wait-file") && command.args.size() == 2 &&
            !toSeconds(command.args[1], seconds)) {
            Fail(command, "\"" + command.args[1] + "\" is not a number of seconds");
            return;
        }
        m_waitSince = steadyMs();
        m_deadline = m_waitSince + static_cast<std::uint64_t>(seconds * 1000);
    }
    const bool done = Run(command);
    if (m_finished) return;
    if (!done) {
        const std::uint64_t now = steadyMs();
        if (now > m_deadline) {
            Fail(command, "not met within its time");
            return;
        }
        // A long wait for the log is woken by the log's growth; the timer only ends it at its deadline.
        Arm(QuietWait(command) ? static_cast<unsigned>(std::min<std::uint64_t>(m_deadline - now + 1, 1u << 30)) : kPollMs);
        return;
    }
    m_waiting = false;
    ++m_next;
    Arm(1);
}

bool ScriptRunner::FindControl(const std::string& what, ui::Point& at, std::string& why) const {
    long long number = 0;
    const bool byId = toInt(what, number);
    // The script is UTF-8; captions are in the program's own code page.
    const std::string caption = byId ? std::string() : platform::cp1252::fromUtf8(what);
    const auto matches = [&](ui::HWND h) {
        if (!byId) return captionOf(h) == caption;
        if (static_cast<long long>(ui::getDlgCtrlID(h)) == number) return true;
        const auto* button = dynamic_cast<TButtonBase*>(TWnd::FromHandle(h));
        return button && button->GetCommandId() == number;
    };
    // Where to look: the box or dialog in front, the current screen, the main window.
    std::vector<ui::HWND> roots;
    const ui::HWND active = ui::desktop().getActiveWindow();
    if (active && active != m_frame && ui::isWindow(active) && ui::isWindowVisible(active)) {
        for (const ui::MessageBoxButton& b : ui::messageBoxButtons(active))
            if (byId ? b.id == number : b.label == what) {
                at = ui::clientToScreen(active, {(b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2});
                return true;
            }
        roots.push_back(active);
    }
    if (const CMainFrame* frame = GetMainFrame(); frame && frame->GetCurrentCanvas() && frame->GetCurrentCanvas()->HasWindow())
        roots.push_back(frame->GetCurrentCanvas()->GetSafeHwnd());
    roots.push_back(m_frame);
    bool hidden = false;
    for (const ui::HWND root : roots) {
        // An item of a navigation bar is no window of its own: it answers to its value or title.
        if (root == m_frame) {
            CMainFrame* frame = GetMainFrame();
            const std::vector<TDataBarToolBar*> bars = {frame ? &frame->GetLessonBar() : nullptr,
                                                        frame ? &frame->GetGlobalBar() : nullptr};
            for (TDataBarToolBar* bar : bars) {
                if (!bar || !bar->HasWindow() || !ui::isWindowVisible(bar->GetSafeHwnd()) || !bar->GetCurrentBar()) continue;
                for (const auto& item : bar->GetCurrentBar()->GetItems()) {
                    if (item->m_rect.empty() ||
                        !(byId ? item->m_nValue == number : item->m_strTitle == caption))
                        continue;
                    const ui::Point middle{(item->m_rect.left + item->m_rect.right) / 2,
                                           (item->m_rect.top + item->m_rect.bottom) / 2};
                    at = ui::clientToScreen(bar->GetSafeHwnd(), middle);
                    if (ui::desktop().windowFromPoint(at) == bar->GetSafeHwnd()) return true;
                    why = "the bar item \"" + what + "\" is covered by another window";
                    return false;
                }
            }
        }
        std::vector<ui::HWND> pending{root};
        while (!pending.empty()) {
            const ui::HWND h = pending.back();
            pending.pop_back();
            // Children come bottom to top: the topmost is looked at first.
            for (const ui::HWND child : ui::desktop().children(h)) pending.push_back(child);
            if (h == root || !matches(h)) continue;
            if (!ui::isWindowVisible(h)) {
                hidden = true;
                continue;
            }
            const std::optional<ui::Point> point = aimAt(h);
            if (!point) {
                hidden = true;
                continue;
            }
            const ui::HWND hit = ui::desktop().windowFromPoint(*point);
            if (!ui::isSelfOrDescendant(hit, h)) {
                why = "the control \"" + what + "\" is covered by another window";
                return false;
            }
            at = *point;
            return true;
        }
    }
    // No control has that caption: a text a control shows, a list's row, is clicked at its middle.
    if (!byId && !hidden)
        for (const ui::HWND root : roots) {
            std::vector<ui::HWND> pending{root};
            while (!pending.empty()) {
                const ui::HWND h = pending.back();
                pending.pop_back();
                if (!ui::isWindowVisible(h)) continue;
                for (const ui::HWND child : ui::desktop().children(h)) pending.push_back(child);
                for (const ui::ShownText& t : ui::shownTexts(h)) {
                    const ui::Rect r = t.needed.intersect(t.room);
                    if (t.text != caption || r.empty()) continue;
                    const ui::Point point = ui::clientToScreen(h, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                    if (!ui::isSelfOrDescendant(ui::desktop().windowFromPoint(point), h)) continue;
                    at = point;
                    return true;
                }
            }
        }
    why = hidden ? "the control \"" + what + "\" is not shown" : "no control \"" + what + "\" on the screen";
    return false;
}

bool ScriptRunner::Run(const Command& command) {
    const auto& a = command.args;
    ui::Desktop& desk = ui::desktop();
    std::vector<long long> numbers;
    if (command.name == "click" || command.name == "hover" || command.name == "drag" || command.name == "navigate" ||
        command.name == "wait-screen" || command.name == "clock") {
        const std::size_t count = command.name == "wait-screen" ? 1 : a.size();
        for (std::size_t i = 0; i < count; ++i) {
            long long n = 0;
            if (!toInt(a[i], n)) {
                Fail(command, "\"" + a[i] + "\" is not a whole number");
                return true;
            }
            numbers.push_back(n);
        }
    }
    if (command.name == "click") {
        const ui::Point p = ToScreen(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]));
        desk.injectMouseMove(p);
        desk.injectClick(p);
    } else if (command.name == "hover" || command.name == "hover-control") {
        ui::Point p;
        int step = 1;
        if (command.name == "hover") {
            p = ToScreen(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]));
        } else if (std::string why; !FindControl(a[0], p, why)) {
            Fail(command, why);
            return true;
        } else if (const ui::HWND h = desk.windowFromPoint(p); auto* button = dynamic_cast<TButtonBase*>(TWnd::FromHandle(h))) {
            // A text button's aim is the edge of its text nearest its middle: the moves come from
            // the side of the text, so that each is over it.
            const ui::Point origin = ui::clientToScreen(h, {0, 0});
            if (!button->HitTest(p.x + 1 - origin.x, p.y - origin.y)) step = -1;
        }
        // A control that held the mouse lets it go at the first move, the one below sees it enter at
        // the next and hover at the last.
        desk.injectMouseMove({p.x + 2 * step, p.y});
        desk.injectMouseMove({p.x + step, p.y});
        desk.injectMouseMove(p);
    } else if (command.name == "click-control") {
        ui::Point p;
        std::string why;
        if (!FindControl(a[0], p, why)) {
            Fail(command, why);
            return true;
        }
        desk.injectMouseMove(p);
        desk.injectClick(p);
    } else if (command.name == "drag") {
        const ui::Point from = ToScreen(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]));
        const ui::Point to = ToScreen(static_cast<int>(numbers[2]), static_cast<int>(numbers[3]));
        desk.injectMouseMove(from);
        desk.injectMouseDown(from);
        constexpr int kMoves = 8;
        for (int i = 1; i <= kMoves; ++i)
            desk.injectMouseMove({from.x + (to.x - from.x) * i / kMoves, from.y + (to.y - from.y) * i / kMoves});
        desk.injectMouseUp(to);
    } else if (command.name == "key") {
        const int vk = VirtualKeyFromName(a[0]);
        if (vk == 0) {
            Fail(command, "unknown key \"" + a[0] + "\"");
            return true;
        }
        desk.injectKey(vk);
    } else if (command.name == "type") {
        // The script's UTF-8 text goes in as the keyboard's does.
        desk.injectText(ui::typedText(a[0]));
    } else if (command.name == "navigate") {
        // A learner goes to another screen by a bar, and the pointer on its way there takes the mouse
        // from whatever held it: a hint box open over the screen closes.
        if (ui::getCapture()) ui::releaseCapture();
        ui::postMessage(m_frame, MSG_NAVIGATE, 0, static_cast<ui::LPARAM>(numbers[0]));
    } else if (command.name == "wait-screen") {
        CMainFrame* frame = GetMainFrame();
        return frame && frame->GetCurrentId() == numbers[0] && !frame->IsBusy() && frame->GetCurrentCanvas() &&
               frame->GetCurrentCanvas()->IsShown();
    } else if (command.name == "wait-log") {
        return m_log->Contains(a[0], m_window && QuietWait(command) ? m_window->hwnd : ui::HWND{});
    } else if (command.name == "wait-file") {
        std::error_code error;
        return std::filesystem::exists(a[0], error);
    } else if (command.name == "shot") {
        desk.pumpPending();
        const ui::Rect r = ui::getWindowRect(m_frame);
        const ui::Bitmap frame = desk.composedFrame();
        ui::Bitmap shot(r.width(), r.height());
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const int fx = r.left + x, fy = r.top + y;
                if (fx >= 0 && fy >= 0 && fx < frame.width() && fy < frame.height()) shot.set(x, y, frame.at(fx, fy));
            }
        if (!ui::savePng(shot, a[0])) Fail(command, "cannot write " + a[0]);
    } else if (command.name == "speak") {
        SpeakHook hook;
        {
            std::lock_guard lock(g_speakMutex);
            hook = g_speak;
        }
        std::string error = "this program has no speech server";
        if (!hook || !hook(a[0], error)) Fail(command, error);
    } else if (command.name == "clock") {
        // One clock stands for the rest of the run and is moved: a sound device opened meanwhile
        // took it as the process clock and keeps reading it.
        if (m_clock)
            m_clock->Set(numbers[0] * 1000);
        else
            m_clock = std::make_unique<StandingClock>(numbers[0] * 1000);
    } else if (command.name == "log") {
        LogInfo("%s", a[0].c_str());
    } else if (command.name == "check-screen") {
        // The findings go to the log; the run goes on, so a walk sees every screen's.
        if (CMainFrame* frame = GetMainFrame()) frame->CheckScreen();
    } else if (command.name == "quit") {
        End();
    }
    return true;
}
