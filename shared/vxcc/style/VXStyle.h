#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/style/IconStyle.h"
#include "shared/vxcc/style/NavigationSettings.h"
#include "shared/vxcc/style/StyleBadge.h"
#include "shared/vxcc/style/StyleColor.h"
#include "shared/vxcc/style/StyleFont.h"

// How a feature code is drawn as a line at one zoom.
struct VXLineStyle {
  bool enabled = false;
  StyleColor fillColor;
  bool fill = false;
  bool fillTextureFlag = false;
  bool fillTexture3DFlag = false;
  uint32_t continuous = 0;
  float fillWidth = 0.0f;
  float fill3DFactor = 1.0f;
  std::shared_ptr<const IconStyle> fillTexture;
  std::shared_ptr<const IconStyle> fillTexture3D;
  StyleColor outlineColor;
  bool outline = false;
  float outlineWidth = 0.0f;
  float outline3DFactor = 1.0f;
  bool lineAttributes = false;
  // 0 or 1.
  uint32_t lineType = 0;
  uint32_t startCap = 1;
  uint32_t endCap = 1;
  // 0 to 3.
  uint32_t join = 0;
  // 0 or 1.
  uint32_t blend = 0;
  std::string customDashPattern;
  // A built-in dash row, or kCustomPattern for customDashPattern.
  uint32_t patternType = 0;
  uint32_t dashPatternIndex = 0;
  uint32_t dashStartCap = 1;
  uint32_t dashEndCap = 1;

  static constexpr uint32_t kCustomPattern = 13;

  friend bool operator==(const VXLineStyle&, const VXLineStyle&) = default;
};

// How a feature code is drawn as a point (dot and icon) at one zoom.
struct VXPointStyle {
  bool enabled = false;
  StyleColor fillColor;
  bool fill = false;
  bool fillTextureFlag = false;
  float fillWidth = 0.0f;
  float fill3DFactor = 1.0f;
  float size = 0.0f;
  std::shared_ptr<const IconStyle> fillTexture;
  StyleColor outlineColor;
  bool outline = false;
  float outlineWidth = 0.0f;
  float outline3DFactor = 1.0f;
  bool icon = false;
  bool iconTextureFlag = false;
  bool wikiTextureFlag = false;
  int32_t iconWidth = 32;
  int32_t iconHeight = 32;
  float iconSpacing = 1.0f;
  std::shared_ptr<const IconStyle> iconTexture;
  std::shared_ptr<const IconStyle> wikiTexture;
  bool population = false;

  friend bool operator==(const VXPointStyle&, const VXPointStyle&) = default;
};

// How a feature code is drawn as an area at one zoom.
struct VXPolygonStyle {
  bool enabled = false;
  StyleColor fillColor;
  bool fill = false;
  bool fillTextureFlag = false;
  float fillWidth = 0.0f;
  float fill3DFactor = 1.0f;
  std::shared_ptr<const IconStyle> fillTexture;
  StyleColor outlineColor;
  bool outline = false;
  bool outlineTextureFlag = false;
  float outlineWidth = 0.0f;
  float outline3DFactor = 1.0f;
  std::shared_ptr<const IconStyle> outlineTexture;
  StyleColor boxColor;
  bool box3D = false;
  bool icon = false;
  bool iconTextureFlag = false;
  int32_t iconWidth = 32;
  int32_t iconHeight = 32;
  float iconSpacing = 1.0f;
  std::shared_ptr<const IconStyle> iconTexture;

  friend bool operator==(const VXPolygonStyle&, const VXPolygonStyle&) = default;
};

// The badge (shield) drawn with a feature's reference.
struct VXBadgeStyle {
  std::string format;
  std::string position;
  std::string type;
  StyleColor color;
  StyleColor outlineColor;
  bool enabled = false;
  bool referenceFlag = false;
  bool follow = false;
  bool horizontal = false;
  int16_t spacing = 0;
  std::vector<uint32_t> fontIds;
  std::vector<uint32_t> fontIds3D;
  StyleFont font;
  StyleFont font3D;
  std::shared_ptr<const StyleBadge> reference;

  friend bool operator==(const VXBadgeStyle&, const VXBadgeStyle&) = default;
};

// The pop-up label of a feature.
struct VXPopupStyle {
  bool enabled = false;
  StyleColor color;
  StyleColor outlineColor;
  float textSize = 0.0f;
  bool textureFlag = false;
  std::vector<uint32_t> fontIds;
  std::vector<uint32_t> fontIds3D;
  StyleFont font;
  StyleFont font3D;
  std::shared_ptr<const IconStyle> texture;

  friend bool operator==(const VXPopupStyle&, const VXPopupStyle&) = default;
};

// The name label of a feature.
struct VXTitleStyle {
  static constexpr uint32_t kPositionCenter = 0;
  static constexpr uint32_t kPositionPath = 1;

  std::string format;
  StyleColor color;
  StyleColor outlineColor;
  bool enabled = false;
  bool follow = false;
  bool horizontal = false;
  bool upperCase = false;
  float fontSpacing = 0.0f;
  float size = 0.0f;
  int16_t verticalOffset = 0;
  int16_t spacing = 0;
  std::vector<uint32_t> fontIds;
  std::vector<uint32_t> fontIds3D;
  uint32_t position = kPositionCenter;
  StyleFont font;
  StyleFont font3D;

  friend bool operator==(const VXTitleStyle&, const VXTitleStyle&) = default;
};

// The texts drawn with a feature.
struct VXTextStyle {
  bool enabled = false;
  VXBadgeStyle badge;
  VXPopupStyle popup;
  VXTitleStyle title;

  friend bool operator==(const VXTextStyle&, const VXTextStyle&) = default;
};

// The drawing style of one feature code at one zoom, made from one entry of a style
// file. Records are shared read-only once their collection is loaded.
struct VXStyle {
  static constexpr uint16_t kMaxZoom = 18;

  // "C.Z" as the entry gave it, or as the walk rewrote it.
  std::string idText;
  uint16_t code = 0;
  uint16_t zoom = 0;
  uint16_t firstZoom = 0;
  bool noId = true;
  bool drawn = false;
  bool enabled = true;
  bool isAttribute = false;
  // The "type" text of the entry.
  std::string name;
  // The entry's "name" texts, each once.
  std::vector<std::string> strings;
  std::string category;
  // Set by "category": the record stands for a place category.
  bool categoryFlag = false;
  int16_t categoryId = 0;
  int16_t priority = 0;
  // The category pair the place table reports: the category id and the priority.
  int16_t mainCategory = 0;
  int16_t secondCategory = 0;
  // The point icon: its flag and texture id, as the place table reads them.
  bool iconFlag = false;
  std::vector<uint16_t> iconCodes;

  VXLineStyle line;
  VXPointStyle point;
  VXPolygonStyle polygon;
  VXTextStyle text;

  bool query = false;
  int16_t queryLimit = 0;
  std::set<int32_t> sortAttributes;
  NavigationSettings navigation;
  std::set<int32_t> formatAttributes;
  // The detail levels (0 ultra to 3 low) that draw the feature.
  std::set<int32_t> detailLevels{0, 1, 2, 3};

  bool drawsAtDetail(uint32_t detailLevel) const {
    return detailLevels.count(static_cast<int32_t>(detailLevel)) != 0;
  }
};
