#pragma once

#include <optional>

#include "platform/ui/Color.h"

// The base of the shapes drawn over the map. A shape is kept and reported by its
// identifier, which stays -1 until the caller sets one. A colour may be left out (none):
// that part of the shape is then drawn fully transparent.
class TSOverlay {
 public:
  virtual ~TSOverlay() = default;

  int identifier() const { return identifier_; }
  void setIdentifier(int identifier) { identifier_ = identifier; }
  const std::optional<platform::Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<platform::Color> color) { fillColor_ = color; }
  const std::optional<platform::Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<platform::Color> color) { strokeColor_ = color; }
  int borderDotsSize() const { return borderDotsSize_; }
  void setBorderDotsSize(int size) { borderDotsSize_ = size; }
  int borderDotsSpacingSize() const { return borderDotsSpacingSize_; }
  void setBorderDotsSpacingSize(int size) { borderDotsSpacingSize_ = size; }

 protected:
  TSOverlay() = default;

 private:
  int identifier_ = -1;
  std::optional<platform::Color> fillColor_ = platform::Color{1, 0, 0, 1};
  std::optional<platform::Color> strokeColor_ = platform::Color{0, 0, 0, 1};
  int borderDotsSize_ = 0;
  int borderDotsSpacingSize_ = 0;
};
