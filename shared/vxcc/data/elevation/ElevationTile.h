#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One elevation tile file: 513 x 513 height samples of one square of the world, row by row
// from its north-west corner (rows southward, columns eastward; the last row and column lie
// on the edges shared with the neighbours).
//
// The file is the engine's LZMA container of 513 x 513 signed 16-bit little-endian deltas
// d[r][c] against the prediction h[r-1][c] + h[r][c-1] - h[r-1][c-1] (missing neighbours 0);
// the height is 4 * h metres. The files come from the map data service, so the decoder takes
// nothing on trust: a stream that does not expand to exactly the samples' size, or whose
// heights leave the 16-bit range of metres (deltas that wrap), does not decode.
class ElevationTile {
 public:
  static constexpr int32_t kSide = 513;
  static constexpr std::size_t kSampleCount = static_cast<std::size_t>(kSide) * kSide;
  // The expanded size; also the most bytes of a tile file that are read.
  static constexpr std::size_t kBytes = kSampleCount * 2;
  // Mercator units between two samples of a level-1 tile; the read's weights are 64ths.
  static constexpr int32_t kSpacingSteps = 64;

  // Heights in metres, row by row.
  using Samples = std::vector<int16_t>;

  enum class Read {
    kDecoded,
    kAbsent,      // no file there
    kUnreadable,  // something else stands there (a folder), or reading failed
    kDamaged,     // the file does not decode
  };

  // Expands and decodes a tile file's bytes; false (samples unspecified) when they do not
  // decode.
  static bool decode(const uint8_t* bytes, std::size_t length, Samples& metres);
  // Reads at most kBytes of the file and decodes them.
  static Read readFile(const std::string& path, Samples& metres);

  // The height between the samples [row][column] and [row + 1][column + 1], fx and fy
  // 64ths of the spacing east and south of the first: bilinear, as a float. Row and
  // column are at most kSide - 2, fx and fy within 0..63.
  static float heightAt(const Samples& metres, int32_t column, int32_t row, int32_t fx, int32_t fy);
};
