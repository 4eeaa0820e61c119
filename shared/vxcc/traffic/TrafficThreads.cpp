/*
 * Runs the traffic manager's background loops, one worker per kind. The producer walks the
 * requested tiles and queues the due ones. The consumer drains that queue, downloads each tile and
 * notifies observers. The cleaner drops stale known tiles, and the custom refresher fetches custom
 * traffic. Each loop tests TrafficThreadSet::keepRunning with its own stop flag, so clearing a
 * flag before start keeps a thread that is still running. The producer and the downloads share
 * knownTiles_ under knownTilesMutex_. The consumer sleeps on consumerWake_ until wakeConsumer sets
 * consumerWakePending_.
 */
#include "shared/vxcc/traffic/TrafficThreads.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/threads/RunInThread.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "shared/vxcc/traffic/TrafficTileTimes.h"

namespace {

// Nominal pauses of the loops, in seconds, before the timing's scale.
constexpr double kProducerTilePause = 3.0;
constexpr double kProducerPassPause = 1.0;
constexpr double kCleanerPause = 1.0;
// The shortest custom refresh: a smaller setting would fetch without pause.
constexpr int32_t kShortestCustomRefresh = 1;

}  // namespace

// serving_ is the one flag that both start and keepRunning read and write under mutex_. It stays
// false from the moment the loop sees a stop until the next start sets it again.
class TrafficThreadSet::Worker : public RunInThread {
 public:
  explicit Worker(TrafficManager& manager) : manager_(manager) {}
  ~Worker() override { join(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Worked: the producer is told to stop, then startDownloadThreads clears stopProducer_ before
  // the thread tests it. This call then finds serving_ still true and returns, and the old thread
  // goes on. The caller must therefore clear the flag before calling.
  void start(Loop loop) {
    std::lock_guard lock(mutex_);
    if (serving_) {
      return;
    }
    // Whatever thread ran before has decided to end and touches nothing any more.
    join();
    loop_ = loop;
    // serving_ takes what RunInThread::start reports, so a thread that did not start leaves the
    // kind free for the next start call.
    serving_ = RunInThread::start();
  }

  // Once this returns false the loop must end, because a later start joins this thread while
  // holding mutex_.
  bool keepRunning(const std::atomic<bool>& stopFlag) {
    std::lock_guard lock(mutex_);
    if (stopFlag.load() || TrafficManager::stopRequested()) {
      serving_ = false;
    }
    return serving_;
  }

  void finish() { join(); }

 protected:
  // loop_ was written under mutex_ before RunInThread::start, so the new thread runs the loop that
  // start chose.
  void run() override { (manager_.*loop_)(); }

 private:
  TrafficManager& manager_;
  std::mutex mutex_;
  bool serving_ = false;
  Loop loop_ = nullptr;
};

// All four workers are made here, and start only reuses them.
TrafficThreadSet::TrafficThreadSet(TrafficManager& manager) {
  for (std::unique_ptr<Worker>& worker : workers_) {
    worker = std::make_unique<Worker>(manager);
  }
}

TrafficThreadSet::~TrafficThreadSet() {
  joinAll();
}

void TrafficThreadSet::start(Kind kind, Loop loop) {
  workers_[kind]->start(loop);
}

bool TrafficThreadSet::keepRunning(Kind kind, const std::atomic<bool>& stopFlag) {
  return workers_[kind]->keepRunning(stopFlag);
}

// Joins one kind after the other, so a loop that was not told to stop keeps this waiting.
void TrafficThreadSet::joinAll() {
  for (std::unique_ptr<Worker>& worker : workers_) {
    worker->finish();
  }
}

// The flags are cleared before any start. A thread still serving then keeps running. If start came
// first, a thread that was still serving would be kept and then end at its next test on the flag
// that was still set, leaving no thread of that kind.
void TrafficManager::startDownloadThreads() {
  stopConsumer_ = false;
  stopProducer_ = false;
  stopCleaner_ = false;
  // A consumer told to stop may sleep until woken: it serves again from here.
  wakeConsumer();
  threads_->start(TrafficThreadSet::kConsumer, &TrafficManager::downloadConsumer);
  threads_->start(TrafficThreadSet::kProducer, &TrafficManager::downloadProducer);
  threads_->start(TrafficThreadSet::kCleaner, &TrafficManager::cacheCleaner);
}

void TrafficManager::startCustomRefresher() {
  stopCustomTraffic_ = false;
  threads_->start(TrafficThreadSet::kCustomRefresher, &TrafficManager::customTrafficLoop);
}

void TrafficManager::wakeConsumer() {
  std::lock_guard lock(consumerWakeMutex_);
  consumerWakePending_ = true;
  consumerWake_.notify_all();
}

// Linear search by kind and id. The callers here hold knownTilesMutex_ while they use the
// iterator, since a push_back on knownTiles_ can move the elements.
std::vector<TrafficTileEntry>::iterator TrafficManager::knownEntry(const TrafficTileEntry& tile) {
  return std::find_if(knownTiles_.begin(), knownTiles_.end(),
                      [&](const TrafficTileEntry& known) { return known.sameTile(tile); });
}

void TrafficManager::downloadProducer() {
  while (threads_->keepRunning(TrafficThreadSet::kProducer, stopProducer_)) {
    producerPass();
    pause(kProducerPassPause);
  }
}

// Takes the list's size once and then rereads each index under requestedTilesMutex_. The list can
// change between tiles, and a shorter list ends the pass early. Each request is copied out, so
// knownTilesMutex_ is never taken while requestedTilesMutex_ is held.
void TrafficManager::producerPass() {
  size_t count = 0;
  {
    std::lock_guard lock(requestedTilesMutex_);
    count = requestedTiles_.size();
  }
  for (size_t index = 0; index < count; ++index) {
    if (stopProducer_ || stopRequested()) {
      return;
    }
    TrafficTileEntry request;
    {
      std::lock_guard lock(requestedTilesMutex_);
      if (index >= requestedTiles_.size()) {
        return;
      }
      request = requestedTiles_[index];
    }
    std::optional<int32_t> downloadTime;
    {
      std::lock_guard lock(knownTilesMutex_);
      const auto known = knownEntry(request);
      if (known != knownTiles_.end()) {
        downloadTime = known->downloadTime;
      }
    }
    // A requested tile without a known entry (never fetched, or dropped as stale) is due at
    // once while the service serves its kind; otherwise it would never be asked again.
    const bool due =
        downloadTime ? now() - *downloadTime > kTrafficTileFreshSeconds : servesKind(request.fc);
    // Worked: with downloadTime 1000 the tile is due from now 1301 on (301 > 300); at 1300 it
    // still waits.
    if (due) {
      engineLog(EngineLogModule::TrafficManager,
                "downloadProducer: %d %d has expired, adding to DQ\n", request.tileId, request.fc);
      addToDq(request);
    }
    // Worked: with 20 requested tiles, a pass lasts at least 60 nominal seconds before
    // kProducerPassPause.
    pause(kProducerTilePause);
  }
}

// In service state 4 no kind is served here. Any fc other than incidents reads the flow switch,
// kTrafficNoTile included.
bool TrafficManager::servesKind(int32_t fc) {
  std::lock_guard lock(settingsMutex_);
  if (serviceState_ == 4) {
    return false;
  }
  return fc == kTrafficIncidents ? incidentsEnabled_ : flowEnabled_;
}

// Pops the front in first-in order: from providerQueue_ in state 4, otherwise from downloadQueue_.
// providerMutex_ is released before downloadQueueMutex_ is taken, so the two are never held
// together here. currentDownload_ is set under downloadQueueMutex_ in both cases.
bool TrafficManager::takeNextDownload(TrafficTileEntry& entry) {
  if (getServiceState() == 4) {
    {
      std::lock_guard providerLock(providerMutex_);
      if (providerQueue_.empty()) {
        return false;
      }
      entry = providerQueue_.front();
      providerQueue_.erase(providerQueue_.begin());
    }
    std::lock_guard lock(downloadQueueMutex_);
    currentDownload_ = entry;
    return true;
  }
  std::lock_guard lock(downloadQueueMutex_);
  if (downloadQueue_.empty()) {
    return false;
  }
  entry = downloadQueue_.front();
  downloadQueue_.erase(downloadQueue_.begin());
  currentDownload_ = entry;
  return true;
}

// Drains the queue, then sleeps. Outside state 4, display observers hear each tile at once and
// routing observers get one batch per drain. In state 4, display observers get only the batch.
// Only a done status adds tiles, so unchanged and failed downloads add nothing.
void TrafficManager::downloadConsumer() {
  while (threads_->keepRunning(TrafficThreadSet::kConsumer, stopConsumer_)) {
    std::vector<uint32_t> batch;
    TrafficTileEntry entry;
    while (!stopConsumer_ && !stopRequested() && takeNextDownload(entry)) {
      std::vector<uint32_t> changed;
      const int32_t status = downloadTile(entry, changed);
      const bool provider = getServiceState() == 4;
      if (status == kTrafficTileDone) {
        if (!provider) {
          notifyDisplayObservers(changed);
        }
        batch.insert(batch.end(), changed.begin(), changed.end());
      }
      // The cache is trimmed after every download attempt, whether it succeeded or failed.
      cleanUpCache();
    }
    {
      std::lock_guard lock(downloadQueueMutex_);
      // Reset to an empty entry once the queue is empty or a stop has been seen.
      currentDownload_ = TrafficTileEntry{};
    }
    if (!batch.empty()) {
      if (getServiceState() == 4) {
        notifyDisplayObservers(batch);
      } else {
        notifyRoutingObservers(batch);
      }
    }
    engineLog(EngineLogModule::TrafficManager, "downloadConsumer: Finished! Now sleeping...\n");
    {
      // A push after the last look at the queue has set the pending flag under this mutex,
      // so the wait below cannot miss it.
      std::unique_lock lock(consumerWakeMutex_);
      consumerWake_.wait(lock,
                         [&] { return consumerWakePending_ || stopConsumer_ || stopRequested(); });
      // A push made while the last drain ran leaves the flag set, so the wait returns at once and
      // the queue is looked at again.
      consumerWakePending_ = false;
    }
    engineLog(EngineLogModule::TrafficManager, "downloadConsumer: Woken up!\n");
  }
}

// Looks at one known entry per pause, walking the list by index and starting over at its end. An
// entry with refreshTime 0 is never dropped here. Worked: refreshTime 1000 is stale from now 2801
// on (1801 > 1800). The entry is copied under knownTilesMutex_, and evictTile runs after that lock
// is released.
void TrafficManager::cacheCleaner() {
  size_t index = 0;
  while (threads_->keepRunning(TrafficThreadSet::kCleaner, stopCleaner_)) {
    std::optional<TrafficTileEntry> stale;
    {
      std::lock_guard lock(knownTilesMutex_);
      if (index >= knownTiles_.size()) {
        index = 0;
      }
      if (index < knownTiles_.size()) {
        const TrafficTileEntry& known = knownTiles_[index];
        if (known.refreshTime != 0 && now() - known.refreshTime > kTrafficTileStaleSeconds) {
          stale = known;
        }
      }
    }
    if (stale) {
      // The next entry moves into this index.
      evictTile(*stale);
    } else {
      ++index;
    }
    // Also with nothing known: the walk never spins.
    pause(kCleanerPause);
  }
}

// Each stop check sits right before its own notification, so a stop seen after the display
// notification skips the routing one. The pause is the setting read under settingsMutex_, raised
// to at least 1: a setting of 0 or -5 waits one nominal second.
void TrafficManager::customTrafficLoop() {
  while (threads_->keepRunning(TrafficThreadSet::kCustomRefresher, stopCustomTraffic_)) {
    std::vector<uint32_t> changed;
    fetchCustomTraffic(changed);
    if (!stopRequested()) {
      notifyDisplayObservers(changed);
    }
    if (!stopRequested()) {
      notifyRoutingObservers(changed);
    }
    int32_t seconds = 0;
    {
      std::lock_guard lock(settingsMutex_);
      seconds = customRefreshSeconds_;
    }
    pause(std::max(seconds, kShortestCustomRefresh));
  }
}
