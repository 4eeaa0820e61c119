#include "platform/sharing/Sharing.h"

namespace platform {

Sharing& Sharing::shared() {
  static Sharing sharing;
  return sharing;
}

void Sharing::installConfiguration(std::shared_ptr<const SharingConfiguration> configuration) {
  std::lock_guard lock(mutex_);
  configuration_ = std::move(configuration);
}

std::shared_ptr<const SharingConfiguration> Sharing::configuration() const {
  std::lock_guard lock(mutex_);
  if (configuration_) {
    return configuration_;
  }
  static const auto empty = std::make_shared<const SharingConfiguration>();
  return empty;
}

void Sharing::setSender(Sender sender) {
  std::lock_guard lock(mutex_);
  sender_ = std::move(sender);
}

void Sharing::queueOfflineShare(ShareItem item) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
}

std::vector<ShareItem> Sharing::offlineQueue() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

std::size_t Sharing::flushOfflineQueue() {
  Sender sender;
  std::vector<ShareItem> pending;
  {
    std::lock_guard lock(mutex_);
    ++flushCount_;
    if (!sender_) {
      return 0;
    }
    sender = sender_;
    pending.swap(queue_);
  }
  // The sender runs outside the lock, so it may queue new shares.
  std::vector<ShareItem> unsent;
  std::size_t sent = 0;
  for (auto& item : pending) {
    if (sender(item)) {
      ++sent;
    } else {
      unsent.push_back(std::move(item));
    }
  }
  std::lock_guard lock(mutex_);
  queue_.insert(queue_.begin(), std::make_move_iterator(unsent.begin()),
                std::make_move_iterator(unsent.end()));
  return sent;
}

std::size_t Sharing::flushCount() const {
  std::lock_guard lock(mutex_);
  return flushCount_;
}

}  // namespace platform
