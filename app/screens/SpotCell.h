#pragma once

#include <memory>

#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/TableViewCell.h"

// A row of a spot list: title and second line, the activity icon, the favourite mark and,
// in the nearby list, the distance.
class SpotCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "spotCell";
  static constexpr double kRowHeight = 70;

  SpotCell();
  const char* className() const override { return "SpotCell"; }

  platform::Label& label() { return *label_; }
  platform::Label& sublabel() { return *sublabel_; }
  platform::ImageView& iconView() { return *iconView_; }
  platform::ImageView& favoriteIconView() { return *favoriteIconView_; }
  platform::Label& distance() { return *distance_; }
  bool showDistance() const { return showDistance_; }
  void setShowDistance(bool show);

  // Builds "SpotCell".
  static void registerLayout();

 protected:
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<platform::Label> sublabel_;
  std::shared_ptr<platform::ImageView> iconView_;
  std::shared_ptr<platform::ImageView> favoriteIconView_;
  std::shared_ptr<platform::Label> distance_;
  bool showDistance_ = false;
};
