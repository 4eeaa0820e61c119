#pragma once

#include <memory>
#include <vector>

#include "app/core/DataManager.h"
#include "platform/ui/toolkit/ViewController.h"

class CategoriesViewController;

// Told which activity the user chose in the picker.
class CategoriesViewControllerDelegate {
 public:
  virtual ~CategoriesViewControllerDelegate() = default;
  virtual void controllerDidSelectCategory(CategoriesViewController& controller,
                                           const Activity& category) = 0;
};

// The activity picker under the side menu. The spot screens give it its rows; here it
// holds its categories, the chosen one and its delegate, and is the shared instance.
class CategoriesViewController : public platform::ViewController {
 public:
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
  void setSelectedCategory(std::optional<Activity> category) {
    selectedCategory_ = std::move(category);
  }
  const std::shared_ptr<CategoriesViewControllerDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<CategoriesViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  std::vector<Activity> categories_;
  std::optional<Activity> selectedCategory_;
  std::shared_ptr<CategoriesViewControllerDelegate> delegate_;
};
