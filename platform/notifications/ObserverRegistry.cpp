/*
 * Keeps observers by name, in the order added, and by id for removal. Delivery copies the name's
 * list under the registry lock and calls each observer outside it, so handlers may post, add or
 * remove. Each observer tracks the threads running its handler, so that removal waits for calls on
 * other threads to end.
 */
#include "platform/notifications/ObserverRegistry.h"

#include <algorithm>

namespace platform {

class ObserverRegistry::Observer {
 public:
  Observer(std::uint64_t id, std::string name, const void* sender, NotificationHandler handler)
      : id_(id), name_(std::move(name)), sender_(sender), handler_(std::move(handler)) {}

  std::uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }

  void call(const Notification& notification) {
    // An observer with no sender filter accepts every sender.
    if (sender_ != nullptr && sender_ != notification.sender) {
      return;
    }
    const auto self = std::this_thread::get_id();
    {
      std::lock_guard lock(mutex_);
      // An observer removed after deliver copied the list, but before its turn came, is skipped
      // here.
      if (removed_) {
        return;
      }
      callers_.push_back(self);
    }
    struct Leave {
      Observer& observer;
      std::thread::id caller;
      ~Leave() { observer.leave(caller); }
    } leave{*this, self};
    handler_(notification);
  }

  // Blocks while the handler runs on other threads; calls on this thread (an
  // observer removed from inside a delivery) are left to finish on their own.
  void retire() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    removed_ = true;
    // Waiting only until this thread's own entries remain avoids waiting on itself when a handler
    // removes its own observer.
    idle_.wait(lock, [&] {
      return std::all_of(callers_.begin(), callers_.end(),
                         [&](std::thread::id caller) { return caller == self; });
    });
  }

 private:
  void leave(std::thread::id caller) {
    std::lock_guard lock(mutex_);
    // Any one entry of this thread will do, since entries for the same thread are interchangeable.
    callers_.erase(std::find(callers_.begin(), callers_.end(), caller));
    idle_.notify_all();
  }

  const std::uint64_t id_;
  const std::string name_;
  const void* const sender_;
  const NotificationHandler handler_;
  std::mutex mutex_;
  std::condition_variable idle_;
  bool removed_ = false;
  // One entry per call in progress; a thread appears more than once when it posts
  // again from inside the handler.
  std::vector<std::thread::id> callers_;
};

std::uint64_t ObserverRegistry::add(std::string name, const void* sender,
                                    NotificationHandler handler) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  auto observer = std::make_shared<Observer>(id, std::move(name), sender, std::move(handler));
  byName_[observer->name()].push_back(observer);
  byId_.emplace(id, std::move(observer));
  return id;
}

void ObserverRegistry::remove(std::uint64_t id) {
  std::shared_ptr<Observer> observer;
  {
    std::lock_guard lock(mutex_);
    const auto found = byId_.find(id);
    // An unknown id, or one already removed, is ignored.
    if (found == byId_.end()) {
      return;
    }
    observer = std::move(found->second);
    byId_.erase(found);
    auto& sameName = byName_[observer->name()];
    // Removed by pointer identity. An emptied name entry is erased so that deliver finds nothing
    // for that name.
    sameName.erase(std::find(sameName.begin(), sameName.end(), observer));
    if (sameName.empty()) {
      byName_.erase(observer->name());
    }
  }
  // Called outside the registry lock, so handlers still running can use the registry while remove
  // waits for them.
  observer->retire();
}

void ObserverRegistry::deliver(const Notification& notification) const {
  std::vector<std::shared_ptr<Observer>> observers;
  {
    std::lock_guard lock(mutex_);
    const auto found = byName_.find(notification.name);
    if (found == byName_.end()) {
      return;
    }
    observers = found->second;
  }
  for (const auto& observer : observers) {
    observer->call(notification);
  }
}

}  // namespace platform
