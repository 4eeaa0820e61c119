/*
 * Builds name labels in two forms. The full constructor copies the style and layout inputs,
 * starting the display colours equal to the given text and halo colours and measuredFontId equal
 * to fontId; the measured form delegates to it and then stores the first line's measured box.
 */
#include "shared/vxcc/items/texts/MapLabel.h"

#include <utility>

MapLabel::MapLabel(std::string labelName, double x, double y, int64_t labelPriority,
                   int32_t labelPlaceKind, int32_t labelCategoryCode, const GLColor& text,
                   const GLColor& halo, int32_t labelFontId, float labelIconGap, float labelSpacing,
                   bool labelHasIcon, int32_t labelKind)
    : name(std::move(labelName)),
      measuredFontId(labelFontId),
      fontId(labelFontId),
      iconGap(labelIconGap),
      spacing(labelSpacing),
      kind(labelKind),
      priority(labelPriority),
      placeKind(labelPlaceKind),
      categoryCode(labelCategoryCode),
      hasIcon(labelHasIcon),
      textColour(text),
      haloColour(halo),
      displayTextColour(text),
      displayHaloColour(halo),
      anchorX(x),
      anchorY(y) {}

MapLabel::MapLabel(std::string labelName, double x, double y, const IntBox& measuredLine1,
                   int64_t labelPriority, int32_t labelPlaceKind, int32_t labelCategoryCode,
                   const GLColor& text, const GLColor& halo, int32_t labelFontId,
                   float labelIconGap, float labelSpacing, bool labelHasIcon, int32_t labelKind)
    : MapLabel(std::move(labelName), x, y, labelPriority, labelPlaceKind, labelCategoryCode, text,
               halo, labelFontId, labelIconGap, labelSpacing, labelHasIcon, labelKind) {
  // Set after delegation, because the delegated constructor leaves line1Box default-constructed.
  line1Box = measuredLine1;
}
