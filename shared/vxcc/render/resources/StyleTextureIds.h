#pragma once

#include <array>
#include <cstdint>

// The GL texture names of the style's fixed textures, taken from the active style's
// texture set after every load or switch. Read on the GL thread by the passes that
// draw them.
struct StyleTextureIds {
  // The style texture ids behind the fields, in the order of the fields.
  static constexpr std::array<uint16_t, 4> kRendererSlotIds{51, 52, 53, 54};
  static constexpr uint16_t kRouteId = 55;
  static constexpr uint16_t kCompassBaseId = 56;
  static constexpr uint16_t kCompassNeedleId = 57;
  static constexpr uint16_t kScreenQuadId = 58;
  static constexpr uint16_t kPoiPopupId = 61;
  static constexpr uint16_t kReachableFirstId = 81;
  static constexpr uint16_t kRendererSlot82Id = 82;
  static constexpr uint16_t kReachableSecondId = 88;
  static constexpr uint16_t kClusterDigitsId = 3000;
  static constexpr uint16_t kMarkerPulseId = 3001;

  std::array<uint32_t, 4> rendererSlots{};
  uint32_t route = 0;
  // Drawn unrotated; the needle over it rotated against the bearing.
  uint32_t compassBase = 0;
  uint32_t compassNeedle = 0;
  uint32_t screenQuad = 0;
  uint32_t poiPopup = 0;
  uint32_t reachableFirst = 0;
  uint32_t reachableSecond = 0;
  uint32_t rendererSlot82 = 0;
  // The cluster badges' digit strip, and whether it holds coverage only (GL_ALPHA).
  uint32_t clusterDigits = 0;
  bool clusterDigitsAlpha = false;
  uint32_t markerPulse = 0;
  // The sky above the horizon of tilted frames, named by the style's navigation block; 0
  // when the style names none or its file is missing.
  uint32_t sky = 0;
};
