#include "app/screens/CategoriesViewController.h"

#include <mutex>

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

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
  if (!categories_.empty()) {
    selectedCategory_ = categories_.front();
  }
}

std::shared_ptr<CategoriesViewController> CategoriesViewController::create(
    std::string layoutName, std::vector<Activity> categories,
    std::shared_ptr<CategoriesViewControllerDelegate> delegate) {
  auto picker = std::make_shared<CategoriesViewController>(
      std::move(layoutName), std::move(categories), std::move(delegate));
  std::lock_guard lock(sharedMutex());
  sharedPicker() = picker;
  return picker;
}

std::shared_ptr<CategoriesViewController>
CategoriesViewController::sharedCategoriesViewController() {
  std::lock_guard lock(sharedMutex());
  return sharedPicker().lock();
}
