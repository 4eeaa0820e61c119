/*
 * Names the ids that a style file's keys become while the walk reads it: the root sections, the
 * keys inside them, the keys of nested elements and the leaf properties, each enum with a "no key"
 * value of its own.
 */
#pragma once

#include <string>
#include <unordered_map>

// The style file's key vocabulary: four tables from a member name to a small id. A
// name may be in several tables; the walk looks it up in each, in this order.
namespace StyleKeys {

// The real sections are 0 to 11; kNoSection is one past them and equals kRootSectionCount.
enum Section : int {
  kAttributes = 0,
  kZoom = 1,
  kWorld = 2,
  kNavigation = 3,
  kStyle = 4,
  kBadges = 5,
  kCluster = 6,
  kCity = 7,
  kTextures = 8,
  kTraffic = 9,
  kFonts = 10,
  kCategories = 11,
  kNoSection = 12,
};

// Values run on implicitly from 0; the explicit 37 leaves 36 without a key, and kNoSectionKey, 67,
// follows kRouteTraffic, 66.
enum SectionKey : int {
  kAttribute = 0, kPoi, kRoad, kShape, kAdvisor, kHorizon, kSky, kName, kCategory, kCategoryId,
  kPriority, kFileName, kHalo, kFontLinear, kClass, kColorType, kTextureAtlas, kDetail, kId,
  kClusterFontId, kIsAttribute, kInherit, kLevel, kLine, kPoint, kPoly, kFontSize, kText,
  kPopulation, kGlobeColor, kGlobeTexture, kQuery, kLandColor, kWorldBackground, kWorldColor,
  kWorldTexture, kTextColor = 37, kRows, kColumns, kRepeating, kMaxFC, kType,
  kEarClusterTextColor, kEarClusterTextOutlineColor, kCustomEarClusterTextColor,
  kCustomEarClusterTextOutlineColor, kCustomPinClusterTextColor, kCustomPinClusterTextOutlineColor,
  k3DZoomFactor, kCcp, kCapitalFontId, kHeatMapFontId, kCityPoiLevels, kFailoverScaleFactor,
  kImportantPois, kLevelThresholds, kFc1TrafficZoomThreshold, kFc3TrafficZoomThreshold,
  kWaterCategory, kForrestGrass, kLandResidential, kSpecialPoly, kCustomRecentsIconColor,
  kFoursquareClusterFontColor, kFoursquareClusterFontOutlineColor, kRouteTraffic,
  kNoSectionKey = 67,
};

// kNoElementKey, 42, is not the last value: the keys after it number on from 43 to kTextureCenterY
// at 50, so it cannot serve as an upper bound. handleTextures treats any element key other than it
// as a key inside a texture object.
enum ElementKey : int {
  k3DBox = 0, kHeadingColor, kFill, kOutline, kTitle, kPopup, kBadge, kIcon, kTextureClusterPosX,
  kTextureClusterPosY, kTextureClusterExtPosX, kTextureClusterCenterX, kTextureClusterCenterY,
  kTextureClusterDigitSpace, kTextureWidth, kTextureHeight, kTextureId, kTextureName,
  kTextureLinear, kTextureLocation, kTextureType, kArrow, kAdvice, kSort, kLimit, kGlacier,
  kLandmass, kForrest, kWater, kBorder, kLow, kMedium, kHigh, kLargeSize, kIconScaleFactor,
  kScaleFactor, kBrightnessFactor, kOutlineAlphaFactor, kUseModel, k3DModelName, kFlipAxes,
  kLineAttributes, kNoElementKey = 42, kAccuracyInnerCircleColor = 43, kAccuracyOuterCircleColor,
  kTextureCenterX, kRouteTrafficBlocked, kRouteTrafficMajor, kRouteTrafficModerate,
  kRouteTrafficMinor, kRouteTrafficNone, kTextureCenterY,
};

// kNoPropertyKey, 65, follows kBlendType, 64, the last real property.
enum PropertyKey : int {
  kWidth = 0, kHeight, k3DFactor, kColor, kOutlineColor, kShadowColor, kBackgroundColor,
  kRouteColor, kAllowedColor, kForbiddenColor, kShadowOutline, kRouteArrows, kFontId, kFontId3D,
  kFontSpacing, kFontUppercase, kFormat, kPosition, kFollow, kSize, kHorizontal, kVOffset,
  kSpacing, kTexture, kTexture3D, kTextureColor, kBadgeId, kBadgeType, kTitleSize, kContinuous,
  kWikiTexture, kAdviceWidth, kAdviceHeight, kStreetWidth, kCourseWidth,
  kCourseBaseForStraightAhead, kCourseDestForStraightAhead, kCourseDestHeight, kStreetHeight,
  kCircleRadius, kUturnCircleRadius, kArrowHeightDown, kArrowHeightUp, kArrowWidth,
  kArrowSideWidth, kAutoEnlargeBaseForCircle, kTransparentOverlap, kOverlapAngle, kOverlapAlpha,
  kAutoEnlargeBaseForCrossing, kAutoEnlargeBaseForUTurn, kStreetDestHeight, kUturnBaseHeight,
  kUturnDestHeight, kLineType, kLineCapType, kLineJoinType, kLinePatternType,
  kLinePatternTypeCustom, kDashPatternIndex, kDashStartCapType, kDashEndCapType,
  kRouteTrafficType, kRouteTrafficColor, kBlendType, kNoPropertyKey = 65,
};

using Table = std::unordered_map<std::string, int>;

// Each table's ids are values of the enum with the matching name above.
const Table& sections();
const Table& sectionKeys();
const Table& elementKeys();
const Table& propertyKeys();
// The root sections in the order the walk visits them: those that others refer to first.
const char* const* rootOrder();
// Equal to kNoSection, the count of real Section values.
inline constexpr int kRootSectionCount = 12;

}  // namespace StyleKeys
