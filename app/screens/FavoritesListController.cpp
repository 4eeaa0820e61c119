/*
 * Runs one favourites page of the favourites tab, a SpotListController for one activity. setup()
 * loads the activity's favourites from the store and titles the pager; the Edit and Done buttons
 * swap in the pager's navigation item to enter and leave table editing. Deleting a row
 * unfavourites the spot in the store first, then removes it from spots_ and updates the table.
 * Most steps go through the pager, so a page with no pager skips them.
 */
#include "app/screens/FavoritesListController.h"

#include "app/screens/ArrayByRemoving.h"
#include "app/screens/SpotCell.h"
#include "app/screens/SpotListPager.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/NavigationItem.h"

void FavoritesListController::viewDidLoad() {
  SpotListController::viewDidLoad();
  // Called after the base class's viewDidLoad, so the base setup is done before the view is
  // fitted.
  fitToContentArea();
  // The button closures capture a weak pointer; the controller owns the buttons, so a strong
  // capture would keep it alive through its own buttons.
  std::weak_ptr<FavoritesListController> weak =
      std::static_pointer_cast<FavoritesListController>(shared_from_this());
  editButton_ = std::make_shared<platform::BarButtonItem>(
      "Edit", platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
        if (auto list = weak.lock()) {
          list->edit();
        }
      });
  doneButton_ = std::make_shared<platform::BarButtonItem>(
      "Done", platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
        if (auto list = weak.lock()) {
          list->done();
        }
      });
  // Only the Edit button is installed at first; Done replaces it in edit().
  if (auto pager = pagerObject()) {
    pager->navigationItem()->setRightBarButtonItem(editButton_);
  }
}

void FavoritesListController::setup() {
  auto pager = pagerObject();
  if (pager != nullptr && activity()) {
    pager->setTitle(DataManager::nameForActivity(*activity()));
  }
  // Without an activity spots_ is empty-optional rather than an empty list.
  spots_ = activity() ? std::optional(store_.favoritesForActivity(*activity())) : std::nullopt;
  if (tableView() != nullptr) {
    tableView()->reloadData();
  }
  // Runs after the reload so the Edit button follows the new list.
  updateButtons();
}

void FavoritesListController::updateButtons() {
  auto pager = pagerObject();
  if (pager == nullptr) {
    return;
  }
  if (const auto& button = pager->navigationItem()->rightBarButtonItem()) {
    // Edit is enabled only when there are spots to remove.
    button->setEnabled(hasSpots());
  }
}

void FavoritesListController::edit() {
  if (tableView() != nullptr) {
    tableView()->setEditing(true, true);
  }
  if (auto pager = pagerObject()) {
    pager->navigationItem()->setRightBarButtonItem(doneButton_);
  }
}

void FavoritesListController::done() {
  if (tableView() != nullptr) {
    tableView()->setEditing(false, true);
  }
  if (auto pager = pagerObject()) {
    pager->navigationItem()->setRightBarButtonItem(editButton_);
  }
  updateButtons();
}

void FavoritesListController::configureCell(SpotCell& cell, const platform::IndexPath& path) {
  SpotListController::configureCell(cell, path);
  // With no spots the cell still shows, reading "No favorites" without the favourite icon.
  if (hasSpots()) {
    cell.favoriteIconView().setHidden(false);
  } else {
    cell.favoriteIconView().setHidden(true);
    cell.label().setText("No favorites");
  }
}

void FavoritesListController::commitEditing(platform::TableView& table,
                                            platform::TableViewCellEditingStyle style,
                                            const platform::IndexPath& path) {
  // Only a Delete on a listed spot proceeds; spotAt may give null for a row that is gone.
  const Spot* spot = style == platform::TableViewCellEditingStyle::Delete && hasSpots() ? spotAt(path) : nullptr;
  if (spot == nullptr) {
    return;  // a row that is no longer listed
  }
  // Copied because reassigning spots_ below would leave the spot pointer dangling.
  const Spot removed = *spot;
  // The store changes before the list, so a reload reads the updated favourites.
  store_.unfavorite(removed);
  spots_ = arrayByRemovingObject(*spots_, std::optional<Spot>(removed));
  // With fewer than two left the whole table is reloaded and editing ends, and done() re-checks
  // the Edit button; deleting one of two favourites takes this branch.
  if (spots_->size() < 2) {
    table.reloadData();
    done();
  } else {
    table.deleteRows({path}, platform::TableViewRowAnimation::Fade);
  }
}
