#pragma once
// Multimedia timer events: a function called on the one timer thread after a delay, once or
// periodically. Periodic events are scheduled against the monotonic clock (due times advance by the
// period, so they do not drift); an event that falls more than a period behind skips the missed
// expiries instead of firing them in a burst. Killing an event is idempotent; a kill from another
// thread returns only after a running call of that event has finished, a kill from inside the
// event's own call returns at once.
#include <cstdint>
#include <functional>

namespace framework {

using TimerEventFunction = std::function<void(std::uint32_t eventId)>;

// The event's id (never 0), or 0 when the delay is 0 or the timer thread cannot start.
std::uint32_t SetTimerEvent(std::uint32_t delayMs, bool periodic, TimerEventFunction function);
// False when no such event was armed.
bool KillTimerEvent(std::uint32_t eventId);

// Where events are kept: the timer thread, unless a test installs a source of its own (events on a
// fake clock), which then takes every event set and killed until it is removed.
class TimerEventSource {
public:
    virtual ~TimerEventSource() = default;
    virtual std::uint32_t Set(std::uint32_t delayMs, bool periodic, TimerEventFunction function) = 0;
    virtual bool Kill(std::uint32_t eventId) = 0;
};
// Installs `source` (null: the timer thread again); answers the one it replaces.
TimerEventSource* SetTimerEventSource(TimerEventSource* source);

} // namespace framework
