#pragma once

#include "platform/runloop/DispatchQueue.h"

namespace platform {

// Priorities of the process-wide concurrent queues.
enum class QueuePriority { High, Default, Low, Background };

// The queue that only the main thread runs, when it pumps the main loop.
DispatchQueue& mainQueue();

// The process-wide concurrent queue of the given priority.
DispatchQueue& globalQueue(QueuePriority priority = QueuePriority::Default);

}  // namespace platform
