#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/GLColor.h"

// The country borders drawn over the globe, read from the kit's "borders.p3d": a signed
// 32-bit polyline count, then per polyline a reserved word, an unsigned point count and
// that many points of three floats in the globe's model space, all little-endian. The
// polylines are loaded on the first globe frame and kept; while the file is missing or
// holds none, every globe frame tries again.
class GlobeBorders {
 public:
  static constexpr const char* kFileName = "borders.p3d";
  static constexpr float kLineWidth = 0.4f;

  using Point = std::array<float, 3>;
  using Polyline = std::vector<Point>;

  // The folder ends with a separator; the file name is appended to it.
  explicit GlobeBorders(std::string resourceFolder);

  // The whole polylines of a file's bytes, in file order. Counts are checked against the
  // bytes left before anything is allocated: a negative count reads nothing, and reading
  // stops at the first polyline the bytes cannot hold whole.
  static std::vector<Polyline> parse(const uint8_t* bytes, std::size_t size);

  // Reads the file while nothing is loaded; true when polylines are loaded.
  bool ensureLoaded();
  const std::vector<Polyline>& polylines() const { return polylines_; }
  const std::string& path() const { return path_; }

  // GL thread: loads when needed, then draws every polyline as a line strip in the colour
  // under the globe's model-view matrix, z mirrored. The model-view matrix is restored.
  void draw(const GLColor& colour, const std::array<float, 16>& globeModelView);

 private:
  std::string path_;
  std::vector<Polyline> polylines_;
};
