#pragma once

#include <memory>

#include "platform/ui/toolkit/Control.h"
#include "platform/ui/toolkit/Image.h"

namespace platform {

// A value between a minimum and a maximum shown as a track and a thumb. The track images
// meet at value × width: the minimum track fills the left part, the maximum track the
// rest. An empty thumb image draws no thumb. Values are clamped; NaN is ignored.
class Slider : public Control {
 public:
  Slider();
  explicit Slider(const Rect& frame);
  const char* className() const override { return "Slider"; }

  double value() const { return value_; }
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double maximum);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  void setThumbImage(std::shared_ptr<const Image> image, unsigned state = kControlStateNormal);
  void setMinimumTrackImage(std::shared_ptr<const Image> image, unsigned state = kControlStateNormal);
  void setMaximumTrackImage(std::shared_ptr<const Image> image, unsigned state = kControlStateNormal);
  const std::shared_ptr<const Image>& thumbImage() const { return thumb_; }
  const std::shared_ptr<const Image>& minimumTrackImage() const { return minimumTrack_; }
  const std::shared_ptr<const Image>& maximumTrackImage() const { return maximumTrack_; }

  // Where the tracks meet, in bounds coordinates.
  double splitX() const;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  bool beginTracking(const Touch& touch) override;
  bool continueTracking(const Touch& touch) override;
  void endTracking(const Touch* touch) override;

 private:
  double fraction() const;
  Rect thumbRect() const;
  void followFinger(const Touch& touch);

  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  bool continuous_ = true;
  std::shared_ptr<const Image> thumb_;
  std::shared_ptr<const Image> minimumTrack_;
  std::shared_ptr<const Image> maximumTrack_;
};

}  // namespace platform
