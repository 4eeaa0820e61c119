/*
 * Draws the same 1,000 random lines with each of five variants and times whole frames. Each
 * benchmark hands runFrames to the GL thread. runFrames binds an offscreen target and builds a
 * LineFrame, whose streams are made once. It draws one untimed frame to count the covered pixels,
 * then times clear, draw and glFinish per iteration. The dashed-uniform variant builds its own
 * library over a driver that hides float textures; the others share benchLibrary.
 */
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/LineShaderCodes.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "tests/shared/vxcc/style/gl/LineStreams.h"

// 1,000 two-segment lines of half width 4 into a 1024 x 768 framebuffer, one draw call per
// program, finished with glFinish. Reported: time per frame and the pixels covered, so that
// the cost per covered pixel can be set against program 0 quads of the same coverage.
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLines = 1000;
constexpr float kHalfWidth = 4.0f;

std::vector<std::vector<LinePoint>> randomLines() {
  // A fixed seed gives every run and every variant the same lines. Each line starts at least 40 px
  // from the edges and has two 20-px segments. The second segment turns from the first by between
  // -0.78 and about +0.79 radians (angle/4 lies in 0 to 1.57).
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(40, kWidth - 40);
  std::uniform_real_distribution<float> y(40, kHeight - 40);
  std::uniform_real_distribution<float> angle(0, 6.2831853f);
  std::vector<std::vector<LinePoint>> lines;
  for (int line = 0; line < kLines; ++line) {
    const LinePoint start{x(random), y(random)};
    const float first = angle(random);
    const float second = first + angle(random) / 4.0f - 0.78f;
    const LinePoint middle{start.x + 20 * std::cos(first), start.y + 20 * std::sin(first)};
    lines.push_back({start, middle,
                     {middle.x + 20 * std::cos(second), middle.y + 20 * std::sin(second)}});
  }
  return lines;
}

// A driver without float textures: the dash store then works through uniforms.
class NoFloatTextures : public GLDriverInfo {
 public:
  const char* extensions() const override {
    const char* real = GLDriverInfo::extensions();
    // Works on a copy held in list_, so the returned pointer stays valid only until the next call;
    // the member is mutable because the override is const.
    list_ = real != nullptr ? real : "";
    const std::string name = "GL_OES_texture_float ";
    // The match includes the trailing space, so an entry such as GL_OES_texture_float_linear is
    // kept.
    for (std::size_t at = list_.find(name); at != std::string::npos; at = list_.find(name)) {
      list_.erase(at, name.size());
    }
    return list_.c_str();
  }

 private:
  mutable std::string list_;
};

void attribute(int location, int size, int stride, const float* data) {
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  // The stride is given in floats and turned into bytes here. The data pointer is client memory.
  glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE,
                        static_cast<GLsizei>(stride * sizeof(float)), data);
}

void setUniform(ShaderLibrary& library, int slot, std::initializer_list<float> values) {
  // The uniform is looked up on the current program, so useProgram must come first. A slot that
  // the program lacks is skipped without notice.
  if (opengl::IUniform* holder = library.currentProgram()->uniform(slot)) {
    holder->set(values.begin(), static_cast<unsigned>(values.size()));
  }
}

enum class Variant { StripWithCaps, SegmentsWithOutline, DashedAtlas, DashedUniform, Quads };

// The frame's drawing for one variant; its streams are built once.
class LineFrame {
 public:
  // Every stream is built for every variant, although draw uses only the ones its variant needs.
  LineFrame(ShaderLibrary& library, Variant variant) : library_(library), variant_(variant) {
    const auto lines = randomLines();
    for (const auto& line : lines) {
      appendStrip(strip_, line);
      appendCaps(caps_, line);
      appendSegments(segments_, &distances_, line, SegmentEnds::BothMarked);
      const float x = line[0].x;
      const float y = line[0].y;
      // A quad of the line's area: 80 x 8.
      quads_.insert(quads_.end(), {x, y, x + 80, y, x, y + 8, x + 80, y, x + 80, y + 8, x, y + 8});
    }
    for (float& distance : distances_) {
      // Wraps each distance into [0, 16); for example, 37.5 becomes 5.5.
      distance = std::fmod(distance, 16.0f);
    }
  }

  void draw() {
    // Each case binds its program, uniforms and attributes, then calls prepareDraw right before
    // each glDrawArrays.
    ShaderLibrary& lib = library_;
    switch (variant_) {
      case Variant::StripWithCaps:
        lib.useProgram(SquareLine);
        setUniform(lib, kSlotUniforms, {kHalfWidth, 0});
        setUniform(lib, kSlotScale, {1});
        attribute(kAttribPosition, 2, kStripFloats, strip_.data());
        attribute(kAttribLineCoord, 1, kStripFloats, strip_.data() + 2);
        attribute(kAttribTangents, 1, kStripFloats, strip_.data() + 3);
        lib.prepareDraw();
        // The vertex count is the number of floats divided by the floats per vertex.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip_.size() / kStripFloats));
        lib.useProgram(LineCap);
        setUniform(lib, kSlotUniforms, {kHalfWidth, kCapRound, kCapRound});
        setUniform(lib, kSlotScale, {1});
        attribute(kAttribPosition, 2, kCapFloats, caps_.data());
        attribute(kAttribLineCoord, 1, kCapFloats, caps_.data() + 2);
        attribute(kAttribTangents, 1, kCapFloats, caps_.data() + 3);
        lib.prepareDraw();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(caps_.size() / kCapFloats));
        break;
      case Variant::SegmentsWithOutline:
      case Variant::DashedAtlas:
      case Variant::DashedUniform: {
        const bool dashed = variant_ != Variant::SegmentsWithOutline;
        lib.useProgram(dashed ? DashedLine : SolidLine);
        setUniform(lib, kSlotUniforms, {kHalfWidth, kJoinRound, kCapRound, kCapRound});
        setUniform(lib, kSlotScale, {1});
        setUniform(lib, kSlotOutlineWidth, {dashed ? 0.0f : 1.0f});
        if (dashed) {
          // The second value, 9/256, goes with selecting row 9 of the dash atlas just below.
          setUniform(lib, kSlotDashSettings, {0, 9.0f / 256.0f, kCapNone, kCapNone});
          lib.dashAtlas()->setCurrentRow(9);
          lib.dashAtlas()->bind();
          // Dashed variants add one distance float per vertex, read through attribute
          // kAttribSegment.
          attribute(kAttribSegment, 1, 1, distances_.data());
        }
        attribute(kAttribPosition, 2, kSegmentFloats, segments_.data());
        attribute(kAttribLineCoord, 2, kSegmentFloats, segments_.data() + 2);
        attribute(kAttribTangents, 2, kSegmentFloats, segments_.data() + 4);
        attribute(kAttribAngles, 2, kSegmentFloats, segments_.data() + 6);
        lib.prepareDraw();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(segments_.size() / kSegmentFloats));
        // Turns the segment attribute off after every draw of these programs, so it does not stay
        // enabled for later draws; for the solid variant it was never on.
        glDisableVertexAttribArray(kAttribSegment);
        break;
      }
      case Variant::Quads:
        lib.useProgram(FixedPipeline);
        attribute(kAttribPosition, 2, 2, quads_.data());
        lib.prepareDraw();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads_.size() / 2));
        break;
    }
  }

 private:
  ShaderLibrary& library_;
  Variant variant_;
  std::vector<float> strip_;
  std::vector<float> caps_;
  std::vector<float> segments_;
  std::vector<float> distances_;
  std::vector<float> quads_;
};

void runFrames(benchmark::State& state, ShaderLibrary& library, Variant variant) {
  OffscreenFramebuffer target;
  setupFramebuffer(target, kWidth, kHeight, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 0,
                   library.capabilities());
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_BLEND);
  // Colour is alpha-blended while alpha adds up.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  usePixelProjection(library, kWidth, kHeight);
  library.setColor(1, 0, 0, 1);
  LineFrame frame(library, variant);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  frame.draw();
  // The colour is pure red over a black clear, so any pixel with a non-zero red byte counts as
  // covered.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight * 4));
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  long long covered = 0;
  for (std::size_t index = 0; index < pixels.size(); index += 4) {
    covered += pixels[index] != 0 ? 1 : 0;
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    frame.draw();
    // glFinish makes each iteration include the GPU work.
    glFinish();
  }
  state.counters["covered_pixels"] = static_cast<double>(covered);
  state.counters["pixels_per_second"] =
      benchmark::Counter(static_cast<double>(covered), benchmark::Counter::kIsIterationInvariantRate);
  // Unbinds the target, then deletes its framebuffer and colour texture, because a new target is
  // made per benchmark.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLuint names[] = {target.framebuffer};
  glDeleteFramebuffers(1, names);
  glDeleteTextures(1, &target.colourTexture);
}

void BM_LineFillStripAndCaps(benchmark::State& state) {
  // The whole run, timed loop included, happens on the GL thread, since every GL call must be made
  // there.
  onBenchGL([&] { runFrames(state, benchLibrary(), Variant::StripWithCaps); });
}
// Real time is used because the work happens on the GL thread, not on the thread that calls the
// benchmark.
BENCHMARK(BM_LineFillStripAndCaps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineFillSegmentsWithOutline(benchmark::State& state) {
  onBenchGL([&] { runFrames(state, benchLibrary(), Variant::SegmentsWithOutline); });
}
BENCHMARK(BM_LineFillSegmentsWithOutline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineFillDashedAtlas(benchmark::State& state) {
  onBenchGL([&] { runFrames(state, benchLibrary(), Variant::DashedAtlas); });
}
BENCHMARK(BM_LineFillDashedAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineFillDashedUniform(benchmark::State& state) {
  onBenchGL([&] {
    // A library is built on every call over capabilities that come from the filtered driver; the
    // driver is static, so it outlives each library.
    static const NoFloatTextures driver;
    GLCapabilities capabilities(driver);
    ShaderLibrary library(capabilities);
    ShaderSetup setup{YPK_BUNDLE_SHADER_FOLDER};
    library.init(setup);
    runFrames(state, library, Variant::DashedUniform);
  });
}
BENCHMARK(BM_LineFillDashedUniform)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineFillQuadsOfTheSameCoverage(benchmark::State& state) {
  onBenchGL([&] { runFrames(state, benchLibrary(), Variant::Quads); });
}
BENCHMARK(BM_LineFillQuadsOfTheSameCoverage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
