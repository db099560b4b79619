// What the implementations of the platform layer for each system share:
// the wait for a lock and the fields of the local calendar.
#pragma once

#include <ctime>
#include <functional>

#include "platform/platform.h"

namespace platform::portable {

// One try at a lock: taken, held by another, or failed for another reason.
enum class Attempt { Taken, Busy, Failed };
// Tries `attempt` until it takes the lock or fails, while it finds the lock
// held for at most `wait_ms` milliseconds, 5 ms between tries.  The last
// answer: Busy when the time ran out (with errno EAGAIN).
Attempt keep_trying(int wait_ms, const std::function<Attempt()>& attempt);

// The local calendar of the C library's `local`, `utc_offset` seconds east
// of UTC.
LocalTime calendar(const std::tm& local, int64_t utc_offset);

}  // namespace platform::portable
