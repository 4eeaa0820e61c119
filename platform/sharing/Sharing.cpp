/*
 * Holds the process-wide sharing state: configuration, queue file, user defaults, log and
 * reachability, all behind one mutex. favoriteSharers builds the sheet's list from configuration
 * settings and the use counts kept in user defaults. showActionSheet turns the chosen button back
 * into a sharer and calls share. share asks the delegate, counts the use, then either delivers to
 * the outbox or appends to the offline queue file, which flushOfflineQueue later empties and
 * delivers. Methods copy the fields they need under the lock and do file, defaults and callback
 * work after releasing it.
 */
#include "platform/sharing/Sharing.h"

#include <algorithm>
#include <map>

#include "platform/defaults/UserDefaults.h"
#include "platform/http/Reachability.h"
#include "platform/plist/FileIO.h"
#include "platform/plist/PlistFile.h"
#include "platform/ui/AlertPresenter.h"

namespace platform {

namespace {

constexpr const char* kCancel = "Cancel";
// Used only when the configuration has no "favoriteSharersForLinks" value at all; a value that is
// present but not an array gives an empty list, not these.
const std::vector<SharerKind> kDefaultFavorites = {SharerKind::MicroBlog, SharerKind::SocialNetwork,
                                                   SharerKind::Mail};

}  // namespace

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
  if (configuration_ == nullptr) {
    // Every caller gets the same empty configuration, so the result is never null and the settings
    // calls below need no null check.
    static const auto empty = std::make_shared<const SharingConfiguration>();
    return empty;
  }
  return configuration_;
}

void Sharing::setQueueFile(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  queueFile_ = std::move(file);
}

void Sharing::setUserDefaults(UserDefaults* defaults) {
  std::lock_guard lock(mutex_);
  defaults_ = defaults;
}

void Sharing::setLog(std::function<void(std::string_view)> log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

void Sharing::setReachability(std::function<bool()> reachable) {
  std::lock_guard lock(mutex_);
  reachable_ = std::move(reachable);
}

// ---- The sheet

std::vector<SharerKind> Sharing::favoriteSharers() const {
  const auto settings = configuration();
  std::vector<SharerKind> favorites;
  if (const auto listed = settings->value("favoriteSharersForLinks")) {
    if (const auto* names = listed->get<PlistArray>()) {
      // Entries that are not strings, or are not known sharer names, are skipped; duplicates are
      // kept.
      for (const auto& name : *names) {
        if (const auto* text = name.get<std::string>()) {
          if (const auto kind = sharerWithName(*text)) {
            favorites.push_back(*kind);
          }
        }
      }
    }
  } else {
    favorites = kDefaultFavorites;
  }
  const auto reorder = settings->value("autoOrderFavoriteSharers");
  UserDefaults* defaults = nullptr;
  {
    std::lock_guard lock(mutex_);
    defaults = defaults_;
  }
  // Reordering needs the setting to be the boolean true and user defaults to be set. The stable
  // sort keeps configured order among equal counts: with Mail used 3 times and the rest never,
  // [MicroBlog, SocialNetwork, Mail] becomes [Mail, MicroBlog, SocialNetwork].
  if (reorder && reorder->get<bool>() != nullptr && *reorder->get<bool>() && defaults != nullptr) {
    const auto counts = defaults->getDictionary(kFavoriteCountsKey).value_or(PlistDictionary{});
    auto countOf = [&counts](SharerKind kind) -> std::int64_t {
      const auto found = counts.find(sharerName(kind));
      // A sharer with no count, or with a count that is not an integer, counts as 0.
      const auto* count = found != counts.end() ? found->second.get<std::int64_t>() : nullptr;
      return count != nullptr ? *count : 0;
    };
    std::stable_sort(favorites.begin(), favorites.end(),
                     [&](SharerKind a, SharerKind b) { return countOf(a) > countOf(b); });
  }
  // A maximum that is not an integer, or is negative, is ignored; one at or above the list's size
  // leaves it whole; 0 empties it. With three favourites and a maximum of 2, the first two after
  // reordering remain.
  if (const auto maximum = settings->value("maxFavCount")) {
    if (const auto* count = maximum->get<std::int64_t>(); count != nullptr && *count >= 0 &&
                                                           static_cast<std::size_t>(*count) < favorites.size()) {
      favorites.resize(static_cast<std::size_t>(*count));
    }
  }
  return favorites;
}

void Sharing::showActionSheet(ShareItem item, std::weak_ptr<ShareDelegate> delegate) {
  const auto sharers = favoriteSharers();
  Alert sheet;
  sheet.title = item.title;
  sheet.buttonTitles.emplace_back(kCancel);
  for (const auto sharer : sharers) {
    sheet.buttonTitles.emplace_back(sharerTitle(sharer));
  }
  // Button 0 is Cancel and button i is sharers[i-1]. The list is captured by value, so the answer
  // maps to what was shown even if the configuration changes before dismissal. If the delegate is
  // gone, lock yields null and sharing goes on without it.
  sheet.didDismiss = [this, sharers, item = std::move(item), delegate](int index) {
    if (index <= 0 || static_cast<std::size_t>(index) > sharers.size()) {
      return;
    }
    share(item, sharers[static_cast<std::size_t>(index) - 1], delegate.lock());
  };
  AlertPresenter::shared().show(std::move(sheet));
}

bool Sharing::share(ShareItem item, SharerKind sharer, const std::shared_ptr<ShareDelegate>& delegate) {
  // The delegate gets the item by reference and may edit it; a refusal means the use is not
  // counted and nothing is delivered or queued.
  if (delegate != nullptr && !delegate->aboutToShareItem(item, sharer)) {
    return false;
  }
  // The use is counted before reachability is checked, so shares that end up queued are counted
  // too.
  countUse(sharer);
  std::function<bool()> reachable;
  std::filesystem::path queueFile;
  {
    std::lock_guard lock(mutex_);
    reachable = reachable_;
    queueFile = queueFile_;
  }
  // An injected reachability test takes precedence over the HTTP client's.
  const bool online = reachable ? reachable()
                                : Reachability::shared().status() != Reachability::kNotReachable;
  // Without a queue file, an offline share is delivered to the outbox straight away. A queued
  // share goes to the end, so a flush delivers in share order.
  if (!online && !queueFile.empty()) {
    auto queue = readQueue();
    queue.push_back({sharer, std::move(item)});
    writeQueue(queue);
    return true;
  }
  outbox_.deliver(sharer, item);
  return true;
}

void Sharing::countUse(SharerKind sharer) {
  UserDefaults* defaults = nullptr;
  {
    std::lock_guard lock(mutex_);
    defaults = defaults_;
  }
  if (defaults == nullptr) {
    return;
  }
  // This reads, changes and writes back the whole dictionary. A previous value that is not an
  // integer is replaced by 1.
  auto counts = defaults->getDictionary(kFavoriteCountsKey).value_or(PlistDictionary{});
  auto& count = counts[std::string(sharerName(sharer))];
  const auto* previous = count.get<std::int64_t>();
  count = (previous != nullptr ? *previous : 0) + 1;
  defaults->set(kFavoriteCountsKey, std::move(counts));
}

// ---- The offline queue

std::vector<Sharing::QueuedShare> Sharing::readQueue() const {
  std::filesystem::path file;
  std::function<void(std::string_view)> log;
  {
    std::lock_guard lock(mutex_);
    file = queueFile_;
    log = log_;
  }
  std::vector<QueuedShare> queue;
  std::error_code ignored;
  // A missing queue file, or one whose existence cannot be checked, means an empty queue, not an
  // error.
  if (file.empty() || !std::filesystem::exists(file, ignored)) {
    return queue;
  }
  std::string error;
  const auto root = readPlistFile(file, &error);
  const auto* records = root ? root->get<PlistArray>() : nullptr;
  if (records == nullptr) {
    // A queue that cannot be read is kept for inspection; sharing goes on with an empty one.
    keepCorruptFileAside(file);
    if (log) {
      log("The offline share queue could not be read and was set aside: " + error);
    }
    return queue;
  }
  // Records that are not dictionaries, lack a sharer name or item, name an unknown sharer, or hold
  // an unreadable item are skipped; the rest are kept in file order.
  for (const auto& record : *records) {
    const auto* entry = record.get<PlistDictionary>();
    if (entry == nullptr) {
      continue;
    }
    const auto sharer = entry->find("sharer");
    const auto item = entry->find("item");
    const auto* name = sharer != entry->end() ? sharer->second.get<std::string>() : nullptr;
    if (name == nullptr || item == entry->end()) {
      continue;
    }
    const auto kind = sharerWithName(*name);
    auto shared = ShareItem::fromPlist(item->second);
    if (kind && shared) {
      queue.push_back({*kind, std::move(*shared)});
    }
  }
  return queue;
}

void Sharing::writeQueue(const std::vector<QueuedShare>& queue) const {
  std::filesystem::path file;
  {
    std::lock_guard lock(mutex_);
    file = queueFile_;
  }
  if (file.empty()) {
    return;
  }
  PlistArray records;
  for (const auto& queued : queue) {
    PlistDictionary entry;
    entry.emplace("sharer", std::string(sharerName(queued.sharer)));
    entry.emplace("item", queued.item.toPlist());
    records.emplace_back(std::move(entry));
  }
  std::error_code ignored;
  // A failure to create the directories is ignored here. The file is written with owner-only
  // permissions (0600).
  std::filesystem::create_directories(file.parent_path(), ignored);
  writePlistFile(file, records, 0600);
}

// Reads the file again on every call; nothing is cached.
std::vector<Sharing::QueuedShare> Sharing::offlineQueue() const {
  return readQueue();
}

std::size_t Sharing::flushOfflineQueue() {
  // The file is emptied before delivery. An empty queue causes no write, but the flush is still
  // counted.
  const auto queue = readQueue();
  if (!queue.empty()) {
    writeQueue({});
  }
  for (const auto& queued : queue) {
    outbox_.deliver(queued.sharer, queued.item);
  }
  std::lock_guard lock(mutex_);
  ++flushCount_;
  return queue.size();
}

std::size_t Sharing::flushCount() const {
  std::lock_guard lock(mutex_);
  return flushCount_;
}

}  // namespace platform
