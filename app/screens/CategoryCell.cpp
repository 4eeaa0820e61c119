/*
 * Builds the picker's row views in code: a full-row container for the tint, a white name label and
 * a white mark label at the right. registerLayout makes a fresh cell on each build and hands it to
 * the owner.
 */
#include "app/screens/CategoryCell.h"

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Colors.h"

namespace {
constexpr double kRowHeight = 51;
constexpr double kCheckmarkWidth = 30;
}  // namespace

CategoryCell::CategoryCell() : platform::TableViewCell(kReuseIdentifier) {
  const double width = platform::Screen::main().bounds().size.width;
  setFrame({{0, 0}, {width, kRowHeight}});
  auto& content = contentView();
  containerView_ = std::make_shared<platform::View>(platform::Rect{{0, 0}, {width, kRowHeight}});
  containerView_->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                      platform::kAutoresizeFlexibleHeight);
  content.addSubview(containerView_);
  // On a 320-wide screen the label spans 15 to 275 and the mark 275 to 305, so they meet without
  // overlapping and both keep 15 from the edges.
  label_ = std::make_shared<platform::Label>(
      platform::Rect{{15, 0}, {width - 30 - kCheckmarkWidth, kRowHeight}});
  label_->setTextColor(platform::whiteColor());
  content.addSubview(label_);
  checkmark_ = std::make_shared<platform::Label>(
      platform::Rect{{width - 15 - kCheckmarkWidth, 0}, {kCheckmarkWidth, kRowHeight}});
  checkmark_->setText("\xE2\x9C\x93");
  checkmark_->setTextColor(platform::whiteColor());
  content.addSubview(checkmark_);
}

void CategoryCell::registerLayout() {
  platform::Layouts::shared().registerLayout("CategoryCell", [](platform::LayoutOwner* owner) {
    auto cell = std::make_shared<CategoryCell>();
    // The cell goes to a CategoryCellController owner; any other owner only gets it as the return
    // value.
    if (auto* controller = dynamic_cast<CategoryCellController*>(owner)) {
      controller->cell = cell;
    }
    return cell;
  });
}
