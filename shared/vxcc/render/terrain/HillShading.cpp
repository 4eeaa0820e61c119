#include "shared/vxcc/render/terrain/HillShading.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/gl/GLCapabilities.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The middle of the mesh sizes 64, 128 and 256 the shading was tuned with.
constexpr double kBaseCells = 128.0;
constexpr float kDegreesToRadians = 0.0174532924f;

int powerOfTwoNotBelow(int side) {
  int power = 1;
  while (power < side && power < (1 << 30)) {
    power <<= 1;
  }
  return power;
}

}  // namespace

int HillShading::meshCells(float zoom) {
  const double z = zoom;
  double cells = 0.0;
  if (z > 13.0) {
    cells = 0.65 * kBaseCells + (24.0 - 0.65 * kBaseCells) * (z - 13.0) * 0.5;
  } else {
    cells = kBaseCells * (1.0 - 0.75 * (1.0 - (z - 8.0) / 5.0));
  }
  // Far out and close in the formula falls to nothing or below while the shading still
  // shows; a mesh of one cell still drapes the picture.
  return std::max(1, saturatingTruncate(cells));
}

std::array<int, 2> HillShading::pictureSides(int width, int height, bool anySize) {
  if (width <= 0 || height <= 0) {
    return {0, 0};
  }
  if (anySize) {
    return {width, height};
  }
  return {powerOfTwoNotBelow(width), powerOfTwoNotBelow(height)};
}

void HillShading::fillPicture(const uint8_t* readBack, int width, int height, bool flip,
                              Picture& picture) {
  const std::size_t stride = static_cast<std::size_t>(picture.textureWidth) * 4;
  picture.pixels.assign(stride * static_cast<std::size_t>(picture.textureHeight), 0);
  picture.width = std::clamp(width, 0, picture.textureWidth);
  picture.height = std::clamp(height, 0, picture.textureHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  const std::size_t readStride = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < picture.height; ++row) {
    const int target = flip ? picture.height - 1 - row : row;
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(target) * stride,
                readBack + static_cast<std::size_t>(row) * readStride, rowBytes);
  }
}

std::array<vec2<double>, 4> HillShading::screenCorners(const VXViewState& view) {
  // The inverse of the flat screen mapping: screen offsets from the centre in points, turned
  // back by the bearing and divided by the scale.
  const double halfWidth = static_cast<double>(view.viewportWidth) / view.density * 0.5;
  const double halfHeight = static_cast<double>(view.viewportHeight) / view.density * 0.5;
  const double a = static_cast<double>(view.angle * kDegreesToRadians);
  const double c = std::cos(a);
  const double s = std::sin(a);
  const auto ground = [&](double sx, double sy) {
    return vec2<double>{view.centerX + (sx * c - sy * s) / view.scale,
                        view.centerY + (sx * s + sy * c) / view.scale};
  };
  return {ground(-halfWidth, -halfHeight), ground(halfWidth, -halfHeight),
          ground(halfWidth, halfHeight), ground(-halfWidth, halfHeight)};
}

bool HillShading::anyTextureSize() {
  if (!anySize_.has_value()) {
    // Core GL ES 2 takes other sides only without mipmaps, which the picture has.
    anySize_ = GLCapabilities::instance().offers("GL_OES_texture_npot");
  }
  return *anySize_;
}

void HillShading::draw(const VXViewState& view, ElevationManager* elevations) {
  if (!readPicture(view)) {
    return;
  }
  GLuint texture = uploadPicture();
  glClear(GL_COLOR_BUFFER_BIT);
  buildMesh(view, elevations, texture);
  drawMesh(view);
  glDeleteTextures(1, &texture);
}

bool HillShading::readPicture(const VXViewState& view) {
  const int width = view.viewportWidth;
  const int height = view.viewportHeight;
  const std::array<int, 2> sides = pictureSides(width, height, anyTextureSize());
  if (sides[0] == 0) {
    return false;
  }
  readBack_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Errors left by the frame's earlier passes must not pass for a failed read.
  for (int pending = 0; pending < 8 && glGetError() != GL_NO_ERROR; ++pending) {
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  GLint sampleBuffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  if (sampleBuffers > 0) {
    readResolved(view);
  } else {
    glReadPixels(view.viewportX, view.viewportY, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 readBack_.data());
  }
  // A failed read leaves the buffer as it was: draped opaque it would blacken the map, so the
  // frame goes unshaded instead.
  if (glGetError() != GL_NO_ERROR) {
    return false;
  }
  picture_.textureWidth = sides[0];
  picture_.textureHeight = sides[1];
  fillPicture(readBack_.data(), width, height, !noFlip_, picture_);
  return true;
}

void HillShading::readResolved(const VXViewState& view) {
  // Multisampled pixels cannot be read directly: they are resolved into a single-sample
  // buffer first. The rectangle keeps its place, as resolving blits require.
  GLint readFramebuffer = 0;
  GLint drawFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  const int right = view.viewportX + view.viewportWidth;
  const int top = view.viewportY + view.viewportHeight;
  GLuint renderbuffer = 0;
  GLuint resolved = 0;
  glGenRenderbuffers(1, &renderbuffer);
  GLint previousRenderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, right, top);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
  glGenFramebuffers(1, &resolved);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            renderbuffer);
  glBlitFramebuffer(view.viewportX, view.viewportY, right, top, view.viewportX, view.viewportY,
                    right, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // A failed blit leaves its error for the caller's check after the read.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  glReadPixels(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight, GL_RGBA,
               GL_UNSIGNED_BYTE, readBack_.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
  glDeleteFramebuffers(1, &resolved);
  glDeleteRenderbuffers(1, &renderbuffer);
}

unsigned HillShading::uploadPicture() const {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadTexture(texture, picture_.textureWidth, picture_.textureHeight,
                TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, picture_.pixels.data(), 0, 1, 1,
                GL_LINEAR_MIPMAP_LINEAR);
  return texture;
}

void HillShading::buildMesh(const VXViewState& view, ElevationManager* elevations,
                            unsigned texture) {
  const std::array<vec2<double>, 4> corners = screenCorners(view);
  const float u = static_cast<float>(picture_.width) / static_cast<float>(picture_.textureWidth);
  const float v = static_cast<float>(picture_.height) / static_cast<float>(picture_.textureHeight);
  const std::array<vec2<float>, 4> texCoords{vec2<float>{0.0f, 0.0f}, vec2<float>{u, 0.0f},
                                             vec2<float>{u, v}, vec2<float>{0.0f, v}};
  // The mesh lies about its first corner, drawn at a whole Mercator unit: the nearest one.
  origin_ = {saturatingTruncate(std::floor(corners[0].x + 0.5)),
             saturatingTruncate(std::floor(corners[0].y + 0.5))};
  float minimum = 100000.0f;
  float maximum = -100000.0f;
  queue_.clear();
  TerrainRenderer::buildQuadMesh(elevations, queue_, corners, texCoords, texture, true,
                                 meshCells(view.zoom), minimum, maximum, std::nullopt, true);
}

void HillShading::drawMesh(const VXViewState& view) {
  // The heights only colour the mesh: scaled with the map they would leave the flat
  // projection's depth range of ±1 above a few metres, so the mesh is drawn at depth 0.
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.scale(1.0f, 1.0f, 0.0f);
  matrices.matrixMode(kMatrixModelView);
  TerrainRenderer::drawTile(view, false, queue_, origin_.x, origin_.y, false, 0.0f);
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
}
