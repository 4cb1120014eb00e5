#pragma once
// Runs a script of commands against the running program, one command a line, from its message loop:
// input is injected into the window system's queue as the display's own would be, so it takes the
// same paths as real input, headless and under a display. Commands:
//   click X Y            a left click at client coordinates of the main window
//   click-control ID     a left click at the middle of the shown control with that id (a window's
//                        control id, a button's command id, or the value of an item in a navigation
//                        bar's shown row), or with that caption, on the box or dialog in front, else
//                        on the current screen, else on the bars, else anywhere in the main window;
//                        with no control of that caption, a text a control shows (a list's row)
//   hover X Y            the pointer moved there without a button, from two pixels to the right: a
//                        control that held the mouse lets it go, the one below sees it enter and move
//   drag X1 Y1 X2 Y2     press, moves, release
//   key NAME             a key down and up (SDL key names: Return, Escape, Tab, Space, Left, F1, A...)
//   type TEXT            the text typed
//   navigate ID          MSG_NAVIGATE to the main frame
//   wait-screen ID [S]   until the screen with that id is active (default 10 s)
//   wait-log TEXT [S]    until the log has shown the text since the script started (default 10 s)
//   wait-file FILE [S]   until the file exists (default 10 s): the run stands where it is until a
//                        test that looks at the program from outside has done so
//   shot FILE.png        the main window's frame as a picture
//   speak FILE.wav       the speech server's next listening hears the file (through the speak hook)
//   clock SECONDS        the wall clock the program reads stands at that time (seconds since 1970)
//   log TEXT             a line in the log
//   check-screen         the screen check (framework/ScreenCheck.h) of what is shown: its findings
//                        and their count go to the log; the run goes on
//   quit                 ends the program
// Blank lines and lines starting with '#' are skipped. A command starts once the program has handled
// everything the previous one caused (its input, the messages posted on from it, and the navigation
// a step of a bar's arrows commits a while later). A modal box or
// dialog does not stop the run: its loop runs the next commands, so `click-control` and `key` answer
// it. The first command that fails ends the run with "script FILE line N: ..." in the log; the
// program then closes. After the last command the program closes too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Messages.h"

class ScriptRunner {
public:
    struct Command {
        int line = 0;
        std::string name;
        // The words after the name; `type` and `log` keep the rest of the line as one, `wait-log` too
        // with a last word that is a number of seconds apart.
        std::vector<std::string> args;
        std::string text;               // the rest of the line after the name
    };

    ScriptRunner();
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Reads and checks every line; false (with Error()) for a file that cannot be read or a line
    // that is no command.
    bool Load(const std::string& file);
    bool LoadText(const std::string& text, const std::string& name = "script");
    // Starts the run: the first command runs from the message loop once the loop is running.
    void Start(platform::ui::HWND frame);

    // Every command ran: the run ended, or its last command closed the program (an exit that a
    // box asked about and the script answered).
    bool Finished() const { return m_finished || m_next >= m_commands.size(); }
    bool Failed() const { return m_failed; }
    const std::string& Error() const { return m_error; }
    const std::vector<Command>& Commands() const { return m_commands; }

    // How `speak` reaches the speech server (installed where the speech library is linked in).
    using SpeakHook = std::function<bool(const std::string& waveFile, std::string& error)>;
    static void SetSpeakHook(SpeakHook hook);
    // The SDL name of a key as a virtual key; 0 for an unknown name.
    static int VirtualKeyFromName(const std::string& name);
    // A line for the log, which keeps 255 characters: when `line` is longer, the files it names give
    // up the start of their paths, the longest first, down to their own names (".../file.wav").
    static std::string FitForLog(std::string line, std::vector<std::string> files);

private:
    class Window;
    class LogTee;
    class StandingClock;
    void Step();
    // Runs the next step after everything waiting has been handled (`ms` later at the soonest).
    void Arm(unsigned ms);
    // Nothing posted, no input and no painting waits in the queue.
    static bool Settled();
    // A navigation bar waits to commit a step of its arrows.
    static bool NavigationPending();
    // A wait for the log long enough to be woken by its growth alone.
    bool QuietWait(const Command& command) const;
    // The middle of the shown control named by `what` (screen coordinates); false with `why`.
    bool FindControl(const std::string& what, platform::ui::Point& at, std::string& why) const;
    // Lets modal boxes and dialogs run their own loops during the run, so the script reaches them.
    void InstallModalHooks();
    void RemoveModalHooks();
    // One command: true when done, false when it must be polled again; a failure sets m_error.
    bool Run(const Command& command);
    void Fail(const Command& command, const std::string& why);
    void End();
    platform::ui::Point ToScreen(int x, int y) const;

    std::string m_name;
    std::vector<Command> m_commands;
    std::size_t m_next = 0;
    std::uint64_t m_deadline = 0; // of the polling command, on the steady clock
    std::uint64_t m_waitSince = 0; // when the polling command started
    std::uint64_t m_settleSince = 0; // when the next command began to wait for the queue; 0: not waiting
    bool m_waiting = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_inStep = false;
    bool m_hooked = false;
    std::string m_error;
    platform::ui::HWND m_frame;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<LogTee> m_log;
    std::unique_ptr<StandingClock> m_clock;
};
