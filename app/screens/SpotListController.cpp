/*
 * Shows one activity's spots of the current city as a table, with a single "No spots" row when
 * there are none. The page's layout builds a root view with a table and hands the table to the
 * controller through adoptTableView. viewDidLoad then makes the controller the table's data source
 * and delegate. setup reloads the spot list on each appearance and each city change, and the table
 * callbacks read that cached list. A tap pushes the article pager through the hosting pager's
 * navigation controller. The pager is held weakly, so each use re-checks it.
 */
#include "app/screens/SpotListController.h"

#include "app/core/ScreenGeometry.h"
#include "app/map/CategoriesButton.h"
#include "app/screens/DetailArticlePager.h"
#include "app/screens/GuideLook.h"
#include "app/screens/SpotCell.h"
#include "app/screens/SpotListPager.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"

namespace {

// A list page's views: the view with the table over it.
platform::Layouts::Builder listLayout() {
  // The builder is shared by several layout names; each call makes a new root and a new table.
  return [](platform::LayoutOwner* owner) {
    const auto& screen = platform::Screen::main();
    auto root = std::make_shared<platform::View>(boundsForContentMinusStatusBar(screen, true, true, true));
    root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
    // The table keeps the height of the content area between the bars, also where its
    // container lays the page out under the tab bar.
    auto table = std::make_shared<platform::TableView>(root->bounds());
    table->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
    root->addSubview(table);
    // Only a SpotListController owner receives the table; any other owner gets the views without
    // an outlet.
    if (auto* list = dynamic_cast<SpotListController*>(owner)) {
      list->adoptTableView(table);
    }
    return root;
  };
}

}  // namespace

SpotListController::SpotListController(std::string layoutName, DataManager& store,
                                       std::optional<Activity> activity,
                                       std::weak_ptr<SpotListPager> pager)
    : platform::ViewController(std::move(layoutName)),
      store_(store),
      activity_(std::move(activity)),
      pager_(std::move(pager)) {}

void SpotListController::registerLayouts() {
  platform::Layouts::shared().registerLayout("SpotList", listLayout());
  // Both names build the same views; the favourites page differs only in its controller.
  platform::Layouts::shared().registerLayout("FavoritesListController", listLayout());
  SpotCell::registerLayout();
}

// ---- Lifecycle

void SpotListController::viewDidLoad() {
  // The observer holds the controller weakly, so the notification centre does not keep a closed
  // page alive.
  std::weak_ptr<SpotListController> weak =
      std::static_pointer_cast<SpotListController>(shared_from_this());
  // Replacing the token on a second load drops the first registration, assuming the token
  // unregisters on release.
  cityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [weak](const platform::Notification&) {
        if (auto list = weak.lock()) {
          list->cityChanged();
        }
      });
  view()->setBackgroundColor(guidePattern());
  fitToContentArea();
  if (tableView_ != nullptr) {
    tableView_->setBackgroundColor(platform::clearColor());
    // The controller serves both roles itself; the casts work because the class derives from both
    // interfaces.
    tableView_->setDataSource(std::dynamic_pointer_cast<platform::TableViewDataSource>(shared_from_this()));
    tableView_->setDelegate(std::dynamic_pointer_cast<platform::TableViewDelegate>(shared_from_this()));
    tableView_->setRowHeight(kRowHeight);
    tableView_->registerLayout("SpotCell", SpotCell::kReuseIdentifier);
  }
  // This runs after the table is set up; it does nothing when the page has no pager.
  addCategoriesButton();
}

void SpotListController::fitToContentArea() {
  const auto area = boundsForContentMinusStatusBar(platform::Screen::main(), true, true, true);
  view()->setFrame(area);
  if (tableView_ != nullptr) {
    tableView_->setFrame(area);
  }
}

void SpotListController::addCategoriesButton() {
  auto pager = pagerObject();
  if (pager == nullptr) {
    return;
  }
  auto button = makeCategoriesButton();
  std::weak_ptr<SpotListPager> weakPager = pager;
  // The action captures the pager weakly because the pager's own navigation item holds the button.
  button->addAction(platform::kControlEventTouchUpInside, [weakPager](platform::Control&) {
    if (auto container = weakPager.lock()) {
      container->toggleCategories();
    }
  });
  pager->navigationItem()->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
}

void SpotListController::viewWillAppear(bool) {
  // Reloading on every appearance refreshes the favourite marks after a visit to an article.
  setup();
}

void SpotListController::viewDidAppear(bool) {
  // Title and bar colour follow the page's activity; a page without an activity or pager leaves
  // the bar as it is.
  if (auto pager = pagerObject(); pager != nullptr && activity_) {
    pager->setTitle(DataManager::nameForActivity(*activity_));
    if (auto* navigation = pager->navigationController()) {
      auto& bar = navigation->navigationBar();
      bar.setBarTintColor(colorFromActivityColor(DataManager::colorForActivity(*activity_)));
      bar.setTranslucent(false);
    }
  }
  if (tableView_ != nullptr) {
    tableView_->flashScrollIndicators();
    // When returning from an article, the row that was tapped is deselected with animation.
    if (const auto selected = tableView_->indexPathForSelectedRow()) {
      tableView_->deselectRow(*selected, true);
    }
  }
}

// ---- The list

void SpotListController::setup() {
  // Without an activity the list is nullopt, which the table shows as the placeholder row.
  spots_ = activity_ ? store_.spotsForActivity(*activity_) : std::nullopt;
  if (tableView_ != nullptr) {
    tableView_->reloadData();
  }
}

void SpotListController::cityChanged() {
  setup();
  if (auto* navigation = navigationController()) {
    // Any article pushed for the old city is dropped at once, without animation.
    navigation->popToRootViewController(false);
  }
}

const Spot* SpotListController::spotAt(const platform::IndexPath& path) const {
  // A negative row, a row past the end or a missing list all give null rather than reading out of
  // range.
  if (!spots_ || path.row < 0 || path.row >= static_cast<int>(spots_->size())) {
    return nullptr;
  }
  return &(*spots_)[static_cast<std::size_t>(path.row)];
}

// ---- Table

int SpotListController::numberOfRows(platform::TableView&, int) {
  // With no spots the table still has one row, so the placeholder can be shown.
  return hasSpots() ? static_cast<int>(spots_->size()) : 1;
}

std::shared_ptr<platform::TableViewCell> SpotListController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  // A dequeued cell that is not a SpotCell fails the cast and is replaced by a new cell.
  auto cell = std::dynamic_pointer_cast<SpotCell>(table.dequeueReusableCell(SpotCell::kReuseIdentifier));
  if (cell == nullptr) {
    cell = std::make_shared<SpotCell>();
  }
  configureCell(*cell, path);
  return cell;
}

void SpotListController::configureCell(SpotCell& cell, const platform::IndexPath& path) {
  cell.label().setFont(guideFont(18));
  cell.sublabel().setFont(guideFont(14));
  if (const Spot* spot = hasSpots() ? spotAt(path) : nullptr) {
    // currentSpot_ ends up holding a copy of the spot most recently configured, not the one
    // selected.
    currentSpot_ = *spot;
    cell.label().setText(spot->title());
    cell.sublabel().setText(spot->subtitle());
    cell.setShowDistance(false);
    cell.favoriteIconView().setHidden(!store_.isFavorite(*spot));
    cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Gray);
    // Each configuration creates a new disclosure image view for the accessory.
    cell.setAccessoryView(std::make_shared<platform::ImageView>(platform::Image::named("celldisclosure.png")));
    return;
  }
  cell.label().setText("No spots");
  cell.sublabel().setText("");
  cell.setShowDistance(false);
  // The placeholder has no selection highlight, and didSelectRow also ignores it.
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.favoriteIconView().setHidden(true);
  cell.setAccessoryView(nullptr);
}

void SpotListController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                         const platform::IndexPath&) {
  // Every row, placeholder included, gets the same background colour before it is shown.
  cell.setBackgroundColor(kInstalledRowColor);
}

void SpotListController::didSelectRow(platform::TableView&, const platform::IndexPath& path) {
  const Spot* spot = hasSpots() ? spotAt(path) : nullptr;
  auto pager = pagerObject();
  if (spot == nullptr || pager == nullptr) {
    return;
  }
  // The article pager gets the whole list and the tapped spot, so it can page through the
  // neighbours.
  auto article = DetailArticlePager::create(store_, *spots_, *spot, activity_);
  article->setHidesBottomBarWhenPushed(true);
  if (auto* navigation = pager->navigationController()) {
    // The navigation bar is shown before the push, in case the list hid it.
    navigation->setNavigationBarHidden(false, false);
    navigation->pushViewController(article, true);
  }
}
