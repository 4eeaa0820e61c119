#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/advice/pictures/VXAdvisorColor.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

class MapRenderer;
struct VisualAdviceStyle;
struct VXViewState;

// The renderer's crossing pictures of visual advice: picks their colours (a style, the
// application's table per country and street type, or the caller's), has them rasterised
// and writes them as PNG files; it also owns the picture that a frame may draw over the map.
class VisualAdviceRenderer {
 public:
  // `view` is the renderer's live view, whose density scales pictures in the map style;
  // `path` is the advice image folder of the start-up parameters.
  VisualAdviceRenderer(MapRenderer* owner, StyleCollectionSlot* style, const VXViewState* view,
                       std::string path);

  // Replaces the colour table; entries without a country code are ignored, a later entry
  // for the same country and street type wins. Always true.
  bool setColors(const std::vector<VXAdvisorColor>& colors);
  // Writes the crossing's picture at `path` (its folders made first), through a temporary
  // file renamed when complete. A given style replaces the map style and the density; a
  // country code picks colours from the table unless colours are given, and given colours
  // win last. `rasterOption` 1 draws a crossing as a straight view. True when the file was
  // written; any thread.
  bool renderCrossingToPng(const VXCrossingDescriptor& crossing, const std::string& path,
                           const VisualAdviceStyle* style, const VisualAdviceColors* colors,
                           int rasterOption, const std::string* countryCode, int32_t streetType);
  // GL thread, every frame: the crossing picture in the screen's lower left while one is
  // enabled. Nothing switches it on yet.
  void draw(const VXViewState& view);

  MapRenderer* owner() const { return renderer_; }
  const std::string& path() const { return path_; }
  float scale() const { return scale_; }
  bool enabled() const { return enabled_; }

 private:
  VisualAdviceStyle pictureStyle(const VisualAdviceStyle* given, const VisualAdviceColors* colors,
                                 const std::string* countryCode, int32_t streetType);

  MapRenderer* renderer_;
  StyleCollectionSlot* style_;
  const VXViewState* view_;
  VXCrossingDescriptor crossing_;
  bool enabled_ = false;
  std::mutex drawMutex_;
  std::unordered_map<std::string, std::map<int32_t, VisualAdviceColors>> colorTable_;
  std::mutex colorMutex_;
  std::string path_;
  float scale_ = 1.0f;
};
