// Map images of a box drawn off screen by the engine and written as PNG files, the 3D
// composite and the renderer's framebuffer pushes, over a copy of the compiled Monaco data
// on a GL thread. Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGReader.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXOffscreenInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

// Frames come at a pace that leaves the engine's tile threads time on a busy machine.
constexpr auto kFramePause = std::chrono::milliseconds(150);
// Monaco's harbour.
constexpr double kHarbourLongitude = 7.4246;
constexpr double kHarbourLatitude = 43.7384;

// completedRequests copies the list under the lock, so a reader never sees it while an append is
// going on.
std::mutex completedMutex;
std::vector<int> completed;  // under completedMutex

// The list keeps completion order, which the tests compare with the request numbers.
void onImageWritten(int requestId) {
  std::lock_guard guard(completedMutex);
  completed.push_back(requestId);
}

std::vector<int> completedRequests() {
  std::lock_guard guard(completedMutex);
  return completed;
}

// A box of `width` × `height` Mercator units around the harbour whose centre is a multiple
// of 4, so the on-screen fit and the request centre it alike.
VXBoundingBox harbourBox(int width, int height) {
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(kHarbourLongitude, kHarbourLatitude, &x, &y);
  // Integer division then multiplication rounds each centre coordinate down to a multiple of 4,
  // for example 123457 → 123456. With even sizes, the box is then exactly width × height.
  const auto cx = static_cast<int32_t>(x) / 4 * 4;
  const auto cy = static_cast<int32_t>(y) / 4 * 4;
  return VXBoundingBox{cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
}

class OffportImagesGLTest : public MonacoEngineGLTest {
 protected:
  void SetUp() override {
    {
      std::lock_guard guard(completedMutex);
      // The list is global and outlives each test, so it is emptied before the engine starts.
      completed.clear();
    }
    logs = monaco.scratch() / "logs";
    MonacoEngineGLTest::SetUp();
    // After a fatal failure in the base set-up, the view calls are skipped.
    if (HasFatalFailure()) {
      return;
    }
    VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
    VX_SetZoom(15.0f, 0, 0);
  }

  // Frames, paced for the engine's tile threads, until `count` images were written (at most
  // kFrameLimit frames each); the frames taken, or 0 when they were not. `afterFrame` runs
  // after each frame.
  template <typename AfterFrame>
  int renderUntilWritten(std::size_t count, AfterFrame afterFrame) {
    // Allows kFrameLimit frames per image, so two images get twice the budget. Frames count from
    // 1, which keeps 0 free to mean failure.
    for (int frame = 1; frame <= kFrameLimit * static_cast<int>(count); ++frame) {
      render();
      afterFrame();
      if (completedRequests().size() >= count) {
        return frame;
      }
      std::this_thread::sleep_for(kFramePause);
    }
    return 0;
  }
  int renderUntilWritten(std::size_t count) {
    return renderUntilWritten(count, [] {});
  }

  int renderUntilComplete() {
    for (int frame = 1; frame <= kFrameLimit; ++frame) {
      render();
      if (renderer().lastFrame().complete()) {
        return frame;
      }
      std::this_thread::sleep_for(kFramePause);
    }
    // kFrameLimit + 1 makes callers' ASSERT_LE(…, kFrameLimit) fail.
    return kFrameLimit + 1;
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  std::string scratch(const std::string& name) const { return monaco.scratch() / name; }

  std::string logs;
};

TEST_F(OffportImagesGLTest, AnImageOfTheHarbourEqualsTheScreenShowingTheSameBox) {
  const VXBoundingBox box = harbourBox(2400, 1600);
  // None of a/b/c exists beforehand; the checks below expect the folders to be made and no
  // ".tstmp" file to be left beside the image.
  const std::string path = scratch("a/b/c/out.png");
  const int id = VX_SetOffportBBoxRequest(box, 300, 200, path.c_str(), onImageWritten);
  ASSERT_GE(id, 1);
  const int frames = renderUntilWritten(1);
  EXPECT_GT(frames, 0);
  RecordProperty("frames", frames);
  ASSERT_EQ(completedRequests(), std::vector<int>{id});
  EXPECT_TRUE(std::filesystem::is_directory(scratch("a/b/c")));
  EXPECT_FALSE(std::filesystem::exists(path + ".tstmp"));
  EXPECT_TRUE(renderer().framebufferStack().empty());
  const auto image = platform::readPNGFile(path);
  ASSERT_TRUE(image.ok()) << image.error();
  ASSERT_EQ(image.value().width, 300);
  ASSERT_EQ(image.value().height, 200);

  // The same box is then fitted on a 300 × 200 screen, and the result is compared pixel by pixel
  // with the image.
  useTarget(300, 200);
  VX_SetBoundingBox(box.minX, box.minY, box.maxX, box.maxY, 0.0f, 0, 0);
  ASSERT_LE(renderUntilComplete(), kFrameLimit);
  const platform::RGBAImage screen = frame();
  ASSERT_EQ(screen.pixels.size(), image.value().pixels.size());
  std::size_t close = 0;
  for (std::size_t p = 0; p < screen.pixels.size(); p += 4) {
    bool near = true;
    for (std::size_t c = 0; c < 4; ++c) {
      near = near && std::abs(screen.pixels[p + c] - image.value().pixels[p + c]) <= 2;
    }
    close += near ? 1 : 0;
  }
  // Each channel must be within 2, and at least 99% of pixels, 59,400 of 60,000, must match.
  EXPECT_GE(close * 100, 99u * 300u * 200u);
}

TEST_F(OffportImagesGLTest, RequestsAreServedInOrderWithTheirOwnNumbers) {
  const int first = VX_SetOffportBBoxRequest(harbourBox(2400, 1600), 300, 200,
                                             scratch("first.png").c_str(), onImageWritten);
  const int second = VX_SetOffportBBoxRequest(harbourBox(2000, 2000), 256, 128,
                                              scratch("second.png").c_str(), onImageWritten);
  ASSERT_GE(first, 1);
  // Request numbers are handed out one after another.
  EXPECT_EQ(second, first + 1);
  EXPECT_GT(renderUntilWritten(2), 0);
  EXPECT_EQ(completedRequests(), (std::vector<int>{first, second}));
  const auto wide = platform::readPNGFile(scratch("second.png"));
  ASSERT_TRUE(wide.ok()) << wide.error();
  EXPECT_EQ(wide.value().width, 256);
  EXPECT_EQ(wide.value().height, 128);
}

TEST_F(OffportImagesGLTest, TheLiveViewMovesOnWhileARequestIsServed) {
  const float zoom = VX_GetZoom();
  double startX = 0.0;
  double startY = 0.0;
  renderer().getViewCenterMercator(startX, startY);
  // A box far smaller than the screen's: the request's zoom differs from the live one.
  ASSERT_GE(VX_SetOffportBBoxRequest(harbourBox(600, 400), 300, 200, scratch("zoomed.png").c_str(),
                                     onImageWritten),
            1);
  int pans = 0;
  bool zoomKept = true;
  const int frames = renderUntilWritten(1, [&] {
    // Checked after every frame, so the request's own zoom never shows up in the live view, even
    // for a frame.
    zoomKept = zoomKept && VX_GetZoom() == zoom;
    VX_Transform(1, 0, 1.0f, 0.0f);
    ++pans;
  });
  EXPECT_GT(frames, 0);
  EXPECT_TRUE(zoomKept);
  EXPECT_EQ(VX_GetZoom(), zoom);
  double x = 0.0;
  double y = 0.0;
  renderer().getViewCenterMercator(x, y);
  // One point to the right moves the centre the other way by one point in Mercator units.
  const double perPan = 1.0 / renderer().getScale();
  EXPECT_NEAR(startX - x, pans * perPan, 1.0);
  EXPECT_NEAR(y, startY, 1.0);
}

TEST_F(OffportImagesGLTest, ThreeDimensionalViewsStillGiveTheFlatImage) {
  // The harbour's tiles first; then a small screen keeps the tilted frames quick, the images
  // having their own size.
  ASSERT_LE(renderUntilComplete(), kFrameLimit);
  useTarget(128, 128);
  const VXBoundingBox box = harbourBox(2400, 1600);
  ASSERT_GE(VX_SetOffportBBoxRequest(box, 300, 200, scratch("flat.png").c_str(), onImageWritten),
            1);
  ASSERT_GT(renderUntilWritten(1), 0);
  VX_SetZoom(16.5f, 0, 0);
  VX_SetView3D(1);
  // One 3D frame is drawn before the second request, so that the request is served while the view
  // is tilted.
  render();
  ASSERT_TRUE(renderer().frameIs3D());
  ASSERT_GE(VX_SetOffportBBoxRequest(box, 300, 200, scratch("tilted.png").c_str(), onImageWritten),
            1);
  ASSERT_GT(renderUntilWritten(2), 0);
  const auto flat = platform::readPNGFile(scratch("flat.png"));
  const auto tilted = platform::readPNGFile(scratch("tilted.png"));
  ASSERT_TRUE(flat.ok());
  ASSERT_TRUE(tilted.ok());
  ASSERT_EQ(flat.value().pixels.size(), tilted.value().pixels.size());
  // Drawn flat and north up: the same picture but where the shared area tiles now hold what
  // the tilted screen had built for itself.
  std::size_t same = 0;
  for (std::size_t p = 0; p < flat.value().pixels.size(); p += 4) {
    bool near = true;
    for (std::size_t c = 0; c < 4; ++c) {
      near = near && std::abs(flat.value().pixels[p + c] - tilted.value().pixels[p + c]) <= 2;
    }
    same += near ? 1 : 0;
  }
  RecordProperty("same_pixels", static_cast<int>(same));
  // At least 95% of pixels, 57,000 of 60,000, must match within 2 per channel.
  EXPECT_GE(same * 100, 95u * 300u * 200u) << same;
}

TEST_F(OffportImagesGLTest, PathsThatCannotBeWrittenAreLoggedAndTheNextRequestIsServed) {
  // A regular file, so a path through it as a folder cannot be made; "folder" is an existing
  // directory, so it cannot be written as an image.
  std::ofstream(scratch("file.txt")) << "text";
  std::filesystem::create_directory(scratch("folder"));
  std::string deep = scratch("deep");
  for (int level = 0; level < 20; ++level) {
    deep += "/" + std::to_string(level);
  }
  // The 4,000-character name is longer than common file systems allow for one name. The
  // twenty-level path is written, since its folders are created.
  const struct {
    std::string path;
    bool written;
  } cases[] = {
      {"", false},
      {"/", false},
      {scratch("folder"), false},
      {scratch("file.txt/out.png"), false},
      {scratch(std::string(4000, 'x') + ".png"), false},
      {deep + "/out.png", true},
  };
  const VXBoundingBox box = harbourBox(2400, 1600);
  std::vector<int> expected;
  for (const auto& c : cases) {
    const int id = VX_SetOffportBBoxRequest(box, 30, 20, c.path.c_str(), onImageWritten);
    ASSERT_GE(id, 1) << c.path;
    if (c.written) {
      expected.push_back(id);
    }
  }
  // A request without a completion is served quietly; the last one shows that it was.
  ASSERT_GE(VX_SetOffportBBoxRequest(box, 30, 20, scratch("quiet.png").c_str(), nullptr), 1);
  const int last =
      VX_SetOffportBBoxRequest(box, 30, 20, scratch("last.png").c_str(), onImageWritten);
  expected.push_back(last);
  EXPECT_GT(renderUntilWritten(expected.size()), 0);
  EXPECT_EQ(completedRequests(), expected);
  EXPECT_TRUE(std::filesystem::exists(deep + "/out.png"));
  EXPECT_TRUE(std::filesystem::exists(scratch("quiet.png")));
  EXPECT_TRUE(std::filesystem::is_directory(scratch("folder")));
  // A failed write leaves no temporary file beside the folder or at the root.
  EXPECT_FALSE(std::filesystem::exists(scratch("folder.tstmp")));
  EXPECT_FALSE(std::filesystem::exists("/.tstmp"));
  // One error for each of the five paths that cannot be written.
  EXPECT_EQ(countContaining(rendererLogErrors(logs), "Offport image not written: "), 5);
  EXPECT_EQ(countContaining(rendererLogErrors(logs),
                            "Offport image not written: " + scratch("file.txt/out.png")),
            1);
  EXPECT_FALSE(renderer().offportRequests().pending());
}

int channelOf(const GLColor& colour, int c) {
  const float value = c == 0 ? colour.r : (c == 1 ? colour.g : colour.b);
  // Scales 0 to 1 to 0 to 255 with rounding, for example 0.5 → 127.5 → 128.
  return static_cast<int>(std::lround(value * 255.0f));
}

// Compares red, green and blue only; alpha is ignored.
int largestDifference(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b) {
  int largest = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    largest = std::max(largest, std::abs(a[c] - b[c]));
  }
  return largest;
}

TEST_F(OffportImagesGLTest, TheTiltedMapIsPutOnTheScreenThroughTheSmoothingComposite) {
  VX_SetZoom(16.5f, 0, 0);
  VX_SetView3D(1);
  ASSERT_LE(renderUntilComplete(), kFrameLimit);
  ASSERT_TRUE(renderer().frameIs3D());
  const FramebufferStack& stack = renderer().framebufferStack();
  // Counts are taken before one more frame, so the differences belong to that frame alone: at
  // least one push, and as many pops.
  const uint64_t pushes = stack.pushCount();
  const uint64_t pops = stack.popCount();
  render();
  EXPECT_GE(stack.pushCount() - pushes, 1u);
  EXPECT_EQ(stack.popCount() - pops, stack.pushCount() - pushes);
  EXPECT_TRUE(stack.empty());
  const platform::RGBAImage image = frame();

  // The primary roads' body colour comes through the composite unchanged inside the roads.
  const auto record = VXEngineState::instance().currentStyle.load()->findStyle(
      StyleCollection::StyleMap::Styles, 13, 16);
  ASSERT_NE(record, nullptr);
  const GLColor body = record->line.fillColor.value;
  const std::array<uint8_t, 4> bodyPixel{static_cast<uint8_t>(channelOf(body, 0)),
                                         static_cast<uint8_t>(channelOf(body, 1)),
                                         static_cast<uint8_t>(channelOf(body, 2)), 255};
  int bodyPixels = 0;
  int edges = 0;
  int softened = 0;
  for (int y = 0; y < kSide; ++y) {
    // x + 3 < kSide, because four pixels in a row are read.
    for (int x = 0; x + 3 < kSide; ++x) {
      const auto inside = image.pixel(x, y);
      if (largestDifference(inside, bodyPixel) > 2) {
        continue;
      }
      ++bodyPixels;
      // A step from the road's body to a different, even colour two pixels on.
      const auto edge = image.pixel(x + 1, y);
      const auto beyond = image.pixel(x + 2, y);
      // The edge pixel must differ from the body, the pixel beyond must differ from it by at least
      // 24, and the pixel beyond must match the next one.
      if (largestDifference(edge, bodyPixel) <= 2 || largestDifference(beyond, bodyPixel) < 24 ||
          largestDifference(beyond, image.pixel(x + 3, y)) > 2) {
        continue;
      }
      ++edges;
      bool between = true;
      bool apart = false;
      // between: each channel of the edge lies within the range set by the body and the pixel
      // beyond. apart: some channel with a gap of at least 8 sits strictly inside it, meaning a
      // mixed value rather than either neighbour's.
      for (std::size_t c = 0; c < 3; ++c) {
        const int low = std::min(inside[c], beyond[c]);
        const int high = std::max(inside[c], beyond[c]);
        between = between && edge[c] >= low && edge[c] <= high;
        apart = apart || (high - low >= 8 && edge[c] > low && edge[c] < high);
      }
      softened += between && apart ? 1 : 0;
    }
  }
  EXPECT_GT(bodyPixels, 100);
  ASSERT_GT(edges, 0);
  // At least a quarter of the edges found must be softened.
  EXPECT_GE(softened * 4, edges) << softened << " of " << edges;
}

TEST_F(OffportImagesGLTest, RenderToTexturePushesRestoreTheFramebufferBoundBefore) {
  struct Parameters {
    GLint minFilter = 0;
    GLint magFilter = 0;
    GLint wrapS = 0;
    GLint wrapT = 0;
    GLenum status = 0;
  };
  // Reads the completeness of whatever framebuffer is bound, then binds the texture to read its
  // filter and wrap settings.
  const auto parametersOf = [](unsigned texture) {
    Parameters p;
    p.status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &p.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &p.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &p.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &p.wrapT);
    return p;
  };
  const auto bound = [] {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return static_cast<unsigned>(name);
  };
  gl->run([&] {
    target.value().bind();
    const unsigned host = bound();
    unsigned plain = 0;
    // Fills plain with the name of a new texture. This call, with three false flags, gives linear,
    // clamped sampling; the call below, with three true flags, gives nearest, repeating sampling.
    renderer().pushRenderToTexture(300, 200, plain, false, false, false);
    ASSERT_NE(plain, 0u);
    const unsigned own = bound();
    EXPECT_NE(own, host);
    const Parameters linear = parametersOf(plain);
    EXPECT_EQ(linear.status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(linear.minFilter, GL_LINEAR);
    EXPECT_EQ(linear.magFilter, GL_LINEAR);
    EXPECT_EQ(linear.wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(linear.wrapT, GL_CLAMP_TO_EDGE);
    unsigned packed = 0;
    renderer().pushRenderToTexture(64, 64, packed, true, true, true);
    const Parameters nearest = parametersOf(packed);
    EXPECT_EQ(nearest.status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(nearest.minFilter, GL_NEAREST);
    EXPECT_EQ(nearest.magFilter, GL_NEAREST);
    EXPECT_EQ(nearest.wrapS, GL_REPEAT);
    EXPECT_EQ(nearest.wrapT, GL_REPEAT);
    EXPECT_EQ(renderer().framebufferStack().size(), 2u);
    // Pops restore bindings in reverse order: first the first pushed framebuffer, then the host's.
    renderer().popFramebuffer();
    EXPECT_EQ(bound(), own);
    renderer().popFramebuffer();
    EXPECT_EQ(bound(), host);
    EXPECT_TRUE(renderer().framebufferStack().empty());
    // The test deletes both textures itself, then expects no GL error from the whole sequence.
    glDeleteTextures(1, &plain);
    glDeleteTextures(1, &packed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });
}

}  // namespace
