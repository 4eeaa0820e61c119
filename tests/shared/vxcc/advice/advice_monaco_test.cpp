// The advice of the demo route across Monaco, computed on board by the route manager of an
// engine started on a copy of the compiled Monaco version, with the kit bundle's advice
// configuration: the list the flat interface gives, its roundabouts, its words in both
// modes, and the advice sent while positions step along the route. The routing map is one per
// process: this executable's is Monaco's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/demo/RouteDemo.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"

namespace {

using namespace std::chrono_literals;

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kEnglish = kBundle + "/Languages/en_us/advisor_configfiles";

constexpr auto kRouteTimeout = 120s;
constexpr int kOnBoard = 1;
constexpr int kPointsAndItems = 1 | 2;
constexpr int kMetres = 2;

// The exit the route takes at each roundabout it crosses, in route order, counted on the map
// from the entry in the driving direction: roads that only enter the roundabout and service
// roads are no exits. The fifth roundabout, under the Tunnel Dorsale, passes Tunnel de la Colle
// before it; the sixth, Giratoire Aureglia, the first Tunnel Aureglia; the seventh, Rond-Point
// du Portier, the road along the shore south-east before Avenue Princesse Grace.
const std::vector<int32_t> kRoundaboutExits{1, 1, 1, 1, 2, 2, 2};

// One call of the new-advice slot, with the advice the advisor published for it.
struct SentAdvice {
  std::vector<std::string> tokens;
  int flag = 0;
  std::string text;
  int32_t maneuverIndex = -1;
  int32_t type = 0;
  // The announcement stage the advisor holds for the maneuver when the call comes, -1 for
  // none: it grows from call to call of one maneuver.
  int32_t recordedStage = -1;
};

std::mutex sentMutex;
std::vector<SentAdvice> sent;

void onNewAdvice(const std::vector<std::string>& tokens, int flag, const std::string& text) {
  SentAdvice call{tokens, flag, text};
  if (const std::shared_ptr<TsAdvice> advice = currentAdvisor()->currentAdvice.load()) {
    call.maneuverIndex = advice->info.maneuverIndex;
    call.type = advice->info.type;
    call.recordedStage =
        advice->info.lastStage == AdviceInfo::kNoStage ? -1 : advice->info.lastStage;
  }
  std::lock_guard guard(sentMutex);
  sent.push_back(std::move(call));
}

// The pieces of every value of a key-value or CSV file of the folder, as the templates split
// them; placeholders are left out.
void addValuePieces(const std::string& file, char separator, std::set<std::string>& pieces) {
  std::ifstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::string value;
    if (separator == '=') {
      const auto equals = line.find('=');
      value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    } else {
      std::size_t field = 0;
      std::size_t at = 0;
      while (field < 3 && at != std::string::npos) {
        at = line.find(',', at);
        if (at != std::string::npos) {
          ++at;
          ++field;
        }
      }
      value = at == std::string::npos ? std::string() : line.substr(at);
    }
    std::size_t start = 0;
    while (start <= value.size()) {
      const auto end = std::min(value.find('|', start), value.size());
      std::string piece = value.substr(start, end - start);
      piece.erase(0, piece.find_first_not_of(" \""));
      piece.erase(piece.find_last_not_of(" \"\r") + 1);
      if (!piece.empty() && piece[0] != '$') {
        pieces.insert(piece);
      }
      start = end + 1;
    }
  }
}

bool isRecordedNumber(const std::string& token) {
  if (token.empty() || token.size() > 2 ||
      !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int number = std::stoi(token);
  return number >= 1 && (number < 20 || number % 10 == 0);
}

// The engine and the demo route, once for the whole executable: an engine started again in
// one process finds no route over the routing map the first one filled.
struct MonacoEngine {
  MonacoEngine() {
    if (!monaco.available()) {
      problem = "run the monaco_maps target first";
      return;
    }
    VXInitParameters parameters = monaco.parameters;
    writeWholeFile(scratch / "style.json", "{}");
    parameters.mapServerUrl = "http://127.0.0.1:9/vxemaps/versioned/full/";
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    parameters.router.routingConfigPath = YPK_BUILT_ROUTING;
    parameters.advisor.visualAdvicePath = scratch / "routes";
    parameters.advisor.adviceResourcePath = kEnglish;
    parameters.advisor.adviceConfigPath = kBundle;
    parameters.advisor.adviceLanguage = "en_us";
    parameters.advisor.distanceUnit = kMetres;
    route_reports::Recorder& reports = route_reports::listen();
    if (!VX_Initialize(parameters)) {
      problem = "the engine did not start";
      return;
    }
    // The demo route by car, on board, with its points and items; the route-complete slot
    // reports it.
    VX_SetRouteLongLat(kDemoRouteStart.longitude, kDemoRouteStart.latitude,
                       kDemoRouteDestination.longitude, kDemoRouteDestination.latitude, kOnBoard,
                       kRouteModeCarFastest, kPointsAndItems, false, VXRouteRequestOptions{});
    if (!reports.waitFor(1, kRouteTimeout) || reports.snapshot().front().code != 600) {
      problem = "the route manager found no demo route";
      return;
    }
    routeId = reports.snapshot().front().routeId;
    if (VXEngineState::instance().routeManager->findRoute(routeId, route) !=
            RouteManager::kAnswerDone ||
        route == nullptr) {
      problem = "the route manager does not hold the demo route";
      return;
    }
    std::shared_lock reading(route->lock);
    items = route->items;
  }
  ~MonacoEngine() { VX_Finalize(); }

  MonacoMapCopy monaco;
  ScratchFolder scratch;
  std::string problem;
  int routeId = 0;
  std::shared_ptr<CRoute> route;
  std::vector<std::shared_ptr<RouteItem>> items;
};

class AdviceMonacoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine = new MonacoEngine(); }
  static void TearDownTestSuite() {
    delete engine;
    engine = nullptr;
  }

  // Each test starts from the sound files, hearing nothing yet.
  void SetUp() override {
    ASSERT_TRUE(engine->problem.empty()) << engine->problem;
    ASSERT_FALSE(engine->items.empty());
    ASSERT_EQ(VX_SetTextToSpeech(0), 1);
    ASSERT_TRUE(currentAdvisor()->configLoaded);
    std::lock_guard guard(sentMutex);
    sent.clear();
  }
  void TearDown() override { VX_SetSignalNewAdviceCallback(nullptr); }

  static RouteManager& manager() { return *VXEngineState::instance().routeManager; }

  std::vector<VXAdviceInfoExport> adviceList() const {
    std::vector<VXAdviceInfoExport> advice;
    VX_GetAdviceList(engine->routeId, &advice);
    return advice;
  }

  // The last item of each run of roundabout items, in route order.
  std::vector<int32_t> roundaboutEnds() const {
    std::vector<int32_t> ends;
    for (std::size_t index = 0; index < items.size(); ++index) {
      const bool onRoundabout = items[index]->hasAttributeFlag1();
      const bool next = index + 1 < items.size() && items[index + 1]->hasAttributeFlag1();
      if (onRoundabout && !next) {
        ends.push_back(static_cast<int32_t>(index));
      }
    }
    return ends;
  }

  static MonacoEngine* engine;
  const std::vector<std::shared_ptr<RouteItem>>& items = engine->items;
};

MonacoEngine* AdviceMonacoTest::engine = nullptr;

TEST_F(AdviceMonacoTest, TheListRunsInRouteOrderWithOneAdvicePerRoundaboutAndEndsAtTheDestination) {
  const std::vector<VXAdviceInfoExport> advice = adviceList();
  ASSERT_FALSE(advice.empty());
  for (std::size_t index = 1; index < advice.size(); ++index) {
    EXPECT_GT(advice[index].maneuverIndex, advice[index - 1].maneuverIndex) << index;
  }
  const VXAdviceInfoExport& last = advice.back();
  EXPECT_GE(last.type, kAdviceDestination);
  EXPECT_LE(last.type, kAdviceDestinationRoundabout);
  EXPECT_TRUE(last.isLast);
  EXPECT_EQ(std::count_if(advice.begin(), advice.end(),
                          [](const VXAdviceInfoExport& each) { return each.isLast; }),
            1);

  // Each advice's distance runs from the end of the maneuver before it (the route's start for
  // the first) to the end of its own maneuver item.
  for (std::size_t index = 0; index < advice.size(); ++index) {
    const int32_t from = index == 0 ? 0 : advice[index - 1].maneuverIndex + 1;
    const auto after = static_cast<std::size_t>(advice[index].maneuverIndex) + 1;
    const int32_t to = after < items.size() ? items[after]->distanceToDestination : 0;
    EXPECT_NEAR(advice[index].distanceToManeuver, items[from]->distanceToDestination - to, 1)
        << "advice at item " << advice[index].maneuverIndex;
  }

  // One roundabout advice at the last item of each roundabout, with the exit on the map.
  const std::vector<int32_t> ends = roundaboutEnds();
  ASSERT_EQ(ends.size(), kRoundaboutExits.size());
  std::vector<const VXAdviceInfoExport*> roundabouts;
  for (const VXAdviceInfoExport& each : advice) {
    if (each.type == kAdviceRoundabout) {
      roundabouts.push_back(&each);
    }
  }
  ASSERT_EQ(roundabouts.size(), ends.size());
  for (std::size_t index = 0; index < ends.size(); ++index) {
    EXPECT_EQ(roundabouts[index]->maneuverIndex, ends[index]) << index;
    EXPECT_EQ(roundabouts[index]->roundaboutExit, kRoundaboutExits[index]) << index;
  }

  // Every sound-file token is a recording the American English files name, a number
  // recording, or a name or road number of the route.
  std::set<std::string> recordings;
  addValuePieces(kEnglish + "/general.csv", ',', recordings);
  addValuePieces(kEnglish + "/general_config.adv", '=', recordings);
  addValuePieces(kEnglish + "/numbers.adv", '=', recordings);
  std::set<std::string> mapTexts;
  for (const auto& item : items) {
    for (const std::string* text : {&item->name, &item->ref, &item->refSecond, &item->refThird}) {
      if (!text->empty()) {
        mapTexts.insert(*text);
      }
    }
  }
  const std::string closedSuffix = "_END";
  for (const VXAdviceInfoExport& each : advice) {
    EXPECT_FALSE(each.audioTokens.empty()) << each.maneuverIndex;
    for (std::string token : each.audioTokens) {
      if (mapTexts.contains(token)) {
        continue;
      }
      if (token.size() > closedSuffix.size() && token.ends_with(closedSuffix)) {
        token.resize(token.size() - closedSuffix.size());
      }
      EXPECT_TRUE(recordings.contains(token) || isRecordedNumber(token) || mapTexts.contains(token))
          << "\"" << token << "\" of advice at item " << each.maneuverIndex;
    }
  }
}

TEST_F(AdviceMonacoTest, SpokenAmericanEnglishSaysEveryAdviceAndNamesTheStreetsTurnedInto) {
  ASSERT_EQ(VX_SetTextToSpeechConfigPath(kEnglish), 1);
  ASSERT_EQ(VX_SetTextToSpeech(1), 1);
  const std::vector<VXAdviceInfoExport> advice = adviceList();
  ASSERT_FALSE(advice.empty());
  for (const VXAdviceInfoExport& each : advice) {
    SCOPED_TRACE(each.audioText);
    EXPECT_FALSE(each.audioText.empty());
    EXPECT_EQ(each.audioText.find_first_of("$|_@"), std::string::npos);
    // A turn or roundabout exit into a named street says the street's name.
    const bool turn = each.type == kAdviceRoundabout || each.type == kAdviceTStreet ||
                      each.type == kAdviceCrossing;
    const auto next = static_cast<std::size_t>(each.maneuverIndex) + 1;
    if (turn && next < items.size() && !items[next]->name.empty()) {
      EXPECT_NE(each.audioText.find(items[next]->name), std::string::npos) << items[next]->name;
    }
  }
}

TEST_F(AdviceMonacoTest, SteppingAlongTheRouteSendsEachAdvicesStagesInOrderAndEndsWithTheFinal) {
  const std::vector<VXAdviceInfoExport> advice = adviceList();
  ASSERT_FALSE(advice.empty());
  TsAdvisor& advisor = *currentAdvisor();
  VX_SetSignalNewAdviceCallback(&onNewAdvice);
  // Route following takes the route, then at each matched position makes the position's item
  // the route's current one and updates the advice.
  advisor.onRouteAcknowledged();
  for (const std::shared_ptr<RouteItem>& item : items) {
    manager().setFollowedItem(nullptr, item);
    for (const MercatorPosition& point : item->points) {
      advisor.updateAdviceOnRoute(point.x, point.y);
    }
  }
  std::vector<SentAdvice> calls;
  {
    std::lock_guard guard(sentMutex);
    calls = sent;
  }
  ASSERT_FALSE(calls.empty());
  // Each call a later maneuver, or a nearer stage of the same one: its stages come in order.
  for (std::size_t index = 1; index < calls.size(); ++index) {
    const SentAdvice& before = calls[index - 1];
    const SentAdvice& now = calls[index];
    EXPECT_TRUE(
        now.maneuverIndex > before.maneuverIndex ||
        (now.maneuverIndex == before.maneuverIndex && now.recordedStage > before.recordedStage))
        << index << ": \"" << now.text << "\" after \"" << before.text << "\"";
    EXPECT_EQ(before.flag, 0) << index;
  }
  // Every maneuver of the list is announced, unless the advice before it announced both.
  std::set<int32_t> announced;
  for (const SentAdvice& call : calls) {
    announced.insert(call.maneuverIndex);
  }
  for (std::size_t index = 0; index < advice.size(); ++index) {
    const bool combined = index > 0 && advice[index - 1].combineMode != 0;
    EXPECT_TRUE(announced.contains(advice[index].maneuverIndex) || combined)
        << "item " << advice[index].maneuverIndex;
  }
  const SentAdvice& final = calls.back();
  EXPECT_EQ(final.flag, 1);
  EXPECT_EQ(final.maneuverIndex, advice.back().maneuverIndex);
  EXPECT_EQ(final.type, advice.back().type);
  EXPECT_FALSE(final.tokens.empty());
  EXPECT_TRUE(advisor.destinationReached);
  EXPECT_FALSE(advisor.adviceEnabled);
}

}  // namespace
