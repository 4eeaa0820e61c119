#pragma once

#include <cstddef>
#include <functional>

namespace mapc {

// Runs independent pieces of work on up to a fixed number of threads, the caller's own
// among them. Pieces are known by their index, so each result lands in its own slot and
// nothing written depends on how many threads ran or in which order they finished.
class WorkerThreads {
 public:
  // 0: one thread per core.
  explicit WorkerThreads(unsigned threads);

  unsigned threads() const { return threads_; }

  // Calls work(i) for every i below `count`, each once, and returns when all have
  // returned. `work` must be safe to call from several threads at once.
  void forEach(size_t count, const std::function<void(size_t)>& work) const;

 private:
  unsigned threads_;
};

}  // namespace mapc
