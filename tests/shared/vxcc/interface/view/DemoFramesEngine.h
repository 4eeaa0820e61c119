#pragma once

#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

// The engine as the map frames demo draws: 640 x 960 pixels at screen scale 2, world
// textures and globe on, without the names and icons that lie over the ground.
class DemoFramesEngineTest : public MonacoEngineGLTest {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 960;
  static constexpr float kScreenScale = 2.0f;

  DemoFramesEngineTest()
      : MonacoEngineGLTest(MonacoEngineOptions{
            .displayDensity = 2, .labels = false, .screenScale = kScreenScale}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    useTarget(kWidth, kHeight);
  }

  // The last frame's pixels.
  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }
};
