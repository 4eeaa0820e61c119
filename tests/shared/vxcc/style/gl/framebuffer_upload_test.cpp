/*
 * Checks that setupFramebuffer builds complete off-screen framebuffers, with and without
 * multisampling, and that resolveFramebuffer and uploadTexture leave the expected GL state and
 * pixels. An OffscreenFramebuffer carries the GL names, size and sample count. The tests check
 * when a set-up keeps it, rebuilds it or clears it, and which framebuffer is bound afterwards.
 * Multisampling goes through entry points handed to GLCapabilities, here ES 3.0 core functions
 * found through EGL. Log lines are counted after the GL work to show how often each error or
 * message was reported.
 */
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// The off-screen framebuffer's set-up (with and without multisampling) and texture upload.
namespace {

// RGBA bytes used as both internal and external format, the format every set-up here expects to
// succeed.
const TextureFormat kRgba{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};

// Reads the current GL_FRAMEBUFFER binding, so a test can check that set-up put back what was
// bound before.
GLuint boundFramebuffer() {
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  return static_cast<GLuint>(bound);
}

// Deletes every name the struct may hold and then resets it. GL ignores zero names, so a
// framebuffer built without multisampling is deleted the same way.
void deleteFramebuffer(OffscreenFramebuffer& fb) {
  const GLuint framebuffers[] = {fb.framebuffer, fb.multisampleFramebuffer};
  glDeleteFramebuffers(2, framebuffers);
  glDeleteTextures(1, &fb.colourTexture);
  glDeleteRenderbuffers(1, &fb.multisampleRenderbuffer);
  fb = OffscreenFramebuffer{};
}

// ES 3.0 core functions in place of the multisample extension's, which llvmpipe lacks.
using BlitFunction = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                              GLenum);
// The resolve entry point takes no arguments, so the blit size comes from these globals. A test
// must set them before calling resolveFramebuffer.
int resolveWidth = 0;
int resolveHeight = 0;

// Copies the bound read framebuffer to the bound draw framebuffer over the same rectangle. The
// function is looked up once and kept in the static. Which framebuffers are bound is up to the
// caller.
void resolveByBlit() {
  static const auto blit = reinterpret_cast<BlitFunction>(eglGetProcAddress("glBlitFramebuffer"));
  blit(0, 0, resolveWidth, resolveHeight, 0, 0, resolveWidth, resolveHeight, GL_COLOR_BUFFER_BIT,
       GL_NEAREST);
}

// Only the storage function and the resolve are replaced. Both go through functions found by name
// at run time.
MultisampleEntryPoints coreStandIns() {
  MultisampleEntryPoints entryPoints;
  entryPoints.renderbufferStorageMultisample =
      reinterpret_cast<MultisampleEntryPoints::StorageFunction>(
          eglGetProcAddress("glRenderbufferStorageMultisample"));
  entryPoints.resolveMultisampleFramebuffer = &resolveByBlit;
  return entryPoints;
}

using FramebufferTest = ShaderLibraryTest;

// With outer bound, set-up must build a complete single-sample framebuffer and bind outer again
// afterwards.
TEST_F(FramebufferTest, SetUpBuildsACompleteFramebufferAndRestoresTheBinding) {
  onGL([this] {
    capabilities = std::make_unique<GLCapabilities>(driver);
    capabilities->checkGLExtensions();
    GLuint outer = 0;
    glGenFramebuffers(1, &outer);
    glBindFramebuffer(GL_FRAMEBUFFER, outer);
    OffscreenFramebuffer fb;
    setupFramebuffer(fb, 64, 48, kRgba, 0, *capabilities);
    EXPECT_EQ(boundFramebuffer(), outer);
    EXPECT_NE(fb.framebuffer, 0u);
    EXPECT_NE(fb.colourTexture, 0u);
    EXPECT_EQ(fb.multisampleFramebuffer, 0u);
    EXPECT_EQ(fb.width, 64);
    EXPECT_EQ(fb.height, 48);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, outer);

    const OffscreenFramebuffer before = fb;
    // A width of 64 matches the stored size and a width of 0 or -5 is rejected, so in all three
    // cases the set-up keeps the same names and the width 64.
    for (int width : {64, 0, -5}) {
      setupFramebuffer(fb, width, 48, kRgba, 0, *capabilities);
      EXPECT_EQ(fb.framebuffer, before.framebuffer) << width;
      EXPECT_EQ(fb.colourTexture, before.colourTexture) << width;
      EXPECT_EQ(fb.width, 64) << width;
    }
    // Two samples without the extension: built without, reported at each set-up.
    setupFramebuffer(fb, 64, 48, kRgba, 2, *capabilities);
    setupFramebuffer(fb, 64, 48, kRgba, 2, *capabilities);
    EXPECT_EQ(fb.samples, 0);
    EXPECT_NE(fb.framebuffer, 0u);
    deleteFramebuffer(fb);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &outer);
  });
  EXPECT_EQ(countContaining(logErrors(), "No hardware support for: eExtFramebufferMultisample!"),
            2);
}

// For each format that makes the framebuffer incomplete, set-up must throw a runtime_error with
// that case's text. It must also leave the struct zeroed and outer bound again.
TEST_F(FramebufferTest, IncompleteFormatsThrowAndLeaveNothingBehind) {
  struct Case {
    TextureFormat format;
    const char* text;
  };
  const Case cases[] = {
      {{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}, "Setup FBO failed. Duplicate attachment."},
      {{GL_RGBA, GL_RGBA, GL_FLOAT}, "Setup FBO failed. Unsupported framebuffer format."},
  };
  onGL([&] {
    capabilities = std::make_unique<GLCapabilities>(driver);
    capabilities->checkGLExtensions();
    GLuint outer = 0;
    glGenFramebuffers(1, &outer);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      glBindFramebuffer(GL_FRAMEBUFFER, outer);
      OffscreenFramebuffer fb;
      // The second attempt shows that a failure leaves nothing that changes the next try. Each
      // case throws and logs twice, which the counts after onGL check.
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          setupFramebuffer(fb, 32, 32, c.format, 0, *capabilities);
          ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), c.text);
        }
        EXPECT_EQ(fb.framebuffer, 0u);
        EXPECT_EQ(fb.colourTexture, 0u);
        EXPECT_EQ(fb.width, 0);
        EXPECT_EQ(fb.height, 0);
        EXPECT_EQ(boundFramebuffer(), outer);
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &outer);
  });
  const auto errors = logErrors();
  EXPECT_EQ(countContaining(errors, cases[0].text), 2);
  EXPECT_EQ(countContaining(errors, cases[1].text), 2);
}

// The added extension enables multisampling and the driver's maximum of 4 caps the 8 asked for.
// The logged "Using maximum samples possible: 4" appears once for each set-up.
TEST_F(FramebufferTest, MultisampledFramebufferResolvesSoftEdges) {
  driver.addedExtensions = {"GL_APPLE_framebuffer_multisample"};
  driver.samples = 4;
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    ASSERT_EQ(capabilities->extension(eExtFramebufferMultisample), 1);
    capabilities->setMultisampleEntryPoints(coreStandIns());
    OffscreenFramebuffer fb;
    setupFramebuffer(fb, 32, 32, kRgba, 8, *capabilities);
    EXPECT_EQ(fb.samples, 4);
    ASSERT_NE(fb.multisampleFramebuffer, 0u);
    ASSERT_NE(fb.multisampleRenderbuffer, 0u);

    glBindFramebuffer(GL_FRAMEBUFFER, fb.multisampleFramebuffer);
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    usePixelProjection(*library, 32, 32);
    library->setColor(1, 1, 1, 1);
    // A right triangle with legs from (2, 2) to (30, 2) and to (2, 30). (6, 6) lies well inside it
    // and (28, 28) lies outside.
    const float triangle[] = {2, 2, 30, 2, 2, 30};
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    library->prepareDraw();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Set before the resolve, because resolveByBlit reads its size from these globals.
    resolveWidth = 32;
    resolveHeight = 32;
    resolveFramebuffer(fb, *capabilities);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto red = [&pixels](int x, int y) { return pixels[static_cast<std::size_t>((y * 32 + x) * 4)]; };
    EXPECT_EQ(red(6, 6), 255);
    EXPECT_EQ(red(28, 28), 0);
    int between = 0;
    for (int x = 3; x < 29; ++x) {
      // Pixel centres on the hypotenuse x + y = 32.
      const int edge = red(x, 31 - x);
      between += edge > 0 && edge < 255 ? 1 : 0;
    }
    EXPECT_GT(between, 10);

    // Eight again differs from the stored four: built again (logged again).
    setupFramebuffer(fb, 32, 32, kRgba, 8, *capabilities);
    EXPECT_EQ(fb.samples, 4);
    EXPECT_NE(fb.multisampleRenderbuffer, 0u);
    deleteFramebuffer(fb);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  });
  EXPECT_EQ(countContaining(logMessages(), "Using maximum samples possible: 4"), 2);
}

// With a maximum of 2, asking for 4 gives 2 samples twice. Then a maximum of 0 makes a set-up with
// a new size log "GL_MAX_SAMPLES is zero!" once.
TEST_F(FramebufferTest, SampleMaximumsOfTwoAndZero) {
  driver.addedExtensions = {"GL_APPLE_framebuffer_multisample"};
  driver.samples = 2;
  onGL([this] {
    capabilities = std::make_unique<GLCapabilities>(driver);
    capabilities->checkGLExtensions();
    capabilities->setMultisampleEntryPoints(coreStandIns());
    OffscreenFramebuffer fb;
    setupFramebuffer(fb, 16, 16, kRgba, 4, *capabilities);
    EXPECT_EQ(fb.samples, 2);
    // The stored 2 differs from the 4 asked for: built again (logged again).
    setupFramebuffer(fb, 16, 16, kRgba, 4, *capabilities);
    EXPECT_EQ(fb.samples, 2);

    // The new maximum applies from the next set-up on, as the error count after onGL shows.
    driver.samples = 0;
    GLuint outer = 0;
    glGenFramebuffers(1, &outer);
    glBindFramebuffer(GL_FRAMEBUFFER, outer);
    setupFramebuffer(fb, 24, 24, kRgba, 4, *capabilities);
    // After that failed set-up the width stays 16 and the samples stay 2, a single-sample
    // framebuffer remains, and no multisample framebuffer is held. The binding is then checked
    // against 0.
    EXPECT_EQ(fb.width, 16);
    EXPECT_EQ(fb.samples, 2);
    EXPECT_NE(fb.framebuffer, 0u);
    EXPECT_EQ(fb.multisampleFramebuffer, 0u);
    EXPECT_EQ(boundFramebuffer(), 0u);
    deleteFramebuffer(fb);
    glDeleteFramebuffers(1, &outer);
  });
  EXPECT_EQ(countContaining(logErrors(), "ERROR: GL_MAX_SAMPLES is zero!"), 1);
  EXPECT_EQ(countContaining(logMessages(), "Using maximum samples possible: 2"), 2);
}

class UploadTest : public ShaderLibraryTest {
 protected:
  // Draws the texture into the single pixel (10, 10) of a 16 x 16 target; its red value.
  int drawIntoOnePixel(GLuint texture) {
    // The quad covers only the pixel (10, 10) but maps the whole texture onto it. That pixel's
    // colour therefore shows what filtering and mipmap level produced from the full image.
    DrawTarget target(16, 16, {0, 0, 0, 255});
    usePixelProjection(*library, 16, 16);
    library->setColor(1, 1, 1, 1);
    library->setClientState(kClientTexCoordArray, 1);
    const float positions[] = {10, 10, 10, 11, 11, 10, 11, 11};
    const float coordinates[] = {0, 0, 0, 1, 1, 0, 1, 1};
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glBindTexture(GL_TEXTURE_2D, texture);
    library->prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    library->setClientState(kClientTexCoordArray, 0);
    return pixelAt(target.read(), 10, 10)[0];
  }
};

TEST_F(UploadTest, MipmapsFiltersWrapsAndRowAlignment) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    std::vector<std::uint8_t> texels(4 * 4 * 4, 0);
    // Every texel starts black and opaque, with alpha at each fourth byte.
    for (std::size_t index = 3; index < texels.size(); index += 4) {
      texels[index] = 255;
    }
    texels[0] = texels[1] = texels[2] = 255;  // one white texel in the corner
    GLuint textures[2] = {};
    glGenTextures(2, textures);

    // The arguments after the pixels are, in order, 0, clamp 1, mipmaps 1 and the minifying
    // filter. With mipmaps, the one-pixel draw reads the 1 x 1 level, the average of 16 texels of
    // which one is white: 255 / 16 ≈ 16, checked within 2.
    uploadTexture(textures[0], 4, 4, kRgba, texels.data(), 0, 1, 1, GL_LINEAR_MIPMAP_LINEAR);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), textures[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, 9987);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
      glGetTexParameteriv(GL_TEXTURE_2D, wrap, &value);
      EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    }
    // The unpack alignment must read 4 after the upload, so later uploads by other code start from
    // the GL default.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4);
    EXPECT_NEAR(drawIntoOnePixel(textures[0]), 16, 2);

    // With the first flag set and no mipmaps, the minifying filter reads GL_NEAREST even though
    // GL_LINEAR_MIPMAP_LINEAR was passed. Wrap reads GL_REPEAT with the clamp flag off.
    uploadTexture(textures[1], 4, 4, kRgba, texels.data(), 1, 0, 0, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    // With no mipmap level to average over, the sample at the texture's centre does not reach the
    // white corner texel, so the red value is 0.
    uploadTexture(textures[1], 4, 4, kRgba, texels.data(), 0, 1, 0, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(drawIntoOnePixel(textures[1]), 0);
    glDeleteTextures(2, textures);
  });
}

// A size of 0 or -3 returns before anything is bound or uploaded. No texture is bound afterwards
// and no GL error is raised.
TEST_F(UploadTest, EmptyAndOversizedUploads) {
  onGL([this] {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int size : {0, -3}) {
      uploadTexture(texture, size, 4, kRgba, nullptr, 0, 0, 0, 0);
      GLint bound = -1;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      EXPECT_EQ(bound, 0) << size;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Null pixels allocate the image.
    uploadTexture(texture, 8, 8, kRgba, nullptr, 1, 1, 0, 0);
    // This check also clears the error flag, so the next check sees only the error from the
    // oversized upload.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // One more than GL_MAX_TEXTURE_SIZE makes GL reject the image with an error. The unpack
    // alignment still reads 4 afterwards.
    uploadTexture(texture, largest + 1, 1, kRgba, nullptr, 1, 1, 0, 0);
    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4);
    glDeleteTextures(1, &texture);
  });
}

}  // namespace
