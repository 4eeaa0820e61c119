/*
 * Keeps every delivery in memory, in order, under one mutex and, once a record file is set, also
 * appends each delivery to that file as one JSON line.
 */
#include "platform/sharing/ShareOutbox.h"

#include <fstream>

#include "platform/json/JsonValue.h"

namespace platform {

void ShareOutbox::deliver(SharerKind sharer, const ShareItem& item) {
  std::lock_guard lock(mutex_);
  deliveries_.push_back({sharer, item});
  if (recordFile_.empty()) {
    return;
  }
  PlistDictionary record = item.toPlist();
  record.emplace("sharer", std::string(sharerName(sharer)));
  // An item that does not serialise is still kept in memory but leaves no line. The file is opened
  // in append mode on each delivery while the lock is held, so earlier lines stay and concurrent
  // deliveries never interleave within a line.
  if (const auto line = serializeJson(record)) {
    std::ofstream out(recordFile_, std::ios::app | std::ios::binary);
    out << *line << '\n';
  }
}

std::vector<ShareOutbox::Delivery> ShareOutbox::deliveries() const {
  std::lock_guard lock(mutex_);
  return deliveries_;
}

void ShareOutbox::clear() {
  std::lock_guard lock(mutex_);
  deliveries_.clear();
}

void ShareOutbox::setRecordFile(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  recordFile_ = std::move(file);
}

}  // namespace platform
