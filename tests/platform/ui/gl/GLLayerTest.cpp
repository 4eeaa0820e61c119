#include "platform/ui/gl/GLLayer.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/gl/EGLOffscreenContext.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/View.h"

namespace platform {
namespace {

// Views live on the main thread, so the layer's GL runs there too, in a context current
// on it as the map view's is.
class GLLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::bindToCurrentThread();
    auto created = EGLOffscreenContext::create();
    ASSERT_TRUE(created) << created.error();
    context_ = std::move(created.value());
    ASSERT_TRUE(context_->makeCurrent());
  }

 private:
  std::unique_ptr<EGLOffscreenContext> context_;
};

// The premultiplied native word of a kept pixel.
std::uint32_t word(const Bitmap& bitmap, int x, int y) {
  std::uint32_t argb;
  std::memcpy(&argb,
              bitmap.data() +
                  static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.stride()) +
                  static_cast<std::size_t>(x) * 4,
              sizeof argb);
  return argb;
}

// A framebuffer whose colour renderbuffer gets its storage from the layer, bound as the
// layer's view would bind it.
class LayerTarget {
 public:
  LayerTarget() {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &renderbuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
  }
  ~LayerTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &renderbuffer_);
  }
  void attach() {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
  }

 private:
  GLuint framebuffer_ = 0;
  GLuint renderbuffer_ = 0;
};

// Clears the picture to `clear` and the lowest GL row (the picture's last) to red.
void drawBottomRowRed(float clear[4], int width) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, 1);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

TEST_F(GLLayerTest, PresentKeepsTheDrawnPictureUprightInPremultipliedPixels) {
  View view(Rect{{10, 20}, {4, 3}});
  view.setContentScaleFactor(2);
  GLLayer layer(view);
  EXPECT_EQ(layer.pixelSize(), (GLLayer::PixelSize{8, 6}));
  LayerTarget target;
  ASSERT_TRUE(layer.renderbufferStorage());
  target.attach();
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
  EXPECT_EQ(layer.storageSize(), (GLLayer::PixelSize{8, 6}));

  // Half-transparent, premultiplied as the engine blends: 26, 51, 77 at alpha 128.
  float clear[4] = {26 / 255.f, 51 / 255.f, 77 / 255.f, 128 / 255.f};
  drawBottomRowRed(clear, 8);
  ASSERT_TRUE(layer.presentRenderbuffer());
  auto opaque = layer.contents();
  ASSERT_NE(opaque, nullptr);
  ASSERT_EQ(opaque->width(), 8);
  ASSERT_EQ(opaque->height(), 6);
  // An opaque layer shows every pixel at alpha 255, the colours as drawn.
  EXPECT_EQ(word(*opaque, 3, 0), 0xFF1A334Du);
  EXPECT_EQ(word(*opaque, 7, 4), 0xFF1A334Du);
  // GL's lowest row is the picture's last.
  EXPECT_EQ(word(*opaque, 0, 5), 0xFFFF0000u);
  EXPECT_EQ(word(*opaque, 7, 5), 0xFFFF0000u);

  // A transparent layer keeps the drawn alpha; a colour above it is held to it.
  layer.setOpaque(false);
  float overfull[4] = {200 / 255.f, 51 / 255.f, 77 / 255.f, 128 / 255.f};
  drawBottomRowRed(overfull, 8);
  ASSERT_TRUE(layer.presentRenderbuffer());
  auto transparent = layer.contents();
  EXPECT_EQ(word(*transparent, 2, 1), 0x8080334Du);
  EXPECT_EQ(word(*transparent, 2, 5), 0xFFFF0000u);
  // The picture handed out before stays as it was.
  EXPECT_NE(transparent, opaque);
  EXPECT_EQ(word(*opaque, 2, 1), 0xFF1A334Du);

  // A snapshot reads the same picture without keeping it.
  auto snapshot = layer.snapshot();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_TRUE(snapshot->sameContents(*transparent));
  EXPECT_EQ(layer.contents(), transparent);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(GLLayerTest, RefusesStorageGLCannotHoldWithoutAnError) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
  struct Case {
    const char* name;
    Size size;
    double scale;
  };
  const Case cases[] = {
      {"empty", {0, 0}, 2},
      {"negative", {-40, 30}, 2},
      {"one side empty", {30, 0}, 2},
      {"above the renderbuffer limit", {limit / 2.0 + 1, 10}, 2},
      {"20,000 points square", {20000, 20000}, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    View view(Rect{{0, 0}, {4, 4}});
    view.setContentScaleFactor(test.scale);
    GLLayer layer(view);
    LayerTarget target;
    ASSERT_TRUE(layer.renderbufferStorage());
    target.attach();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(layer.presentRenderbuffer());
    ASSERT_NE(layer.contents(), nullptr);

    view.setBounds(Rect{{0, 0}, test.size});
    EXPECT_FALSE(layer.renderbufferStorage());
    EXPECT_EQ(layer.storageSize(), (GLLayer::PixelSize{}));
    // The picture of the old size is gone, and nothing is read without storage.
    EXPECT_EQ(layer.contents(), nullptr);
    EXPECT_FALSE(layer.presentRenderbuffer());
    EXPECT_EQ(layer.snapshot(), nullptr);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }
}

TEST_F(GLLayerTest, PixelSizeTruncatesBoundsTimesTheContentScale) {
  View view(Rect{{0, 0}, {320.7, 480.2}});
  GLLayer layer(view);
  EXPECT_EQ(layer.pixelSize(), (GLLayer::PixelSize{320, 480}));
  view.setContentScaleFactor(1.5);
  EXPECT_EQ(layer.pixelSize(), (GLLayer::PixelSize{481, 720}));
  // Scales that are no scale are ignored.
  for (const double bad : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
    view.setContentScaleFactor(bad);
    EXPECT_EQ(view.contentScaleFactor(), 1.5);
  }
}

}  // namespace
}  // namespace platform
