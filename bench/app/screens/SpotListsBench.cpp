#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/core/DataManager.h"
#include "app/screens/DistanceText.h"
#include "app/screens/SpotCell.h"
#include "app/screens/SpotListController.h"
#include "platform/json/JsonValue.h"
#include "platform/location/Location.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/TableView.h"
#include "tests/platform/files/ScratchFolder.h"

namespace {

// Spot count of the generated guide; the coordinate grid puts 50 spots along latitude per
// longitude step, so 2,000 spots make 40 longitude columns.
constexpr int kSpots = 2000;
constexpr int kFavourites = 200;

// Monaco's guide with 2,000 spots spread over the city, 200 of them favourites, in a
// fresh container over the store's test bundle.
class BigGuide {
 public:
  // Order matters: the bundle variable, main loop and screen scale are set before the defaults and
  // store exist, and the city is imported before it is registered and opened. A refusal throws,
  // which leaves the function-local static in bigGuide() uninitialised, so the next call tries
  // again.
  BigGuide() {
    ::setenv("YPK_BUNDLE_DIR", YPK_APP_RESOURCES, 1);
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setBoundsSize({320, 568});
    platform::Screen::main().setScale(2);
    platform::Image::setPreferredScale(2);
    defaults_ = std::make_unique<platform::UserDefaults>(scratch_.path() / "defaults.plist");
    store_ = std::make_unique<DataManager>(platform::AppFolders(scratch_.path() / "container"),
                                           platform::Bundle(YPK_STORE_BUNDLE), *defaults_);
    platform::PlistArray records;
    for (int index = 0; index < kSpots; ++index) {
      // Titles use (index * 7919) % 2000, and 7919 shares no factor with 2000, so each number 0 to
      // 1999 occurs once, in an order unlike the ids: index 1 gives "Spot 1919" and index 2 gives
      // "Spot 1838". Even indices carry activities [1,3] and odd ones [2].
      records.emplace_back(
          platform::PlistDictionary{{"id", std::to_string(10000 + index)},
                                    {"title", "Spot " + std::to_string((index * 7919) % kSpots)},
                                    {"subtitle", std::string("Bar \xC2\xB7 Tapas")},
                                    {"activity", std::string(index % 2 == 0 ? "[1,3]" : "[2]")},
                                    {"latitude", 43.72 + (index % 50) * 0.0005},
                                    {"longitude", 7.40 + (index / 50) * 0.0008}});
    }
    const CityRecord monaco = *store_->config()->at("monaco").get<platform::PlistDictionary>();
    if (store_->importDataFromArray(records, "monaco")) {
      throw std::runtime_error("the spots were refused");
    }
    store_->registerCity(monaco);
    if (store_->switchToCity("monaco")) {
      throw std::runtime_error("the guide does not open");
    }
    // Both benchmarks query with the first activity the store lists.
    activity_ = store_->allActivities().front();
    const auto spots = store_->spotsForActivity(activity_);
    // Makes every tenth entry of that activity's spot list a favourite, starting with the first.
    for (int index = 0; index < kFavourites; ++index) {
      store_->favorite((*spots)[static_cast<std::size_t>(index * (kSpots / kFavourites))]);
    }
    SpotListController::registerLayouts();
  }

  DataManager& store() { return *store_; }
  const Activity& activity() const { return activity_; }

 private:
  ScratchFolder scratch_;
  std::unique_ptr<platform::UserDefaults> defaults_;
  std::unique_ptr<DataManager> store_;
  Activity activity_;
};

BigGuide& bigGuide() {
  static BigGuide guide;
  return guide;
}

// A list page's appearance: its query, then every row filled (a cell made per row, as
// the table does for the rows it shows). Each row asks `isFavorite`, a linear search.
void BM_ListAppearance(benchmark::State& state) {
  auto& guide = bigGuide();
  // Only the table and its layout registration are reused; a fresh page is built and set up on
  // every iteration.
  platform::TableView table(platform::Rect{{0, 0}, {320, 568}});
  table.registerLayout("SpotCell", SpotCell::kReuseIdentifier);
  int rows = 0;
  for (auto _ : state) {
    auto page = std::make_shared<SpotListController>("SpotList", guide.store(), guide.activity(),
                                                     std::weak_ptr<SpotListPager>());
    page->setup();
    rows = page->numberOfRows(table, 0);
    for (int row = 0; row < rows; ++row) {
      benchmark::DoNotOptimize(page->cellForRow(table, {0, row}));
    }
  }
  // Row count from the last iteration.
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ListAppearance)->Unit(benchmark::kMillisecond);

// The nearby list's work for a fix: the spots by distance and their distance texts.
void BM_NearbyResort(benchmark::State& state) {
  auto& guide = bigGuide();
  int fix = 0;
  for (auto _ : state) {
    // Fixes cycle through 70 positions, 10 latitude steps by 7 longitude steps: fix 13 is at
    // 43.726, 7.418.
    const platform::Location at{43.72 + (fix % 10) * 0.002, 7.40 + (fix % 7) * 0.003};
    const auto spots = guide.store().spotsNear(at, guide.activity());
    for (const auto& spot : *spots) {
      benchmark::DoNotOptimize(prettyDistance(spot.distance(), true));
    }
    ++fix;
  }
}
BENCHMARK(BM_NearbyResort)->Unit(benchmark::kMillisecond);

}  // namespace
