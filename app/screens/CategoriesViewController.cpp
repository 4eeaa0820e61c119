/*
 * Shows a table of activities under a navigation bar, where the chosen one carries a visible mark
 * and each row is tinted with its activity's transparent colour. create builds the picker and
 * records it, under a mutex, as a weak shared instance that sharedCategoriesViewController hands
 * out while it lives. The registered layout gives the controller its bar and table; viewDidLoad
 * then makes the controller their data source and delegate. Selecting a row stores the choice,
 * redraws the marks and tells the delegate.
 */
#include "app/screens/CategoriesViewController.h"

#include <mutex>

#include "app/core/ScreenGeometry.h"
#include "app/screens/CategoryCell.h"
#include "app/screens/GuideLook.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/NavigationItem.h"

namespace {

constexpr const char* kTitle = "Categories";

// Every read and write of sharedPicker goes through this mutex.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Held weakly, so the shared instance does not keep a released picker alive; lock then returns
// null.
std::weak_ptr<CategoriesViewController>& sharedPicker() {
  static std::weak_ptr<CategoriesViewController> picker;
  return picker;
}

}  // namespace

CategoriesViewController::CategoriesViewController(
    std::string layoutName, std::vector<Activity> categories,
    std::shared_ptr<CategoriesViewControllerDelegate> delegate)
    : platform::ViewController(std::move(layoutName)),
      categories_(std::move(categories)),
      delegate_(std::move(delegate)) {
  // An empty list leaves no selection, so no row is marked.
  if (!categories_.empty()) {
    selectedCategory_ = categories_.front();
  }
}

std::shared_ptr<CategoriesViewController> CategoriesViewController::create(
    std::string layoutName, std::vector<Activity> categories,
    std::shared_ptr<CategoriesViewControllerDelegate> delegate) {
  auto picker = std::make_shared<CategoriesViewController>(
      std::move(layoutName), std::move(categories), std::move(delegate));
  // Only pickers built here become the shared instance; one made with the constructor alone does
  // not.
  std::lock_guard lock(sharedMutex());
  sharedPicker() = picker;
  return picker;
}

std::shared_ptr<CategoriesViewController>
CategoriesViewController::sharedCategoriesViewController() {
  std::lock_guard lock(sharedMutex());
  return sharedPicker().lock();
}

void CategoriesViewController::registerLayouts() {
  platform::Layouts::shared().registerLayout(
      "CategoriesViewController", [](platform::LayoutOwner* owner) {
        const auto& screen = platform::Screen::main();
        // The table takes the height below the bar: for a root 460 high and a bar height of h, the
        // table starts at h and is 460 − h high.
        auto root = std::make_shared<platform::View>(boundsForContentMinusStatusBar(
            screen, true, false, false));
        root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                  platform::kAutoresizeFlexibleHeight);
        const double width = root->bounds().size.width;
        const double barHeight = platform::NavigationBar::kHeight;
        auto bar = std::make_shared<platform::NavigationBar>(
            platform::Rect{{0, 0}, {width, barHeight}});
        bar->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
        root->addSubview(bar);
        auto table = std::make_shared<platform::TableView>(platform::Rect{
            {0, barHeight}, {width, root->bounds().size.height - barHeight}});
        table->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                   platform::kAutoresizeFlexibleHeight);
        table->setBackgroundColor(platform::clearColor());
        table->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
        root->addSubview(table);
        // Only a picker owner receives the bar and table; built for any other owner, the views are
        // returned unattached.
        if (auto* picker = dynamic_cast<CategoriesViewController*>(owner)) {
          picker->tableView_ = table;
          picker->navigationBar_ = bar;
        }
        return root;
      });
  CategoryCell::registerLayout();
}

void CategoriesViewController::viewDidLoad() {
  const auto& screen = platform::Screen::main();
  view()->setBackgroundColor(guidePattern());
  view()->setFrame(frameForContentWithStatusBar(screen));
  if (navigationBar_ != nullptr) {
    auto attributes = navigationBar_->titleTextAttributes();
    attributes.font = guideFont(20);
    navigationBar_->setTitleTextAttributes(attributes);
    navigationBar_->setItems({std::make_shared<platform::NavigationItem>(kTitle)});
  }
  if (tableView_ != nullptr) {
    // shared_from_this needs the controller to be held by a shared_ptr already, as create ensures.
    auto self = shared_from_this();
    tableView_->setDataSource(std::dynamic_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::dynamic_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setRowHeight(kRowHeight);
    tableView_->registerLayout("CategoryCell", CategoryCell::kReuseIdentifier);
  }
}

void CategoriesViewController::setSelectedCategory(std::optional<Activity> category) {
  selectedCategory_ = std::move(category);
  if (tableView_ != nullptr) {
    tableView_->reloadData();
  }
}

int CategoriesViewController::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(categories_.size());
}

std::shared_ptr<platform::TableViewCell> CategoriesViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<CategoryCell>(
      table.dequeueReusableCell(CategoryCell::kReuseIdentifier));
  // With no reusable cell, one is built from the "CategoryCell" layout through a throwaway owner
  // that only catches the cell.
  if (cell == nullptr) {
    CategoryCellController owner;
    platform::Layouts::shared().build("CategoryCell", &owner);
    cell = owner.cell;
  }
  // An out-of-range row or a failed build returns the cell, possibly null, with no text or mark
  // set.
  if (cell == nullptr || path.row < 0 || path.row >= static_cast<int>(categories_.size())) {
    return cell;
  }
  const Activity& activity = categories_[static_cast<std::size_t>(path.row)];
  cell->label().setText(DataManager::nameForActivity(activity));
  cell->label().setFont(guideFont(20));
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell->checkmark().setFont(guideFont(20));
  // The mark shows only when a selection exists and equals this row's activity; with no selection
  // every mark is hidden.
  cell->checkmark().setHidden(!(selectedCategory_ && *selectedCategory_ == activity));
  return cell;
}

void CategoriesViewController::willDisplayCell(platform::TableView&,
                                               platform::TableViewCell& cell,
                                               const platform::IndexPath& path) {
  auto* row = dynamic_cast<CategoryCell*>(&cell);
  if (row == nullptr || path.row < 0 || path.row >= static_cast<int>(categories_.size())) {
    return;
  }
  // The tint goes on the container view, which spans the whole row beneath the two labels.
  row->containerView().setBackgroundColor(colorFromActivityColor(
      DataManager::transparentColorForActivity(categories_[static_cast<std::size_t>(path.row)])));
}

void CategoriesViewController::didSelectRow(platform::TableView&,
                                            const platform::IndexPath& path) {
  if (path.row < 0 || path.row >= static_cast<int>(categories_.size())) {
    return;
  }
  // The selection is stored and the table reloaded before the delegate hears of it, so the
  // delegate already sees the new selectedCategory.
  const Activity chosen = categories_[static_cast<std::size_t>(path.row)];
  setSelectedCategory(chosen);
  // The delegate may replace itself while it is told.
  if (auto delegate = delegate_) {
    delegate->controllerDidSelectCategory(*this, chosen);
  }
}
