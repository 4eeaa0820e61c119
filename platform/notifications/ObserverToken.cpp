/*
 * Binds one observer's registration to this object's lifetime: the token keeps a weak reference to
 * the registry plus the observer's id, and removing it, destroying it or move-assigning over it
 * removes that observer. Id 0 means the token holds nothing.
 */
#include "platform/notifications/ObserverToken.h"

#include <utility>

#include "platform/notifications/ObserverRegistry.h"

namespace platform {

ObserverToken::ObserverToken(std::weak_ptr<ObserverRegistry> registry, std::uint64_t id)
    : registry_(std::move(registry)), id_(id) {}

ObserverToken::~ObserverToken() {
  remove();
}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    remove();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ObserverToken::remove() {
  // The id is cleared before the registry call, so a second or nested call finds 0 and returns at
  // once.
  const std::uint64_t id = std::exchange(id_, 0);
  if (id == 0) {
    return;
  }
  if (auto registry = registry_.lock()) {
    registry->remove(id);
  }
  registry_.reset();
}

}  // namespace platform
