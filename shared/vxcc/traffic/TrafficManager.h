#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/vxcc/data/access/SegmentTraffic.h"
#include "shared/vxcc/data/access/VXInrixTrafficInfo.h"
#include "shared/vxcc/data/formats/TileBox.h"
#include "shared/vxcc/traffic/Incident.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"
#include "shared/vxcc/traffic/TrafficAnswerFetch.h"
#include "shared/vxcc/traffic/TrafficSegmentRecord.h"
#include "shared/vxcc/traffic/TrafficTileEntry.h"
#include "shared/vxcc/traffic/TrafficTiming.h"

class SegmentDictionary;
struct CustomTrafficContent;
class StyleCollection;
class TrafficThreadSet;
struct SegmentTrafficQuery;

// Live traffic for the whole process: flow and incident tiles downloaded by its own threads
// or made by the custom source, handed to routing, matching and drawing. Created on first use,
// never destroyed before the process ends; once stopped it stays stopped.
//
// Lock order: requests before any store mutex; flow tiles before known tiles and custom
// traffic; incident tiles and the download queue before known tiles; observers before an
// observer's own mutex. The settings mutex is released before observers are told anything.
class TrafficManager : public RoutingTrafficSource {
 public:
  // --- Lifetime and modes -----------------------------------------------------------------

  // The one manager, made on the first call with the style's zoom thresholds (none without a
  // style); later calls return it whatever they pass, also after a stop.
  static std::shared_ptr<TrafficManager> create(const StyleCollection* style,
                                                TrafficTiming timing = {});
  // The one manager; empty while none has been created.
  static std::shared_ptr<TrafficManager> getInstance();
  // Sets the process-wide stop flag and wakes every pause and the consumer.
  static void stop();
  static bool stopRequested();
  // Pauses up to `duration`; false when the pause ended because traffic stopped.
  static bool pauseUnlessStopped(std::chrono::milliseconds duration);

  explicit TrafficManager(const StyleCollection* style = nullptr, TrafficTiming timing = {});
  ~TrafficManager() override;
  TrafficManager(const TrafficManager&) = delete;
  TrafficManager& operator=(const TrafficManager&) = delete;

  // Seconds since the epoch of the manager's clock.
  int32_t now() const;
  // Pauses `seconds` scaled by the timing's pause scale; false when traffic stopped.
  bool pause(double seconds) const;

  // Modes 0 to 3 name the kinds wanted (bit 1 incidents, bit 2 flow); 4 asks for an outside
  // provider's traffic, kept apart from the bits until a mode of 0 ends it.
  void setDisplayMode(int32_t mode);
  void setRoutingMode(int32_t mode);
  int32_t getDisplayMode();
  int32_t getRoutingMode();
  // 0 off, 1 incidents only, 2 flow only, 3 both, 4 outside provider.
  int32_t getServiceState() override;
  bool isFlowEnabled();
  bool isIncidentsEnabled();

  // Thresholds from the style's tables for its detail level; a missing key keeps the value.
  void updateZoomThresholds(const StyleCollection& style, bool flow, bool incidents);
  void setIncidentsZoomThreshold(float zoom);
  float incidentsZoomThreshold();
  float fc1ZoomThreshold();
  float fc3ZoomThreshold();

  void setCustomTraffic(int32_t on);
  void setCustomRefreshRate(int32_t seconds);
  void setCacheLimit(int32_t bytes);

  // --- Observers --------------------------------------------------------------------------

  void addRoutingObserver(TrafficObserver* observer) override;
  void removeRoutingObserver(TrafficObserver* observer) override;
  void addDisplayObserver(TrafficObserver* observer);
  void removeDisplayObserver(TrafficObserver* observer);
  // Erases every registration of an observer being destroyed, without the request side
  // effects of the remove operations.
  void forgetObserver(TrafficObserver* observer) override;
  void notifyDisplayObservers(const std::vector<uint32_t>& tileIds);
  // Reaches every display observer also after a stop: an import stops traffic for good and
  // then shows what it read.
  void notifyEveryDisplayObserver(const std::vector<uint32_t>& tileIds);
  void notifyRoutingObservers(const std::vector<uint32_t>& tileIds);
  void cleanUpDisplayObservers(const std::vector<uint32_t>& tileIds);
  void cleanUpRoutingObservers(const std::vector<uint32_t>& tileIds);
  // Tells the display observers about every incident tile held.
  void announceIncidentTiles();

  // --- Flow lookups and the budget --------------------------------------------------------

  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t tileId) override;
  std::shared_ptr<const TileTrafficInfo> getFlowTileForDisplay(uint32_t tileId);
  // Fills the queries (grouped by their tile id) from the flow of their tiles.
  void annotateRouteItems(std::vector<SegmentTrafficQuery>& items);
  // Bytes the stores take by the estimate's rule; 0 once stopped.
  int64_t estimateCacheSize();
  // Builds the road tile → traffic tile map once the road trees are loaded.
  bool loadTileMap();

  // --- Incidents --------------------------------------------------------------------------

  // A copy of the tile's incidents with the custom ones of the tile; empty when neither has
  // the tile or incidents are off.
  std::shared_ptr<IncidentTable> getIncidentTile(int32_t tileId);
  bool getIncidentById(int32_t incidentId, Incident& incident);
  // The incidents on a directional segment (tile << 13 | index << 1 | direction).
  bool getIncidentsOnSegment(int32_t segmentId, std::vector<CustomRoutingItem>& items);
  void copyRoutingTraffic(IncidentRoutingTiles& incidents,
                          CustomSegmentIncidents& segmentIncidents) override;

  // --- Requests and downloads -------------------------------------------------------------

  // The traffic of a Mercator rectangle (2^25 world) at a zoom, for drawing.
  void requestTrafficForDisplay(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                float zoom);
  // The traffic around a navigated position, for routing and matching.
  void requestTrafficForNavigation(double longitude, double latitude) override;
  void clearTrafficRequestDisplay();
  void clearTrafficRequestNavigation();

  // --- Side sources -----------------------------------------------------------------------

  // Keeps an outside provider's records for the next conversion; only in the outside-provider
  // state.
  void setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info, const TileBox& area);
  // Called by map data when a dictionary file was stored.
  void dictionaryFileStored();
  void dumpTraffic(const std::string& path);
  // Replaces the state by the file's and stops the threads for good.
  void importTraffic(const std::string& path);

  // Type codes of validateInput.
  enum InputType : int32_t {
    kTypeTrafficTileId = 1,
    kTypeTileId = 2,
    kTypeSegmentId = 3,
    kTypeSpeedBucket = 4,
    kTypeSpeed = 5,
    kTypeDir = 6,
  };
  // Range check of one parsed value; a refused value is logged.
  static bool validateInput(int32_t type, int64_t value);

 private:
  using TileKey = std::pair<int32_t, int32_t>;  // (fc, tile id)

  // --- Lifetime and modes (TrafficManager.cpp) ---
  // Under settingsMutex_; true when incidents are wanted.
  bool updateServiceState();
  // Ends the consumer's waits, for a tile or for a dictionary file, so it sees a stop.
  void wakeWaitingConsumer();

  // --- Flow lookups (TrafficFlowLookups.cpp) ---
  std::shared_ptr<const TileTrafficInfo> lookupFlowTile(uint32_t tileId);
  // Under flowTilesMutex_.
  std::shared_ptr<const TileTrafficInfo> mergeCustomFlow(
      uint32_t tileId, std::shared_ptr<const TileTrafficInfo> tile);
  int32_t lookupTileMap(int32_t tileId);
  void touchEntry(int32_t fc, int32_t tileId);

  // --- Flow download (FlowTileDownload.cpp) ---
 public:
  int32_t downloadFlowTile(const TrafficTileEntry& request, std::vector<uint32_t>& changedTiles,
                           int32_t& timestamp);
  // The whole address of a tile; false without a loaded map version or service address.
  bool buildTileUrl(const TrafficTileEntry& request, std::string& url);
  // The tile's answer body from the service: 0 with the body, 1 when offline, without an
  // address or stopping, else the fetch's failure.
  int32_t fetchTileAnswer(const TrafficTileEntry& request, TrafficAnswerKind kind,
                          std::unique_ptr<MemoryStream>& body);
  // Merges decoded records into their flow tiles and publishes new tile objects; the ids of
  // the tiles written are appended to `changedTiles`.
  void mergeFlowRecords(const std::vector<TrafficSegmentRecord>& records,
                        std::vector<uint32_t>& changedTiles);

  // --- Incident download and lookups (IncidentTileDownload.cpp, IncidentLookups.cpp) ---
  int32_t downloadIncidentTile(const TrafficTileEntry& request);
  // Stores the tile's incidents and replaces the routing entries that tile made.
  void publishIncidentTile(int32_t tileId, IncidentTileContent content);
  // Drops the tile's incidents and every routing entry it made.
  void evictIncidentTile(int32_t tileId);

 private:
  // Under incidentRoutingMutex_: rebuilds the merged entries of the tiles from every source.
  void mergeIncidentRouting(const std::vector<int32_t>& tiles);
  bool isCustomTrafficEnabled();
  // The custom source's share of the incident lookups; each takes the custom-traffic mutex.
  std::shared_ptr<IncidentTable> getCustomIncidentTile(int32_t tileId,
                                                       std::shared_ptr<IncidentTable> table);
  bool getCustomIncidentById(int32_t incidentId, Incident& incident);
  bool getCustomSegmentIncidents(int32_t segmentId, std::vector<CustomRoutingItem>& items);

 private:
  // --- Requests (TrafficRequests.cpp) ---
  void updateRequestedTiles();
  void addToDq(TrafficTileEntry request);
  void removeFromDq(const TrafficTileEntry& tile);

  // --- Threads (TrafficThreads.cpp, TrafficTileDownload.cpp, TrafficCacheCleanUp.cpp) ---
 public:
  void downloadProducer();
  void downloadConsumer();
  void cacheCleaner();
  void customTrafficLoop();
  int32_t downloadTile(const TrafficTileEntry& request, std::vector<uint32_t>& changedTiles);
  void cleanUpCache();
  void evictTile(const TrafficTileEntry& entry);

 private:
  // Under settingsMutex_: clears the three download threads' stop flags and makes one
  // thread of each kind run (a thread told to stop that has not ended yet keeps serving).
  void startDownloadThreads();
  // Under settingsMutex_: the same for the custom refresher.
  void startCustomRefresher();
  // Wakes the consumer, also for a push made just before it waits.
  void wakeConsumer();
  // Under knownTilesMutex_: the known entry of the tile's pair, or knownTiles_.end().
  std::vector<TrafficTileEntry>::iterator knownEntry(const TrafficTileEntry& tile);
  // The consumer's next tile into currentDownload_; false when its queue is empty.
  bool takeNextDownload(TrafficTileEntry& entry);
  // One walk of the producer over the requested tiles, queueing those that are due.
  void producerPass();
  // Whether the traffic service is asked for tiles of the kind now (never for an outside
  // provider's traffic).
  bool servesKind(int32_t fc);
  // Tests look into the requests, the queue and the known tiles through it.
  friend class TrafficManagerProbe;

  // --- Side sources (SegmentDictionary.cpp, CustomTraffic.cpp, TrafficDump.cpp) ---
 public:
  void convertProviderTraffic(const TrafficTileEntry& request, std::vector<uint32_t>& changedTiles);
  int32_t fetchCustomTraffic(std::vector<uint32_t>& changedTiles);
  // Replaces the three custom stores at once by a custom file's content.
  void replaceCustomTraffic(CustomTrafficContent content);

 private:
  // --- State ---
  TrafficTiming timing_;

  std::mutex settingsMutex_;
  int32_t serviceState_ = 0;
  int32_t displayMode_ = 0;
  int32_t routingMode_ = 0;
  bool displayProviderRequest_ = false;
  bool routingProviderRequest_ = false;
  bool flowEnabled_ = false;
  bool incidentsEnabled_ = false;
  int32_t cacheLimit_ = 32 * 1024 * 1024;
  float incidentsZoomThreshold_ = 11.0f;
  float fc3ZoomThreshold_ = 11.0f;
  float fc1ZoomThreshold_ = 6.0f;
  std::string flowServiceUrl_;
  std::string incidentServiceUrl_;
  bool customTrafficEnabled_ = false;
  int32_t customRefreshSeconds_ = 3;
  // Plain flags written under settingsMutex_ and polled by their threads.
  std::atomic<bool> stopProducer_{true};
  std::atomic<bool> stopCleaner_{true};
  std::atomic<bool> stopConsumer_{true};
  std::atomic<bool> stopCustomTraffic_{true};
  std::unique_ptr<TrafficThreadSet> threads_;

  double navigationRadius_ = 100000.0;
  double navigationFc3Radius_ = 50000.0;

  std::mutex observersMutex_;
  std::vector<TrafficObserver*> routingObservers_;
  std::vector<TrafficObserver*> displayObservers_;

  std::mutex flowTilesMutex_;
  std::unordered_map<uint32_t, std::shared_ptr<const TileTrafficInfo>> flowTiles_;
  bool tileMapLoaded_ = false;
  std::map<int32_t, int32_t> tileMap_;

  std::mutex incidentTilesMutex_;
  std::map<int32_t, std::shared_ptr<const IncidentTable>> incidentTiles_;

  std::mutex incidentRoutingMutex_;
  // Merged per affected tile from the entries each incident tile made.
  IncidentRoutingTiles incidentRouting_;
  // Per incident tile, per affected tile, the routing entries that incident tile made.
  std::map<int32_t, std::map<int32_t, std::vector<IncidentRoutingEntry>>> incidentRoutingBySource_;

  std::mutex knownTilesMutex_;
  std::vector<TrafficTileEntry> knownTiles_;

  std::mutex customTrafficMutex_;
  std::map<int32_t, SegmentSpeeds> customFlow_;
  std::map<int32_t, std::vector<Incident>> customIncidents_;
  CustomSegmentIncidents customSegmentIncidents_;

  std::mutex tileListsMutex_;
  std::map<TileKey, std::vector<uint32_t>> tileLists_;

  // Held across a request list's change and the requested-tiles update that follows.
  std::mutex requestsMutex_;
  std::vector<TrafficTileEntry> displayRequests_;
  std::vector<TrafficTileEntry> navigationRequests_;
  std::mutex requestedTilesMutex_;
  std::vector<TrafficTileEntry> requestedTiles_;

  std::mutex downloadQueueMutex_;
  TrafficTileEntry currentDownload_;
  std::vector<TrafficTileEntry> downloadQueue_;

  std::mutex consumerWakeMutex_;
  std::condition_variable consumerWake_;
  bool consumerWakePending_ = false;

  // Consumer thread only.
  std::vector<TrafficTileEntry> providerQueue_;
  std::vector<VXInrixTrafficInfo> providerTraffic_;
  TileBox providerArea_{};
  std::mutex providerMutex_;
  std::shared_ptr<SegmentDictionary> dictionary_;
  std::mutex dictionaryMutex_;
  std::condition_variable dictionaryReady_;
  bool dictionaryFileArrived_ = false;
};
