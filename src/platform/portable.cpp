// The parts of the platform layer that are the same on every system.
#include "platform/portable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

namespace portable {

Attempt keep_trying(int wait_ms, const std::function<Attempt()>& attempt) {
    // A zero or negative wait puts the deadline at now, which still leaves one try before Busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        const Attempt answer = attempt();
        if (answer != Attempt::Busy) return answer;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EAGAIN;
            return Attempt::Busy;
        }
        // The last sleep is cut to the time left: with wait_ms 12 the tries fall at about 0, 5, 10
        // and 12 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                                   std::chrono::milliseconds(5)));
    }
}

LocalTime calendar(const std::tm& local, int64_t utc_offset) {
    LocalTime out;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    out.utc_offset = utc_offset;
    return out;
}

}  // namespace portable

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // A lock already held is released first, since overwriting handle_ would leave it open
        // with no owner.
        unlock();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

}  // namespace platform
