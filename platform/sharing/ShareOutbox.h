#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/sharing/ShareItem.h"

namespace platform {

// Where sharers deliver finished items. Nothing goes over the network: the outbox keeps
// every delivery in order and, with a record file, appends each as one JSON line
// ({"sharer", "kind", "title", "url", "text", "html"}). Safe from any thread.
class ShareOutbox {
 public:
  struct Delivery {
    SharerKind sharer;
    ShareItem item;
    bool operator==(const Delivery&) const = default;
  };

  void deliver(SharerKind sharer, const ShareItem& item);
  std::vector<Delivery> deliveries() const;
  void clear();
  void setRecordFile(std::filesystem::path file);

 private:
  mutable std::mutex mutex_;
  std::vector<Delivery> deliveries_;
  std::filesystem::path recordFile_;
};

}  // namespace platform
