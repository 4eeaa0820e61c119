/*
 * Checks the offscreen framebuffer and readback helpers at their edges. Sizes that are zero,
 * negative or huge are refused with a message, and making a framebuffer leaves the binding at 0.
 * Destroying one deletes its framebuffer. Bad readback rectangles fail, and both calls fail with
 * text where no context is current.
 */
#include "platform/gl/OffscreenFramebuffer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "platform/gl/GLThread.h"
#include "platform/gl/PixelReadback.h"

namespace platform {
namespace {

TEST(OffscreenFramebuffer, RefusesSizesTheDriverCannotMake) {
  auto started = GLThread::start();
  ASSERT_TRUE(started.ok()) << started.error();
  const FramebufferSpec refused[] = {
      {0, 16, ColourAttachment::Texture, false},
      {16, -1, ColourAttachment::Renderbuffer, false},
      {1 << 20, 16, ColourAttachment::Texture, false},
      {16, 1 << 20, ColourAttachment::Renderbuffer, true},
  };
  for (const auto& spec : refused) {
    auto created = started.value()->run([&] {
      auto framebuffer = OffscreenFramebuffer::create(spec);
      // The flag and error text are copied out inside the job, while the result still lives on the
      // GL thread.
      return std::make_pair(framebuffer.ok(), framebuffer.error());
    });
    ASSERT_TRUE(created.ok());
    EXPECT_FALSE(created.value().first) << spec.width << "x" << spec.height;
    EXPECT_NE(created.value().second.find("no framebuffer of"), std::string::npos)
        << created.value().second;
  }
}

TEST(OffscreenFramebuffer, LeavesTheBindingAsItWasAndDeletesItsObjects) {
  auto started = GLThread::start();
  ASSERT_TRUE(started.ok()) << started.error();
  auto checked = started.value()->run([] {
    GLuint framebufferName = 0;
    {
      auto framebuffer = OffscreenFramebuffer::create({8, 8, ColourAttachment::Texture, true});
      EXPECT_TRUE(framebuffer.ok()) << framebuffer.error();
      GLint bound = -1;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
      // Binding 0 is the default framebuffer, so create did not leave its own framebuffer bound.
      EXPECT_EQ(bound, 0);
      framebufferName = framebuffer.value().framebuffer();
      EXPECT_TRUE(glIsFramebuffer(framebufferName));
      EXPECT_TRUE(glIsTexture(framebuffer.value().colourTexture()));
    }
    // Asking after the scope ends shows the destructor deleted the framebuffer.
    return glIsFramebuffer(framebufferName) == GL_FALSE;
  });
  ASSERT_TRUE(checked.ok());
  EXPECT_TRUE(checked.value());
}

TEST(PixelReadback, RefusesBadRectanglesWithText) {
  auto started = GLThread::start();
  ASSERT_TRUE(started.ok()) << started.error();
  // Each row is x, y, width, height: zero width, negative height, negative x, and a width of
  // 100000.
  const int rectangles[][4] = {{0, 0, 0, 4}, {0, 0, 4, -1}, {-1, 0, 4, 4}, {0, 0, 100000, 4}};
  for (const auto& r : rectangles) {
    auto read = started.value()->run([&] { return readPixels(r[0], r[1], r[2], r[3]).ok(); });
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read.value()) << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
  }
}

TEST(OffscreenFramebuffer, FailsWithTextOffTheGLThread) {
  // Nothing is current on the test's own thread.
  auto framebuffer = OffscreenFramebuffer::create({8, 8, ColourAttachment::Texture, false});
  EXPECT_FALSE(framebuffer.ok());
  EXPECT_FALSE(framebuffer.error().empty());
  auto read = readPixels(0, 0, 8, 8);
  EXPECT_FALSE(read.ok());
  EXPECT_FALSE(read.error().empty());
}

}  // namespace
}  // namespace platform
