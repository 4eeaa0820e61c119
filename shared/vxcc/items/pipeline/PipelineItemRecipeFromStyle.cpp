/*
 * Fills a PipelineItemSpec from a style record. The first enabled group among line, polygon and
 * point sets the kind, colours, widths and texture, and for lines whether they are built wide.
 * When the style content holds a usable zoom table for the record's code, the spec keeps a copy of
 * it and may take a zoom range from it. The spec is reset first, so any field a group does not set
 * keeps its default.
 */
#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/projection/ZoomLevelScale.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/VXStyle.h"

namespace {

// Zoom tables and 3D line widths start above this zoom.
constexpr uint32_t kFlatZoomLimit = 11;
// Above this zoom every line is built as triangles.
constexpr uint32_t kThinLineZoomLimit = 14;
constexpr uint16_t kSeaCode = 1012;
constexpr uint16_t kLandCode = 1003;
constexpr float kTerrainAreaAlpha = 0.6f;

// Zero when there is no content or no factor for the zoom, so a wide 3D line without an entry ends
// up with zero widths.
float factor3D(const StyleContent* content, uint32_t zoom) {
  if (content == nullptr) {
    return 0.0f;
  }
  const auto found = content->zoomFactors3D.find(static_cast<uint16_t>(zoom));
  return found != content->zoomFactors3D.end() ? found->second : 0.0f;
}

void takeTexture(const std::shared_ptr<const IconStyle>& icon, ItemTexture& texture) {
  if (icon == nullptr) {
    return;
  }
  texture.name = icon->texture.name;
  texture.scale = icon->textureScale;
  texture.value = icon->texture.width;
}

LineStyleBlock lineSettings(const VXLineStyle& line) {
  LineStyleBlock block;
  block.lineType = static_cast<int>(line.lineType);
  block.startCap = static_cast<int>(line.startCap);
  block.endCap = static_cast<int>(line.endCap);
  block.joinMode = static_cast<int>(line.join);
  block.blendMode = static_cast<int>(line.blend);
  block.customDashPattern = line.customDashPattern;
  block.dashStartCap = static_cast<int>(line.dashStartCap);
  block.dashEndCap = static_cast<int>(line.dashEndCap);
  // A custom pattern is stored as a dashed line that uses the custom pattern row, so it is read
  // like any other dash pattern; other pattern types are copied as they are.
  if (line.patternType == VXLineStyle::kCustomPattern) {
    block.patternType = LineStyleBlock::kDashed;
    block.dashPatternIndex = LineStyleBlock::kCustomPatternRow;
  } else {
    block.patternType = static_cast<int>(line.patternType);
    block.dashPatternIndex = static_cast<int>(line.dashPatternIndex);
  }
  return block;
}

// A textured entry of a record without an area texture keeps the spec off the table.
bool tableUsable(const VXStyle& record, const VXFeatureZoomTable& table) {
  // An area-textured record always uses its table; otherwise a single entry with a nonzero width
  // and a texture rejects the whole table.
  if (record.polygon.fillTextureFlag) {
    return true;
  }
  return std::none_of(table.begin(), table.end(), [](const VXFeatureProperties& entry) {
    return entry.width != 0.0f && entry.texture;
  });
}

const VXFeatureZoomTable* zoomTableOf(const VXStyle& record, const StyleContent* content) {
  if (content == nullptr) {
    return nullptr;
  }
  const auto& tables = record.isAttribute ? content->attributeZoomTables : content->lineZoomTables;
  const auto found = tables.find(record.code);
  return found != tables.end() ? &found->second : nullptr;
}

// The zooms around the first thin one over which the code stays thin, up to 14.
bool thinZoomRange(const VXFeatureZoomTable& table, float density, int threshold, int32_t& first,
                   int32_t& last) {
  // An entry is thin when its full pixel width, the body plus both outlines, is at most the
  // threshold: density 2, width 5 and outline 1.5 give 2 × 8 = 16 ≤ 16, which is thin.
  const auto thin = [&](const VXFeatureProperties& entry) {
    return density * (entry.width + 2.0f * entry.outlineWidth) <= static_cast<float>(threshold);
  };
  int32_t zoom = 0;
  const auto count = static_cast<int32_t>(table.size());
  while (zoom < count && !thin(table[static_cast<std::size_t>(zoom)])) {
    ++zoom;
  }
  if (zoom == count) {
    return false;
  }
  first = zoom;
  // The range runs over the thin zooms that follow and is capped at 14, so thin zooms 3 to 17 give
  // [3, 14]. If the first thin zoom is 15 or above, first exceeds last and the function returns
  // false.
  while (zoom < count && thin(table[static_cast<std::size_t>(zoom)])) {
    ++zoom;
  }
  last = std::min<int32_t>(zoom - 1, kThinLineZoomLimit);
  return first <= last;
}

}  // namespace

bool PipelineItemSpec::fromStyle(const VXStyle& record, const StyleBuildContext& context,
                                 bool useZoomTable, bool& filledArea) {
  reset();
  filledArea = false;
  const uint32_t z = context.zoom;
  const float d = context.density;
  const bool deep3D = context.view3D && z > kFlatZoomLimit;
  float w = 0.0f;
  float o = 0.0f;
  bool lineType1 = false;
  if (record.line.enabled) {
    const VXLineStyle& line = record.line;
    // A line group without a fill draws nothing, even if it has an outline, and the polygon and
    // point groups are not tried.
    if (!line.fill) {
      return false;
    }
    kind = kLines;
    fillColour = line.fillColor.value;
    lineStyleBlock = lineSettings(line);
    lineType1 = line.lineType == 1;
    w = line.fillWidth;
    if (line.outline) {
      outlineColour = line.outlineColor.value;
      o = line.outlineWidth;
    }
    textured = line.fillTextureFlag;
    takeTexture(line.fillTexture3DFlag ? line.fillTexture3D : line.fillTexture, texture);
    // A line is wide (built as triangles) when it is textured, in deep 3D, above zoom 14, or when
    // its full pixel width exceeds the threshold: width 6, outline 2 and density 2 give 20 > 16.
    const float total = w + 2.0f * o;
    wide = textured || deep3D || z > kThinLineZoomLimit ||
           total * d > static_cast<float>(context.thickLineThreshold);
    if (wide && deep3D) {
      const float f = factor3D(context.content, z);
      o *= f;
      w *= f * line.fill3DFactor;
    }
  } else if (record.polygon.enabled) {
    const VXPolygonStyle& polygon = record.polygon;
    kind = kAreas;
    textured = polygon.fillTextureFlag;
    takeTexture(polygon.fillTexture, texture);
    filled = polygon.fill;
    if (polygon.fill) {
      fillColour = polygon.fillColor.value;
      filledArea = true;
      // Over terrain, every area except the ones coded land and sea gets alpha 0.6, and those two
      // are opaque; an area drawn for a drawable object keeps its fill colour's alpha.
      if (context.terrain && !context.drawableObject) {
        fillColour.a = record.code == kLandCode || record.code == kSeaCode ? 1.0f : kTerrainAreaAlpha;
      }
    }
    if (polygon.outline) {
      o = polygon.outlineWidth * (deep3D ? polygon.outline3DFactor : 1.0f);
      outlineColour = polygon.outlineColor.value;
      wide = z > kThinLineZoomLimit;
    }
  } else if (record.point.enabled) {
    // Points return before the zoom table is read, so their zoom range, scale and density stay at
    // the reset values.
    kind = kPoints;
    lineWidth = record.point.size;
    fillColour = record.point.fillColor.value;
    return true;
  } else {
    return false;
  }

  const VXFeatureZoomTable* table = zoomTableOf(record, context.content);
  bool ranged = false;
  if (table != nullptr && tableUsable(record, *table)) {
    featureStyle = std::make_shared<VXFeatureZoomTable>(*table);
    auto scaled = std::make_shared<VXFeatureZoomTable>(*table);
    for (VXFeatureProperties& entry : *scaled) {
      entry.width *= d;
      entry.outlineWidth *= d;
    }
    scaledFeatureStyle = std::move(scaled);
    if (!wide) {
      ranged = thinZoomRange(*table, d, context.thickLineThreshold, zoomRangeMin, zoomRangeMax);
    } else {
      ranged = true;
    }
  }
  // Any of these pins the range to the context's zoom: line type 1, a texture, no table, no
  // request to use the table, or no range found. An unusable table leaves `ranged` false, so it
  // also lands here.
  if (lineType1 || textured || table == nullptr || !useZoomTable || !ranged) {
    zoomRangeMin = static_cast<int32_t>(z);
    zoomRangeMax = static_cast<int32_t>(z);
  }
  lineWidth = w;
  outlineWidth = o;
  scale = zoomLevelScale(static_cast<int>(z));
  density = d;
  return true;
}
