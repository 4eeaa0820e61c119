/*
 * Cuts the badge glyphs out of a fixed pixel table of the digit strip and maps characters to table
 * indices. The frame's badges are kept as three parallel vectors that addBadge grows together and
 * clearBadges empties together.
 */
#include "shared/vxcc/overlays/clusters/ClusterBadgeBatch.h"

#include <utility>

namespace {

// Left, top, right, bottom of each glyph in the strip, in table order.
constexpr std::array<std::array<int, 4>, ClusterBadgeBatch::kGlyphCount> kGlyphRects{{
    {0, 6, 41, 58},
    {49, 6, 81, 58},
    {89, 6, 126, 58},
    {132, 6, 168, 58},
    {174, 6, 214, 58},
    {219, 6, 254, 58},
    {260, 6, 299, 58},
    {303, 6, 342, 58},
    {345, 6, 385, 58},
    {388, 6, 427, 58},
    {435, 6, 479, 58},
}};

}  // namespace

// For example '7' gives 7 and '+' gives 10; letters, spaces and '-' give -1, and the drawing skips
// those characters.
int ClusterBadgeBatch::glyphIndex(char character) {
  if (character == '+') {
    return kPlusGlyph;
  }
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  return -1;
}

// Clearing first means a repeated call still leaves exactly one entry per glyph.
void ClusterBadgeBatch::fillGlyphTable() {
  glyphQuads.clear();
  glyphTexRects.clear();
  for (const auto& [left, top, right, bottom] : kGlyphRects) {
    // The quad's left is 0, so the third value is the width: the first entry gives width 41, top 6
    // and bottom 58.
    glyphQuads.push_back({0.0f, static_cast<float>(top), static_cast<float>(right - left),
                          static_cast<float>(bottom)});
    // Dividing by the strip size gives texture coordinates; for the first entry, u runs 0 to
    // 41/512, with bottom v 58/64 = 0.90625 and top v 6/64 = 0.09375.
    glyphTexRects.push_back(
        {static_cast<float>(left) / kStripWidth, static_cast<float>(bottom) / kStripHeight,
         static_cast<float>(right) / kStripWidth, static_cast<float>(top) / kStripHeight});
  }
}

// Index i of each of the three vectors describes the same badge.
void ClusterBadgeBatch::addBadge(vec2<float> offset, std::string text, float scale) {
  positions.push_back(offset);
  texts.push_back(std::move(text));
  scales.push_back(scale);
}

void ClusterBadgeBatch::clearBadges() {
  positions.clear();
  texts.clear();
  scales.clear();
}
