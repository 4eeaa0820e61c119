// The kit's place tracker over the started kit on a copy of the compiled Monaco version: the
// order of its work on its queue, the data source's answers reaching the engine, the places
// found reaching the delegate, rules and rules files. The engine's reports come from the
// engine's tracker when it is asked for places, or from the test's own threads through the
// callback registry. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSPOITracker.h"
#include "TSMapsFramework/TSMaps/Service/TSPOITrackerRecords.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"
#include "tests/support/Eventually.h"

namespace {

// One question of the tracker, with whether it came on the tracker's queue.
struct Question {
  platform::Location coordinate;
  int radius = 0;
  int type = 0;
  // Set from poiTrackerQueue()->isCurrent() during the call, so a question asked from any other
  // thread records false.
  bool onQueue = false;
};

// Answers each question from answers by type and records it. The mutex guards questions because
// the tracker calls from its queue while tests read from their own thread.
class RecordingDataSource : public TSPOITrackerDataSource {
 public:
  std::vector<std::shared_ptr<TSTrackablePOI>>
  poiTrackerTrackablePOIsAroundLocationInRadiusWithType(TSPOITracker& tracker,
                                                        const platform::Location& coordinate,
                                                        int radius, int type) override {
    std::lock_guard lock(mutex);
    questions.push_back({coordinate, radius, type, tracker.poiTrackerQueue()->isCurrent()});
    const auto found = answers.find(type);
    // The matching vector is returned by value, so the tracker gets its own copy of the pointers.
    return found == answers.end() ? std::vector<std::shared_ptr<TSTrackablePOI>>() : found->second;
  }
  std::size_t questionCount() const {
    std::lock_guard lock(mutex);
    return questions.size();
  }

  // A type without an answer is answered with nothing.
  std::map<int, std::vector<std::shared_ptr<TSTrackablePOI>>> answers;
  // Mutable so that const questionCount can lock it. It is public because tests lock it directly
  // before reading questions.
  mutable std::mutex mutex;
  std::vector<Question> questions;
};

// Records each report of places found, with the thread it arrived on. With responds false it tells
// the tracker it lacks the method, so the test can check that such a delegate hears nothing.
class RecordingTrackerDelegate : public TSPOITrackerDelegate {
 public:
  struct Report {
    std::vector<std::shared_ptr<TSDetectedPOI>> pois;
    int type = 0;
    std::thread::id thread;
  };
  explicit RecordingTrackerDelegate(bool responds = true) : responds_(responds) {}
  bool respondsTo(Method method) const override {
    // Only the one detection method is ever claimed, and only when responds_ is set.
    return responds_ && method == Method::DidDectectPOIsWithType;
  }
  void poiTrackerDidDectectPOIsWithType(TSPOITracker&,
                                        const std::vector<std::shared_ptr<TSDetectedPOI>>& pois,
                                        int type) override {
    std::lock_guard lock(mutex);
    reports.push_back({pois, type, std::this_thread::get_id()});
  }
  // Returns a copy made under the lock, so the caller can read it while reports are still being
  // added.
  std::vector<Report> heard() const {
    std::lock_guard lock(mutex);
    return reports;
  }

 private:
  const bool responds_;
  mutable std::mutex mutex;
  std::vector<Report> reports;
};

// A trackable place with only an id and a coordinate; every other field keeps its default.
std::shared_ptr<TSTrackablePOI> camera(int poiID, double latitude, double longitude) {
  auto poi = TSTrackablePOI::trackablePOI();
  poi->setPoiID(poiID);
  poi->setCoordinate({latitude, longitude});
  return poi;
}

// Each test starts the kit on the local Monaco version and waits until it is initialised. It then
// hands the shared tracker a fresh recording data source and delegate.
class PlaceTrackerTest : public KitServiceFixture {
 protected:
  void SetUp() override {
    KitServiceFixture::SetUp();
    addLocalMonacoVersion();
    ASSERT_TRUE(startAndWaitUntilInitialised());
    tracker = TSPOITracker::sharedInstance();
    tracker->setDataSource(dataSource);
    tracker->setDelegate(delegate);
  }
  void TearDown() override {
    // Stop does its work on the tracker's queue, so the drain lets that work finish before the
    // base TearDown runs.
    tracker->stopPOITracker();
    drainQueue();
    KitServiceFixture::TearDown();
  }

  void drainQueue() const {
    // The empty task runs only after every task queued ahead of it. Returning therefore means
    // earlier work on the queue, including whatever a start or stop queued, has run.
    tracker->poiTrackerQueue()->sync([] {});
  }

  // The API log's lines of the place tracker's functions, in order, without their tab.
  std::vector<std::string> trackerLines() const {
    // Every name except VX_ForceRequestUpdatePOIs ends with a space, so it matches only that exact
    // name followed by its arguments. For example, "...\tVX_SetupPOITracker 700 0.25" yields
    // "VX_SetupPOITracker 700 0.25".
    static const std::vector<std::string> kFunctions{
        "VX_UsePOITracker ",          "VX_AddWarningRulesForPoiType ",
        "VX_SetupPOITracker ",        "VX_SetUpdatePOIsInRadiusCallback ",
        "VX_SetSignalPOIsCallback ",  "VX_SetRulesForPOIType ",
        "VX_SetTrackedPOIs ",         "VX_ForceRequestUpdatePOIs",
        "VX_SelectPOIsFromTheRoute ", "VX_GetRulesForPOIType "};
    std::vector<std::string> lines;
    std::istringstream log(apiLog());
    for (std::string line; std::getline(log, line);) {
      const std::size_t tab = line.rfind('\t');
      // Only the text after the last tab is kept; a line without a tab is tested whole.
      std::string call = tab == std::string::npos ? line : line.substr(tab + 1);
      for (const std::string& function : kFunctions) {
        if (call.starts_with(function)) {
          lines.push_back(std::move(call));
          break;
        }
      }
    }
    return lines;
  }

  // The engine asks for the places around the car at once; answers once the data source has
  // been asked `questions` times in all and its answers are with the engine.
  void forceUpdateAndWaitFor(std::size_t questions) const {
    // questions counts every question since the test began, not just this update's. With two types
    // and two earlier questions, passing 4 waits for this update's two, and the drain then lets
    // their answers reach the engine.
    tracker->forceUpdateTrackedPOIs();
    // A failed ASSERT here returns from this helper only.
    ASSERT_TRUE(eventually([&] { return dataSource->questionCount() >= questions; }));
    drainQueue();
  }

  std::shared_ptr<TSPOITracker> tracker;
  std::shared_ptr<RecordingDataSource> dataSource = std::make_shared<RecordingDataSource>();
  std::shared_ptr<RecordingTrackerDelegate> delegate = std::make_shared<RecordingTrackerDelegate>();
};

TEST_F(PlaceTrackerTest, StartRunsItsStepsInOrderOnTheQueueAndStopUndoesThem) {
  EXPECT_EQ(tracker->poiTrackerQueue()->label(), "POITrackerQueue");
  EXPECT_EQ(TSPOITracker::sharedInstance(), tracker) << "one shared instance";
  std::promise<void> release;
  // The task blocks the queue until release is set. A shared_future is copyable where a
  // std::future is not, so the lambda that captures it stays copyable.
  tracker->poiTrackerQueue()->async([gate = release.get_future().share()] { gate.wait(); });
  tracker->startPOITrackerWithRadius(700, 0.25, {3, 1});
  // With the queue blocked no tracker line has been written yet, which shows that start only
  // queues its steps.
  EXPECT_TRUE(trackerLines().empty()) << "start returns before its work runs";
  release.set_value();
  drainQueue();

  const std::vector<std::string> started = trackerLines();
  ASSERT_EQ(started.size(), 4u);
  // rfind(prefix, 0) == 0 checks that the line starts with the prefix. The callback's address
  // varies, so only "0x" is checked.
  EXPECT_EQ(started[0].rfind("VX_SetUpdatePOIsInRadiusCallback 0x", 0), 0u) << started[0];
  EXPECT_EQ(started[1].rfind("VX_SetSignalPOIsCallback 0x", 0), 0u) << started[1];
  EXPECT_EQ(started[2], "VX_UsePOITracker 1");
  EXPECT_EQ(started[3], "VX_SetupPOITracker 700 0.25");
  // The margin prints with six decimals, so 0.25 appears as 0.250000.
  EXPECT_NE(kitLog().find("POI tracking started with radius:700m and refresh margin:0.250000\n"),
            std::string::npos);
  // The types are kept in the order given, not sorted.
  EXPECT_EQ(tracker->poiTypes(), (std::vector<int>{3, 1}));
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kUpdatePOIsInRadiusSlot));
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kSignalPOIsSlot));

  tracker->stopPOITracker();
  drainQueue();
  const std::vector<std::string> stopped = trackerLines();
  // Stop adds exactly three lines after start's four: both callbacks cleared, printed as (nil),
  // then the tracker switched off.
  ASSERT_EQ(stopped.size(), 7u);
  EXPECT_EQ(stopped[4], "VX_SetUpdatePOIsInRadiusCallback (nil)");
  EXPECT_EQ(stopped[5], "VX_SetSignalPOIsCallback (nil)");
  EXPECT_EQ(stopped[6], "VX_UsePOITracker 0");
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kUpdatePOIsInRadiusSlot));
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kSignalPOIsSlot));
}

TEST_F(PlaceTrackerTest, TheDataSourceIsAskedOncePerTypeInOrderAndItsPlacesReachTheEngine) {
  // The null entry between the two cameras checks that the tracker drops it before calling the
  // engine.
  dataSource->answers[3] = {camera(31, 43.7311, 7.4198), nullptr, camera(32, 43.7390, 7.4270)};
  tracker->startPOITrackerWithRadius(700, 0.5, {3, 1});
  drainQueue();

  // As the engine's callback reports a position.
  TSPOITracker::reportPOIsInRadius(43.7384, 7.4246, 900);
  // There is one question per type, so two here. Draining afterwards lets both answers reach the
  // engine before the lines are read.
  ASSERT_TRUE(eventually([&] { return dataSource->questionCount() == 2; }));
  drainQueue();
  {
    std::lock_guard lock(dataSource->mutex);
    ASSERT_EQ(dataSource->questions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const Question& question = dataSource->questions[i];
      // Types are asked in the order given at start, 3 before 1. Each question carries the
      // reported position and radius 900, not the setup's 700, and is asked on the tracker's
      // queue.
      EXPECT_EQ(question.type, i == 0 ? 3 : 1);
      EXPECT_EQ(question.coordinate.latitude, 43.7384);
      EXPECT_EQ(question.coordinate.longitude, 7.4246);
      EXPECT_EQ(question.radius, 900);
      EXPECT_TRUE(question.onQueue);
    }
  }
  const std::vector<std::string> lines = trackerLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "VX_SetTrackedPOIs count=2") << "the null entry is skipped";
  EXPECT_EQ(lines.back(), "VX_SetTrackedPOIs count=0") << "no answer tracks nothing";

  // The engine's own question carries the radius the tracker was set up with.
  forceUpdateAndWaitFor(4);
  // The lock is held to the end of the test body. The forced update asked two more questions, 4 in
  // all, and the last one carries the setup radius.
  std::lock_guard lock(dataSource->mutex);
  EXPECT_EQ(dataSource->questions.back().radius, 700);
}

TEST_F(PlaceTrackerTest, AStartAfterAStopKeepsItsRadius) {
  // Start, stop and start are queued back to back with no drain between them. The last two lines
  // show the second start's setup with 1200 and 0.75.
  tracker->startPOITrackerWithRadius(700, 0.5, {0});
  tracker->stopPOITracker();
  tracker->startPOITrackerWithRadius(1200, 0.75, {0});
  drainQueue();
  const std::vector<std::string> lines = trackerLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "VX_UsePOITracker 1");
  EXPECT_EQ(lines.back(), "VX_SetupPOITracker 1200 0.75");
  // With one type there is one question, and its radius is the second start's.
  forceUpdateAndWaitFor(1);
  std::lock_guard lock(dataSource->mutex);
  EXPECT_EQ(dataSource->questions.back().radius, 1200);
}

TEST_F(PlaceTrackerTest, PlacesFoundReachTheDelegateOnTheEnginesThreadUntilTheStop) {
  tracker->startPOITrackerWithRadius(700, 0.5, {0});
  drainQueue();
  // Each found place carries an id, a distance and the reference distance 1500 that every detected
  // place below must show.
  const std::vector<VXSignaledPOI> found{{31, 420, 1500}, {32, 980, 1500}};
  std::thread::id engineThread;
  // The test invokes the callback from a thread of its own. Reports are read right after join with
  // no waiting, so the delegate must be called on that thread before invoke returns.
  std::thread engine([&] {
    engineThread = std::this_thread::get_id();
    VXCallbackRegistry::instance().invoke<VXSignalPOIsCallback>(kSignalPOIsSlot, 0, &found);
    // This second report passes a null list with type 4, which reaches the delegate as an empty
    // list.
    VXCallbackRegistry::instance().invoke<VXSignalPOIsCallback>(
        kSignalPOIsSlot, 4, static_cast<const std::vector<VXSignaledPOI>*>(nullptr));
  });
  engine.join();
  const std::vector<RecordingTrackerDelegate::Report> reports = delegate->heard();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].thread, engineThread);
  EXPECT_EQ(reports[0].type, 0);
  ASSERT_EQ(reports[0].pois.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(reports[0].pois[i]->poiID(), found[i].poiID);
    EXPECT_EQ(reports[0].pois[i]->distance(), found[i].distance);
    EXPECT_EQ(reports[0].pois[i]->referenceDistance(), 1500);
    EXPECT_EQ(reports[0].pois[i]->type(), 0);
  }
  EXPECT_EQ(reports[1].type, 4);
  EXPECT_TRUE(reports[1].pois.empty());

  // A delegate without the method hears nothing.
  const auto silent = std::make_shared<RecordingTrackerDelegate>(false);
  tracker->setDelegate(silent);
  // Reported directly on this thread. The silent delegate answers false to respondsTo, so no call
  // reaches it.
  TSPOITracker::reportSignaledPOIs(0, &found);
  EXPECT_TRUE(silent->heard().empty());

  // After the stop the engine asks for nothing, and a report still under way is dropped.
  tracker->setDelegate(delegate);
  tracker->stopPOITracker();
  drainQueue();
  // These calls come after the stop. After two drains, work that the first drained task queues in
  // turn has also run, yet the delegate still has only its two reports and the data source was
  // never asked.
  TSPOITracker::reportSignaledPOIs(0, &found);
  TSPOITracker::reportPOIsInRadius(43.7384, 7.4246, 900);
  tracker->forceUpdateTrackedPOIs();
  drainQueue();
  drainQueue();
  EXPECT_EQ(delegate->heard().size(), 2u);
  EXPECT_EQ(dataSource->questionCount(), 0u);
}

TEST_F(PlaceTrackerTest, RulesReachTheEngineAndComeBack) {
  // Before any rule is set, type 5's rule equals the engine's default record converted to the
  // kit's form, compared by description.
  tracker->startPOITrackerWithRadius(700, 0.5, {0});
  // Without a rule of its own a type answers the engine's defaults.
  EXPECT_EQ(tracker->ruleForPOIType(5)->description(),
            tsTrackablePOIRule(VXPOIRule())->description());

  TSTrackablePOIRule rule;
  rule.setNumberOfTurns(10);
  rule.setMaxDistanceAfterTurn(10000);
  rule.setPlayAudioWarning(true);
  // setRule takes the rule as it is at this moment, so the change on the next line must not reach
  // the stored rule.
  tracker->setRule(rule, 5);
  rule.setNumberOfTurns(0);
  drainQueue();
  // The stored rule comes back from the engine, as the last API line shows. Fields never set keep
  // the kit defaults: aerial distance 3000 and U-turn elimination on.
  const std::shared_ptr<TSTrackablePOIRule> stored = tracker->ruleForPOIType(5);
  EXPECT_EQ(stored->numberOfTurns(), 10) << "the rule as it was when given";
  EXPECT_EQ(stored->maxDistanceAfterTurn(), 10000);
  EXPECT_EQ(stored->aerialDistance(), 3000);
  EXPECT_TRUE(stored->eliminateIfUTurn());
  EXPECT_TRUE(stored->playAudioWarning());
  EXPECT_EQ(trackerLines().back(), "VX_GetRulesForPOIType 5");
  EXPECT_NE(kitLog().find("Rule with " + stored->description() + " set for POI type:5"),
            std::string::npos);
}

TEST_F(PlaceTrackerTest, RulesFilesComeFromTheHostOrTheBundle) {
  tracker->startPOITrackerWithRadius(700, 0.5, {0});
  // nullopt for type 0 falls back to the bundle's AdvisorConfigs/POI_config.csv, while the path
  // given for type 2 reaches the engine unchanged. Only the paths are checked, not the files'
  // contents.
  tracker->setWarningRulesForType(0, std::nullopt);
  const std::string own = (bundle.root() / "own_rules.csv").string();
  KitBundleFixture::writeFile(own, "GENERIC,speed_cam_with_distance,false,600,300\n");
  tracker->setWarningRulesForType(2, own);
  drainQueue();
  const std::filesystem::path shipped = bundle.kitBundle() / "AdvisorConfigs" / "POI_config.csv";
  EXPECT_TRUE(std::filesystem::is_regular_file(shipped));
  const std::vector<std::string> lines = trackerLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "VX_AddWarningRulesForPoiType 0 " + shipped.string());
  EXPECT_EQ(lines.back(), "VX_AddWarningRulesForPoiType 2 " + own);
}

}  // namespace
