#include "shared/vxcc/render/HillShading.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shared/vxcc/base/SaturatingTruncate.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The middle of the mesh sizes 64, 128 and 256 the shading was tuned with.
constexpr double kBaseCells = 128.0;
constexpr float kDegreesToRadians = 0.0174532924f;

int powerOfTwoNotBelow(int side) {
  int power = 1;
  while (power < side && power < (1 << 30)) {
    power <<= 1;
  }
  return power;
}

}  // namespace

int HillShading::meshCells(float zoom) {
  const double z = zoom;
  double cells = 0.0;
  if (z > 13.0) {
    cells = 0.65 * kBaseCells + (24.0 - 0.65 * kBaseCells) * (z - 13.0) * 0.5;
  } else {
    cells = kBaseCells * (1.0 - 0.75 * (1.0 - (z - 8.0) / 5.0));
  }
  // Far out and close in the formula falls to nothing or below while the shading still
  // shows; a mesh of one cell still drapes the picture.
  return std::max(1, saturatingTruncate(cells));
}

std::array<int, 2> HillShading::pictureSides(int width, int height, bool anySize) {
  if (width <= 0 || height <= 0) {
    return {0, 0};
  }
  if (anySize) {
    return {width, height};
  }
  return {powerOfTwoNotBelow(width), powerOfTwoNotBelow(height)};
}

void HillShading::fillPicture(const uint8_t* readBack, int width, int height, bool flip,
                              Picture& picture) {
  const std::size_t stride = static_cast<std::size_t>(picture.textureWidth) * 4;
  picture.pixels.assign(stride * static_cast<std::size_t>(picture.textureHeight), 0);
  picture.width = std::clamp(width, 0, picture.textureWidth);
  picture.height = std::clamp(height, 0, picture.textureHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  const std::size_t readStride = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < picture.height; ++row) {
    const int target = flip ? picture.height - 1 - row : row;
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(target) * stride,
                readBack + static_cast<std::size_t>(row) * readStride, rowBytes);
  }
}

std::array<vec2<double>, 4> HillShading::screenCorners(const VXViewState& view) {
  // The inverse of the flat screen mapping: screen offsets from the centre in points, turned
  // back by the bearing and divided by the scale.
  const double halfWidth = static_cast<double>(view.viewportWidth) / view.density * 0.5;
  const double halfHeight = static_cast<double>(view.viewportHeight) / view.density * 0.5;
  const double a = static_cast<double>(view.angle * kDegreesToRadians);
  const double c = std::cos(a);
  const double s = std::sin(a);
  const auto ground = [&](double sx, double sy) {
    return vec2<double>{view.centerX + (sx * c - sy * s) / view.scale,
                        view.centerY + (sx * s + sy * c) / view.scale};
  };
  return {ground(-halfWidth, -halfHeight), ground(halfWidth, -halfHeight),
          ground(halfWidth, halfHeight), ground(-halfWidth, halfHeight)};
}
