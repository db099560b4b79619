// Waiting for a connection to have something to read (see platform.h).  The
// window's events here come through the window's message queue, which SDL
// reads, not through a descriptor: nothing can be waited on this way.
#include "platform/platform.h"

namespace platform {

bool wait_readable(int /*handle*/, int64_t /*timeout_ns*/) { return false; }

}  // namespace platform
