#pragma once

#include <memory>
#include <optional>

#include "platform/plist/PlistValue.h"

class CategoryPicker;

// Told which activity ("id", "name", "color") the user chose in the category picker. The
// map screen and the spot list containers answer it.
class CategoriesViewControllerDelegate {
 public:
  virtual ~CategoriesViewControllerDelegate() = default;
  virtual void controllerDidSelectCategory(CategoryPicker& controller,
                                           const platform::PlistDictionary& category) = 0;
};

// What an opener needs of the shared category picker: to become the one told of the next
// choice, and to mark the activity it shows. The screens attach the picker to the map.
class CategoryPicker {
 public:
  virtual ~CategoryPicker() = default;
  virtual void setDelegate(std::shared_ptr<CategoriesViewControllerDelegate> delegate) = 0;
  virtual void setSelectedCategory(std::optional<platform::PlistDictionary> category) = 0;
};
