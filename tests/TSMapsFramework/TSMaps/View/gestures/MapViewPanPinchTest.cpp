// A one-finger pan and a two-finger pinch on the map view over the real kit, read in the
// pixels of the frames drawn: a pan moves the picture by its way in pixels (points times
// the screen scale), a pinch doubling the fingers' distance doubles every offset from the
// centre. Each test runs in a process of its own (the kit starts once per process).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

// A frame's colour channels, read once so that many comparisons stay cheap.
struct FramePixels {
  FramePixels() = default;
  explicit FramePixels(const platform::Image& image)
      : width(image.pixelWidth()), height(image.pixelHeight()) {
    rgb.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto p = image.pixel(x, y);
        rgb.push_back({p[0], p[1], p[2]});
      }
    }
  }
  const std::array<std::uint8_t, 3>& at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * width + x];
  }

  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> rgb;
};

bool within(const std::array<std::uint8_t, 3>& a, const std::array<std::uint8_t, 3>& b,
            int tolerance) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(int(a[c]) - int(b[c])) > tolerance) {
      return false;
    }
  }
  return true;
}

// The share of the overlap where `after` reads what `before` read `shift` pixels away:
// after(x, y) against before(x - shiftX, y - shiftY), within 2 per channel, on every
// second pixel of every second row (a shift comes out the same, at a quarter of the cost).
double agreementAtShift(const FramePixels& before, const FramePixels& after, int shiftX,
                        int shiftY) {
  const int x0 = std::max(0, shiftX);
  const int x1 = std::min(after.width, before.width + shiftX);
  const int y0 = std::max(0, shiftY);
  const int y1 = std::min(after.height, before.height + shiftY);
  long agreeing = 0;
  long compared = 0;
  for (int y = y0; y < y1; y += 2) {
    for (int x = x0; x < x1; x += 2) {
      agreeing += within(after.at(x, y), before.at(x - shiftX, y - shiftY), 2) ? 1 : 0;
      ++compared;
    }
  }
  return compared == 0 ? 0.0 : static_cast<double>(agreeing) / compared;
}

// One area or line of the shape tiles, in Mercator units from a fixed origin.
struct ShapeFeature {
  std::uint16_t code = 0;
  bool area = false;
  std::vector<vec2<float>> points;
  std::vector<std::uint16_t> rings;
  vec2<float> min{0, 0};
  vec2<float> max{0, 0};

  // Whether the point lies within `reach` of the points' box.
  bool near(vec2<float> at, float reach) const {
    return at.x >= min.x - reach && at.x <= max.x + reach && at.y >= min.y - reach &&
           at.y <= max.y + reach;
  }
  void closeBox() {
    if (points.empty()) {
      return;
    }
    min = max = points.front();
    for (const vec2<float>& p : points) {
      min = {std::min(min.x, p.x), std::min(min.y, p.y)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
  }
};

class MapViewPanPinchTest : public MapViewFixture {
 protected:
  FramePixels frame() {
    const auto image = mapView->lastRenderedFrame();
    EXPECT_NE(image, nullptr);
    return image == nullptr ? FramePixels() : FramePixels(*image);
  }

  static vec2<double> mercatorUnder(platform::Point p) {
    double longitude = 0;
    double latitude = 0;
    VX_ScreenToGPS(p.x, p.y, &longitude, &latitude);
    return gpsToMercator(longitude, latitude);
  }

  // The features of every shape tile that the style draws at any of `zooms`, relative to
  // `origin`.
  void readShapeFeatures(const vec2<double>& origin, std::set<int> zooms) {
    MapAccess* access = VXEngineState::instance().mapAccess;
    StyleCollection* style = VXEngineState::instance().currentStyle.load();
    ASSERT_NE(access, nullptr);
    ASSERT_NE(style, nullptr);
    const auto content = style->snapshot();
    std::set<int> drawn;
    for (const int zoom : zooms) {
      for (const int code : content->shapeCodes[static_cast<std::size_t>(zoom)]) {
        drawn.insert(code);
      }
    }
    const auto folder = cachesPath() / "v1" / kVersion / "cache";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".sng") {
        continue;
      }
      const auto id = static_cast<std::uint32_t>(std::stoul(entry.path().stem().string()));
      const std::shared_ptr<ShapeTile> tile = access->getShapeTile(0, id, 255);
      if (tile == nullptr) {
        continue;
      }
      const auto relative = [&](const MercatorPosition& p) {
        return vec2<float>(static_cast<float>(p.x + tile->box.x0 - origin.x),
                           static_cast<float>(p.y + tile->box.y0 - origin.y));
      };
      for (const auto& [code, range] : tile->featureIndex) {
        if (drawn.count(code) == 0) {
          continue;
        }
        for (int line = range.firstLine; line < range.firstLine + range.lineCount; ++line) {
          std::int32_t first = 0;
          std::int32_t end = 0;
          tile->getElementRange(line, first, end);
          ShapeFeature feature{code, false, {}, {}};
          for (std::int32_t i = first; i < end; ++i) {
            feature.points.push_back(relative(tile->points[static_cast<std::size_t>(i)]));
          }
          feature.closeBox();
          features_.push_back(std::move(feature));
        }
        for (int polygon = range.firstPolygon; polygon < range.firstPolygon + range.polygonCount;
             ++polygon) {
          std::int32_t first = 0;
          std::int32_t end = 0;
          tile->getPolygonRange(polygon, first, end);
          ShapeFeature feature{code, true, {}, {}};
          for (std::int32_t i = first; i < end; ++i) {
            feature.points.push_back(relative(tile->points[static_cast<std::size_t>(i)]));
          }
          for (const std::int16_t size :
               tile->polygons[static_cast<std::size_t>(polygon)].ringSizes) {
            feature.rings.push_back(static_cast<std::uint16_t>(size));
          }
          feature.closeBox();
          features_.push_back(std::move(feature));
        }
      }
    }
  }

  // The area of the largest box whose code passes `wanted`; null when none does.
  template <typename Wanted>
  const ShapeFeature* largestArea(Wanted wanted) const {
    const ShapeFeature* largest = nullptr;
    const auto size = [](const ShapeFeature& f) {
      return static_cast<double>(f.max.x - f.min.x) * (f.max.y - f.min.y);
    };
    for (const ShapeFeature& feature : features_) {
      if (feature.area && wanted(feature.code) &&
          (largest == nullptr || size(feature) > size(*largest))) {
        largest = &feature;
      }
    }
    return largest;
  }

  // The one area code covering the point and eight points `margin` around it, with no
  // shape line nearer than the margin; none otherwise. Areas are cut at tile edges, so
  // the codes count, not the pieces.
  std::optional<std::uint16_t> soleArea(vec2<float> at, float margin) const {
    std::vector<vec2<float>> probes{at};
    for (int step = 0; step < 8; ++step) {
      const double angle = step * std::numbers::pi / 4;
      probes.emplace_back(at.x + margin * static_cast<float>(std::cos(angle)),
                          at.y + margin * static_cast<float>(std::sin(angle)));
    }
    for (const ShapeFeature& feature : features_) {
      if (!feature.area && feature.near(at, margin) && distanceToLine(feature, at) < margin) {
        return std::nullopt;
      }
    }
    std::optional<std::uint16_t> found;
    for (const vec2<float>& probe : probes) {
      std::set<std::uint16_t> covering;
      for (const ShapeFeature& feature : features_) {
        if (feature.area && feature.near(probe, 0) && insideArea(feature, probe)) {
          covering.insert(feature.code);
        }
      }
      if (covering.size() != 1 || (found && *found != *covering.begin())) {
        return std::nullopt;
      }
      found = *covering.begin();
    }
    return found;
  }

  static std::array<std::uint8_t, 4> fillOf(std::uint16_t code, int zoom) {
    StyleCollection* style = VXEngineState::instance().currentStyle.load();
    const auto record = style == nullptr ? nullptr
                                         : style->findStyle(StyleCollection::StyleMap::Styles, code,
                                                            static_cast<std::uint16_t>(zoom));
    const GLColor colour = record != nullptr ? record->polygon.fillColor.value : GLColor{};
    const auto byte = [](float value) {
      return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
  }

 private:
  static bool insideArea(const ShapeFeature& feature, vec2<float> at) {
    int inside = 0;
    std::size_t first = 0;
    for (const std::uint16_t size : feature.rings) {
      if (first + size > feature.points.size()) {
        break;
      }
      inside ^= pointInPolygonScan(at.x, at.y, feature.points.data() + first, size);
      first += size;
    }
    return inside != 0;
  }

  static double distanceToLine(const ShapeFeature& feature, vec2<float> at) {
    double best = 1e30;
    for (std::size_t i = 1; i < feature.points.size(); ++i) {
      const vec2<float>& a = feature.points[i - 1];
      const vec2<float>& b = feature.points[i];
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double length = dx * dx + dy * dy;
      const double t = length > 0.0
                           ? std::clamp(((at.x - a.x) * dx + (at.y - a.y) * dy) / length, 0.0, 1.0)
                           : 0.0;
      best = std::min(best, std::hypot(a.x + t * dx - at.x, a.y + t * dy - at.y));
    }
    return best;
  }

  std::vector<ShapeFeature> features_;
};

TEST_F(MapViewPanPinchTest, APanMovesThePictureByItsWayInPixelsAndReportsEachStep) {
  showMapAt(monacoHarbour());
  makeFingers();
  mapView->settings()->setInertiaEnabled(false);
  mapView->setDelegate(&reports);
  const FramePixels before = frame();

  // Settling reads the log as it goes: the gesture's lines are taken from the whole log.
  const std::size_t logBefore = apiLog().size();
  fingers->pan({200, 300}, {140, 260}, 10, 0.3, 1, 0.2);
  ASSERT_TRUE(settle());
  const std::string lines = apiLog().substr(logBefore);
  const FramePixels after = frame();
  mapView->setDelegate(nullptr);

  // Points taken for pixels would show as half the way.
  const double atWay = agreementAtShift(before, after, -120, -80);
  EXPECT_GE(atWay, 0.95);
  EXPECT_LT(agreementAtShift(before, after, -60, -40), atWay);
  for (int dy = -8; dy <= 8; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      if (dx != 0 || dy != 0) {
        EXPECT_LT(agreementAtShift(before, after, -120 + dx, -80 + dy), atWay)
            << "shift off by " << dx << "," << dy;
      }
    }
  }

  int framesThatMoved = 0;
  for (const Transform& t : transforms(lines)) {
    framesThatMoved += t.panX != 0 || t.panY != 0 ? 1 : 0;
  }
  EXPECT_GE(framesThatMoved, 1);
  EXPECT_EQ(reports.count("start"), 1);
  EXPECT_EQ(reports.count("pan"), 10);
  EXPECT_EQ(reports.count("region"), framesThatMoved);
  EXPECT_EQ(reports.count("finished"), 1);
  EXPECT_EQ(reports.senders, std::set<TSMapView*>{mapView.get()});
}

TEST_F(MapViewPanPinchTest, APinchDoublingTheFingersDistanceDoublesAnAreasOffsetFromTheCentre) {
  showMapAt(monacoHarbour());
  makeFingers();
  mapView->settings()->setInertiaEnabled(false);
  const platform::Point centre{kWindowFrame.size.width / 2, kWindowFrame.size.height / 2};
  const vec2<double> origin = mercatorUnder(centre);
  const int zoom = static_cast<int>(std::lround(VX_GetZoom()));
  readShapeFeatures(origin, {zoom, zoom + 1});
  // The sea has its own probe, a building is no land area, and an area drawn translucent
  // reads its fill nowhere.
  const auto landArea = [zoom](std::uint16_t code) {
    return code != 1012 && code != 1020 && fillOf(code, zoom)[3] == 255 &&
           fillOf(code, zoom + 1)[3] == 255;
  };
  // Over the largest land area of the data.
  const ShapeFeature* largest = largestArea(landArea);
  ASSERT_NE(largest, nullptr);
  const vec2<double> over = mercatorToGPS(origin.x + (largest->min.x + largest->max.x) / 2.0,
                                          origin.y + (largest->min.y + largest->max.y) / 2.0);
  mapView->setVisibleRegion({{over.y, over.x}, static_cast<float>(zoom)});
  ASSERT_TRUE(settle());
  const vec2<double> middle = mercatorUnder(centre);
  // Mercator units per point at the starting zoom.
  const double unitsPerPoint = (mercatorUnder({centre.x + 100, centre.y}).x - middle.x) / 100;
  ASSERT_GT(unitsPerPoint, 0);
  const FramePixels before = frame();

  // An area interior this far from anything else before the pinch is twice as far after.
  const float margin = static_cast<float>(6 * unitsPerPoint);
  const auto pixelAt = [&](const FramePixels& pixels, platform::Point p) {
    return pixels.at(static_cast<int>(p.x * kScreenScale), static_cast<int>(p.y * kScreenScale));
  };
  std::optional<std::pair<platform::Point, std::uint16_t>> picked;
  for (double dy = -100; dy <= 100 && !picked; dy += 10) {
    for (double dx = -70; dx <= 70 && !picked; dx += 10) {
      if (std::hypot(dx, dy) < 40) {
        continue;
      }
      // Nothing of the road tiles, the labels or the icons lies on it: one colour all round.
      const auto colour = pixelAt(before, {centre.x + dx, centre.y + dy});
      bool bare = true;
      for (double ry = -6; ry <= 6 && bare; ry += 2) {
        for (double rx = -6; rx <= 6 && bare; rx += 2) {
          bare = within(pixelAt(before, {centre.x + dx + rx, centre.y + dy + ry}), colour, 2);
        }
      }
      if (!bare) {
        continue;
      }
      const vec2<double> at = mercatorUnder({centre.x + dx, centre.y + dy});
      const auto code = soleArea(
          vec2<float>(static_cast<float>(at.x - origin.x), static_cast<float>(at.y - origin.y)),
          margin);
      if (!code || !landArea(*code)) {
        continue;
      }
      // Where the point is to go reads something else before, so that only the pinch
      // brings the fill there.
      const std::array<std::uint8_t, 4> fill = fillOf(*code, zoom);
      const std::array<std::uint8_t, 3> rgb{fill[0], fill[1], fill[2]};
      if (within(colour, rgb, 2) &&
          !within(pixelAt(before, {centre.x + 2 * dx, centre.y + 2 * dy}), rgb, 2)) {
        picked = {{{dx, dy}, *code}};
      }
    }
  }
  ASSERT_TRUE(picked.has_value()) << "no bare area interior near the centre";
  const auto [offset, code] = *picked;
  SCOPED_TRACE(::testing::Message()
               << "area " << code << " at offset " << offset.x << "," << offset.y);

  fingers->twoFingerTurn(centre, 100, 200, 0, 0, 11, 0.3, 0.2);
  ASSERT_TRUE(settle());
  ASSERT_NEAR(VX_GetZoom() - zoom, 1.0, 0.01);
  const FramePixels after = frame();
  const std::array<std::uint8_t, 4> fill = fillOf(code, zoom + 1);
  const auto read = pixelAt(after, {centre.x + 2 * offset.x, centre.y + 2 * offset.y});
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(read[c], fill[c], 2) << "channel " << c;
  }
}

}  // namespace
