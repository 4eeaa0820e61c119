#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A colour gradient file: one channel value (0 to 255) a line, optionally followed by one
// word that is not read. Lines of anything else, and values outside a byte, are logged
// and left out.
namespace GradientFile {
// Lines longer than this are not values.
inline constexpr std::size_t kMaxLineBytes = 100;
// No gradient needs more channels; the rest of a larger file is not read.
inline constexpr std::size_t kMaxValues = 65536;
}  // namespace GradientFile

// Empties `list` and fills it from the file; false, the list untouched, when the file
// cannot be opened.
bool readGradientChannelFile(std::vector<uint8_t>& list, const std::string& path);
