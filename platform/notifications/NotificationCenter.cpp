/*
 * A thin front for an ObserverRegistry. Posts go straight to the registry on the calling thread or
 * are queued on the main queue. Each observer added comes back as a token that holds the registry
 * and the id that add returned.
 */
#include "platform/notifications/NotificationCenter.h"

#include "platform/runloop/Dispatch.h"

namespace platform {

NotificationCenter::NotificationCenter() : registry_(std::make_shared<ObserverRegistry>()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

ObserverToken NotificationCenter::addObserver(std::string name, NotificationHandler handler,
                                              const void* sender) {
  const std::uint64_t id = registry_->add(std::move(name), sender, std::move(handler));
  return ObserverToken(registry_, id);
}

void NotificationCenter::post(const Notification& notification) const {
  registry_->deliver(notification);
}

void NotificationCenter::post(std::string name, const void* sender, UserInfo userInfo) const {
  post(Notification{std::move(name), sender, std::move(userInfo)});
}

void NotificationCenter::postOnMainQueue(Notification notification) const {
  // A weak_ptr, so a queued post does not keep the registry alive. The notification is moved into
  // the task.
  mainQueue().async([registry = std::weak_ptr<ObserverRegistry>(registry_),
                     notification = std::move(notification)] {
    if (auto alive = registry.lock()) {
      alive->deliver(notification);
    }
  });
}

}  // namespace platform
