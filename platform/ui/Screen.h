#pragma once

#include <mutex>

#include "platform/ui/Geometry.h"

namespace platform {

// The display the application draws on. The host sets its size; 320 x 568 points
// until it does.
class Screen {
 public:
  static Screen& main();

  Rect bounds() const;
  void setBoundsSize(Size size);

 private:
  mutable std::mutex mutex_;
  Size size_{320, 568};
};

}  // namespace platform
