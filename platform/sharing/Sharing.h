#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sharing/SharingConfiguration.h"

namespace platform {

// A share waiting to be sent: which sharer, and what it shares.
struct ShareItem {
  std::string sharer;
  std::string url;
  std::string text;

  bool operator==(const ShareItem&) const = default;
};

// The sharing framework: the installed configuration and the queue of shares made
// while offline, sent when the application asks. Safe from any thread.
class Sharing {
 public:
  // Sends one share; answers whether it went out (a share that did not stays queued).
  using Sender = std::function<bool(const ShareItem&)>;

  static Sharing& shared();

  void installConfiguration(std::shared_ptr<const SharingConfiguration> configuration);
  // The installed configuration, or an empty one when none is installed.
  std::shared_ptr<const SharingConfiguration> configuration() const;

  void setSender(Sender sender);
  void queueOfflineShare(ShareItem item);
  std::vector<ShareItem> offlineQueue() const;
  // Sends the queued shares in order; without a sender nothing is sent. Answers how
  // many went out.
  std::size_t flushOfflineQueue();
  std::size_t flushCount() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const SharingConfiguration> configuration_;
  Sender sender_;
  std::vector<ShareItem> queue_;
  std::size_t flushCount_ = 0;
};

}  // namespace platform
