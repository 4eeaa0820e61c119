#pragma once

#include <array>
#include <climits>
#include <cstdint>

// A Mercator box in engine units; a new one is empty (min above max).
struct MercatorBox {
  int32_t minX = INT32_MAX;
  int32_t minY = INT32_MAX;
  int32_t maxX = INT32_MIN;
  int32_t maxY = INT32_MIN;
};

// The 3D camera of one screen orientation.
struct CameraParameters {
  float frustumScale = 0.25f;
  float center = 0.3f;
  float nearPlane = 20.0f;
  float farPlane = 7500.0f;
  float farPlaneWithTerrain = 4500.0f;
  float terrainFarPlane = 300.0f;
  float distance = 144.0f;
  float referenceHeight = 480.0f;
  float horizon = 0.6f;
  float tilt = 11.0f;
  float frustumLeft = 0.0f;
  float frustumRight = 0.0f;
  float frustumBottom = 0.0f;
  float frustumTop = 0.0f;
  float frustumNear = 0.0f;
  float frustumFar = 0.0f;
  float terrainFrustumFar = 0.0f;

  static CameraParameters portrait() { return {}; }
  static CameraParameters landscape() {
    CameraParameters camera;
    camera.farPlaneWithTerrain = 1500.0f;
    camera.tilt = 16.0f;
    return camera;
  }
};

// The camera of the map: centre, zoom, bearing, tilt and the viewport it draws into.
struct VXViewState {
  static constexpr int kVisibleAreaCount = 10;

  std::array<CameraParameters, 2> camera{CameraParameters::portrait(),
                                         CameraParameters::landscape()};
  std::array<MercatorBox, kVisibleAreaCount> visibleAreas{};
  double centerX = 0.0;
  double centerY = 0.0;
  float density = 1.0f;
  // Device pixels per point; the renderer sets it from the start-up parameters.
  float screenScale = 1.0f;
  float angleSin = 0.0f;
  float angleCos = 1.0f;
  uint8_t view3D = 0;
  int32_t orientation = 0;
  int32_t viewportX = 0;
  int32_t viewportY = 0;
  int32_t viewportWidth = 320;
  int32_t viewportHeight = 480;
  float angle = 0.0f;
  float zoom = 0.0f;
  float scale = 1.0f;
  float elevationOffset = 0.0f;
  float minZoom = 1.0f;
  float maxZoom = 18.999f;
  MercatorBox routeBox{};
  uint8_t fitToRouteEnabled = 0;

  // The camera parameters of the current orientation.
  const CameraParameters& currentCamera() const { return camera[orientation == 1 ? 1 : 0]; }

  // Screen point (in points) to Mercator. In 3D the ray through the point is cut with
  // the ground. Answers 0, leaving the outputs untouched, when the point cannot be
  // unprojected (no viewport area, a singular matrix, a ray parallel to the ground).
  // GL thread: the model-view stack's top becomes the camera of `camera` turned by `angle`
  // degrees (in 3D tilted and moved back by the viewport height); callers then scale and
  // translate to their geometry.
  static void loadModelView(const CameraParameters& camera, float angle, float height,
                            bool is3D);
  // The same with this view's camera, angle and viewport height.
  void loadModelView(bool is3D) const;

  int screenToMercator(double screenX, double screenY, int is3D, double& mercatorX,
                       double& mercatorY) const;
};
