// Waiting for a connection to have something to read (see platform.h).
#include <poll.h>

#include <ctime>

#include "platform/platform.h"

namespace platform {

bool wait_readable(int handle, int64_t timeout_ns) {
    if (handle < 0) return false;
    if (timeout_ns < 0) timeout_ns = 0;
    pollfd p{handle, POLLIN, 0};
    const timespec t{static_cast<time_t>(timeout_ns / 1000000000), static_cast<long>(timeout_ns % 1000000000)};
    return ::ppoll(&p, 1, &t, nullptr) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace platform
