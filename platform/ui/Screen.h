#pragma once

#include <mutex>

#include "platform/ui/Geometry.h"

namespace platform {

// The display the application draws on. The host sets its size in points and its scale
// (device pixels per point); 320 x 568 points at scale 2 until it does.
class Screen {
 public:
  static Screen& main();

  Rect bounds() const;
  void setBoundsSize(Size size);
  double scale() const;
  void setScale(double scale);

 private:
  mutable std::mutex mutex_;
  Size size_{320, 568};
  double scale_ = 2.0;
};

}  // namespace platform
