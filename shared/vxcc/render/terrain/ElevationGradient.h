#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The colours shaded terrain takes by height: entry i (R, G, B, A bytes 4i..4i+3 of the
// channel list read from "gradient.txt") colours the heights from 2i up to 2i + 2 metres.
class ElevationGradient {
 public:
  using Entry = std::array<uint8_t, 4>;

  // A view of the channel list, which must outlive it; trailing channels of an incomplete
  // entry are ignored.
  explicit ElevationGradient(const std::vector<uint8_t>& channels) : channels_(&channels) {}
  // The list the renderer's GL set-up read.
  static ElevationGradient current();

  std::size_t size() const { return channels_->size() / 4; }
  // The entry of a height, clamped into the table (NaN takes the first); opaque white for a
  // table without entries, so terrain keeps the colours of the map drawn on it.
  Entry entryForHeight(float metres) const;

 private:
  const std::vector<uint8_t>* channels_;
};
