/*
 * Serves the single main Screen with its size and scale behind a mutex; bounds always places the
 * stored size at origin (0, 0).
 */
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

double Screen::scale() const {
  std::lock_guard guard(mutex_);
  return scale_;
}

void Screen::setScale(double scale) {
  std::lock_guard guard(mutex_);
  scale_ = scale;
}

}  // namespace platform
