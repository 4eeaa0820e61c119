/*
 * Draws on a GL thread into offscreen framebuffers and reads the pixels back. A minimal
 * flat-colour program draws one triangle in the upper half of the frame over a known clear colour.
 * The parameterised test repeats this for texture and renderbuffer colour attachments, each with
 * and without depth, and samples pixels inside and outside the triangle. A separate test draws a
 * nearer triangle and then a farther one in the same place with depth testing on, and expects the
 * nearer colour to stay.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"

namespace platform {
namespace {

using Colour = std::array<std::uint8_t, 4>;

constexpr Colour kClearColour = {26, 51, 77, 255};
constexpr Colour kTriangleColour = {230, 128, 13, 255};
constexpr Colour kFarTriangleColour = {13, 204, 26, 255};

bool near(const Colour& actual, const Colour& expected) {
  for (std::size_t channel = 0; channel < actual.size(); ++channel) {
    // Each channel may differ by one, to absorb rounding through float uniforms and back; 230 read
    // as 229 still passes.
    if (std::abs(int(actual[channel]) - int(expected[channel])) > 1) {
      return false;
    }
  }
  return true;
}

// Formats a colour as r,g,b,a for failure messages.
std::string text(const Colour& colour) {
  return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
         std::to_string(colour[2]) + "," + std::to_string(colour[3]);
}

// The smallest program of the kind the renderer uses: a flat colour at a given depth.
class FlatColourProgram {
 public:
  // Uses the current context, so it must be built inside a GL thread job; compile and link
  // failures are reported but do not stop construction.
  FlatColourProgram() {
    const char* vertexSource =
        "#version 100\n"
        "attribute vec2 a_position;\n"
        "uniform float u_depth;\n"
        "void main() { gl_Position = vec4(a_position, u_depth, 1.0); }\n";
    const char* fragmentSource =
        "#version 100\n"
        "precision mediump float;\n"
        "uniform vec4 u_colour;\n"
        "void main() { gl_FragColor = u_colour; }\n";
    program_ = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    // Binding a_position to location 0 before linking lets drawTriangle use attribute 0 without
    // querying it.
    glBindAttribLocation(program_, 0, "a_position");
    glLinkProgram(program_);
    // The attached shaders are only flagged for deletion and live on with the linked program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << "the flat colour program did not link";
  }
  ~FlatColourProgram() { glDeleteProgram(program_); }

  // Vertices in clip coordinates, three pairs of x and y.
  void drawTriangle(const std::array<GLfloat, 6>& vertices, float depth, const Colour& colour) {
    glUseProgram(program_);
    // u_depth becomes every vertex's clip z with w of 1, which maps to window depth (z+1)/2: -0.5
    // gives 0.25 and 0.5 gives 0.75.
    glUniform1f(glGetUniformLocation(program_, "u_depth"), depth);
    glUniform4f(glGetUniformLocation(program_, "u_colour"), colour[0] / 255.0f, colour[1] / 255.0f,
                colour[2] / 255.0f, colour[3] / 255.0f);
    // With no array buffer bound, the attribute pointer is a client address into vertices, read by
    // the draw below while vertices is alive.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
  }

 private:
  static GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // The source is printed with the failure so the broken shader can be found.
    EXPECT_EQ(compiled, GL_TRUE) << "shader did not compile: " << source;
    return shader;
  }

  GLuint program_ = 0;
};

// Depth is cleared to 1.0, the farthest value, so a first triangle passes GL_LESS.
void clearTo(const Colour& colour) {
  glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A triangle in the upper half of the frame: a picture read back upside down fails the test.
constexpr std::array<GLfloat, 6> kUpperTriangle = {-0.8f, 0.1f, 0.8f, 0.1f, 0.0f, 0.9f};

// One framebuffer layout: the kind of colour attachment and whether depth is attached.
struct AttachmentCase {
  ColourAttachment colour;
  bool depth;
};

class OffscreenDrawing : public ::testing::TestWithParam<AttachmentCase> {};

TEST_P(OffscreenDrawing, TriangleReadsBackItsColourInsideAndTheClearColourOutside) {
  auto started = GLThread::start();
  ASSERT_TRUE(started.ok()) << started.error();
  auto& glThread = *started.value();
  constexpr int kWidth = 96;
  constexpr int kHeight = 64;

  // The framebuffer and program belong to the GL thread's context, so making, drawing and reading
  // all happen in one job; the outer result is the job's, the inner one the framebuffer work's.
  auto frame = glThread.run([&] {
    auto framebuffer =
        OffscreenFramebuffer::create({kWidth, kHeight, GetParam().colour, GetParam().depth});
    if (!framebuffer) {
      // Returning the failure lets the inner check below report the framebuffer's error text.
      return GLResult<RGBAImage>::failure(framebuffer.error());
    }
    framebuffer.value().bind();
    clearTo(kClearColour);
    FlatColourProgram program;
    program.drawTriangle(kUpperTriangle, 0.0f, kTriangleColour);
    return framebuffer.value().readPixels();
  });
  ASSERT_TRUE(frame.ok()) << frame.error();
  ASSERT_TRUE(frame.value().ok()) << frame.value().error();
  const RGBAImage& image = frame.value().value();
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);

  // Clip y 0.5 is a quarter of the way down; clip y -0.5 three quarters.
  const auto inside = image.pixel(kWidth / 2, kHeight / 4);
  EXPECT_TRUE(near(inside, kTriangleColour)) << text(inside);
  // The lower-middle point and the four corners all lie outside the triangle.
  const std::array<std::array<int, 2>, 5> outside = {{{kWidth / 2, kHeight * 3 / 4},
                                                      {0, 0},
                                                      {kWidth - 1, 0},
                                                      {0, kHeight - 1},
                                                      {kWidth - 1, kHeight - 1}}};
  for (const auto& [x, y] : outside) {
    EXPECT_TRUE(near(image.pixel(x, y), kClearColour))
        << x << "," << y << ": " << text(image.pixel(x, y));
  }
}

INSTANTIATE_TEST_SUITE_P(Attachments, OffscreenDrawing,
                         ::testing::Values(AttachmentCase{ColourAttachment::Texture, false},
                                           AttachmentCase{ColourAttachment::Renderbuffer, false},
                                           AttachmentCase{ColourAttachment::Texture, true},
                                           AttachmentCase{ColourAttachment::Renderbuffer, true}),
                         [](const ::testing::TestParamInfo<AttachmentCase>& info) {
                           // Names come out as Texture, Renderbuffer, TextureWithDepth and
                           // RenderbufferWithDepth.
                           return std::string(info.param.colour == ColourAttachment::Texture
                                                  ? "Texture"
                                                  : "Renderbuffer") +
                                  (info.param.depth ? "WithDepth" : "");
                         });

TEST(OffscreenDrawingWithDepth, KeepsTheNearerTriangleWhenAFartherOneIsDrawnLater) {
  auto started = GLThread::start();
  ASSERT_TRUE(started.ok()) << started.error();
  auto frame = started.value()->run([] {
    auto framebuffer = OffscreenFramebuffer::create({32, 32, ColourAttachment::Texture, true});
    if (!framebuffer) {
      return GLResult<RGBAImage>::failure(framebuffer.error());
    }
    framebuffer.value().bind();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    clearTo(kClearColour);
    FlatColourProgram program;
    // The far triangle at depth 0.75 fails GL_LESS against the 0.25 already stored, so it is
    // dropped wherever the near one was drawn.
    program.drawTriangle(kUpperTriangle, -0.5f, kTriangleColour);
    program.drawTriangle(kUpperTriangle, 0.5f, kFarTriangleColour);
    // Depth testing goes back to GL's default of off.
    glDisable(GL_DEPTH_TEST);
    return framebuffer.value().readPixels();
  });
  ASSERT_TRUE(frame.ok()) << frame.error();
  ASSERT_TRUE(frame.value().ok()) << frame.value().error();
  // Pixel (16, 8) of 32x32 lies near clip (0, 0.5), inside the triangle.
  const auto inside = frame.value().value().pixel(16, 8);
  EXPECT_TRUE(near(inside, kTriangleColour)) << text(inside);
}

}  // namespace
}  // namespace platform
