// The country borders in whole engine frames of the globe at zoom 2 over Europe, with the
// kit's border file and the day style: the France-Spain border point shows the style's
// border colour, and the file changes nothing but pixels along the borders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

namespace fs = std::filesystem;

fs::path resourceCopy() {
  return fs::temp_directory_path() / ("ypk-globe-borders-" + std::to_string(getpid()));
}

struct Projected {
  float x;  // pixels from the left
  float y;  // pixels from the top
  bool front;
};

class GlobeBordersMonacoTest : public MonacoEngineGLTest {
 protected:
  GlobeBordersMonacoTest()
      : MonacoEngineGLTest(MonacoEngineOptions{
            .log = false, .commonResourcesPath = resourceCopy().string() + "/"}) {}

  // The built resources without the border file, which each test adds when it wants it.
  void SetUp() override {
    const fs::path built = fs::path(YPK_BUILT_STYLES) / "Common";
    fs::remove_all(resourceCopy());
    fs::create_directories(resourceCopy());
    for (const auto& entry : fs::directory_iterator(built)) {
      if (entry.path().filename() != GlobeBorders::kFileName) {
        fs::copy(entry.path(), resourceCopy() / entry.path().filename(),
                 fs::copy_options::recursive);
      }
    }
    MonacoEngineGLTest::SetUp();
  }

  void TearDown() override {
    MonacoEngineGLTest::TearDown();
    fs::remove_all(resourceCopy());
  }

  static void addBorderFile() {
    fs::copy_file(fs::path(YPK_BUILT_STYLES) / "Common" / GlobeBorders::kFileName,
                  resourceCopy() / GlobeBorders::kFileName);
  }

  // Frames over Europe until the globe's detail layer is in, and the picture of one more.
  platform::RGBAImage globeFrame() {
    VX_SetViewPosition(2.0, 46.0, 0, 0);
    VX_SetZoom(2.0f, 0, 0);
    for (int frame = 0; frame < kFrameLimit; ++frame) {
      render();
      EarthSphere* globe = renderer().earthSphere();
      if (globe != nullptr && globe->hasDetailLayer() && frame > 2) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    render();
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // A globe model point through the last globe frame's matrices, z mirrored as the borders
  // are drawn; points behind the globe's silhouette plane are cut by the far plane.
  static Projected project(const GlobeBorders::Point& point) {
    const EarthSphere& globe = *renderer().earthSphere();
    const std::array<float, 4> model{point[0], point[1], -point[2], 1.0f};
    std::array<float, 4> eye{};
    std::array<float, 4> clip{};
    for (int row = 0; row < 4; ++row) {
      for (int k = 0; k < 4; ++k) {
        eye[row] += globe.modelViewMatrix()[k * 4 + row] * model[k];
      }
    }
    for (int row = 0; row < 4; ++row) {
      for (int k = 0; k < 4; ++k) {
        clip[row] += globe.projectionMatrix()[k * 4 + row] * eye[k];
      }
    }
    const float windowY = (clip[1] / clip[3] + 1.0f) / 2.0f * kSide;
    return {(clip[0] / clip[3] + 1.0f) / 2.0f * kSide, kSide - windowY, clip[2] / clip[3] <= 1.0f};
  }

  static GLColor borderColour() {
    return VXEngineState::instance().currentStyle.load()->snapshot()->world.globeBorderColor.value;
  }
};

float distanceToSegment(float px, float py, const Projected& a, const Projected& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float length = dx * dx + dy * dy;
  const float t =
      length > 0.0f ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

TEST_F(GlobeBordersMonacoTest, BordersShowTheStyleColourOnlyAlongTheBorders) {
  const platform::RGBAImage without = globeFrame();
  addBorderFile();
  const platform::RGBAImage with = globeFrame();

  // The France-Spain border point, or one of its neighbours, in the border colour over the
  // globe there.
  const Projected point = project(EarthSphere::lonLatToSpherePoint(-1.78, 43.37));
  ASSERT_TRUE(point.front);
  const GLColor colour = borderColour();
  const int px = static_cast<int>(std::floor(point.x));
  const int py = static_cast<int>(std::floor(point.y));
  bool found = false;
  for (int dy = -1; dy <= 1 && !found; ++dy) {
    for (int dx = -1; dx <= 1 && !found; ++dx) {
      const auto over = with.pixel(px + dx, py + dy);
      const auto under = without.pixel(px + dx, py + dy);
      const float source[3] = {colour.r, colour.g, colour.b};
      bool matches = true;
      for (std::size_t c = 0; c < 3; ++c) {
        const float expected = source[c] * 255.0f * colour.a + under[c] * (1.0f - colour.a);
        matches = matches && std::abs(over[c] - expected) <= 10.0f;
      }
      found = matches;
    }
  }
  EXPECT_TRUE(found) << "near " << px << "," << py;

  // Every changed pixel lies within 2 px of a border drawn in front.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile((resourceCopy() / GlobeBorders::kFileName).string(), bytes));
  std::vector<std::pair<Projected, Projected>> segments;
  for (const auto& polyline : GlobeBorders::parse(bytes.data(), bytes.size())) {
    for (std::size_t i = 1; i < polyline.size(); ++i) {
      const Projected a = project(polyline[i - 1]);
      const Projected b = project(polyline[i]);
      if (a.front || b.front) {
        segments.emplace_back(a, b);
      }
    }
  }
  int changed = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (with.pixel(x, y) == without.pixel(x, y)) {
        continue;
      }
      ++changed;
      float nearest = 1e9f;
      for (const auto& [a, b] : segments) {
        nearest = std::min(nearest, distanceToSegment(x + 0.5f, y + 0.5f, a, b));
      }
      ASSERT_LE(nearest, 2.0f) << "pixel " << x << "," << y;
    }
  }
  EXPECT_GT(changed, 100);
}

}  // namespace
