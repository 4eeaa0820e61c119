#pragma once

#include <mutex>

// The one process-wide lock around the pending items file and the removal of download
// folders; innermost of every lock of the download tools.
std::recursive_mutex& pendingItemsLock();
