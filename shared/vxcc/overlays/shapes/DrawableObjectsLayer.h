#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/overlays/shapes/DrawableObject.h"
#include "shared/vxcc/overlays/shapes/DrawableObjectGeometry.h"
#include "shared/vxcc/state/VXCoordinate.h"

struct VXViewState;

// The host's own shapes on the map by identifier, the newest on top, drawn in the frame's
// user-object group, and which of them lies under a tap. Adds, removals and hit tests come
// from the host's thread: an add builds its shape's geometry first, and each holds the layer's
// mutex only to link, unlink or walk the list. Drawing holds it for the whole pass.
class DrawableObjectsLayer {
 public:
  // Segment counts of circle outlines: 0 asks for the default.
  static constexpr int kDefaultSegments = 70;
  static constexpr int kMinSegments = 36;
  static constexpr int kMaxSegments = 18000;
  // Outlines and lines are 1 to 20 points wide.
  static constexpr int kMaxWidth = 20;

  DrawableObjectsLayer() = default;
  DrawableObjectsLayer(const DrawableObjectsLayer&) = delete;
  DrawableObjectsLayer& operator=(const DrawableObjectsLayer&) = delete;

  // Each answers whether an object of the same identifier was replaced. A shape with nothing
  // visible, too few points, no positive finite radius or a coordinate that is not finite is
  // not added. The line style is accepted and changes nothing.
  bool addPolygon(int32_t id, const std::vector<VXCoordinate>& points, const GLColor& fill,
                  const GLColor& outline, int outlineWidth, int dotLength, int dotSpacing,
                  int lineStyle);
  bool addMaskPolygon(int32_t id, const std::vector<VXCoordinate>& points, const GLColor& fill,
                      const GLColor& outline, int outlineWidth, float maskScale, int dotLength,
                      int dotSpacing, int lineStyle);
  bool addCircle(int32_t id, const VXCoordinate& centre, float radius, int segments,
                 const GLColor& fill, const GLColor& outline, int outlineWidth, int dotLength,
                 int dotSpacing, int lineStyle);
  bool addMaskCircle(int32_t id, const VXCoordinate& centre, float radius, int segments,
                     const GLColor& fill, const GLColor& outline, int outlineWidth, float maskScale,
                     int dotLength, int dotSpacing, int lineStyle);
  bool addPolyline(int32_t id, const std::vector<VXCoordinate>& points, const GLColor& line,
                   int lineWidth, const GLColor& background, int backgroundWidth, int dotLength,
                   int dotSpacing, int lineStyle);
  // True when an object of that identifier was removed.
  bool remove(int32_t id);
  void clear();
  // The identifier of the topmost object under the position, 0 when none; `scaleProduct` is
  // the view's map scale times its screen density, which turns pixel widths into units. A
  // polyline is hit within half its widest built line, in pixels at `density`, or 15 pixels.
  int32_t objectAtLocation(double latitude, double longitude, double scaleProduct,
                           double density = 1.0) const;

  std::size_t size() const;
  // The objects from the bottom to the top.
  std::vector<std::shared_ptr<const DrawableObject>> objects() const;

  // GL thread, the user-object group of the ordered layers (x, y: the frame's position, which
  // the shapes do not need): every shape meeting the view, bottom to top, blended; dotted
  // outlines are rebuilt for a new map scale first.
  void draw(const VXViewState& view, double x, double y, bool view3D) const;

  // A circle outline's segments for the count asked.
  static int outlineSegments(int requested);

 private:
  bool link(std::shared_ptr<DrawableObject> object);
  // A mask's outline: its ring and its outer ring, both dotted or both solid.
  void outlineRings(DrawableObject& object, const GLColor& colour, int width, int dotLength,
                    int dotSpacing);

  DrawableObjectGeometry geometry_;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const DrawableObject>> objects_;  // under mutex_
};
