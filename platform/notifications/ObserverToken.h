#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class ObserverRegistry;

// Keeps an observer registered; removing the token, or destroying it, removes the
// observer. Outliving its notification centre is harmless.
class ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(std::weak_ptr<ObserverRegistry> registry, std::uint64_t id);
  ~ObserverToken();
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  // After it returns the handler does not run again and is not running on another
  // thread. It may be called from inside the observer's own handler. As it waits for
  // those other threads, never call it holding a lock that the handler takes.
  void remove();
  bool isActive() const { return id_ != 0; }

 private:
  std::weak_ptr<ObserverRegistry> registry_;
  std::uint64_t id_ = 0;
};

}  // namespace platform
