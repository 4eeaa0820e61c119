#pragma once

#include <memory>
#include <string>

#include "platform/notifications/Notification.h"
#include "platform/notifications/ObserverRegistry.h"
#include "platform/notifications/ObserverToken.h"

namespace platform {

// Delivers named notifications to the observers of that name, in the order they were
// added. Any thread may add observers and post.
class NotificationCenter {
 public:
  NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The centre the whole application shares.
  static NotificationCenter& defaultCenter();

  // Observes notifications of the name; with a sender, only those that sender posts.
  // Observers added while a notification is being delivered do not receive it.
  [[nodiscard]] ObserverToken addObserver(std::string name, NotificationHandler handler,
                                          const void* sender = nullptr);

  // Delivers on the calling thread and returns when every observer has had it.
  void post(const Notification& notification) const;
  void post(std::string name, const void* sender = nullptr, UserInfo userInfo = {}) const;

  // Delivers later on the main thread when it pumps the main loop; returns at once.
  // Dropped when the centre is gone by then.
  void postOnMainQueue(Notification notification) const;

 private:
  std::shared_ptr<ObserverRegistry> registry_;
};

}  // namespace platform
