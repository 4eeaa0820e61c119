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
  // The same, answered in longitude and latitude.
  int screenToGPS(double screenX, double screenY, int is3D, double& longitude,
                  double& latitude) const;
  // Mercator or geographic point to screen points, in the flat projection.
  void mercatorToScreen(double x, double y, double& screenX, double& screenY) const;
  void gpsToScreen(double longitude, double latitude, double& screenX, double& screenY) const;

  // Zoom and scale from a scale in points per Mercator unit; the zoom is truncated to
  // four decimals and clamped into the limits, and the scale recomputed from it. A scale
  // that is not a number gives the lowest zoom.
  void setScale(float newScale);
  // The same from a zoom level.
  void applyZoom(float newZoom);
  bool isZoomInLimits(float value) const { return value >= minZoom && value <= maxZoom; }
  // Whether fitBoundingBox may move the view to routeBox.
  void setFitBoundsEnabled(bool enabled) { fitToRouteEnabled = enabled ? 1 : 0; }
  // The scale at which `box`, taken `fitX` times as wide and `fitY` times as high, fits into
  // the viewport less the insets (device pixels); never below the scale of zoom 4.
  float zoomForBoundingBox(const MercatorBox& box, float fitX, float fitY, int top, int bottom,
                           int left, int right) const;
  // Centres on routeBox, shifted by the difference of opposite insets, and zooms to fit it.
  // Nothing while the box is empty or fitting is disabled.
  void fitBoundingBox(float fitX, float fitY, int top, int bottom, int left, int right);
  // Bearing wrapped into [0, 360), with its sine and cosine; a bearing that is not finite
  // gives 0.
  void setAngle(float degrees);
  static float wrapAngle(float degrees);

  // Mercator point on the ground to screen points through the 2D or 3D projection; 0 when
  // it does not project.
  int mercatorToWindow(bool is3D, double x, double y, double& screenX, double& screenY) const;
  // The frustum of the current orientation's camera for this viewport.
  void updateFrustum(bool terrain);
  // GL thread: the window point of a Mercator point (z in metres above the view's
  // clearance) under the current projection; 1 when it lies inside the viewport widened
  // by `tolerance` pixels.
  int projectPoint(bool is3D, double x, double y, float z, float window[3], float tolerance) const;
};

// The zoom truncated toward zero to four decimals: 15.123456 is 15.1234.
float truncateZoom(float zoom);
