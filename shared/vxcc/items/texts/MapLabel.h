#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/geometry/LabelBox.h"
#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"

struct VXViewState;

// The name label of a place or point of interest. The tile builder makes it with empty
// line boxes; the label layout measures and places it.
struct MapLabel {
  // Layout modes: the clustered pass, and the stable pass whose boxes grow away from the
  // focus.
  static constexpr int kClusteredPass = 0;
  static constexpr int kStablePass = 1;

  // The measured form of the icon passes: line 1 measured, line 2 empty.
  MapLabel(std::string name, double anchorX, double anchorY, const IntBox& line1Box,
           int64_t priority, int32_t placeKind, int32_t categoryCode, const GLColor& textColour,
           const GLColor& haloColour, int32_t fontId, float iconGap, float spacing, bool hasIcon,
           int32_t kind);
  // The tile form: both line boxes empty, to be measured by the layout.
  MapLabel(std::string name, double anchorX, double anchorY, int64_t priority, int32_t placeKind,
           int32_t categoryCode, const GLColor& textColour, const GLColor& haloColour,
           int32_t fontId, float iconGap, float spacing, bool hasIcon, int32_t kind);

  // From the measured line boxes (device pixels): `position` (0 centred, 1 or 2 beside the
  // icon; a label with an icon is never centred), the whole-pixel line offsets, and the text
  // and icon boxes for the collision tree in Mercator units relative to the view centre.
  // `iconSize` is the icon's size in pixels, `fontPixelSize` the font size the caller draws
  // with, `focus` the point (relative to the view centre) around which the stable pass
  // keeps labels apart least. A label placed in the previous run is not enlarged for
  // crowding. A view without a positive finite scale and density leaves both boxes empty.
  void layoutBoxes(const VXViewState& view, int mode, float iconSize, float fontPixelSize,
                   vec2<float> focus, int requestedPosition, bool previouslyPlaced);

  std::string name;
  int32_t splitOffset = 0;
  IntBox line1Box;
  IntBox line2Box;
  float elevation = 0.0f;
  vec2<float> line1Offset{0.0f, 0.0f};
  vec2<float> line2Offset{0.0f, 0.0f};
  int32_t measuredFontId = 0;
  int32_t fontId = 0;
  float iconGap = 0.0f;
  float spacing = 0.0f;
  int32_t priorityOffset = 0;
  // 0 built with the tiles, 1 made by the icon passes, 2 a standalone place, 4 a label
  // with an icon value of its own.
  int32_t kind = 0;
  int64_t priority = 0;
  uint32_t population = 0;
  // 2 and 4 mark capitals.
  int32_t placeKind = 0;
  int32_t categoryCode = 0;
  bool hasIcon = false;
  bool inMapLanguage = false;
  bool placedWithIcon = false;
  GLColor textColour;
  GLColor haloColour;
  GLColor displayTextColour;
  GLColor displayHaloColour;
  float frameScale = 0.0f;
  float frameAngle = 0.0f;
  float haloAlphaFactor = 1.0f;
  float iconScale = 1.0f;
  float sizeFactor = 1.0f;
  float boxScale = 1.0f;
  int32_t ownIconValue = 0;
  LabelBox textBox;
  LabelBox iconBox;
  // 0 centred on the anchor, 1 and 2 beside the icon on either side.
  int32_t position = 0;
  double anchorX = 0.0;
  double anchorY = 0.0;
};
