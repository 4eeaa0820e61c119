#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/DataManager.h"
#include "app/map/CategoryPicker.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/ViewController.h"

// The activity picker under the side menu: every activity in its colour, the chosen one
// marked. Whoever opens it makes itself the delegate and marks its activity first; the
// newest picker is the shared instance.
class CategoriesViewController : public platform::ViewController,
                                 public CategoryPicker,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 51;

  // Takes the store's activities, the first of them as chosen, and the delegate (held
  // strongly; the launch passes none). The newest picker becomes the shared instance.
  CategoriesViewController(std::string layoutName, std::vector<Activity> categories,
                           std::shared_ptr<CategoriesViewControllerDelegate> delegate);
  static std::shared_ptr<CategoriesViewController> create(
      std::string layoutName, std::vector<Activity> categories,
      std::shared_ptr<CategoriesViewControllerDelegate> delegate);
  const char* className() const override { return "CategoriesViewController"; }

  static std::shared_ptr<CategoriesViewController> sharedCategoriesViewController();

  const std::vector<Activity>& categories() const { return categories_; }
  const std::optional<Activity>& selectedCategory() const { return selectedCategory_; }
  // Redraws the marks.
  void setSelectedCategory(std::optional<Activity> category) override;
  const std::shared_ptr<CategoriesViewControllerDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<CategoriesViewControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

  // ---- Table.
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // Builds "CategoriesViewController" and "CategoryCell".
  static void registerLayouts();

 protected:
  void viewDidLoad() override;

 private:
  std::vector<Activity> categories_;
  std::optional<Activity> selectedCategory_;
  std::shared_ptr<CategoriesViewControllerDelegate> delegate_;
  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::NavigationBar> navigationBar_;
};
