// The "cluster", "city" and "navigation" sections.
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleKeyMaps.h"
#include "shared/vxcc/style/StyleSectionHandlers.h"
#include "shared/vxcc/style/StyleValueReaders.h"
#include "shared/vxcc/style/StyleWalkState.h"

using namespace StyleKeys;
using namespace StyleValue;

namespace {

// A value that is not a string leaves the colour as it was and answers false.
bool readColor(const Json::Value& value, StyleColor& colour) {
  std::string text;
  if (!readString(value, text)) {
    return false;
  }
  colour.set(text);
  return true;
}

// An id list: an array replaces it, a single id is appended. Answers the position of
// an array element (or -1 for a single id) when an id was read, else -2.
int readIdList(StyleWalkState& state, std::vector<uint32_t>& ids) {
  const Json::Value& value = *state.value;
  if (value.isArray()) {
    // An array value clears any ids read before it. It also starts the array on the walk state,
    // and -2 reports that no id was read.
    state.startArray(value);
    ids.clear();
    return -2;
  }
  // The position is taken even when the read below fails.
  const int position = state.takeArrayPosition();
  uint32_t id = 0;
  if (!readUInt(value, id)) {
    return -2;
  }
  ids.push_back(id);
  return position;
}

// Unlike readIdList, an array only clears the list here. A single number is appended, and a value
// that is not a number is skipped.
void readFloatList(StyleWalkState& state, std::vector<float>& values) {
  const Json::Value& value = *state.value;
  if (value.isArray()) {
    values.clear();
    return;
  }
  float number = 0.0f;
  if (readReal(value, number)) {
    values.push_back(number);
  }
}

// The navigation codes of the style's own detail band: "high" serves ultra and high.
void readNavigationCodes(StyleWalkState& state, std::set<int32_t>& codes) {
  // Detail levels 0 and 1 map to the high band, 2 to medium and 3 to low, and higher levels to -1.
  // At level 2, codes listed under high or low are ignored.
  const int band = state.detailLevel <= 1 ? kHigh : state.detailLevel == 2 ? kMedium
                   : state.detailLevel == 3                                 ? kLow
                                                                            : -1;
  int32_t code = 0;
  if (state.elementKey == band && readInt(*state.value, code)) {
    codes.insert(code);
  }
}

void readAdvisor(StyleWalkState& state) {
  NavigationSettings& navigation = state.content->navigation;
  const Json::Value& value = *state.value;
  // A bare advisor entry, with no element key, only turns the advisor on; its value is not read.
  if (state.elementKey == kNoElementKey) {
    navigation.advisor = true;
    return;
  }
  if (state.elementKey == kArrow) {
    switch (state.propertyKey) {
      case kNoPropertyKey:
        // The arrow element itself, with no property key, turns arrows on.
        navigation.arrow = true;
        return;
      case kRouteArrows:
        readBool(value, navigation.routeArrows);
        return;
      case kColor:
        readColor(value, navigation.arrowColor);
        return;
      case kOutlineColor:
        readColor(value, navigation.arrowOutlineColor);
        return;
      case kShadowColor:
        readColor(value, navigation.arrowShadowColor);
        return;
      case kShadowOutline:
        readColor(value, navigation.arrowShadowOutlineColor);
        return;
      default:
        return;
    }
  }
  if (state.elementKey != kAdvice) {
    return;
  }
  AdviceSizes& sizes = navigation.adviceSizes;
  // The size keys only pick a field. The single read at the end serves all seventeen of them, and
  // unknown keys return first, so size is never null there.
  float* size = nullptr;
  switch (state.propertyKey) {
    case kNoPropertyKey:
      navigation.advice = true;
      return;
    case kBackgroundColor:
      readColor(value, navigation.adviceBackgroundColor);
      return;
    case kRouteColor:
      readColor(value, navigation.adviceRouteColor);
      return;
    case kAllowedColor:
      readColor(value, navigation.adviceAllowedColor);
      return;
    case kForbiddenColor:
      readColor(value, navigation.adviceForbiddenColor);
      return;
    case kAutoEnlargeBaseForCircle:
      readBool(value, navigation.autoEnlargeBaseForCircle);
      return;
    case kAutoEnlargeBaseForCrossing:
      readBool(value, navigation.autoEnlargeBaseForCrossing);
      return;
    case kAutoEnlargeBaseForUTurn:
      readBool(value, navigation.autoEnlargeBaseForUTurn);
      return;
    case kTransparentOverlap:
      readBool(value, navigation.transparentOverlap);
      return;
    case kOverlapAngle:
      readReal(value, navigation.overlapAngle);
      return;
    case kOverlapAlpha:
      readReal(value, navigation.overlapAlpha);
      return;
    case kAdviceWidth: size = &sizes.adviceWidth; break;
    case kAdviceHeight: size = &sizes.adviceHeight; break;
    case kStreetWidth: size = &sizes.streetWidth; break;
    case kCourseWidth: size = &sizes.courseWidth; break;
    case kStreetHeight: size = &sizes.streetHeight; break;
    case kCourseDestHeight: size = &sizes.courseDestHeight; break;
    case kCircleRadius: size = &sizes.circleRadius; break;
    case kUturnCircleRadius: size = &sizes.uturnCircleRadius; break;
    case kArrowHeightDown: size = &sizes.arrowHeightDown; break;
    case kArrowHeightUp: size = &sizes.arrowHeightUp; break;
    case kArrowWidth: size = &sizes.arrowWidth; break;
    case kArrowSideWidth: size = &sizes.arrowSideWidth; break;
    case kStreetDestHeight: size = &sizes.streetDestHeight; break;
    case kCourseBaseForStraightAhead: size = &sizes.courseBaseForStraightAhead; break;
    case kCourseDestForStraightAhead: size = &sizes.courseDestForStraightAhead; break;
    case kUturnBaseHeight: size = &sizes.uturnBaseHeight; break;
    case kUturnDestHeight: size = &sizes.uturnDestHeight; break;
    default:
      return;
  }
  readFloat(value, *size);
}

void readPositionMarker(StyleWalkState& state) {
  PositionMarkerStyle& marker = state.content->navigation.positionMarker;
  const Json::Value& value = *state.value;
  // Marker fields are chosen by the element key, not by the property key.
  switch (state.elementKey) {
    case kHeadingColor:
      readColor(value, marker.headingColor);
      return;
    case kTextureId:
      readInt(value, marker.textureId);
      return;
    case kLargeSize:
      readBool(value, marker.largeSize);
      return;
    case kUseModel:
      readBool(value, marker.useModel);
      return;
    case kFlipAxes:
      readBool(value, marker.flipAxes);
      return;
    case k3DModelName:
      readString(value, marker.modelName);
      return;
    case kAccuracyInnerCircleColor:
      readColor(value, marker.accuracyInnerCircleColor);
      return;
    case kAccuracyOuterCircleColor:
      readColor(value, marker.accuracyOuterCircleColor);
      return;
    default:
      return;
  }
}

void readRouteTraffic(StyleWalkState& state) {
  const Json::Value& value = *state.value;
  // The colour text is held in the walk state until a type arrives. A type read before any colour
  // takes whatever text the state already holds.
  if (state.propertyKey == kRouteTrafficColor) {
    readString(value, state.routeTrafficColor);
    return;
  }
  int32_t type = 0;
  if (state.propertyKey != kRouteTrafficType || !readInt(value, type)) {
    return;
  }
  auto& colours = state.content->navigation.routeTrafficColors;
  // The first colour given for a type wins; later entries for the same type are ignored.
  if (colours.find(type) == colours.end()) {
    StyleColor colour;
    // The text is parsed only when a type is stored, and only its GL value is kept.
    colour.set(state.routeTrafficColor);
    colours.emplace(type, colour.value);
  }
}

void logIdList(const std::vector<uint32_t>& ids, const char* name) {
  // Logs every id of a list whose length is neither zero nor the detail-level count. Three capital
  // font ids log three lines, while four ids or none log nothing.
  if (ids.empty() || ids.size() == StyleWalkState::kDetailLevels) {
    return;
  }
  for (const uint32_t id : ids) {
    engineLog(EngineLogModule::Styler, "Error on %s : %d", name, static_cast<int>(id));
  }
}

}  // namespace

void handleCluster(StyleWalkState& state) {
  ClusterSettings& cluster = state.content->cluster;
  const Json::Value& value = *state.value;
  switch (state.sectionKey) {
    case kClusterFontId: {
      // The length is captured before readIdList, which may start a new array on the state.
      const int64_t length = state.arrayLength;
      const int position = readIdList(state, cluster.fontIds);
      // Takes the element that sits detailLevel places into the last four. An 8-long array at
      // level 1 takes position 8 - 4 + 1 = 5. A single id (-1) or a failed read (-2) never
      // matches.
      if (position >= 0 && state.detailLevel < StyleWalkState::kDetailLevels &&
          position == length - StyleWalkState::kDetailLevels + state.detailLevel) {
        cluster.fontId = static_cast<int32_t>(cluster.fontIds.back());
      }
      return;
    }
    case kEarClusterTextColor:
      readColor(value, cluster.earTextColor);
      return;
    case kEarClusterTextOutlineColor:
      readColor(value, cluster.earTextOutlineColor);
      return;
    case kCustomPinClusterTextColor:
      readColor(value, cluster.customPinTextColor);
      return;
    case kCustomPinClusterTextOutlineColor:
      readColor(value, cluster.customPinTextOutlineColor);
      return;
    case kCustomEarClusterTextColor:
      readColor(value, cluster.customEarTextColor);
      return;
    case kCustomEarClusterTextOutlineColor:
      readColor(value, cluster.customEarTextOutlineColor);
      return;
    case kCustomRecentsIconColor:
      readColor(value, cluster.customRecentsIconColor);
      return;
    case kFoursquareClusterFontColor:
      readColor(value, cluster.foursquareFontColor);
      return;
    case kFoursquareClusterFontOutlineColor:
      readColor(value, cluster.foursquareFontOutlineColor);
      return;
    default:
      return;
  }
}

void handleCity(StyleWalkState& state) {
  CitySettings& city = state.content->city;
  const Json::Value& value = *state.value;
  switch (state.sectionKey) {
    case kCapitalFontId:
      readIdList(state, city.capitalFontIds);
      return;
    case kHeatMapFontId:
      readIdList(state, city.heatMapFontIds);
      return;
    case kCityPoiLevels: {
      CityPoiLevel& level = state.cityLevel;
      switch (state.elementKey) {
        case kNoElementKey:
          // Only an array value empties the levels; the fields of each level then gather in the
          // walk state's cityLevel.
          if (value.isArray()) {
            city.poiLevels.clear();
          }
          return;
        case kBrightnessFactor:
          readInt(value, level.brightnessFactor);
          return;
        case kIconScaleFactor:
          readFloat(value, level.iconScaleFactor);
          return;
        case kOutlineAlphaFactor:
          readInt(value, level.outlineAlphaFactor);
          return;
        case kScaleFactor:
          // A level is stored when its scale factor is read, so that key closes the level. Fields
          // read before it are copied along with it.
          if (readReal(value, level.scaleFactor)) {
            city.poiLevels.push_back(level);
          }
          return;
        default:
          return;
      }
    }
    case kFailoverScaleFactor:
      readReal(value, city.failoverScaleFactor);
      return;
    case kImportantPois: {
      int32_t code = 0;
      // Duplicate codes collapse because importantPois is a set.
      if (readInt(value, code)) {
        city.importantPois.insert(code);
      }
      return;
    }
    case kLevelThresholds:
      readFloatList(state, city.levelThresholds);
      return;
    default:
      return;
  }
}

void handleNavigation(StyleWalkState& state) {
  NavigationSettings& navigation = state.content->navigation;
  switch (state.sectionKey) {
    case kRoad:
      readNavigationCodes(state, navigation.roadCodes);
      return;
    case kShape:
      readNavigationCodes(state, navigation.shapeCodes);
      return;
    case kAdvisor:
      readAdvisor(state);
      return;
    case kHorizon: {
      std::string text;
      if (readString(*state.value, text)) {
        navigation.horizonColor.set(text);
      }
      return;
    }
    case kSky:
      readString(*state.value, navigation.sky);
      return;
    case kCcp:
      readPositionMarker(state);
      return;
    case kRouteTraffic:
      readRouteTraffic(state);
      return;
    default:
      return;
  }
}

// Reports the heat map and capital font lists whose lengths do not match the detail-level count.
void logCityDiagnostics(const StyleContent& content) {
  logIdList(content.city.heatMapFontIds, "m_City.mHeatMapFontIDs");
  logIdList(content.city.capitalFontIds, "m_City.mCapitalFontIDs");
}
