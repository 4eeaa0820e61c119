#pragma once

namespace platform {

class DelayedDispatcher;
class MainQueue;

// The process-wide parts behind the public queues. They are created together on
// first use and taken down together at exit: delayed tasks first, then the workers,
// then the main queue, so nothing still running can reach a queue already gone.
MainQueue& mainQueueInstance();
DelayedDispatcher& delayedDispatcher();

}  // namespace platform
