/*
 * Connects the engine's place tracker to one tracker object that lives for the process. Start
 * registers two static callbacks and records the shared instance as the started tracker; stop
 * unregisters them and clears it. The started tracker sits in its own mutex-guarded slot, apart
 * from the shared instance, so the static callbacks can tell whether reports are wanted. Radius
 * reports move onto the tracker's serial queue, where the data source is asked type by type and
 * the places go to the engine. Detection reports become detected places and go to the delegate on
 * the engine's thread.
 */
#include "TSMapsFramework/TSMaps/Service/TSPOITracker.h"

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"
#include "TSMapsFramework/TSMaps/Service/TSPOITrackerRecords.h"

namespace {

// The started tracker, which the engine's reports reach.
std::mutex& startedMutex() {
  // Function-local statics are made on first use, so the callbacks reach the slot whatever the
  // order of static start-up.
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSPOITracker>& startedTrackerSlot() {
  static std::shared_ptr<TSPOITracker> tracker;
  return tracker;
}

std::shared_ptr<TSPOITracker> startedTracker() {
  // A copy is returned, so the caller keeps the tracker alive after the lock is released.
  std::lock_guard lock(startedMutex());
  return startedTrackerSlot();
}

void setStartedTracker(std::shared_ptr<TSPOITracker> tracker) {
  std::lock_guard lock(startedMutex());
  startedTrackerSlot() = std::move(tracker);
}

}  // namespace

std::shared_ptr<TSPOITracker> TSPOITracker::sharedInstance() {
  // Made with new because the constructor is private; the static is initialised once,
  // thread-safely, on the first call.
  static const std::shared_ptr<TSPOITracker> tracker(new TSPOITracker());
  return tracker;
}

TSPOITracker::TSPOITracker() : queue_(platform::SerialQueue::create("POITrackerQueue")) {}

void TSPOITracker::setDataSource(std::weak_ptr<TSPOITrackerDataSource> dataSource) {
  std::lock_guard lock(mutex_);
  dataSource_ = std::move(dataSource);
}

std::shared_ptr<TSPOITrackerDataSource> TSPOITracker::dataSource() const {
  std::lock_guard lock(mutex_);
  // Answers null once the data source has gone.
  return dataSource_.lock();
}

void TSPOITracker::setDelegate(std::weak_ptr<TSPOITrackerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<TSPOITrackerDelegate> TSPOITracker::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

std::vector<int> TSPOITracker::poiTypes() const {
  std::lock_guard lock(mutex_);
  // Answers a copy, so a loop over it is not disturbed when a restart replaces the types.
  return poiTypes_;
}

void TSPOITracker::startPOITrackerWithRadius(int radius, double refreshMargin,
                                             std::vector<int> poiTypes) {
  // All of the start runs on the queue, so a start queued after a stop takes effect after it.
  queue_->async([this, radius, refreshMargin, types = std::move(poiTypes)]() mutable {
    tsLog(TSLogLevelDebug, "POI tracking started with radius:%dm and refresh margin:%f\n", radius,
          refreshMargin);
    {
      std::lock_guard lock(mutex_);
      // The types are stored before the callbacks are registered, so the first radius report
      // already finds them.
      poiTypes_ = std::move(types);
    }
    VX_SetUpdatePOIsInRadiusCallback(&TSPOITracker::reportPOIsInRadius);
    VX_SetSignalPOIsCallback(&TSPOITracker::reportSignaledPOIs);
    // Set before the engine's tracker is made, so reports that follow VX_UsePOITracker(1) find it.
    setStartedTracker(sharedInstance());
    VX_UsePOITracker(1);
    VX_SetupPOITracker(radius, refreshMargin);
  });
}

void TSPOITracker::stopPOITracker() {
  queue_->async([] {
    // The callbacks go first and the started slot is cleared before the engine drops its tracker.
    VX_SetUpdatePOIsInRadiusCallback(nullptr);
    VX_SetSignalPOIsCallback(nullptr);
    setStartedTracker(nullptr);
    VX_UsePOITracker(0);
  });
}

void TSPOITracker::forceUpdateTrackedPOIs() {
  // Queued like the rest, so a force that follows a start reaches the tracker that start made.
  queue_->async([] { VX_ForceRequestUpdatePOIs(); });
}

std::vector<std::shared_ptr<TSTrackablePOI>> TSPOITracker::trackablePOIsOnRoute(
    const std::vector<std::shared_ptr<TSTrackablePOI>>& pois) const {
  const std::vector<VXTrackablePOI> records = vxTrackablePOIs(pois);
  std::vector<int32_t> indices;
  std::vector<std::shared_ptr<TSTrackablePOI>> onRoute;
  if (!VX_SelectPOIsFromTheRoute(records, indices)) {
    return onRoute;
  }
  for (const int32_t index : indices) {
    // Indices outside the records are skipped.
    if (index >= 0 && static_cast<size_t>(index) < records.size()) {
      onRoute.push_back(tsTrackablePOI(records[static_cast<size_t>(index)]));
    }
  }
  return onRoute;
}

std::shared_ptr<TSTrackablePOIRule> TSPOITracker::ruleForPOIType(int type) const {
  VXPOIRule rule;
  // The engine's answer is not checked; whatever it leaves in the default-constructed rule is
  // converted.
  VX_GetRulesForPOIType(type, rule);
  return tsTrackablePOIRule(rule);
}

void TSPOITracker::setRule(const TSTrackablePOIRule& rule, int type) {
  // The rule is captured by copy, so the caller may change or drop it before the queue runs.
  queue_->async([rule, type] {
    tsLog(TSLogLevelDebug, "Rule with %s set for POI type:%d", rule.description().c_str(), type);
    VX_SetRulesForPOIType(type, vxPOIRule(rule));
  });
}

void TSPOITracker::setWarningRulesForType(int type, const std::optional<std::string>& path) {
  // value_or builds the bundle path even when a path is given. The chosen text is copied into the
  // queued work.
  const std::string file =
      path.value_or((kitResourceBundlePath() / "AdvisorConfigs" / "POI_config.csv").string());
  queue_->async([type, file] { VX_AddWarningRulesForPoiType(type, file.c_str()); });
}

void TSPOITracker::reportPOIsInRadius(double latitude, double longitude, int32_t radius) {
  // This strong pointer, captured below, keeps the tracker alive until the queued work has run.
  const std::shared_ptr<TSPOITracker> tracker = startedTracker();
  if (tracker == nullptr) {
    return;
  }
  tracker->queue_->async([tracker, latitude, longitude, radius] {
    // A stop queued before this answer has already let the engine's tracker go.
    if (startedTracker() == tracker) {
      tracker->supplyPOIsAround(platform::Location{latitude, longitude}, radius);
    }
  });
}

void TSPOITracker::supplyPOIsAround(const platform::Location& coordinate, int radius) {
  // Places are asked anew for each type, and a type with no data source gets an empty list.
  // Example: types {3, 7} give two VX_SetTrackedPOIs calls, first for 3, then for 7.
  for (const int type : poiTypes()) {
    std::vector<std::shared_ptr<TSTrackablePOI>> pois;
    if (const std::shared_ptr<TSPOITrackerDataSource> source = dataSource()) {
      pois = source->poiTrackerTrackablePOIsAroundLocationInRadiusWithType(*this, coordinate,
                                                                           radius, type);
    }
    VX_SetTrackedPOIs(type, vxTrackablePOIs(pois));
  }
}

void TSPOITracker::reportSignaledPOIs(int32_t type, const std::vector<VXSignaledPOI>* pois) {
  // A null list from the engine is reported as an empty one, and the static keeps that list valid
  // for the call.
  static const std::vector<VXSignaledPOI> kNone;
  if (const std::shared_ptr<TSPOITracker> tracker = startedTracker()) {
    tracker->announceSignaledPOIs(type, pois == nullptr ? kNone : *pois);
  }
}

void TSPOITracker::announceSignaledPOIs(int type, const std::vector<VXSignaledPOI>& pois) {
  const std::shared_ptr<TSPOITrackerDelegate> receiver = delegate();
  // Nothing is converted when no delegate takes this report.
  if (receiver == nullptr ||
      !receiver->respondsTo(TSPOITrackerDelegate::Method::DidDectectPOIsWithType)) {
    return;
  }
  std::vector<std::shared_ptr<TSDetectedPOI>> detected;
  detected.reserve(pois.size());
  for (const VXSignaledPOI& poi : pois) {
    // Each signalled place becomes a detected place of the reported type, in the engine's order.
    detected.push_back(tsDetectedPOI(poi, type));
  }
  receiver->poiTrackerDidDectectPOIsWithType(*this, detected, type);
}
