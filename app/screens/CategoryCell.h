#pragma once

#include <memory>

#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/TableViewCell.h"

// A row of the category picker: the activity's name over its colour, and the mark of the
// chosen one.
class CategoryCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "categoryCell";
  CategoryCell();
  const char* className() const override { return "CategoryCell"; }

  platform::Label& label() { return *label_; }
  platform::Label& checkmark() { return *checkmark_; }
  platform::View& containerView() { return *containerView_; }

  // Builds "CategoryCell".
  static void registerLayout();

 private:
  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<platform::Label> checkmark_;
  std::shared_ptr<platform::View> containerView_;
};

// The owner the cell's layout is built for; it keeps the cell made.
class CategoryCellController : public platform::LayoutOwner {
 public:
  std::shared_ptr<CategoryCell> cell;
};
