#include "platform/ui/Screen.h"

namespace platform {

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

Rect Screen::bounds() const {
  std::lock_guard guard(mutex_);
  return Rect{{0, 0}, size_};
}

void Screen::setBoundsSize(Size size) {
  std::lock_guard guard(mutex_);
  size_ = size;
}

}  // namespace platform
