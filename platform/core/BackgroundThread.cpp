#include "platform/core/BackgroundThread.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

bool markThreadAsBackground() {
#ifdef SCHED_BATCH
    // A batch thread keeps its share of the processor but never preempts the one running when it
    // wakes; its priority stays the process's.
    sched_param param{};
    param.sched_priority = 0;
    return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
#else
    return false;
#endif
}

} // namespace platform
