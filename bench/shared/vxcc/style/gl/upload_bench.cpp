/*
 * Times texture uploads in three size and format combinations, and re-setting up the off-screen
 * framebuffer as the viewport alternates between two sizes. runUpload fills one pixel buffer with
 * 1s outside the loop and uploads it into the same texture name on every iteration. glFinish ends
 * each iteration, and real time is reported so that the finished GL work is included.
 */
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

// Texture uploads of the sizes the renderer uses, and the off-screen framebuffer's set-up when
// the viewport changes size; each finished with glFinish.
namespace {

// channels is the number of Pixel elements per texel: 1 for RGB565, which packs a texel into one
// uint16, and 4 for RGBA.
template <typename Pixel>
void runUpload(benchmark::State& state, int width, int height, const TextureFormat& format,
               int channels, int mipmaps) {
  onBenchGL([&] {
    // The size is multiplied as int before the cast; the largest case, 1024*1024*4, is 4,194,304
    // and fits.
    std::vector<Pixel> pixels(static_cast<std::size_t>(width * height * channels), Pixel(1));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (auto _ : state) {
      // Only the 1024x1024 RGBA case passes mipmaps as 1.
      uploadTexture(texture, width, height, format, pixels.data(), 0, 1, mipmaps,
                    GL_LINEAR_MIPMAP_LINEAR);
      glFinish();
    }
    glDeleteTextures(1, &texture);
  });
}

void BM_UploadWorldTileRgb565(benchmark::State& state) {
  runUpload<std::uint16_t>(state, 512, 512, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, 1, 0);
}
BENCHMARK(BM_UploadWorldTileRgb565)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadRgbaWithMipmaps(benchmark::State& state) {
  runUpload<std::uint8_t>(state, 1024, 1024, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 4, 1);
}
BENCHMARK(BM_UploadRgbaWithMipmaps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadFloatDashAtlas(benchmark::State& state) {
  runUpload<float>(state, 256, 256, {GL_RGBA, GL_RGBA, GL_FLOAT}, 4, 0);
}
BENCHMARK(BM_UploadFloatDashAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FramebufferResize(benchmark::State& state) {
  onBenchGL([&] {
    OffscreenFramebuffer framebuffer;
    const TextureFormat format{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    bool large = false;
    for (auto _ : state) {
      // The first iteration is large. The size then alternates between 2048x1536 and 1024x768, so
      // every setup sees a change of size.
      large = !large;
      setupFramebuffer(framebuffer, large ? 2048 : 1024, large ? 1536 : 768, format, 0);
      glFinish();
    }
    // The framebuffer and its colour texture are deleted once, after all the resizes.
    const GLuint names[] = {framebuffer.framebuffer};
    glDeleteFramebuffers(1, names);
    glDeleteTextures(1, &framebuffer.colourTexture);
  });
}
BENCHMARK(BM_FramebufferResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
