#pragma once
// How long a transfer of the program may take to connect, and how slow it may run, before it ends
// with a time-out. Every HTTP transfer (web pages, status reports) is given its limits by one call,
// applyTransferLimits (CurlLibrary.h), so that none waits without end on a host that is slow or
// silent.

namespace platform::net {

struct TransferLimits {
    long connectTimeoutMs = 10000; // name lookup and connection
    // A transfer that moves fewer than `stallBytesPerSecond` bytes a second for `stallSeconds`
    // seconds in a row has stalled: a host that accepts and never answers ends there too.
    long stallBytesPerSecond = 100;
    long stallSeconds = 15;
    long totalTimeoutMs = 0; // 0: no limit on a transfer that keeps moving
};

} // namespace platform::net
