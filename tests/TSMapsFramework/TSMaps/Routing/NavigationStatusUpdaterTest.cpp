/*
 * Feeds hand-made engine records to the navigation status updater through the fixture's slots and
 * checks what the recording delegate hears. The tests cover which calls repeat for an unchanged
 * state, how distances are truncated and formatted, and what is stored without a delegate. They
 * also cover when pictures and sound-file lists are told, which queue each call arrives on, when
 * text is spoken, and how stopping, releasing and malformed records behave. Small helpers count
 * substrings in the API log, write a readable PNG into the documents folder, and find recorded
 * calls by prefix.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "tests/TSMapsFramework/TSMaps/Routing/NavigationStatusUpdaterFixture.h"

namespace {

using Call = RecordingNavigationDelegate::Call;
using Method = TSNavigationDelegate::Method;
using Thread = RecordingNavigationDelegate::Thread;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Overlapping matches are counted because the search resumes one past each hit, so "aaa" holds
// "aa" twice. An empty needle matches at every position up to the end, so "ab" gives 3.
std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// A 4×4 RGBA image needs 4·4·4 = 64 bytes, all set to 200 here. A write failure is reported as a
// test failure, but the path is returned anyway.
std::filesystem::path writePicture(const std::string& name) {
  const std::filesystem::path path = platform::AppFolders::standard().documents() / name;
  platform::RGBAImage pixels;
  pixels.width = 4;
  pixels.height = 4;
  pixels.pixels.assign(4 * 4 * 4, 200);
  EXPECT_TRUE(platform::writePNG(path, pixels).ok());
  return path;
}

// Returns the first call whose text starts with the prefix, or null if there is none. The pointer
// aims into the vector and stays valid only while that vector lives.
const Call* find(const std::vector<Call>& calls, const std::string& prefix) {
  const auto found = std::find_if(calls.begin(), calls.end(),
                                  [&](const Call& call) { return call.text.starts_with(prefix); });
  return found == calls.end() ? nullptr : &*found;
}

class NavigationStatusUpdaterTest : public NavigationStatusUpdaterFixture {};

TEST_F(NavigationStatusUpdaterTest, TheFirstStateAfterStartOrResetTellsAdviceStreetsAndSpeeds) {
  // The second round expects the same full set as the first, which shows that reset() makes the
  // next state count as the first one again.
  for (int round = 0; round < 2; ++round) {
    report(routeState());
    settle();
    const std::vector<std::string> told = delegate->takeTexts();
    EXPECT_THAT(told,
                IsSupersetOf({"AdviceID 2", "CurrentStreet Boulevard Albert 1er|3|MC",
                              "NextStreet Avenue d'Ostende|4|MC", "Speed 12.5", "SpeedLimit 13.9",
                              "CurrentAdvice", "NextAdvice", "SecondAdvice"}))
        << "round " << round;
    updater->reset();
  }
}

TEST_F(NavigationStatusUpdaterTest, TheSameStateTwiceTellsOnlyWhatRepeats) {
  struct Case {
    int type;
    std::vector<std::string> again;
  };
  const std::vector<Case> cases = {
      {13, {"ViaPoints 1"}},
      // A destination advice is the last one: its advice calls and picture come every time.
      {0,
       {"CurrentAdvice last", "NextAdvice last", "SecondAdvice last", "CurrentImage image last",
        "ViaPoints 1"}},
  };
  const std::string picture = writePicture("current.png").string();
  // Each case starts from reset(), reports the state once and discards what was told. Only what
  // the identical second report tells is compared, so the list is exactly what repeats for that
  // advice type.
  for (const Case& test : cases) {
    updater->reset();
    VXRouteState state = routeState();
    state.currentAdvice.type = test.type;
    state.currentAdvice.visualAdviceFile = picture;
    report(state);
    settle();
    delegate->take();
    report(state);
    settle();
    EXPECT_THAT(delegate->takeTexts(), ::testing::UnorderedElementsAreArray(test.again))
        << "type " << test.type;
  }
}

TEST_F(NavigationStatusUpdaterTest, AStreetTypeChangeAloneIsToldWithItsAdvice) {
  report(routeState());
  settle();
  delegate->take();
  VXRouteState state = routeState();
  // Only the road type (3 in the base record, 7 here) and the distance change. The street is told
  // again with its new type, and 1100.2 m is told as 1100 and "1.1 km".
  state.currentAdvice.maneuverRoadType = 7;
  state.distanceToDestination = 1100.2;
  report(state);
  settle();
  EXPECT_THAT(delegate->takeTexts(),
              UnorderedElementsAre("CurrentAdvice", "CurrentStreet Boulevard Albert 1er|7|MC",
                                   "Distance 1100 1.1 km", "ViaPoints 1"));
}

TEST_F(NavigationStatusUpdaterTest, DistancesAreTruncatedAndToldInTheAdvicesDisplayFormat) {
  report(routeState());
  settle();
  const std::vector<std::string> told = delegate->takeTexts();
  EXPECT_THAT(told, Contains("Distance 1234 1.2 km"));
  EXPECT_THAT(told, Contains("CurrentDistance 300 300 m"));
  // The stored distance is the same truncated integer that was told.
  EXPECT_EQ(updater->lastRouteState()->distanceToDestination(), 1234);
}

TEST_F(NavigationStatusUpdaterTest, WithoutADelegateAllButTheAdviceIDIsStored) {
  updater->setDelegate({});
  VXRouteState state = routeState();
  state.currentAdvice.exitNumber = "4";
  state.currentAdvice.visualAdviceFile = "/nowhere/current.png";
  report(state);
  settle();
  const std::shared_ptr<TSRouteState> last = updater->lastRouteState();
  // Every other field of the record is stored without a delegate, including a picture path that
  // names no file.
  EXPECT_EQ(last->adviceID(), TSRouteState::kUnsetNumber);
  EXPECT_EQ(last->currentStreetName(), "Boulevard Albert 1er");
  EXPECT_EQ(last->secondStreetName(), "Quai Antoine 1er");
  EXPECT_EQ(last->distanceToDestination(), 1234);
  EXPECT_EQ(last->timeToDestination(), 140);
  EXPECT_EQ(last->currentSpeed(), 12.5);
  EXPECT_EQ(last->exitNumber(), "4");
  EXPECT_EQ(last->currentVisualAdvicePath(), "/nowhere/current.png");

  updater->setDelegate(delegate);
  report(state);
  settle();
  // The sound files were not stored without a delegate either.
  EXPECT_THAT(delegate->takeTexts(),
              UnorderedElementsAre("AdviceID 2", "ViaPoints 1",
                                   "UnfilteredAudio [in,300,metres,right] 300"));
  EXPECT_EQ(last->adviceID(), 2);
}

TEST_F(NavigationStatusUpdaterTest, TheSecondaryPictureIsToldWhenItComesAndGoes) {
  const std::string first = writePicture("next-a.png").string();
  const std::string second = writePicture("next-b.png").string();
  struct Step {
    std::string path;
    std::vector<std::string> told;
    bool shown;
  };
  // The steps run in order without a reset, so each compares with the one before. A second picture
  // while one is shown tells nothing, an empty path tells "none" once, and a repeated empty path
  // tells nothing.
  const std::vector<Step> steps = {
      {first, {"SecondaryImage image", "SecondaryDistance 500 500 m"}, true},
      {second, {}, true},
      {"", {"SecondaryImage none"}, false},
      {"", {}, false},
  };
  report(routeState());
  settle();
  delegate->take();
  for (const Step& step : steps) {
    VXRouteState state = routeState();
    state.nextAdvice.visualAdviceFile = step.path;
    report(state);
    settle();
    std::vector<std::string> told;
    for (const std::string& text : delegate->takeTexts()) {
      // Only the secondary-picture calls are kept; the rest of each report's calls are ignored
      // here.
      if (text.starts_with("Secondary")) {
        told.push_back(text);
      }
    }
    EXPECT_EQ(told, step.told) << "path " << step.path;
    EXPECT_EQ(updater->hasSecondaryVisualAdvice(), step.shown) << "path " << step.path;
  }
}

TEST_F(NavigationStatusUpdaterTest, SoundFileListsAreToldWhenTheyChangeAndStored) {
  struct Step {
    std::vector<std::string> tokens;
    std::vector<std::string> told;
    std::vector<std::string> stored;
  };
  // Without a reset between steps, each list is compared with the previous one. The stored list
  // always follows the record, and a longer list after a shortened one is told again.
  const std::vector<Step> steps = {
      {{"in", "300", "metres", "right"},
       {"UnfilteredAudio [in,300,metres,right] 300"},
       {"in", "300", "metres", "right"}},
      // A shortened copy is stored, not told.
      {{"in", "300"}, {}, {"in", "300"}},
      {{"in", "300", "metres"}, {"UnfilteredAudio [in,300,metres] 300"}, {"in", "300", "metres"}},
      // A name of invalid UTF-8 is left out.
      {{"now", "r\xFFight"}, {"UnfilteredAudio [now] 300"}, {"now"}},
  };
  for (const Step& step : steps) {
    VXRouteState state = routeState();
    state.currentAdvice.audioTokens = step.tokens;
    report(state);
    settle();
    std::vector<std::string> told;
    for (const std::string& text : delegate->takeTexts()) {
      if (text.starts_with("UnfilteredAudio")) {
        told.push_back(text);
      }
    }
    EXPECT_EQ(told, step.told);
    // The stored list drops invalid names exactly as the told list does.
    EXPECT_EQ(updater->lastRouteState()->audioFilesUnfiltered(), step.stored);
  }
}

TEST_F(NavigationStatusUpdaterTest, TheAdviceObjectsCarryTheirOwnAdvice) {
  VXRouteState state = routeState();
  state.currentAdvice.type = 10;
  state.currentAdvice.visualAdviceFile = writePicture("roundabout.png").string();
  state.nextAdvice.type = 4;
  report(state);
  settle();
  const std::vector<Call> calls = delegate->take();
  const Call* current = find(calls, "CurrentAdvice");
  const Call* next = find(calls, "NextAdvice");
  const Call* second = find(calls, "SecondAdvice");
  // Asserting that all three calls exist first keeps the dereferences below from touching null.
  ASSERT_TRUE(current && next && second);
  const std::filesystem::path documents = platform::AppFolders::standard().documents();

  EXPECT_EQ(current->advice->adviceID(), 2);
  EXPECT_EQ(current->advice->streetType(), 3);
  EXPECT_EQ(current->advice->streetDirection(), 11);
  EXPECT_EQ(current->advice->adviceInstruction(), "In 300 metres turn right");
  // The expected picture is a fixed name in the documents folder, not the roundabout.png that was
  // written.
  EXPECT_EQ(current->advice->visualAdviceFile(),
            (documents / "firstVisualAdvisorImage.png").string());
  EXPECT_NE(current->advice->crossingDescriptor(), nullptr);
  EXPECT_EQ(current->advice->countryCode(), "MC");

  EXPECT_EQ(next->advice->adviceID(), 3);
  EXPECT_EQ(next->advice->streetType(), 4);
  EXPECT_EQ(next->advice->streetDirection(), 7);
  EXPECT_EQ(next->advice->adviceInstruction(), "Then keep left") << "its own sentence";
  EXPECT_EQ(next->advice->visualAdviceFile(),
            (documents / "secondVisualAdvisorImage.png").string());
  EXPECT_EQ(next->advice->crossingDescriptor(), nullptr);
  EXPECT_EQ(next->advice->destinationSide(), -1);

  EXPECT_EQ(second->advice->streetType(), 5);
  // The second advice carries an advice ID of -1 while still carrying its own street type.
  EXPECT_EQ(second->advice->adviceID(), -1);
}

TEST_F(NavigationStatusUpdaterTest, CallsArriveOnTheirQueues) {
  VXRouteState state = routeState();
  state.currentAdvice.visualAdviceFile = writePicture("queues.png").string();
  // The route state and the destination report are both made before settle(), so both updaters'
  // jobs are pending together when the queues are drained.
  report(state);
  VXCallbackRegistry::instance().invoke<VXDestinationReachedCallback>(kDestinationReachedSlot);
  settle();
  const std::vector<Call> calls = delegate->take();
  ASSERT_THAT(RecordingNavigationDelegate::texts(calls),
              IsSupersetOf({"CurrentAdvice", "NextAdvice", "SecondAdvice", "ViaPoints 1",
                            "CurrentImage image", "Destination", "AdviceID 2"}));
  const std::set<std::string> navigationQueueCalls = {"CurrentAdvice", "NextAdvice", "SecondAdvice",
                                                      "ViaPoints"};
  for (const Call& call : calls) {
    // The call's name is the text up to its first space. A text with no space is taken whole,
    // because find returns npos and substr(0, npos) keeps everything.
    const std::string name = call.text.substr(0, call.text.find(' '));
    EXPECT_EQ(call.thread,
              navigationQueueCalls.contains(name) ? Thread::NavigationQueue : Thread::Main)
        << call.text;
  }
}

TEST_F(NavigationStatusUpdaterTest, TextIsSpokenUnlessTheDelegateDeclines) {
  ASSERT_NO_FATAL_FAILURE(switchSpeechOn());
  struct Case {
    bool implemented;
    bool answer;
    bool spoken;
  };
  // Speech happens when the delegate lacks the filtered-audio method, or has it and answers true.
  // It does not happen when the delegate answers false.
  for (const Case& test :
       {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
    // A fresh listener is made for each case, so one case's left-out method does not carry into
    // the next.
    auto listener = std::make_shared<RecordingNavigationDelegate>();
    if (!test.implemented) {
      listener->leaveOut(Method::DidUpdateFilteredAudioInstruction);
    }
    listener->speakInstructions = test.answer;
    updater->setDelegate(listener);
    // The flags are built into the text so each case speaks a unique string. This lets the
    // player's cumulative spoken list be counted per case.
    const std::string text =
        "Turn left " + std::to_string(test.implemented) + std::to_string(test.answer);
    reportNewAdvice({}, text);
    settle();
    const std::vector<std::string> spoken = player->spoken();
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), text), test.spoken ? 1 : 0) << text;
  }
}

TEST_F(NavigationStatusUpdaterTest, ASpeedWarningIsSpokenThenToldWithTheInTownFlag) {
  ASSERT_NO_FATAL_FAILURE(switchSpeechOn());
  VXRouteState state = routeState();
  state.currentAdvice.isUrban = true;
  // The urban state is reported first, because the warning's in-town flag of 1 comes from the
  // stored advice, not from the warning itself.
  report(state);
  settle();
  delegate->take();
  reportSpeed(1, {}, "Slow down");
  // This check runs before any settling, so the speed warning must be spoken synchronously inside
  // the slot.
  EXPECT_THAT(player->spoken(), Contains("Slow down")) << "spoken before any pumping";
  settle();
  EXPECT_THAT(delegate->takeTexts(), ElementsAre("SpeedWarning 1 Slow down 1"));
}

TEST_F(NavigationStatusUpdaterTest, SoundFileWarningsAndNewAdviceAreToldOnTheMainQueue) {
  reportSpeed(1, {"speed", "limit"}, "");
  reportSpeed(0, {"ignored"}, "");
  reportNewAdvice({"turn", "left"}, "Turn left");
  settle();
  // ElementsAre checks order as well as content. A warning with status 0 tells "none" in place of
  // its files.
  EXPECT_THAT(delegate->takeTexts(),
              ElementsAre("SpeedWarningAudio 1 [speed,limit] 0", "SpeedWarningAudio 0 none 0",
                          "FilteredAudio [turn,left]"));
  EXPECT_EQ(updater->lastRouteState()->audioFilesFiltered(),
            (std::vector<std::string>{"turn", "left"}));
}

TEST_F(NavigationStatusUpdaterTest, AfterStopFreeDriveOnlyUpdatesTheStateAndWithoutUpdaterNothing) {
  updater->stopUpdatingRouteStatus();
  VXFreedriveState freeDrive;
  freeDrive.streetName = "Rue Grimaldi";
  freeDrive.speed = 8;
  reportFreeDrive(freeDrive);
  report(routeState());
  settle();
  // After stopping, neither the free-drive report nor the route state reaches the delegate. Only
  // the free-drive data is written to the stored state.
  EXPECT_TRUE(delegate->take().empty());
  const std::shared_ptr<TSRouteState> last = updater->lastRouteState();
  EXPECT_EQ(last->currentStreetName(), "Rue Grimaldi");
  EXPECT_EQ(last->currentSpeed(), 8);

  // Once the updater is gone, a free-drive report must leave the state object the test still holds
  // unchanged.
  updater.reset();
  freeDrive.streetName = "Rue Princesse Caroline";
  reportFreeDrive(freeDrive);
  queue->sync([] {});
  EXPECT_EQ(last->currentStreetName(), "Rue Grimaldi");
}

TEST_F(NavigationStatusUpdaterTest, StoppingTwiceClearsTheSlotsOnceAndLeavesFreeDrive) {
  // Only log entries made after this point are counted, so setter calls from SetUp are excluded.
  const std::size_t before = apiLog().size();
  updater->stopUpdatingRouteStatus();
  updater->stopUpdatingRouteStatus();
  updater.reset();
  const std::string log = apiLog().substr(before);
  for (const char* setter : {"VX_SetViaPointReachedCallback", "VX_SetViaPointAreaEnteredCallback",
                             "VX_SetViaPointAreaExitedCallback", "VX_SetSignalNewAdviceCallback",
                             "VX_SetRouteStateUpdated", "VX_SetDestinationReachedCallback",
                             "VX_SetSpeedExceededCallback", "VX_SetTrafficUpdateCallback"}) {
    // Each route-related setter appears once across two stops and the release, so the stop is not
    // repeated.
    EXPECT_EQ(countOf(log, setter), 1u) << setter;
  }
  // The free-drive slot is never cleared and stays set, so free-drive updates keep their hook
  // after stopping.
  EXPECT_EQ(countOf(log, "VX_SetFreedriveStateUpdated"), 0u);
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kFreedriveStateSlot));
}

// Drops the updater from inside the engine's destination report, where the engine holds
// the slot's lock, and hears nothing.
class ReleasingDelegate : public RecordingNavigationDelegate {
 public:
  std::function<void()> onDestination;
  // Answering false for the destination method means the delegate is never called with it. The
  // hook runs inside the check, while the slot is still being invoked.
  bool respondsTo(Method method) const override {
    if (method == Method::DidReachDestination) {
      onDestination();
      return false;
    }
    return true;
  }
};

TEST_F(NavigationStatusUpdaterTest, AnUpdaterReleasedInItsOwnReportStopsWithoutDeadlock) {
  auto releasing = std::make_shared<ReleasingDelegate>();
  // The hook drops the fixture's reference; watched.expired() then shows that no other strong
  // reference kept the updater alive.
  releasing->onDestination = [this] { updater.reset(); };
  updater->setDelegate(releasing);
  // A weak pointer observes the destruction without keeping the updater alive.
  std::weak_ptr<TSNavigationStatusUpdater> watched = updater;
  VXCallbackRegistry::instance().invoke<VXDestinationReachedCallback>(kDestinationReachedSlot);
  EXPECT_TRUE(watched.expired());
  // The route-state slot being cleared shows that releasing the updater stopped its updating.
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kRouteStateSlot)) << "stopped";
  // Later reports through the slot it could not clear reach nobody.
  VXCallbackRegistry::instance().invoke<VXDestinationReachedCallback>(kDestinationReachedSlot);
}

TEST_F(NavigationStatusUpdaterTest, HostileEngineRecordsAreToldSafely) {
  VXRouteState state = routeState();
  state.currentSpeed = std::numeric_limits<double>::quiet_NaN();
  state.currentSpeedLimit = std::numeric_limits<double>::infinity();
  // The distance 1e300 is past the int32 range, and the stored distance is clamped to 2147483647.
  state.distanceToDestination = 1e300;
  state.currentAdvice.streetName = std::string(64 * 1024, 'a');
  // Each invalid byte here is told as U+FFFD, which is EF BF BD in UTF-8.
  state.currentAdvice.nextStreetName = "Rue \xFF\xC3";
  // A directory given as the picture path is stored as it is, but no image is told for it.
  state.currentAdvice.visualAdviceFile = platform::AppFolders::standard().documents().string();
  state.viaPoints.resize(100000);
  state.currentAdvice.audioTokens.assign(10000, "tick");
  report(state);
  report(state);
  settle();
  const std::vector<std::string> told = delegate->takeTexts();
  // Both reports carry NaN speed, yet speed is told once, so the change check treats two NaNs as
  // equal.
  EXPECT_EQ(std::count(told.begin(), told.end(), "Speed nan"), 1) << "two NaNs are one value";
  EXPECT_THAT(told, Contains("SpeedLimit inf"));
  EXPECT_THAT(told, Contains("NextStreet Rue \xEF\xBF\xBD\xEF\xBF\xBD|4|MC"));
  EXPECT_THAT(told, Contains("ViaPoints 100000"));
  EXPECT_THAT(told, Not(Contains(::testing::StartsWith("CurrentImage"))));
  EXPECT_EQ(updater->lastRouteState()->distanceToDestination(), 2147483647);
  EXPECT_EQ(updater->lastRouteState()->currentVisualAdvicePath(),
            state.currentAdvice.visualAdviceFile);

  const std::string truncated = (platform::AppFolders::standard().documents() / "cut.png").string();
  const std::filesystem::path whole = writePicture("whole.png");
  std::string bytes(std::filesystem::file_size(whole) / 2, '\0');
  // The first half of a valid PNG is copied to a new file. A truncated image is not told as a
  // picture either.
  std::ifstream(whole, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(truncated, std::ios::binary) << bytes;
  state.currentAdvice.visualAdviceFile = truncated;
  report(state);
  settle();
  EXPECT_THAT(delegate->takeTexts(), Not(Contains(::testing::StartsWith("CurrentImage"))));

  // The traffic record holds the int32 minimum, -1 and two int32 maximums. The told text carries
  // the extremes through unchanged, with no overflow.
  VXTrafficUpdateData traffic{std::numeric_limits<int32_t>::min(), -1,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::max()};
  VXCallbackRegistry::instance().invoke<VXTrafficUpdateCallback>(kTrafficUpdateSlot, &traffic);
  settle();
  EXPECT_THAT(delegate->takeTexts(), ElementsAre("Traffic -2147483648 2147483647"));
}

}  // namespace
