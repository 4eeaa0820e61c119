// The walked trail through the flat interface over Monaco: recording, the line, dot and
// pedestrian drawings read back against the map beneath, and the API's log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shared/vxcc/interface/overlays/VXTrailInterface.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/VXStyle.h"
#include "tests/shared/vxcc/interface/overlays/TrailEngineFixture.h"

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// The largest difference over red, green and blue; alpha is ignored, so a read-back pixel compares
// whatever its alpha.
int channelDistance(const Pixel& a, const Pixel& b) {
  int worst = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    worst = std::max(worst, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
  }
  return worst;
}

// Each float channel is scaled to 0 to 255 and rounded; alpha is always 255.
Pixel rgb(const GLColor& colour) {
  return {static_cast<std::uint8_t>(std::lround(colour.r * 255.0f)),
          static_cast<std::uint8_t>(std::lround(colour.g * 255.0f)),
          static_cast<std::uint8_t>(std::lround(colour.b * 255.0f)), 255};
}

// Projects p onto the line through a and b and clamps t to 0..1 so the nearest point stays on the
// segment; a zero-length segment gives t 0, the distance to a. Example: a (0,0), b (10,0), p
// (15,3) gives t 1.5, clamped to 1, so hypot(5,3), about 5.83.
float distanceToSegment(vec2<float> p, vec2<float> a, vec2<float> b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float squared = dx * dx + dy * dy;
  float t = squared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class TrailGLTest : public TrailEngineFixture {
 protected:
  // The recorded trail on screen, one polyline per segment.
  std::vector<std::vector<vec2<float>>> screenTrail() {
    std::vector<std::vector<vec2<float>>> lines;
    // The segments are read under the trail's own mutex, the same lock the dirty counts below
    // take.
    std::lock_guard held(trail().mutex());
    for (const TrailSegment& segment : trail().segments) {
      lines.emplace_back();
      for (std::size_t i = 0; i < segment.offsets.size(); ++i) {
        const vec2<double> p = segment.point(i);
        lines.back().push_back(toScreen(p.x, p.y));
      }
    }
    return lines;
  }

  // Midpoints of trail segments at least `length` pixels long, inside the view, and
  // `clearance` pixels from every other piece of the trail; with the unit normal.
  struct AxisPoint {
    vec2<float> at;
    vec2<float> normal;
    vec2<float> from;
    vec2<float> to;
  };
  // A piece adjoining this one shares an end with it, len/2 from the midpoint, so a piece passes
  // only if longer than twice `clearance`: with 16 and 10 that means over 20 pixels.
  std::vector<AxisPoint> clearMidpoints(float length, float clearance) {
    const auto lines = screenTrail();
    std::vector<AxisPoint> found;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      for (std::size_t i = 1; i < lines[l].size(); ++i) {
        const vec2<float> a = lines[l][i - 1];
        const vec2<float> b = lines[l][i];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        const vec2<float> m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        if (len < length || m.x < 20 || m.y < 20 || m.x > kSide - 20 || m.y > kSide - 20) {
          continue;
        }
        bool clear = true;
        for (std::size_t k = 0; k < lines.size() && clear; ++k) {
          for (std::size_t j = 1; j < lines[k].size() && clear; ++j) {
            if (k == l && j == i) {
              continue;
            }
            clear = distanceToSegment(m, lines[k][j - 1], lines[k][j]) > clearance;
          }
        }
        if (clear) {
          // The direction rotated a quarter turn and divided by len gives a unit normal.
          found.push_back({m, {-(b.y - a.y) / len, (b.x - a.x) / len}, a, b});
        }
      }
    }
    return found;
  }

  static Pixel at(const platform::RGBAImage& image, vec2<float> p) {
    // Rounds to the nearest pixel rather than truncating, so a point at 12.6 reads pixel 13.
    return image.pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  }

  std::string apiLog() { return readWholeFile(monaco.scratch() / "logs/VX_API.appLog"); }
};

// With logging off the walk leaves nothing; once on, the same position twice keeps a single
// offset.
TEST_F(TrailGLTest, PositionsAreKeptOnlyWhileLogging) {
  VX_SetLogTrail(0);
  logWalk();
  EXPECT_TRUE(trail().segments.empty());
  VX_SetLogTrail(1);
  trail().logPosition(walk[0].x, walk[0].y);
  trail().logPosition(walk[0].x, walk[0].y);
  ASSERT_EQ(trail().segments.size(), 1u);
  EXPECT_EQ(trail().segments[0].offsets.size(), 1u);
  // A jump of 600 units opens a second segment whose origin is the new position.
  trail().logPosition(walk[0].x + 600.0, walk[0].y);
  ASSERT_EQ(trail().segments.size(), 2u);
  EXPECT_EQ(trail().segments[1].originX, walk[0].x + 600.0);
  VX_ClearTrail();
  EXPECT_TRUE(trail().segments.empty());
}

TEST_F(TrailGLTest, LineDotsAndPedestrianDrawingsOverTheMapBeneath) {
  VX_SetLogTrail(1);
  logWalk();
  const platform::RGBAImage beneath = frame("trail-beneath.png");

  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  VX_SetShowTrail(1);
  VX_SetTrailType(0, red, 4);
  const platform::RGBAImage line = frame("trail-line.png");
  const auto midpoints = clearMidpoints(16.0f, 10.0f);
  ASSERT_FALSE(midpoints.empty());
  for (const AxisPoint& p : midpoints) {
    // The axis pixel is red, and 4 pixels to either side along the normal the frame matches the
    // map beneath, so the 4-wide line stays inside that.
    EXPECT_LE(channelDistance(at(line, p.at), Pixel{255, 0, 0, 255}), 2) << p.at.x << "," << p.at.y;
    for (const float side : {-4.0f, 4.0f}) {
      const vec2<float> off{p.at.x + side * p.normal.x, p.at.y + side * p.normal.y};
      EXPECT_LE(channelDistance(at(line, off), at(beneath, off)), 2) << off.x << "," << off.y;
    }
  }
  // Sizes out of range keep 4.
  VX_SetTrailType(0, nullptr, 0);
  // Both 0 and 11 are refused, so the size set above stays.
  VX_SetTrailType(0, nullptr, 11);
  EXPECT_EQ(trail().size(), 4u);

  // Dots 12 pixels apart along the trail, each about 8 pixels across: the axis is walked
  // pixel by pixel of its length and split into blue runs and the map beneath.
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  VX_SetTrailType(1, blue, 6);
  EXPECT_EQ(trail().size(), 6u);
  const platform::RGBAImage dots = frame("trail-dots.png");
  std::vector<int> periods;
  std::vector<int> runLengths;
  for (const auto& polyline : screenTrail()) {
    float walked = 0.0f;
    float lastStart = -1.0f;
    int runLength = 0;
    bool inRun = false;
    for (std::size_t i = 1; i < polyline.size(); ++i) {
      const vec2<float> a = polyline[i - 1];
      const vec2<float> b = polyline[i];
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      // One step per pixel of the piece, with walked counting every step; a point within 10 pixels
      // of the frame's edge ends the current run and forgets the last start, so no period spans
      // the edge.
      for (float s = 0.0f; s < len; s += 1.0f, walked += 1.0f) {
        const vec2<float> p{a.x + (b.x - a.x) * s / len, a.y + (b.y - a.y) * s / len};
        if (p.x < 10 || p.y < 10 || p.x > kSide - 10 || p.y > kSide - 10) {
          lastStart = -1.0f;
          inRun = false;
          continue;
        }
        const Pixel pixel = at(dots, p);
        // A pixel counts as blue when it is nearer blue than the map pixel beneath it.
        const bool isBlue =
            channelDistance(pixel, Pixel{0, 0, 255, 255}) < channelDistance(pixel, at(beneath, p));
        // Each new blue run after the first records the distance walked since the previous run
        // began, and that previous run's length.
        if (isBlue && !inRun) {
          if (lastStart >= 0.0f) {
            periods.push_back(static_cast<int>(std::lround(walked - lastStart)));
            runLengths.push_back(runLength);
          }
          lastStart = walked;
          runLength = 0;
        }
        runLength += isBlue ? 1 : 0;
        inRun = isBlue;
      }
      // The loop added ceil(len) whole steps; this takes the excess back so walked follows the
      // true length. Example: len 5.3 runs s 0 to 5, six steps, and 5.3 minus 6 removes 0.7.
      walked += len - std::ceil(len);
    }
  }
  ASSERT_GE(periods.size(), 10u);
  // Counts the values lying within `tolerance` of `centre`.
  const auto within = [](const std::vector<int>& values, int centre, int tolerance) {
    return std::count_if(values.begin(), values.end(),
                         [&](int v) { return std::abs(v - centre) <= tolerance; });
  };
  // Sharp corners of the walk bring dots closer along the screen than along the line.
  EXPECT_GE(within(periods, 12, 1) * 10, static_cast<long>(periods.size()) * 9);
  // At least nine in ten periods are 12 ± 1 and nine in ten runs 8 ± 2; multiplying by 10 keeps
  // the comparison in integers.
  EXPECT_GE(within(runLengths, 8, 2) * 10, static_cast<long>(runLengths.size()) * 9);

  // Pedestrian mode: the style's footway fill on the axis.
  VX_SetPedestrianTrail(1, 3);
  const platform::RGBAImage pedestrian = frame("trail-pedestrian.png");
  StyleCollection* style = VXEngineState::instance().currentStyle.load();
  // The fill colour of this record in the current style is the colour expected on the axis in
  // pedestrian mode.
  const auto record = style->findStyle(StyleCollection::StyleMap::Styles, 12, 17);
  ASSERT_NE(record, nullptr);
  const Pixel fill = rgb(record->line.fillColor.value);
  // The drawing follows the thinned walk, which may lie a pixel off the recorded axis.
  int checked = 0;
  for (const AxisPoint& p : clearMidpoints(16.0f, 10.0f)) {
    // The best match over the 3 by 3 pixels around the midpoint.
    int nearest = 255;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        nearest =
            std::min(nearest, channelDistance(at(pedestrian, {p.at.x + dx, p.at.y + dy}), fill));
      }
    }
    EXPECT_LE(nearest, 2) << p.at.x << "," << p.at.y;
    ++checked;
  }
  EXPECT_GT(checked, 0);

  // Level 15 stores 10 and marks every drawing; -1 then changes nothing.
  const auto dirtyCaches = [] {
    std::lock_guard held(trail().mutex());
    int dirty = 0;
    for (const TrailSegment& segment : trail().segments) {
      dirty += segment.renderCache != nullptr && segment.renderCache->dirty != 0 ? 1 : 0;
    }
    return dirty;
  };
  // The number of segments that have a cache at all, taken once after the pedestrian frame.
  const int caches = [] {
    std::lock_guard held(trail().mutex());
    return static_cast<int>(
        std::count_if(trail().segments.begin(), trail().segments.end(),
                      [](const TrailSegment& s) { return s.renderCache != nullptr; }));
  }();
  ASSERT_GT(caches, 0);
  // The pedestrian frame has built every cache, so none is marked.
  EXPECT_EQ(dirtyCaches(), 0);
  VX_SetPedestrianTrail(1, 15);
  EXPECT_EQ(trail().smoothing(), 10);
  EXPECT_EQ(dirtyCaches(), caches);
  // This frame rebuilds the marked drawings, so the zero after -1 shows that -1 marked none again.
  render();
  VX_SetPedestrianTrail(1, -1);
  EXPECT_EQ(trail().smoothing(), 10);
  EXPECT_EQ(dirtyCaches(), 0);
  // A new GL set-up builds every drawing again.
  ASSERT_EQ(gl->run([] { return VX_InitializeGL(1, 0, 0); }).value(), 0);
  EXPECT_EQ(dirtyCaches(), caches);

  VX_ClearTrail();
  EXPECT_TRUE(trail().segments.empty());
  const std::string log = apiLog();
  std::size_t position = 0;
  // Each line is searched from where the previous one was found, so the log must hold them in this
  // order.
  for (const char* line :
       {"VX_SetLogTrail 1", "VX_SetShowTrail 1", "VX_SetTrailType 0", "VX_SetTrailType 1",
        "VX_SetPedestrianTrail 1 3", "VX_SetPedestrianTrail 1 15", "VX_ClearTrail"}) {
    position = log.find(line, position);
    ASSERT_NE(position, std::string::npos) << line;
  }
}

}  // namespace
