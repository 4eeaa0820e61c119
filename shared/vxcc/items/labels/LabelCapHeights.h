#pragma once

#include <cstdint>

class TextureFont;

// The process-wide cap heights of the label fonts, by font index (the engine state's table).
// Only the rendering thread reads and fills it; the style switches zero it.
namespace LabelCapHeights {

// True when the index has a slot in the table.
bool inTable(int32_t fontIndex);
// The slot's value, 0 while unmeasured or for an index outside the table.
int32_t lookup(int32_t fontIndex);
// Height of the box of "T" in the font, plus 1.
int32_t measure(TextureFont& font);
// Fills the slot from the font when it is 0; an index outside the table is left alone.
void fill(int32_t fontIndex, TextureFont& font);
}  // namespace LabelCapHeights
