#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sharing/ShareItem.h"
#include "platform/sharing/ShareOutbox.h"
#include "platform/sharing/SharingConfiguration.h"

namespace platform {

class UserDefaults;

// Told before an item goes to a sharer: it may change the item, and answers whether it
// goes on.
class ShareDelegate {
 public:
  virtual ~ShareDelegate() = default;
  virtual bool aboutToShareItem(ShareItem& item, SharerKind sharer) = 0;
};

// The sharing framework: the installed configuration, the action sheet of the favourite
// sharers, the outbox the sharers deliver to and the queue of shares made while the
// network is unreachable, kept in a property-list file (owner-only) until the next flush.
// Safe from any thread; the sheet's answer comes on the main thread.
class Sharing {
 public:
  static constexpr const char* kFavoriteCountsKey = "ShareFavoriteSharerCounts";

  static Sharing& shared();

  void installConfiguration(std::shared_ptr<const SharingConfiguration> configuration);
  // The installed configuration, or an empty one when none is installed.
  std::shared_ptr<const SharingConfiguration> configuration() const;

  // Where the offline queue is kept; without a file nothing is queued.
  void setQueueFile(std::filesystem::path file);
  // Where the favourites' use counts are kept; without defaults they are not reordered.
  void setUserDefaults(UserDefaults* defaults);
  // Told of a queue file that could not be read (and was moved aside).
  void setLog(std::function<void(std::string_view message)> log);
  // Whether the network is reachable now; the HTTP client's reachability by default.
  void setReachability(std::function<bool()> reachable);

  ShareOutbox& outbox() { return outbox_; }

  // The sheet's sharers for a link or text item, most used first when the configuration
  // reorders them, at most its maximum.
  std::vector<SharerKind> favoriteSharers() const;
  // An alert titled with the item's title: "Cancel" (0) and one button per favourite.
  void showActionSheet(ShareItem item, std::weak_ptr<ShareDelegate> delegate);
  // The delegate adjusts the item; unless it stops it, the item is delivered to the
  // outbox, or queued while the network is unreachable. Answers whether it went on.
  bool share(ShareItem item, SharerKind sharer, const std::shared_ptr<ShareDelegate>& delegate);

  struct QueuedShare {
    SharerKind sharer;
    ShareItem item;
    bool operator==(const QueuedShare&) const = default;
  };
  std::vector<QueuedShare> offlineQueue() const;
  // Delivers the queued shares in order and empties the queue. Answers how many went out.
  std::size_t flushOfflineQueue();
  std::size_t flushCount() const;

 private:
  std::vector<QueuedShare> readQueue() const;
  void writeQueue(const std::vector<QueuedShare>& queue) const;
  void countUse(SharerKind sharer);

  mutable std::mutex mutex_;
  std::shared_ptr<const SharingConfiguration> configuration_;
  std::filesystem::path queueFile_;
  UserDefaults* defaults_ = nullptr;
  std::function<void(std::string_view)> log_;
  std::function<bool()> reachable_;
  ShareOutbox outbox_;
  std::size_t flushCount_ = 0;
};

}  // namespace platform
