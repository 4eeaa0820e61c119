#include "tools/mapc/compile/SeaPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace mapc {

namespace {

struct Chain {
  std::vector<int64_t> ids;
  std::vector<OsmLocation> points;
};

// Positions on the box boundary, measured clockwise (north up) from the north-west corner.
class BoxBoundary {
 public:
  BoxBoundary(OsmLocation min, OsmLocation max) : min_(min), max_(max) {
    width_ = static_cast<double>(max.lon) - min.lon;
    height_ = static_cast<double>(max.lat) - min.lat;
  }

  double perimeter() const { return 2 * (width_ + height_); }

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
  void appendCorners(double from, double to, std::vector<OsmLocation>& out) const {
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

 private:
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

}  // namespace

std::vector<std::vector<OsmLocation>> seaRings(const MapFeatures& features, size_t& unusable) {
  unusable = 0;
  if (!features.hasBox) {
    return {};
  }
  const BoxBoundary boundary(features.boxMin, features.boxMax);
  std::vector<Chain> open;
  std::vector<std::vector<OsmLocation>> islands;
  for (Chain& chain : joinedCoastline(features)) {
    if (chain.ids.front() == chain.ids.back()) {
      chain.points.pop_back();
      if (chain.points.size() >= 3) {
        islands.push_back(std::move(chain.points));
      }
    } else {
      open.push_back(std::move(chain));
    }
  }
  if (open.empty()) {
    return {};
  }
  // From each chain's end, go clockwise along the box to the nearest chain start.
  std::vector<std::vector<OsmLocation>> rings;
  std::vector<bool> used(open.size(), false);
  for (size_t first = 0; first < open.size(); ++first) {
    if (used[first]) {
      continue;
    }
    std::vector<OsmLocation> ring;
    size_t current = first;
    for (size_t steps = 0; steps <= open.size(); ++steps) {
      used[current] = true;
      const Chain& chain = open[current];
      ring.insert(ring.end(), chain.points.begin(), chain.points.end());
      const double exit = boundary.positionOf(chain.points.back());
      size_t next = open.size();
      double best = boundary.perimeter() + 1;
      for (size_t j = 0; j < open.size(); ++j) {
        if (used[j] && j != first) {
          continue;
        }
        const double entry = boundary.positionOf(open[j].points.front());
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
      ring.push_back(boundary.pointAt(exit));
      const double entry = boundary.positionOf(open[next].points.front());
      boundary.appendCorners(exit, entry, ring);
      ring.push_back(boundary.pointAt(entry));
      if (next == first) {
        rings.insert(rings.begin(), std::move(ring));
        ring.clear();
        break;
      }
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
