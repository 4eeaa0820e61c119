#include "shared/vxcc/positioning/smoothing/AutoZoom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

#include "shared/vxcc/base/projection/ZoomLevelScale.h"

namespace {

// The spans below, within and above a category's speed range.
struct Spans {
  float below;
  float within;
  float above;
};

// The largest maximum among the bands entered so far whose minimum ranks at or below a rank,
// in logarithmic time: a table of 10^5 bands is checked band against earlier band without
// their square.
class PrefixMaximum {
 public:
  explicit PrefixMaximum(std::size_t size) : tree_(size + 1, std::nanf("")) {}

  void enter(std::size_t rank, float value) {
    for (std::size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) {
      tree_[i] = larger(tree_[i], value);
    }
  }
  // NaN while no band of that rank or below was entered.
  float upTo(std::size_t rank) const {
    float best = std::nanf("");
    for (std::size_t i = rank + 1; i > 0; i -= i & (~i + 1)) {
      best = larger(best, tree_[i]);
    }
    return best;
  }

 private:
  static float larger(float held, float value) {
    return std::isnan(held) || value > held ? value : held;
  }

  std::vector<float> tree_;
};

bool usable(const VXZoomLevelsForSpeed& band) {
  return !std::isnan(band.zoomLevel) && band.minSpeed <= band.maxSpeed;
}

}  // namespace

float roadCategorySpan(int32_t adviceDistance, float speedKmh, char category) {
  // Above the category's upper speed the span grows by a tenth per km/h, up to a limit.
  const auto rising = [speedKmh](double upper, double base, double limit) {
    return static_cast<float>(
        std::min(limit, (static_cast<double>(speedKmh) - upper) * 0.1 + base));
  };
  float lower = 0.0f;
  float upper = 0.0f;
  Spans spans{};
  switch (category) {
    case 'A':
      lower = 70.0f;
      upper = 100.0f;
      spans = adviceDistance <= 1400   ? Spans{2.0f, 3.5f, 4.0f}
              : adviceDistance <= 3000 ? Spans{3.0f, 4.0f, rising(100.0, 4.0, 10.0)}
                                       : Spans{3.5f, 5.0f, rising(100.0, 5.0, 10.0)};
      break;
    case 'B':
      lower = 50.0f;
      upper = 80.0f;
      spans = adviceDistance < 376     ? Spans{1.8f, 2.0f, 3.5f}
              : adviceDistance <= 1200 ? Spans{2.0f, 2.5f, 3.5f}
                                       : Spans{2.5f, 3.5f, rising(80.0, 3.5, 8.0)};
      break;
    case 'S':
      lower = 30.0f;
      upper = 70.0f;
      spans = adviceDistance <= 250   ? Spans{1.0f, 1.2f, 2.5f}
              : adviceDistance <= 790 ? Spans{1.5f, 1.5f, 2.5f}
                                      : Spans{1.5f, 2.5f, rising(70.0, 2.5, 6.0)};
      break;
    default:
      return 3.0f;
  }
  if (speedKmh < lower) {
    return spans.below;
  }
  if (speedKmh <= upper) {
    return spans.within;
  }
  // A speed that is not a number lands here, on the limit.
  return spans.above;
}

float roadCategoryZoom(int32_t adviceDistance, float speedKmh, char category) {
  const float span = roadCategorySpan(adviceDistance, speedKmh, category);
  const float zoom = std::log2(1.0f / (0.75f * span) / zoomLevelScale(0));
  return std::clamp(zoom, 17.5f, 18.5f);
}

std::optional<std::vector<VXZoomLevelsForSpeed>> speedZoomTable(
    const std::vector<VXZoomLevelsForSpeed>& levels, float minZoom, float maxZoom) {
  std::vector<float> minima;
  for (const VXZoomLevelsForSpeed& band : levels) {
    if (usable(band)) {
      minima.push_back(band.minSpeed);
    }
  }
  if (minima.empty()) {
    return std::nullopt;
  }
  std::sort(minima.begin(), minima.end());
  minima.erase(std::unique(minima.begin(), minima.end()), minima.end());

  // In input order: a band inside an earlier one (whose minimum is not higher and whose maximum
  // is not lower) adds nothing.
  std::vector<VXZoomLevelsForSpeed> table;
  PrefixMaximum earlier(minima.size());
  for (const VXZoomLevelsForSpeed& band : levels) {
    if (!usable(band)) {
      continue;
    }
    const auto rank = static_cast<std::size_t>(
        std::lower_bound(minima.begin(), minima.end(), band.minSpeed) - minima.begin());
    const float widest = earlier.upTo(rank);
    if (std::isnan(widest) || widest < band.maxSpeed) {
      table.push_back({band.minSpeed, band.maxSpeed, std::clamp(band.zoomLevel, minZoom, maxZoom)});
    }
    earlier.enter(rank, band.maxSpeed);
  }

  // The bounds are numbers here, so this is a strict weak order.
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) {
    return std::tie(a.minSpeed, a.maxSpeed) < std::tie(b.minSpeed, b.maxSpeed);
  });
  for (std::size_t i = 1; i < table.size(); ++i) {
    table[i].minSpeed = std::max(table[i].minSpeed, table[i - 1].maxSpeed);
  }
  return table;
}

float zoomForSpeed(const std::vector<VXZoomLevelsForSpeed>& table, float speedKmh) {
  for (auto band = table.rbegin(); band != table.rend(); ++band) {
    if (band->minSpeed <= speedKmh) {
      return band->zoomLevel;
    }
  }
  return kDefaultAutoZoom;
}
