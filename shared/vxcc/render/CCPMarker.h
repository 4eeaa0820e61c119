#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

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

 private:
  std::atomic<int> iconType_{kHidden};
  std::atomic<bool> autoIcon_{false};
  std::atomic<bool> visible_{true};
  std::array<uint32_t, kIconCount> textures_{};
  std::array<std::pair<int, int>, kIconCount> sizes_{};
  std::array<std::array<float, 4>, kIconCount> cells_{};
  uint32_t customTexture_ = 0;
};
