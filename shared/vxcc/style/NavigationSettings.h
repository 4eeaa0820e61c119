#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/style/StyleColor.h"

// The sizes of the advice images, in the order the advice renderer reads them.
struct AdviceSizes {
  float adviceWidth = 512.0f;
  float adviceHeight = 512.0f;
  float streetWidth = 51.2f;
  float courseWidth = 51.2f;
  float streetHeight = 202.24f;
  float courseDestHeight = 163.84f;
  float circleRadius = 74.24f;
  float uturnCircleRadius = 134.6f;
  float arrowHeightDown = 24.0f;
  float arrowHeightUp = 66.56f;
  float arrowWidth = 181.0f;
  float arrowSideWidth = 66.56f;
  float streetDestHeight = 163.84f;
  float courseBaseForStraightAhead = 202.24f;
  float courseDestForStraightAhead = 202.24f;
  float uturnBaseHeight = 133.25f;
  float uturnDestHeight = 26.64f;

  friend bool operator==(const AdviceSizes&, const AdviceSizes&) = default;
};

// How the current-position marker is drawn.
struct PositionMarkerStyle {
  StyleColor headingColor;
  int32_t textureId = 0;
  bool largeSize = false;
  bool useModel = false;
  bool flipAxes = false;
  std::string modelName;
  StyleColor accuracyInnerCircleColor;
  StyleColor accuracyOuterCircleColor;

  friend bool operator==(const PositionMarkerStyle&, const PositionMarkerStyle&) = default;
};

// The navigation look of a style: the codes kept while navigating, the advice
// images, horizon and sky of the 3D view, the position marker and the colours of
// traffic along a route. The collection holds one; every record embeds a copy.
struct NavigationSettings {
  // The codes of the style's detail band ("high" for ultra and high, "medium", "low").
  std::set<int32_t> roadCodes;
  std::set<int32_t> shapeCodes;

  bool advisor = false;
  bool arrow = false;
  bool routeArrows = false;
  StyleColor arrowColor;
  StyleColor arrowOutlineColor;
  StyleColor arrowShadowColor;
  StyleColor arrowShadowOutlineColor;
  bool advice = false;
  StyleColor adviceBackgroundColor = StyleColor::clear();
  StyleColor adviceRouteColor;
  StyleColor adviceAllowedColor = StyleColor::clear();
  StyleColor adviceForbiddenColor = StyleColor::clear();
  AdviceSizes adviceSizes;
  bool autoEnlargeBaseForCircle = false;
  bool autoEnlargeBaseForCrossing = false;
  bool autoEnlargeBaseForUTurn = false;
  bool transparentOverlap = false;
  float overlapAngle = 0.0f;
  float overlapAlpha = 0.0f;

  StyleColor horizonColor = StyleColor::clear();
  std::string sky;
  PositionMarkerStyle positionMarker;
  // By route traffic type (0 to 4): red, green, blue and alpha.
  std::map<int32_t, GLColor> routeTrafficColors;

  friend bool operator==(const NavigationSettings&, const NavigationSettings&) = default;
};
