#pragma once

namespace platform {

// The toolkit runs on the main thread only. In debug builds every entry point checks it
// and ends the process with the caller's name when it is broken; release builds trust.
void requireMainThread(const char* where);

}  // namespace platform
