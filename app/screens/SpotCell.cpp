/*
 * Builds a spot list row sized to the main screen's width and the fixed row height. It lays out
 * two white text lines on the left, a hidden favourite mark and a hidden right-aligned distance
 * label toward the right, leaving room for the accessory. setShowDistance only records the choice;
 * the next layout pass applies it. registerLayout makes the row available to tables by the layout
 * name "SpotCell".
 */
#include "app/screens/SpotCell.h"

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/Layouts.h"

namespace {
constexpr double kInset = 15;
constexpr double kMarkSize = 16;
constexpr double kDistanceWidth = 60;
constexpr double kAccessoryRoom = 30;
}  // namespace

SpotCell::SpotCell() : platform::TableViewCell(kReuseIdentifier) {
  const double width = platform::Screen::main().bounds().size.width;
  setFrame({{0, 0}, {width, kRowHeight}});
  auto& content = contentView();
  // On a 320-point screen the text is 320 − 30 − 16 − 30 = 244 points wide, so it stops before the
  // favourite mark.
  const double textWidth = width - 2 * kInset - kMarkSize - kAccessoryRoom;
  label_ = std::make_shared<platform::Label>(platform::Rect{{kInset, 12}, {textWidth, 24}});
  label_->setTextColor(platform::whiteColor());
  content.addSubview(label_);
  sublabel_ = std::make_shared<platform::Label>(platform::Rect{{kInset, 38}, {textWidth, 20}});
  sublabel_->setTextColor(platform::whiteColor());
  content.addSubview(sublabel_);
  // The icon view starts with an empty frame and no image.
  iconView_ = std::make_shared<platform::ImageView>(platform::Rect{{0, 0}, {0, 0}});
  content.addSubview(iconView_);
  favoriteIconView_ = std::make_shared<platform::ImageView>(platform::Image::named("favorite.png"));
  // On a 320-point screen the mark sits at x 270 and is centred vertically at y 27 in the 70-point
  // row.
  favoriteIconView_->setFrame(
      {{width - kAccessoryRoom - kMarkSize - 4, (kRowHeight - kMarkSize) / 2},
       {kMarkSize, kMarkSize}});
  favoriteIconView_->setHidden(true);
  content.addSubview(favoriteIconView_);
  // On a 320-point screen the distance label spans x 206 to 266, level with the second line.
  distance_ = std::make_shared<platform::Label>(platform::Rect{
      {width - kAccessoryRoom - kMarkSize - kDistanceWidth - 8, 40}, {kDistanceWidth, 20}});
  distance_->setTextColor(platform::whiteColor());
  distance_->setTextAlignment(platform::TextAlignment::Right);
  distance_->setHidden(true);
  content.addSubview(distance_);
}

void SpotCell::setShowDistance(bool show) {
  showDistance_ = show;
  // The visibility change is deferred to layoutSubviews, so several calls before a layout pass
  // cost one layout.
  setNeedsLayout();
}

void SpotCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  // A recycled cell gets its distance label hidden again unless the list turned it on for this
  // row.
  distance_->setHidden(!showDistance_);
}

void SpotCell::registerLayout() {
  // The builder ignores its owner and returns a fresh cell each time.
  platform::Layouts::shared().registerLayout(
      "SpotCell", [](platform::LayoutOwner*) { return std::make_shared<SpotCell>(); });
}
