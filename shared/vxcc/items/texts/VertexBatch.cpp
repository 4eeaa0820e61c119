#include "shared/vxcc/items/texts/VertexBatch.h"

#include <cstddef>

namespace {

constexpr std::size_t kCoordinateSize = 2;
constexpr std::size_t kColourSize = 4;

// The last `size` values of `destination` again, then the first `size` of `source`, then all
// of `source`. Both hold at least `size` values.
template <typename T>
void joinStrip(std::vector<T>& destination, const std::vector<T>& source, std::size_t size) {
  destination.reserve(destination.size() + 2 * size + source.size());
  const std::size_t last = destination.size() - size;
  for (std::size_t i = 0; i < size; ++i) {
    destination.push_back(destination[last + i]);
  }
  destination.insert(destination.end(), source.begin(),
                     source.begin() + static_cast<std::ptrdiff_t>(size));
  destination.insert(destination.end(), source.begin(), source.end());
}

}  // namespace

int VertexBatch::appendStrip(VertexBatch& destination, const VertexBatch& source,
                             int positionSize) {
  if (positionSize <= 0) {
    return 0;
  }
  if (&destination == &source) {
    // A strip joined onto itself: the source must not grow while it is read.
    const VertexBatch copy = source;
    return appendStrip(destination, copy, positionSize);
  }
  const auto positions = static_cast<std::size_t>(positionSize);
  if ((destination.colours.empty() && !source.colours.empty()) ||
      destination.colours.size() < kColourSize || source.colours.size() < kColourSize ||
      destination.positions.size() < positions || source.positions.size() < positions ||
      destination.textureCoordinates.size() < kCoordinateSize ||
      source.textureCoordinates.size() < kCoordinateSize) {
    return 0;
  }
  joinStrip(destination.positions, source.positions, positions);
  joinStrip(destination.textureCoordinates, source.textureCoordinates, kCoordinateSize);
  joinStrip(destination.colours, source.colours, kColourSize);
  return 1;
}
