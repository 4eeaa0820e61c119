// The cities list as the window shows it: a navigation bar over 2 + 30 rows of 51 points
// with labels, disclosure marks and a tab bar, drawn at 640 x 1136.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bench/platform/ui/BenchSupport.h"
#include "platform/image/PNGWriter.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/window/WindowHost.h"

namespace platform {
namespace {

// Acts as its own table data source and delegate. The table has two sections, the first with 2
// rows and the second with 30, so it holds 32 rows of 51 points each.
class CitiesList : public ViewController, public TableViewDataSource, public TableViewDelegate {
 protected:
  void viewDidLoad() override {
    setTitle("Cities");
    table_ = std::make_shared<TableView>(view()->bounds());
    table_->setRowHeight(51);
    // The same controller object is handed to the table in both roles. The cast from
    // shared_from_this needs the controller to be owned by a shared_ptr already, which make_shared
    // in citiesWindow provides.
    auto self = std::static_pointer_cast<CitiesList>(shared_from_this());
    table_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(table_);
    navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>("More", BarButtonItemStyle::Bordered));
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Bordered));
  }
  int numberOfSections(TableView&) override { return 2; }
  // Section 0 has 2 rows and any other section has 30.
  int numberOfRows(TableView&, int section) override { return section == 0 ? 2 : 30; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& path) override {
    // Every row uses the one identifier, so the table can hand back any earlier cell. A new cell
    // is made only when the table returns none.
    auto cell = table.dequeueReusableCell("installedCell");
    if (!cell) {
      cell = std::make_shared<TableViewCell>("installedCell");
    }
    // Every property is set on each call because a reused cell keeps whatever its last row gave
    // it. Section 0 rows get one colour and the rest another.
    cell->setBackgroundColor(path.section == 0 ? rgb(170, 200, 51) : rgb(203, 204, 205));
    cell->textLabel().setFont(Font("Adelle-Regular", 20));
    // Row 7 of section 1, for example, reads "City number 7".
    cell->textLabel().setText(path.section == 0 ? "Monaco" : "City number " + std::to_string(path.row));
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }

 private:
  std::shared_ptr<TableView> table_;
};

// Builds five tabs, each a navigation controller over its own CitiesList with an opaque black bar.
// Selecting index 4 shows the last tab, titled Cities.
std::shared_ptr<Window> citiesWindow() {
  bench::bindMainThread();
  auto window = std::make_shared<Window>();
  auto tabs = std::make_shared<TabBarController>();
  std::vector<std::shared_ptr<ViewController>> controllers;
  for (const char* title : {"Spots", "Map", "Nearby", "Favorites", "Cities"}) {
    auto navigation = std::make_shared<NavigationController>(std::make_shared<CitiesList>());
    navigation->navigationBar().setBarTintColor(blackColor());
    navigation->navigationBar().setTranslucent(false);
    navigation->tabBarItem()->setTitle(title);
    controllers.push_back(navigation);
  }
  tabs->setViewControllers(controllers);
  tabs->setSelectedIndex(4);
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  // Runs before the window is returned, so whatever it does stays outside every timed loop.
  bench::pump();
  return window;
}

void BM_RenderCitiesListWindow(benchmark::State& state) {
  auto window = citiesWindow();
  for (auto _ : state) {
    // Scale 2 is passed for each render. DoNotOptimize keeps the returned image from being
    // discarded unused.
    benchmark::DoNotOptimize(renderWindow(*window, 2));
  }
}
BENCHMARK(BM_RenderCitiesListWindow)->Unit(benchmark::kMillisecond);

void BM_WriteScreenshotPNG(benchmark::State& state) {
  auto window = citiesWindow();
  // The image is rendered once before the loop, so only writePNG is timed.
  const RGBAImage image = renderWindow(*window, 2).toRGBAImage();
  // The process id in the name keeps two benchmark processes from writing the same temp file.
  const auto path = std::filesystem::temp_directory_path() / ("ypk-bench-shot-" + std::to_string(::getpid()) + ".png");
  for (auto _ : state) {
    writePNG(path, image);
  }
  // The size is read from the last write after the loop, and the file is removed only then.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteScreenshotPNG)->Unit(benchmark::kMillisecond);

void BM_PresentThroughTheWindowSurface(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto window = citiesWindow();
  std::string error;
  WindowHostOptions options;
  options.scale = 2;
  options.exitOnClose = false;
  auto host = WindowHost::open(window, options, error);
  if (!host) {
    // When the host cannot open, the error text it filled becomes the skip reason and no iteration
    // runs.
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    host->present();
  }
}
BENCHMARK(BM_PresentThroughTheWindowSurface)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
