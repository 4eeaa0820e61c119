#include "shared/vxcc/base/geometry/CrackFreeStrip.h"

#include "shared/vxcc/base/geometry/ScanlineSweep.h"
#include "shared/vxcc/base/geometry/TrapezoidStrip.h"

namespace {

struct PlainStripEmitter {
  std::vector<float>& strip;

  void band(int yp, int yc, const std::vector<float>& upper, const std::vector<float>& lower) {
    forEachCrossingPair(upper, lower, [&](float a0, float a1, float b0, float b1) {
      appendTrapezoidToStrip(strip, 2, static_cast<float>(yp), static_cast<float>(yc), a0, a1, b0,
                             b1);
    });
  }
};

void appendPoint(std::vector<float>& out, const vec2<float>& p) {
  out.push_back(p.x);
  out.push_back(p.y);
}

}  // namespace

void buildCrackFreePolygonStrip(std::vector<float>& out, const vec2<int>* points, int ringCount,
                                const std::uint16_t* ringSizes) {
  std::vector<float> stripFloats;
  PlainStripEmitter emitter{stripFloats};
  runScanlineSweep(points, RingLayout::multiRing(ringCount, ringSizes), emitter);
  const std::size_t m = stripFloats.size() / 2;
  if (m < 4) {
    return;
  }
  const auto s = [&](std::size_t v) {
    return vec2<float>(stripFloats[2 * v], stripFloats[2 * v + 1]);
  };

  // Every strip corner, each run of repeated vertices once, in strip order.
  std::vector<vec2<float>> corners;
  for (std::size_t v = 1; v < m; ++v) {
    if (!(s(v) == s(v - 1))) {
      corners.push_back(s(v));
    }
  }

  for (std::size_t v = 1; v + 3 <= m; ++v) {
    const vec2<float> current = s(v);
    const vec2<float> next = s(v + 1);
    appendPoint(out, current);
    if (current.x == next.x || current.y != next.y) {
      continue;
    }
    // A horizontal edge: split its triangle at every corner strictly inside it. Only
    // edges running toward larger x can match.
    std::size_t c = 0;
    while (c + 1 < corners.size()) {
      const vec2<float> p = corners[c];
      if (p.y == current.y && current.x < p.x && p.x < next.x) {
        if (s(v - 1).y != current.y) {
          // The lower edge of a trapezoid: the corner is used up.
          appendPoint(out, s(v - 1));
          appendPoint(out, p);
          corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(c));
        } else if (s(v + 2).y != next.y) {
          // The upper edge, preceded by the doubled corner on the same line.
          appendPoint(out, p);
          appendPoint(out, s(v + 2));
        }
      }
      ++c;
    }
  }
  appendPoint(out, s(m - 2));
}
