#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/items/labels/LabelFonts.h"
#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/items/labels/TextLabel.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

// Road-label objects over a flat view centred on Mercator 0, 0 whose label pixels equal
// Mercator units (x right, y up), with one DejaVu font. Needs no GL context.
class RoadLabelsFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kFontId = 3;
  static constexpr uint32_t kBackground = 5;
  static constexpr uint32_t kMarker = 61;

  void SetUp() override;
  // Viewport of that size; both objects start their pass over it.
  void setView(int width, int height, float density = 1.0f);
  // The overlay projection both passes keep: y down, origin at the viewport centre.
  Matrix4 overlayProjection() const;
  // A candidate whose anchor projected to (x, y), of that width, in the test font's slot
  // (whose cap height the table gives as `capHeight`).
  TextLabel candidate(int32_t kind, const std::string& text, int32_t x, int32_t y,
                      float width = 0.0f);
  void setCapHeight(int32_t value);

  std::mutex popupMutex;
  std::mutex labelMutex;
  RoadLabels popup{RoadLabels::kPopupObject, popupMutex};
  RoadLabels labels{RoadLabels::kLabelObject, labelMutex};
  VXViewState view;
  LabelFontMap fonts;
  TextureFont* font = nullptr;
};
