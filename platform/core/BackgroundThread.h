#pragma once
// Work that can wait (setting up speech, loading ahead what later screens use) on a thread of its
// own: the thread is marked as background work, so that being woken while the user-interface
// thread runs does not take the processor from it. On a machine with one free core this keeps such
// work from delaying a frame that is ready to be shown; where cores are free it changes nothing.

namespace platform {

// Marks the calling thread as background work; false where the system cannot (it then runs as
// any thread).
bool markThreadAsBackground();

} // namespace platform
