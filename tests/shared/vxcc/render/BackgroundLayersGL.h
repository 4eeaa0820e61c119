#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/image/RGBAImage.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"
#include "tools/standin/GzipWriter.h"

// What the world texture and globe tests share: their layer files, the loader threads'
// hand-overs, the GL thread with the bundle's programs, and a globe frame read back.

// `tiles` zlib streams of `indexBytes` texel indexes each, the byte of tile t being
// fillOf(t), behind a table of their little-endian offsets: the layout of the world texture
// atlases and of the globe's layer files.
template <typename FillOf>
requires std::invocable<FillOf, int> std::string layerFileOf(int tiles, std::size_t indexBytes,
                                                             FillOf fillOf) {
  std::string table;
  std::string data;
  for (int tile = 0; tile < tiles; ++tile) {
    const auto offset = static_cast<uint32_t>(tiles * 4 + static_cast<int>(data.size()));
    for (int shift = 0; shift < 32; shift += 8) {
      table.push_back(static_cast<char>((offset >> shift) & 0xFF));
    }
    data += standin::zlibCompress(std::string(indexBytes, fillOf(tile)));
  }
  return table + data;
}

inline std::string layerFileOf(int tiles, std::size_t indexBytes, char fill) {
  return layerFileOf(tiles, indexBytes, [fill](int) { return fill; });
}

// What a loader thread hands over, kept as the renderer's callback would keep it. Loaders
// call a plain function, so there is one record of each kind per process.
template <typename Record, typename Image>
struct HandOvers {
  std::mutex mutex;
  std::condition_variable arrived;
  Record* record = nullptr;
  Image* image = nullptr;
  int count = 0;

  static HandOvers& instance() {
    static HandOvers handOvers;
    return handOvers;
  }

  static void keep(void* record, void* image) {
    HandOvers& handed = instance();
    std::lock_guard lock(handed.mutex);
    handed.record = static_cast<Record*>(record);
    handed.image = static_cast<Image*>(image);
    ++handed.count;
    handed.arrived.notify_all();
  }

  // Whether `total` hand-overs have arrived within ten seconds.
  bool waitFor(int total) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return count >= total; });
  }
};

// One globe frame as the renderer draws it, looking at Mercator (x, y) from a zoom whose
// scale makes the sphere `radius` pixels, over a 64 × 64 target cleared white. Runs on the
// GL thread.
inline platform::RGBAImage drawGlobeFrame(EarthSphere& globe, double x, double y, float radius) {
  DrawTarget target(64, 64, {255, 255, 255, 255});
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  matrices.ortho(-32.0f, 32.0f, 32.0f, -32.0f, 50000000.0f, -1.0f);
  matrices.matrixMode(kMatrixModelView);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  globe.draw({-32.0f, -32.0f, 32.0f, 32.0f}, x, y, radius / TextureLayer::kRadius, 0.0f, 64, 64);
  glDisable(GL_CULL_FACE);
  return target.read();
}
