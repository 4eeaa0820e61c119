#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// Whole frames of a renderer without map data, square and small, drawn on a GL thread of the
// test's own: for what the renderer draws over the map by itself.
class BareRendererGLTest : public ::testing::Test {
 public:
  static constexpr int kSide = 64;

 protected:

  // A test's own matcher (or none) is handed over before the renderer is made.
  void startRenderer(MatcherDebugSource* matcher) {
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    view.viewportWidth = kSide;
    view.viewportHeight = kSide;
    renderer = MapRenderer::construct(VXInitParameters{}, nullptr, matcher, &styleSlot, &view,
                                      nullptr, nullptr);
    ShaderSetup shaders{bundleShaderFolder()};
    ASSERT_EQ(
        gl->run([&] { return renderer->initGLResources(&styleSlot, shaders, 0, 0, 0); }).value(),
        0);
  }
  void TearDown() override {
    if (gl != nullptr && renderer != nullptr) {
      ASSERT_TRUE(gl->run([this] { renderer->releaseFramebuffer(true); }).ok());
    }
    MapRenderer::destroy(renderer);
  }

  platform::RGBAImage renderFrame() {
    return gl
        ->run([this] {
          DrawTarget target(kSide, kSide);
          renderer->render(0);
          return target.read();
        })
        .value();
  }

  std::unique_ptr<platform::GLThread> gl;
  VXViewState view;
  StyleCollectionSlot styleSlot{nullptr};
  MapRenderer* renderer = nullptr;
};
