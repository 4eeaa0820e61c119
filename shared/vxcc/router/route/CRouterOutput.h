#pragma once

#include <array>
#include <cstdint>
#include <unordered_set>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// What every result of the router shares, a route as well as a reachable area: its
// identity, status, the input it was computed from, its Mercator box and the tiles the
// computation found missing.
class CRouterOutput {
 public:
  static constexpr int32_t kRouteOutput = 1;
  static constexpr int32_t kDriveHullOutput = 2;
  // The api code of a result whose computation has not ended.
  static constexpr int32_t kUnsetApiCode = 690;

  // source: not computed, computed on the device, received from the route server.
  static constexpr int32_t kSourceNone = 0;
  static constexpr int32_t kSourceOnboard = 1;
  static constexpr int32_t kSourceServer = 2;

  explicit CRouterOutput(int32_t id);
  virtual ~CRouterOutput() = default;
  CRouterOutput(const CRouterOutput&) = delete;
  CRouterOutput& operator=(const CRouterOutput&) = delete;

  // 1 for a route, 2 for a reachable area.
  virtual int32_t getOutputType() const = 0;
  // Widens the box by the input's start (and, for a route, its destination) and keeps a
  // copy of the input. Always 0.
  virtual int32_t setInput(const SRouteSolverInput& newInput);

  // Every mode: api code 690, status -1, an empty box. Mode 1 also forgets the map
  // version, the source and the input.
  virtual void reset(int32_t mode);
  // The status with the api code of its result class.
  void setStatus(RouteStatus newStatus);

  // West longitude, south latitude, east longitude, north latitude of the box in degrees.
  std::array<float, 4> getGeoBoundingBox() const;

  int32_t mapVersion = 0;
  int32_t source = kSourceNone;
  int32_t uniqueId = 0;
  RouteStatus status = eUNDEFINED_STATUS;
  int32_t apiCode = kUnsetApiCode;
  SRouteSolverInput input;
  bool hasInput = false;
  // Mercator units of the 2^25 world; empty at creation.
  BBox2<MercatorPosition> mercBBox;
  std::unordered_set<int32_t> missingElevationTiles;
  std::unordered_set<int32_t> missingTiles;
};
