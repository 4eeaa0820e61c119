#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

// What the render tiles of the compiled Monaco data are built from: a scratch copy of the
// data read through a map access, and the kit's day style (from YPK_SOURCE_STYLES) in the
// slot a tile builder reads.
class MonacoTileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    access = std::make_unique<MapAccess>(monaco.parameters, 0, registry);
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    ASSERT_TRUE(style.load());
    slot.store(&style);
    builder = std::make_unique<TileRenderBuilder>(&slot, access.get());
  }

  // The view a build reads: its zoom at density 1.
  static VXViewState viewAt(float zoom) {
    VXViewState view;
    view.zoom = zoom;
    view.density = 1.0f;
    return view;
  }

  MonacoMapCopy monaco;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  std::unique_ptr<TileRenderBuilder> builder;
};
