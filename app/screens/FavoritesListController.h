/*
 * Declares the favourites page: a SpotListController that lists an activity's favourites and lets
 * the user remove them in table editing mode, with Edit and Done buttons it builds itself.
 */
#pragma once

#include <memory>

#include "app/screens/SpotListController.h"

namespace platform {
// Forward-declared because only shared pointers to the buttons appear here.
class BarButtonItem;
}

// A favourites page: the activity's favourites in the order they were marked, with an
// editing mode that removes them.
class FavoritesListController : public SpotListController {
 public:
  using SpotListController::SpotListController;
  const char* className() const override { return "FavoritesListController"; }

  const std::shared_ptr<platform::BarButtonItem>& editButton() const { return editButton_; }
  const std::shared_ptr<platform::BarButtonItem>& doneButton() const { return doneButton_; }

  // Reloads the list from the store for the current activity.
  void setup() override;
  void updateButtons();
  void edit();
  void done();

  // ---- Table editing.
  bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return hasSpots(); }
  // Favourites cannot be reordered.
  bool canMoveRow(platform::TableView&, const platform::IndexPath&) override { return false; }
  std::optional<std::string> titleForDeleteConfirmation(platform::TableView&,
                                                        const platform::IndexPath&) override {
    // Replaces the default delete label in the confirmation button.
    return "Remove";
  }
  void commitEditing(platform::TableView& table, platform::TableViewCellEditingStyle style,
                     const platform::IndexPath& path) override;

 protected:
  void viewDidLoad() override;
  void configureCell(SpotCell& cell, const platform::IndexPath& path) override;

 private:
  // Both buttons are built in viewDidLoad and stay null before it runs.
  std::shared_ptr<platform::BarButtonItem> editButton_;
  std::shared_ptr<platform::BarButtonItem> doneButton_;
};
