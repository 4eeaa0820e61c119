// The traffic manager's modes and service state, its observer lists and visits, its zoom
// thresholds and input checks, and the getter through which routing reaches it.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"

namespace {

// Keeps each tile list it is handed, updates and clean-ups apart, in call order, so tests can
// compare whole call histories.
class RecordingObserver : public TrafficObserver {
 public:
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override {
    updates.push_back(tileIds);
  }
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override {
    cleanUps.push_back(tileIds);
  }
  std::vector<std::vector<uint32_t>> updates;
  std::vector<std::vector<uint32_t>> cleanUps;
};

TEST(TrafficManagerTest, RoutingObserversAreVisitedOnceAndOnlyWhileRegistered) {
  TrafficManager manager;
  RecordingObserver first;
  RecordingObserver second;
  manager.addRoutingObserver(&first);
  // The repeated add is ignored on the routing list, so first is visited once per call below.
  manager.addRoutingObserver(&first);
  manager.addRoutingObserver(&second);

  manager.notifyRoutingObservers({4, 5});
  manager.cleanUpRoutingObservers({6});
  EXPECT_EQ(first.updates, (std::vector<std::vector<uint32_t>>{{4, 5}}));
  EXPECT_EQ(first.cleanUps, (std::vector<std::vector<uint32_t>>{{6}}));
  EXPECT_EQ(second.updates.size(), 1u);

  // After removal, first keeps only the one update and one clean-up from before, while second
  // still gets both later calls.
  manager.removeRoutingObserver(&first);
  manager.notifyRoutingObservers({7});
  manager.cleanUpRoutingObservers({8});
  EXPECT_EQ(first.updates.size(), 1u);
  EXPECT_EQ(first.cleanUps.size(), 1u);
  EXPECT_EQ(second.updates.back(), std::vector<uint32_t>{7});
  EXPECT_EQ(second.cleanUps.back(), std::vector<uint32_t>{8});
}

TEST(TrafficManagerTest, APausedObserverMissesUpdatesButNotCleanUps) {
  TrafficManager manager;
  RecordingObserver observer;
  manager.addRoutingObserver(&observer);
  {
    // Paused through setActive(false) under observerMutex(). The manager then skips its updates
    // but still hands it clean-ups.
    std::lock_guard lock(observer.observerMutex());
    observer.setActive(false);
  }

  manager.notifyRoutingObservers({1});
  manager.cleanUpRoutingObservers({1});

  EXPECT_TRUE(observer.updates.empty());
  EXPECT_EQ(observer.cleanUps.size(), 1u);
}

TEST(TrafficManagerTest, LookupsAnswerEmptyWhileTrafficIsOff) {
  TrafficManager manager;
  EXPECT_EQ(manager.getServiceState(), 0);
  EXPECT_EQ(manager.getFlowTileForRouting(12), nullptr);

  // Whatever the caller held is replaced by the manager's empty stores.
  IncidentRoutingTiles incidents;
  incidents[3] = std::make_shared<const TileIncidentRoutingInfo>();
  CustomSegmentIncidents segmentIncidents;
  segmentIncidents[3][7].push_back({1.5, 42});
  // copyRoutingTraffic overwrites both maps, so the tile 3 entries put in here are gone, not
  // merged.
  manager.copyRoutingTraffic(incidents, segmentIncidents);
  EXPECT_TRUE(incidents.empty());
  EXPECT_TRUE(segmentIncidents.empty());

  // Nothing is checked after this; the call only has to return while traffic is off.
  manager.requestTrafficForNavigation(7.42, 43.73);
}

// One row of the mode table: the side and mode to set, then the service state and both enabled
// flags expected afterwards.
struct ModeStep {
  char side;  // 'd' display, 'r' routing
  int32_t mode;
  int32_t state;
  bool flow;
  bool incidents;
};

TEST(TrafficManagerTest, ModesGiveTheServiceStateAndTheEnabledKinds) {
  // Each row is applied after the rows before it.
  const std::vector<ModeStep> steps = {
      {'d', 1, 1, false, true},
      {'r', 2, 3, true, true},
      {'d', 0, 2, true, false},
      {'r', 0, 0, false, false},
      // Only the two low bits of any other value count.
      {'d', 7, 3, true, true},
      {'d', 5, 1, false, true},
      {'d', -1, 3, true, true},
      {'d', INT_MIN, 0, false, false},
      // Exactly 4 asks for an outside provider's traffic: flow without incidents, kept while
      // the drawing changes its bits, ended by a mode of 0 for that side only.
      {'d', 4, 4, true, false},
      {'d', 2, 4, true, false},
      {'r', 3, 4, true, false},
      {'d', 0, 3, true, true},
      {'r', 4, 4, true, false},
      {'r', 1, 4, true, false},
      {'r', 0, 0, false, false},
  };
  TrafficManager manager;
  EXPECT_EQ(manager.getServiceState(), 0);
  // The state combines the low two bits of both sides. Bit 1 turns on incidents and bit 2 flow, so
  // display 1 then routing 2 gives 1 | 2 = 3, display 7 gives 7 & 3 = 3, and INT_MIN gives 0. Once
  // a side sets 4 the state stays 4 until that side sets 0; after display 0, routing's 3 shows
  // again.
  for (const ModeStep& step : steps) {
    if (step.side == 'd') {
      manager.setDisplayMode(step.mode);
    } else {
      manager.setRoutingMode(step.mode);
    }
    const std::string row = std::string(1, step.side) + " " + std::to_string(step.mode);
    EXPECT_EQ(manager.getServiceState(), step.state) << row;
    EXPECT_EQ(manager.isFlowEnabled(), step.flow) << row;
    EXPECT_EQ(manager.isIncidentsEnabled(), step.incidents) << row;
  }
  // The last rows leave both sides at 0, so both mode getters read 0.
  EXPECT_EQ(manager.getDisplayMode(), 0);
  EXPECT_EQ(manager.getRoutingMode(), 0);
}

TEST(TrafficManagerTest, IncidentModesAnnounceTheHeldIncidentTilesToTheDrawing) {
  TrafficManager manager;
  // Tiles 3 and 8 are published before any observer is registered, so any announcement can only
  // come from a mode change.
  for (const int32_t tileId : {3, 8}) {
    Incident incident;
    incident.id = tileId * 10;
    manager.publishIncidentTile(tileId, buildIncidentTile(tileId, {incident}));
  }
  RecordingObserver drawing;
  RecordingObserver routing;
  manager.addDisplayObserver(&drawing);
  manager.addRoutingObserver(&routing);

  // Flow-only mode 2 announces nothing. Mode 1 turns incidents on and hands the drawing the held
  // tiles {3, 8} in one call, with nothing to routing. Turning incidents off announces nothing
  // more.
  manager.setDisplayMode(2);
  EXPECT_TRUE(drawing.updates.empty());
  manager.setDisplayMode(1);
  EXPECT_EQ(drawing.updates, (std::vector<std::vector<uint32_t>>{{3, 8}}));
  EXPECT_TRUE(routing.updates.empty());
  manager.setDisplayMode(0);
  EXPECT_EQ(drawing.updates.size(), 1u);
}

TEST(TrafficManagerTest, DisplayObserversMayRepeatAndOneRemovalRemovesEveryCopy) {
  TrafficManager manager;
  RecordingObserver drawing;
  RecordingObserver other;
  manager.addDisplayObserver(&drawing);
  // Unlike the routing list, the display list keeps the repeat, so drawing gets each call twice.
  manager.addDisplayObserver(&drawing);
  manager.addDisplayObserver(&other);
  manager.notifyDisplayObservers({1});
  manager.cleanUpDisplayObservers({2});
  EXPECT_EQ(drawing.updates.size(), 2u);
  EXPECT_EQ(drawing.cleanUps.size(), 2u);

  manager.removeDisplayObserver(&drawing);
  manager.notifyDisplayObservers({3});
  EXPECT_EQ(drawing.updates.size(), 2u);
  EXPECT_EQ(other.updates.back(), std::vector<uint32_t>{3});
}

TEST(TrafficManagerTest, RemovingWhileOneObserverOfTheKindIsLeftClearsItsRequests) {
  // Which list is used, how many observers were registered on it, whether the removed one was
  // among them, and whether the requested tiles must be empty afterwards.
  struct Case {
    bool routing;
    int registered;
    bool removedWasRegistered;
    bool cleared;
  };
  // Whoever is removed: the count of that kind decides.
  const Case cases[] = {
      {true, 1, true, true},  {true, 1, false, true},  {true, 2, true, false},
      {false, 1, true, true}, {false, 1, false, true}, {false, 2, true, false},
  };
  // Example row {true, 1, false, true}: only kept is on the routing list, yet removing the
  // never-added observer still clears the requests, because the list's count is 1.
  for (const Case& each : cases) {
    TrafficManager manager;
    TrafficManagerProbe probe(manager);
    // One requested flow tile, seeded through the probe, so a clearing shows as an empty request
    // list.
    probe.setRequestedTiles({trafficEntry(kTrafficFlowMajor, 4)});
    RecordingObserver removed;
    RecordingObserver kept;
    std::vector<TrafficObserver*> registered = {each.removedWasRegistered ? &removed : &kept};
    if (each.registered == 2) {
      registered.push_back(&kept);
    }
    for (TrafficObserver* observer : registered) {
      if (each.routing) {
        manager.addRoutingObserver(observer);
      } else {
        manager.addDisplayObserver(observer);
      }
    }
    if (each.routing) {
      manager.removeRoutingObserver(&removed);
    } else {
      manager.removeDisplayObserver(&removed);
    }
    EXPECT_EQ(probe.requestedTiles().empty(), each.cleared)
        << each.routing << " " << each.registered << " " << each.removedWasRegistered;
  }
}

TEST(TrafficManagerTest, AForgottenObserverLeavesBothListsAndNothingElse) {
  TrafficManager manager;
  RecordingObserver observer;
  RecordingObserver staying;
  manager.addDisplayObserver(&observer);
  manager.addDisplayObserver(&observer);
  manager.addRoutingObserver(&observer);
  manager.addRoutingObserver(&staying);

  // forgetObserver takes every copy off both lists. Observer then gets no update or clean-up,
  // while staying, on the routing list alone, still gets {2}.
  manager.forgetObserver(&observer);
  manager.notifyDisplayObservers({1});
  manager.notifyRoutingObservers({2});
  manager.cleanUpRoutingObservers({3});
  EXPECT_TRUE(observer.updates.empty());
  EXPECT_TRUE(observer.cleanUps.empty());
  EXPECT_EQ(staying.updates, (std::vector<std::vector<uint32_t>>{{2}}));
}

TEST(TrafficManagerTest, AfterAStopOnlyTheImportsNotificationReachesTheDrawing) {
  TrafficManager manager;
  RecordingObserver first;
  RecordingObserver second;
  manager.addDisplayObserver(&first);
  manager.addDisplayObserver(&second);
  // After the static stop, the regular display notification reaches nobody, while
  // notifyEveryDisplayObserver still reaches every registered observer.
  TrafficManager::stop();
  manager.notifyDisplayObservers({1});
  EXPECT_TRUE(first.updates.empty());

  manager.notifyEveryDisplayObserver({2});
  EXPECT_EQ(first.updates, (std::vector<std::vector<uint32_t>>{{2}}));
  EXPECT_EQ(second.updates, (std::vector<std::vector<uint32_t>>{{2}}));
}

class TrafficThresholdsTest : public ::testing::Test {
 protected:
  // Wraps the given traffic object as {"traffic": ...} and loads it at the given detail level in
  // the scratch folder. A failed parse fails the calling test but still returns the collection.
  std::unique_ptr<StyleCollection> style(const std::string& traffic, uint32_t detailLevel) {
    auto collection = std::make_unique<StyleCollection>();
    collection->prepareLoad(0, scratch.path() + "/", scratch / "style.json", detailLevel, 0);
    EXPECT_TRUE(collection->loadFromText(R"({"traffic": )" + traffic + "}"));
    return collection;
  }

  ScratchFolder scratch;
};

TEST_F(TrafficThresholdsTest, TheStyleGivesThresholdsForItsDetailLevelOnly) {
  struct Case {
    const char* traffic;
    uint32_t detailLevel;
    float fc1;
    float fc3;
    float incidents;
  };
  // The tables are keyed by detail level (a style's list ends at the highest level); a
  // level without a key keeps the value held.
  const Case cases[] = {
      {R"({"fc1TrafficZoomThreshold": 9, "fc3TrafficZoomThreshold": [12, 13]})", 3, 9.0f, 13.0f,
       13.0f},
      {R"({"fc1TrafficZoomThreshold": [7], "fc3TrafficZoomThreshold": [12]})", 2, 6.0f, 11.0f,
       11.0f},
      {R"({})", 0, 6.0f, 11.0f, 11.0f},
      {R"({"fc3TrafficZoomThreshold": [14, 15, 16]})", 2, 6.0f, 15.0f, 15.0f},
  };
  // The defaults are fc1 6, fc3 11 and incidents 11. A single number is taken as is (9 at level
  // 3). The list rows fit lists ending at level 3: [12, 13] at level 3 gives 13, [14, 15, 16] at
  // level 2 gives 15, and [7] has nothing at level 2, so fc1 stays 6. Incidents follows fc3 in
  // every row.
  for (const Case& each : cases) {
    const auto collection = style(each.traffic, each.detailLevel);
    TrafficManager manager(collection.get());
    EXPECT_EQ(manager.fc1ZoomThreshold(), each.fc1) << each.traffic;
    EXPECT_EQ(manager.fc3ZoomThreshold(), each.fc3) << each.traffic;
    EXPECT_EQ(manager.incidentsZoomThreshold(), each.incidents) << each.traffic;
  }
}

TEST_F(TrafficThresholdsTest, EachFlagUpdatesItsOwnThresholds) {
  TrafficManager manager;
  manager.setIncidentsZoomThreshold(12.5f);
  const auto collection =
      style(R"({"fc1TrafficZoomThreshold": 8, "fc3TrafficZoomThreshold": 14})", 0);

  // The first flag sets fc1 and fc3 from the style and leaves incidents at 12.5. The second sets
  // incidents to the style's fc3 value, 14.
  manager.updateZoomThresholds(*collection, true, false);
  EXPECT_EQ(manager.fc1ZoomThreshold(), 8.0f);
  EXPECT_EQ(manager.fc3ZoomThreshold(), 14.0f);
  EXPECT_EQ(manager.incidentsZoomThreshold(), 12.5f);

  manager.setIncidentsZoomThreshold(12.5f);
  manager.updateZoomThresholds(*collection, false, true);
  EXPECT_EQ(manager.incidentsZoomThreshold(), 14.0f);
}

// The messages of the log's lines, each after its line's last tab.
std::vector<std::string> logMessages(const std::string& log) {
  // A line without a tab makes rfind return npos, and npos + 1 wraps to 0, so the whole line is
  // kept; empty lines are skipped.
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      found.push_back(line.substr(line.rfind('\t') + 1));
    }
  }
  return found;
}

TEST(TrafficManagerTest, InputChecksAcceptTheirRangesAndLogWhatTheyRefuse) {
  ScratchFolder logs;
  // Log lines are appended to a file in the scratch folder, with the traffic manager's module
  // switched on so refusals reach it.
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setLevelSwitches(false, true, false);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::TrafficManager), true);
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));

  struct Case {
    int32_t type;
    int64_t value;
    bool accepted;
  };
  // Traffic tile ids 1 and 999999 pass and 0 fails; segment 0 passes and 100000 fails; speed 149
  // passes and 0 fails; direction 1 passes and 2 fails. Type 7 is no known type.
  const Case cases[] = {
      {TrafficManager::kTypeTrafficTileId, 1, true},
      {TrafficManager::kTypeTrafficTileId, 999999, true},
      {TrafficManager::kTypeTrafficTileId, 0, false},
      {TrafficManager::kTypeTileId, 1000000, false},
      {TrafficManager::kTypeSegmentId, 0, true},
      {TrafficManager::kTypeSegmentId, 100000, false},
      {TrafficManager::kTypeSpeedBucket, 4, true},
      {TrafficManager::kTypeSpeedBucket, -1, false},
      {TrafficManager::kTypeSpeed, 149, true},
      {TrafficManager::kTypeSpeed, 0, false},
      {TrafficManager::kTypeDir, 1, true},
      {TrafficManager::kTypeDir, 2, false},
      {7, 1, false},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(TrafficManager::validateInput(each.type, each.value), each.accepted)
        << each.type << " " << each.value;
  }
  // Accepted values write nothing. Each refusal writes one line in case order naming its type and
  // value, and the unknown type writes a line without a value.
  EXPECT_EQ(
      logMessages(readWholeFile(logs / "TrafficManager.appLog")),
      (std::vector<std::string>{
          "Bad input for kTypeTrafficTileId 0", "Bad input for kTypeTileId 1000000",
          "Bad input for kTypeSegmentId 100000", "Bad input for kTypeSpeedBucket -1",
          "Bad input for kTypeSpeed 0", "Bad input for kTypeDir 2", "validateInput has bad Type"}));
}

// A routing source double that records adds and removes, answers every lookup empty, and returns
// service state 3 so a test can tell it answered.
class RecordingSource : public RoutingTrafficSource {
 public:
  void addRoutingObserver(TrafficObserver* observer) override { added.push_back(observer); }
  void removeRoutingObserver(TrafficObserver* observer) override { removed.push_back(observer); }
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t) override {
    return nullptr;
  }
  void copyRoutingTraffic(IncidentRoutingTiles&, CustomSegmentIncidents&) override {}
  int32_t getServiceState() override { return 3; }
  void requestTrafficForNavigation(double, double) override {}

  std::vector<TrafficObserver*> added;
  std::vector<TrafficObserver*> removed;
};

// A function-local static holding the double, so the plain function getInstalledSource can hand it
// out without captures.
std::shared_ptr<RecordingSource>& installedSource() {
  static std::shared_ptr<RecordingSource> source;
  return source;
}

std::shared_ptr<RoutingTrafficSource> getInstalledSource() {
  return installedSource();
}

class RoutingTrafficSourceTest : public ::testing::Test {
 protected:
  // Removes the getter and the double so no later test finds a running source.
  void TearDown() override {
    setRoutingTrafficSourceGetter(nullptr);
    installedSource().reset();
  }
};

TEST_F(RoutingTrafficSourceTest, TheGetterAnswersTheRunningManagerUnlessADoubleIsInstalled) {
  // The host never switched traffic on here.
  EXPECT_EQ(TrafficManager::getInstance(), nullptr);
  EXPECT_EQ(runningRoutingTrafficSource(), nullptr);

  installedSource() = std::make_shared<RecordingSource>();
  // With the getter installed, the running source is the double, recognised by its state 3.
  setRoutingTrafficSourceGetter(&getInstalledSource);
  ASSERT_NE(runningRoutingTrafficSource(), nullptr);
  EXPECT_EQ(runningRoutingTrafficSource()->getServiceState(), 3);

  setRoutingTrafficSourceGetter(nullptr);
  EXPECT_EQ(runningRoutingTrafficSource(), nullptr);
}

TEST_F(RoutingTrafficSourceTest, ADestroyedObserverLeavesTheRunningSource) {
  // Without a running source there is nothing to leave.
  { RecordingObserver unregistered; }

  installedSource() = std::make_shared<RecordingSource>();
  setRoutingTrafficSourceGetter(&getInstalledSource);
  TrafficObserver* address = nullptr;
  {
    RecordingObserver observer;
    address = &observer;
    runningRoutingTrafficSource()->addRoutingObserver(&observer);
  }
  // Destroying the observer called removeRoutingObserver on the running source once, with its own
  // address, though the test never removed it.
  EXPECT_EQ(installedSource()->removed, std::vector<TrafficObserver*>{address});
}

}  // namespace
