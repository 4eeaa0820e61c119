#include "tools/mapc/compile/SeaPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace mapc {

namespace {

using Line = std::vector<OsmLocation>;

struct Chain {
  std::vector<int64_t> ids;
  Line points;
};

// Positions on the box boundary, measured clockwise (north up) from the north-west corner.
class BoxBoundary {
 public:
  BoxBoundary(OsmLocation min, OsmLocation max) : min_(min), max_(max) {
    width_ = static_cast<double>(max.lon) - min.lon;
    height_ = static_cast<double>(max.lat) - min.lat;
  }

  double perimeter() const { return 2 * (width_ + height_); }

  // Edges included.
  bool contains(OsmLocation p) const {
    return p.lon >= min_.lon && p.lon <= max_.lon && p.lat >= min_.lat && p.lat <= max_.lat;
  }

  // The perimeter position of the boundary point nearest to `p`.
  double positionOf(OsmLocation p) const {
    const double toNorth = max_.lat - static_cast<double>(p.lat);
    const double toEast = max_.lon - static_cast<double>(p.lon);
    const double toSouth = p.lat - static_cast<double>(min_.lat);
    const double toWest = p.lon - static_cast<double>(min_.lon);
    const double nearest = std::min({toNorth, toEast, toSouth, toWest});
    const double x = std::clamp(p.lon - static_cast<double>(min_.lon), 0.0, width_);
    const double y = std::clamp(max_.lat - static_cast<double>(p.lat), 0.0, height_);
    if (nearest == toNorth) {
      return x;
    }
    if (nearest == toEast) {
      return width_ + y;
    }
    if (nearest == toSouth) {
      return width_ + height_ + (width_ - x);
    }
    return 2 * width_ + height_ + (height_ - y);
  }

  OsmLocation pointAt(double t) const {
    const auto at = [](double lon, double lat) {
      return OsmLocation{static_cast<int32_t>(lon), static_cast<int32_t>(lat)};
    };
    if (t <= width_) {
      return at(min_.lon + t, max_.lat);
    }
    if (t <= width_ + height_) {
      return at(max_.lon, max_.lat - (t - width_));
    }
    if (t <= 2 * width_ + height_) {
      return at(max_.lon - (t - width_ - height_), min_.lat);
    }
    return at(min_.lon, min_.lat + (t - 2 * width_ - height_));
  }

  // The corners passed going clockwise from `from` to `to`.
  void appendCorners(double from, double to, Line& out) const {
    const double corners[4] = {width_, width_ + height_, 2 * width_ + height_, perimeter()};
    const double span = std::fmod(to - from + perimeter(), perimeter());
    for (int lap = 0; lap < 2; ++lap) {
      for (const double corner : corners) {
        const double c = corner + lap * perimeter();
        if (c > from && c - from < span) {
          out.push_back(pointAt(std::fmod(c, perimeter())));
        }
      }
    }
  }

  // The box itself, clockwise.
  Line ring() const { return {{min_.lon, max_.lat}, max_, {max_.lon, min_.lat}, min_}; }

  // The parts of `line` inside the box, each from where it comes in to where it goes out; a
  // part keeps the line's own end where that lies inside. Crossings are rounded onto the
  // boundary.
  std::vector<Line> partsInside(const Line& line) const {
    std::vector<Line> parts;
    Line part;
    const auto finish = [&] {
      if (part.size() >= 2) {
        parts.push_back(std::move(part));
      }
      part.clear();
    };
    for (size_t i = 1; i < line.size(); ++i) {
      double enter = 0;
      double leave = 1;
      if (!clip(line[i - 1], line[i], enter, leave)) {
        finish();
        continue;
      }
      const OsmLocation from = along(line[i - 1], line[i], enter);
      const OsmLocation to = along(line[i - 1], line[i], leave);
      if (part.empty() || enter > 0) {
        finish();
        part.push_back(from);
      }
      if (!(to == part.back())) {
        part.push_back(to);
      }
      if (leave < 1) {
        finish();
      }
    }
    finish();
    return parts;
  }

 private:
  // Narrows [enter, leave] to the part of the segment a-b inside the box (Liang-Barsky);
  // false when none is.
  bool clip(OsmLocation a, OsmLocation b, double& enter, double& leave) const {
    const double dx = static_cast<double>(b.lon) - a.lon;
    const double dy = static_cast<double>(b.lat) - a.lat;
    const double toward[4] = {-dx, dx, -dy, dy};
    const double room[4] = {
        static_cast<double>(a.lon) - min_.lon, static_cast<double>(max_.lon) - a.lon,
        static_cast<double>(a.lat) - min_.lat, static_cast<double>(max_.lat) - a.lat};
    for (int side = 0; side < 4; ++side) {
      if (toward[side] == 0) {
        if (room[side] < 0) {
          return false;
        }
      } else if (toward[side] < 0) {
        enter = std::max(enter, room[side] / toward[side]);
      } else {
        leave = std::min(leave, room[side] / toward[side]);
      }
    }
    return enter <= leave;
  }

  OsmLocation along(OsmLocation a, OsmLocation b, double t) const {
    if (t <= 0) {
      return a;
    }
    if (t >= 1) {
      return b;
    }
    const auto lon =
        static_cast<int32_t>(std::lround(a.lon + (static_cast<double>(b.lon) - a.lon) * t));
    const auto lat =
        static_cast<int32_t>(std::lround(a.lat + (static_cast<double>(b.lat) - a.lat) * t));
    return {std::clamp(lon, min_.lon, max_.lon), std::clamp(lat, min_.lat, max_.lat)};
  }

  OsmLocation min_;
  OsmLocation max_;
  double width_ = 0;
  double height_ = 0;
};

std::vector<Chain> joinedCoastline(const MapFeatures& features) {
  std::vector<Chain> chains;
  for (const MapWay& way : features.ways) {
    const char* natural = way.tags.get("natural");
    if (natural != nullptr && std::strcmp(natural, "coastline") == 0) {
      chains.push_back({way.nodeIds, way.locations});
    }
  }
  // Join a chain ending where another starts until nothing joins any more.
  bool joined = true;
  while (joined) {
    joined = false;
    std::map<int64_t, size_t> starts;
    for (size_t i = 0; i < chains.size(); ++i) {
      if (chains[i].ids.front() != chains[i].ids.back()) {
        starts.emplace(chains[i].ids.front(), i);
      }
    }
    for (size_t i = 0; i < chains.size() && !joined; ++i) {
      Chain& chain = chains[i];
      if (chain.ids.front() == chain.ids.back()) {
        continue;
      }
      const auto next = starts.find(chain.ids.back());
      if (next == starts.end() || next->second == i) {
        continue;
      }
      Chain& tail = chains[next->second];
      chain.ids.insert(chain.ids.end(), tail.ids.begin() + 1, tail.ids.end());
      chain.points.insert(chain.points.end(), tail.points.begin() + 1, tail.points.end());
      chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(next->second));
      joined = true;
    }
  }
  return chains;
}

// The closed ring turned to start (and end) at its point `first`.
Line startingAt(const Line& closed, size_t first) {
  Line turned(closed.begin() + static_cast<std::ptrdiff_t>(first), closed.end() - 1);
  turned.insert(turned.end(), closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(first));
  turned.push_back(closed[first]);
  return turned;
}

}  // namespace

std::vector<std::vector<OsmLocation>> seaRings(const MapFeatures& features, size_t& unusable) {
  unusable = 0;
  if (!features.hasBox) {
    return {};
  }
  const BoxBoundary boundary(features.boxMin, features.boxMax);
  // The coastline inside the box: parts from the box's edge (or a loose end) to its edge (or
  // a loose end), and whole islands.
  std::vector<Line> open;
  std::vector<Line> islands;
  for (const Chain& chain : joinedCoastline(features)) {
    const Line& points = chain.points;
    Line line = points;
    if (chain.ids.front() == chain.ids.back()) {
      const auto outside = std::find_if(points.begin(), points.end(),
                                        [&](OsmLocation p) { return !boundary.contains(p); });
      if (outside == points.end()) {
        if (points.size() >= 4) {
          islands.emplace_back(points.begin(), points.end() - 1);
        }
        continue;
      }
      // Cut where the ring is outside, so that no part of it runs through the cut.
      line = startingAt(points, static_cast<size_t>(outside - points.begin()));
    }
    for (Line& part : boundary.partsInside(line)) {
      open.push_back(std::move(part));
    }
  }
  if (open.empty()) {
    // Islands alone lie in the sea that fills the box.
    if (islands.empty()) {
      return {};
    }
    islands.insert(islands.begin(), boundary.ring());
    return islands;
  }
  // Water lies right of the coastline: from each part's end, go clockwise along the box to
  // the nearest part's start.
  std::vector<Line> rings;
  std::vector<bool> used(open.size(), false);
  for (size_t first = 0; first < open.size(); ++first) {
    if (used[first]) {
      continue;
    }
    Line ring;
    const auto add = [&ring](OsmLocation p) {
      if (ring.empty() || !(ring.back() == p)) {
        ring.push_back(p);
      }
    };
    size_t current = first;
    for (size_t steps = 0; steps <= open.size(); ++steps) {
      used[current] = true;
      const Line& part = open[current];
      for (const OsmLocation& p : part) {
        add(p);
      }
      const double exit = boundary.positionOf(part.back());
      size_t next = open.size();
      double best = boundary.perimeter() + 1;
      for (size_t j = 0; j < open.size(); ++j) {
        if (used[j] && j != first) {
          continue;
        }
        const double entry = boundary.positionOf(open[j].front());
        const double distance =
            std::fmod(entry - exit + boundary.perimeter(), boundary.perimeter());
        if (distance < best) {
          best = distance;
          next = j;
        }
      }
      if (next == open.size()) {
        break;
      }
      add(boundary.pointAt(exit));
      const double entry = boundary.positionOf(open[next].front());
      boundary.appendCorners(exit, entry, ring);
      if (next == first) {
        const OsmLocation start = boundary.pointAt(entry);
        if (!(start == ring.front())) {
          add(start);
        }
        rings.insert(rings.begin(), std::move(ring));
        ring.clear();
        break;
      }
      add(boundary.pointAt(entry));
      current = next;
    }
    if (!ring.empty()) {
      ++unusable;
    }
  }
  if (rings.empty()) {
    return {};
  }
  rings.insert(rings.end(), islands.begin(), islands.end());
  return rings;
}

}  // namespace mapc
