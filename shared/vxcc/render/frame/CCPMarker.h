#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

class StyleCollection;
struct VXViewState;

// The current position of the device on the map: a flat icon chosen by the host, or by
// the navigation state and zoom when it asked for the automatic choice. Its images come from
// the active style; a host may give an icon of its own. Setters run on any thread; loading
// and drawing on the GL thread.
class CCPMarker {
 public:
  static constexpr int kIconCount = 13;
  static constexpr int kArrowModel = 0;
  static constexpr int kStandardIcon = 3;
  static constexpr int kCustomIcon = 10;
  static constexpr int kHidden = 11;
  static constexpr int kAutomatic = 12;

  CCPMarker() = default;
  // Deletes the custom icon's texture when a context is current.
  ~CCPMarker();
  CCPMarker(const CCPMarker&) = delete;
  CCPMarker& operator=(const CCPMarker&) = delete;

  // Types above 12 are refused (false); 12 turns on the automatic choice.
  bool setIcon(int type);
  int iconType() const { return iconType_.load(std::memory_order_relaxed); }
  bool automatic() const { return autoIcon_.load(std::memory_order_relaxed); }
  void setVisible(bool visible) { visible_.store(visible, std::memory_order_relaxed); }
  bool shown() const;

  // The image names of a display density: plain for 0, "@2x" for 1-3, "@3x" for 4 and 5;
  // empty for any other density.
  static std::array<std::string, kIconCount> imageNames(int32_t density);
  // GL thread: the marker's textures from the style's images of its display density. The
  // custom icon stays.
  void loadImages(const StyleCollection& style);
  // GL thread: the host's RGBA pixels become the custom icon; 0, nothing stored, for a null
  // pointer, a size of 0 or less or above the driver's texture limit.
  int setCustomIcon(const uint8_t* pixels, int width, int height);
  std::pair<int, int> iconSize(int type) const;
  uint32_t iconTexture(int type) const;

  // Once per frame with the automatic choice: 0/1 in 3D, else by navigation and zoom.
  void updateState(const VXViewState& view, bool view3D, bool navigating);
  // GL thread: the icon at a Mercator position with the frame's projection loaded.
  void drawIcon(const VXViewState& view, bool view3D, double x, double y);

  // The marker's Mercator position and heading in degrees, set by the frame before drawing.
  void place(double x, double y, float heading);
  // The size factor of the arrow model and the tint of the icons.
  void setScale(float scale) { scale_ = scale; }
  void setColour(const GLColor& colour) { colour_ = colour; }
  // The 3D marker size of each orientation (portrait, landscape) in points.
  void set3DSize(int orientation, float size);
  // Whether the 3D arrow model holds geometry; the automatic choice takes it in 3D.
  bool hasArrowModel() const;
  RenderQueue& arrowModel() { return arrowQueue_; }
  // GL thread: binds the current icon's texture and tint; answers its half size in
  // Mercator units (larger in 3D by the orientation's marker size).
  float bindTexture(const VXViewState& view, bool view3D);
  // GL thread: the marker at its position in the map's projection, turned by the heading (the
  // standard and custom icons face the reader); type 0 draws the arrow model.
  void drawArrow(const VXViewState& view, bool view3D);
  // Animations.
  // GL thread: `texture` as a square about the marker, `scale` times the drawn icon's half
  // size, tinted by `colour`, through the program that is current; nothing while the marker
  // is hidden.
  void drawPulse(const VXViewState& view, bool view3D, uint32_t texture, float scale,
                 const GLColor& colour);
  // GL thread: the icon of half size `half` at a position over terrain, turned by `angle`
  // for the standard and custom icons and by the heading otherwise. Never the arrow model.
  void drawOnTerrain(const VXViewState& view, bool view3D, double x, double y, float half,
                     float angle);

 private:
  std::atomic<int> iconType_{kHidden};
  std::atomic<bool> autoIcon_{false};
  std::atomic<bool> visible_{true};
  std::array<uint32_t, kIconCount> textures_{};
  std::array<std::pair<int, int>, kIconCount> sizes_{};
  std::array<std::array<float, 4>, kIconCount> cells_{};
  uint32_t customTexture_ = 0;
  // The frame's, on the GL thread.
  double x_ = 0.0;
  double y_ = 0.0;
  float heading_ = 0.0f;
  float scale_ = 1.0f;
  GLColor colour_;
  std::array<float, 2> size3D_{144.0f, 144.0f};
  RenderQueue arrowQueue_;

  void draw3DArrow(const VXViewState& view);
};
