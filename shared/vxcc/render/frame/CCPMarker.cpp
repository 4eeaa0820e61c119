/*
 * Loads and draws the current-position marker. The marker is either a textured square for each
 * icon type, taken from the style's images or from a host's RGBA image, or a 3D arrow model held
 * in a render queue. Setters store the type and flags in relaxed atomics. loadImages,
 * setCustomIcon and the draw calls change GL state and the texture tables. The frame calls place
 * and updateState before drawing. drawArrow, drawPulse and drawOnTerrain then read the stored
 * position, heading, scale and tint, and they reset the colour to white and switch off the
 * texture-coordinate array they turned on.
 */
#include "shared/vxcc/render/frame/CCPMarker.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/render/frame/MapPositionMatrix.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/GLDriverInfo.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The image of each icon type at density 0; types without one are drawn otherwise.
constexpr std::array<const char*, CCPMarker::kIconCount> kImageNames{"",
                                                                     "ccp_3d.png",
                                                                     "ccp_2d.png",
                                                                     "ccp.png",
                                                                     "ccpsmall_2d.png",
                                                                     "ccpmedium_2d.png",
                                                                     "ccp_arrow_extra1.png",
                                                                     "ccp_arrow_extra2.png",
                                                                     "ccp_dot_extra1.png",
                                                                     "ccp_dot_extra2.png",
                                                                     "",
                                                                     "",
                                                                     ""};

// The full texture in the (u0, u1, v0, v1) order the cells use; the custom icon and the pulse draw
// with it.
constexpr std::array<float, 4> kWholeImage{0.0f, 1.0f, 0.0f, 1.0f};
// The 3D marker size at which the icons keep their image size.
constexpr float k3DBaseSize = 70.0f;

// The bound texture's cell (u0, u1, v0, v1) as a square of half size `half` about the current
// origin, through the program that is current.
void drawSquare(float half, const std::array<float, 4>& cell) {
  // The corners run anticlockwise from the bottom left, so a fan of four vertices covers the
  // square with two triangles.
  const float corners[8] = {-half, -half, half, -half, half, half, -half, half};
  // Each corner takes the cell's matching coordinates: u0 on the left edge and v0 on the bottom
  // edge.
  const float coordinates[8] = {cell[0], cell[2], cell[1], cell[2],
                                cell[1], cell[3], cell[0], cell[3]};
  ShaderLibrary& library = ShaderLibrary::instance();
  // With no array buffer bound, the attribute pointers below read the client arrays on the stack.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
  library.setClientState(kClientTexCoordArray, 1);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  library.setClientState(kClientColorArray, 0);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// A heading below 0 turns the other way round the circle.
float positiveDegrees(float angle) {
  // For example, -90 becomes 270; an angle of -360 or less stays negative after the single
  // addition.
  return angle < 0.0f ? angle + 360.0f : angle;
}

}  // namespace

CCPMarker::~CCPMarker() {
  // Deleting the texture needs its context; when none is current, the name is left alone.
  if (customTexture_ != 0 && isGLContextCurrent()) {
    glDeleteTextures(1, &customTexture_);
  }
}

bool CCPMarker::setIcon(int type) {
  // Every type from 0 to 12 is accepted, the hidden type 11 included.
  if (type < 0 || type > kAutomatic) {
    return false;
  }
  iconType_.store(type, std::memory_order_relaxed);
  // Choosing 12 stores 12 as the type until updateState replaces it with the frame's choice; any
  // other type turns the automatic choice off.
  autoIcon_.store(type == kAutomatic, std::memory_order_relaxed);
  VXRedrawFlags::instance().raise();
  return true;
}

bool CCPMarker::shown() const {
  const int type = iconType();
  // While the type is still 12, updateState has not yet picked a type to draw, so the marker does
  // not count as shown.
  return visible_.load(std::memory_order_relaxed) && type != kHidden && type != kAutomatic;
}

std::array<std::string, CCPMarker::kIconCount> CCPMarker::imageNames(int32_t density) {
  std::array<std::string, kIconCount> names;
  // For densities outside 0 to 5 every name stays empty, so loadImages finds no style image for
  // any type.
  const char* suffix = density == 0                   ? ""
                       : density >= 1 && density <= 3 ? "@2x"
                       : density == 4 || density == 5 ? "@3x"
                                                      : nullptr;
  if (suffix == nullptr) {
    return names;
  }
  for (std::size_t type = 0; type < names.size(); ++type) {
    std::string name = kImageNames[type];
    if (!name.empty()) {
      name.insert(name.size() - 4, suffix);
    }
    names[type] = std::move(name);
  }
  return names;
}

void CCPMarker::loadImages(const StyleCollection& style) {
  const int32_t density = style.displayDensity();
  const std::array<std::string, kIconCount> names = imageNames(density);
  for (int type = 0; type < kIconCount; ++type) {
    if (type != kCustomIcon) {
      // Each style type is reset first, so a type whose image this style lacks draws nothing
      // instead of keeping an older style's texture. The custom icon belongs to the marker and is
      // kept.
      textures_[static_cast<std::size_t>(type)] = 0;
      sizes_[static_cast<std::size_t>(type)] = {0, 0};
    }
  }
  const auto content = style.snapshot();
  // Without a snapshot, every style type stays empty.
  if (content == nullptr) {
    return;
  }
  for (const auto& [id, texture] : content->textures) {
    if (texture == nullptr || texture->texture.name == 0) {
      continue;
    }
    for (std::size_t type = 0; type < names.size(); ++type) {
      // When several style textures carry the same name, the last one visited wins.
      if (!names[type].empty() && texture->name == names[type]) {
        textures_[type] = texture->texture.name;
        // The size is the image's size at this density, and the cell is its rectangle of texture
        // coordinates.
        sizes_[type] = {texture->widthFor(density), texture->heightFor(density)};
        cells_[type] = texture->textureCoordinates;
      }
    }
  }
}

int CCPMarker::setCustomIcon(const uint8_t* pixels, int width, int height) {
  // The old custom texture and its table entries are dropped first, so a refused or failed call
  // leaves no custom icon at all.
  if (customTexture_ != 0) {
    glDeleteTextures(1, &customTexture_);
    customTexture_ = 0;
  }
  textures_[kCustomIcon] = 0;
  sizes_[kCustomIcon] = {0, 0};
  const int limit = GLDriverInfo::real().maxTextureSize();
  // A driver limit of 0 or less is not enforced. The byte count is worked out in 64 bits and must
  // fit in an int32, so 30000 x 30000 x 4 = 3.6e9 is refused.
  if (pixels == nullptr || width <= 0 || height <= 0 ||
      (limit > 0 && (width > limit || height > limit)) ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u > INT32_MAX) {
    return 0;
  }
  glGenTextures(1, &customTexture_);
  if (customTexture_ == 0) {
    return 0;
  }
  glBindTexture(GL_TEXTURE_2D, customTexture_);
  // Rows are read tightly packed from `pixels`, with no padding expected at their ends.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Any pending GL error, including one raised before this call, discards the new texture and
  // answers 0.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &customTexture_);
    customTexture_ = 0;
    return 0;
  }
  textures_[kCustomIcon] = customTexture_;
  sizes_[kCustomIcon] = {width, height};
  cells_[kCustomIcon] = kWholeImage;
  return 1;
}

std::pair<int, int> CCPMarker::iconSize(int type) const {
  // Types outside 0 to 12 answer {0, 0} here, and texture 0 below, instead of reading past the
  // tables.
  return type >= 0 && type < kIconCount ? sizes_[static_cast<std::size_t>(type)] : std::pair{0, 0};
}

uint32_t CCPMarker::iconTexture(int type) const {
  return type >= 0 && type < kIconCount ? textures_[static_cast<std::size_t>(type)] : 0;
}

void CCPMarker::updateState(const VXViewState& view, bool view3D, bool navigating) {
  // A type the host chose itself is left untouched.
  if (!automatic()) {
    return;
  }
  int type = kStandardIcon;
  if (view3D) {
    // In 3D the arrow model (0) is used when it holds geometry, and the 3D image (1) otherwise.
    type = hasArrowModel() ? kArrowModel : 1;
  } else if (navigating) {
    // When navigating in 2D, zoom 12 gives type 4, zoom 15 gives type 5 and zoom 17 gives type 2;
    // otherwise the standard icon (3) stays.
    type = view.zoom <= 13.0f ? 4 : view.zoom <= 16.0f ? 5 : 2;
  }
  // The choice stays automatic: only the drawn type follows the frame.
  iconType_.store(type, std::memory_order_relaxed);
}

void CCPMarker::drawIcon(const VXViewState& view, bool view3D, double x, double y) {
  int type = iconType();
  if (!visible_.load(std::memory_order_relaxed) || type == kHidden || type == kAutomatic) {
    return;
  }
  const auto index = static_cast<std::size_t>(type);
  // The arrow model never gets a texture in textures_, so it stops here. `!(scale > 0)` also
  // rejects a NaN scale.
  if (textures_[index] == 0 || sizes_[index].first <= 0 || !(view.scale > 0.0f)) {
    return;
  }
  // Image pixels are device pixels: half the icon, in Mercator units.
  const float half = static_cast<float>(sizes_[index].first) * 0.5f / (view.density * view.scale);
  const std::array<float, 4>& cell = cells_[index];
  const float corners[8] = {-half, -half, half, -half, half, half, -half, half};
  const float coordinates[8] = {cell[0], cell[2], cell[1], cell[2],
                                cell[1], cell[3], cell[0], cell[3]};
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  // This pushes the matrix stack, and the pop at the end must stay paired with it.
  pushMapPosition(matrices, view, view3D, x, y);
  // Flat icons face the reader, not north.
  matrices.rotateZ(view.angle);
  library.useProgram(FixedPipeline);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  // Colour is blended by the icon's alpha, while the target's alpha becomes the sum of both
  // alphas.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
  library.setClientState(kClientTexCoordArray, 1);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  library.setClientState(kClientColorArray, 0);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, textures_[index]);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  // The texture-coordinate array is switched off again for the passes that follow.
  library.setClientState(kClientTexCoordArray, 0);
  matrices.pop();
}

void CCPMarker::place(double x, double y, float heading) {
  x_ = x;
  y_ = y;
  heading_ = heading;
}

void CCPMarker::set3DSize(int orientation, float size) {
  if (orientation == 0 || orientation == 1) {
    size3D_[static_cast<std::size_t>(orientation)] = size;
  }
}

bool CCPMarker::hasArrowModel() const {
  // The model counts as present if the queue has items in effect, an uploaded vertex buffer or
  // pending changes.
  return arrowQueue_.hasItemsInEffect() || arrowQueue_.vertexBuffer != 0 || arrowQueue_.dirty != 0;
}

float CCPMarker::bindTexture(const VXViewState& view, bool view3D) {
  const int type = iconType();
  // A non-positive or NaN scale or density answers 0 before any GL state is changed.
  if (type < 0 || type >= kIconCount || !(view.scale > 0.0f) || !(view.density > 0.0f)) {
    return 0.0f;
  }
  const auto index = static_cast<std::size_t>(type);
  // A 96-pixel image at density 2 gives 24. In 3D, with a marker size of 140, that doubles to 48.
  // Then scale_ and the view scale turn it into Mercator units.
  float half = static_cast<float>(sizes_[index].first) / (2.0f * view.density);
  if (view3D) {
    // Orientation 1 takes the landscape size; any other value takes the portrait size.
    half = half * size3D_[view.orientation == 1 ? 1 : 0] / k3DBaseSize;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  library.setClientState(kClientTexCoordArray, 1);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, textures_[index]);
  library.setColor(colour_.r, colour_.g, colour_.b, colour_.a);
  return scale_ * half / view.scale;
}

void CCPMarker::drawArrow(const VXViewState& view, bool view3D) {
  const int type = iconType();
  if (!visible_.load(std::memory_order_relaxed) || type == kHidden || type == kAutomatic ||
      !(view.scale > 0.0f)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  pushMapPosition(matrices, view, view3D, x_, y_);
  // Only the arrow model is scaled through the matrix; the flat icons take scale_ inside
  // bindTexture's half size.
  if (type == kArrowModel) {
    matrices.scale(scale_, scale_, scale_);
  }
  // The standard and custom icons face the reader; the others point along the heading.
  const bool facesReader = type == kStandardIcon || type == kCustomIcon;
  matrices.rotateZ(facesReader ? view.angle : positiveDegrees(heading_));
  if (type == kArrowModel) {
    draw3DArrow(view);
  } else if (textures_[static_cast<std::size_t>(type)] != 0) {
    // bindTexture runs before drawSquare and selects the program, texture and tint that drawSquare
    // draws with.
    drawSquare(bindTexture(view, view3D), cells_[static_cast<std::size_t>(type)]);
  }
  matrices.pop();
  // The white colour and the switched-off texture-coordinate array are restored, because
  // bindTexture changed both.
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientTexCoordArray, 0);
}

void CCPMarker::drawPulse(const VXViewState& view, bool view3D, uint32_t texture, float scale,
                          const GLColor& colour) {
  const int type = iconType();
  if (!visible_.load(std::memory_order_relaxed) || type == kHidden || type == kAutomatic ||
      texture == 0 || !(view.scale > 0.0f) || !(view.density > 0.0f) || !std::isfinite(scale) ||
      !(scale > 0.0f)) {
    return;
  }
  // The arrow model has no image: the pulse takes the standard icon's size.
  const int sized = sizes_[static_cast<std::size_t>(type)].first > 0 ? type : kStandardIcon;
  float half =
      static_cast<float>(sizes_[static_cast<std::size_t>(sized)].first) / (2.0f * view.density);
  if (view3D) {
    half = half * size3D_[view.orientation == 1 ? 1 : 0] / k3DBaseSize;
  }
  // A pulse scale of 1.5, with scale_ 1 and a half size of 24 at view scale 4, gives 9 Mercator
  // units.
  half = scale * scale_ * half / view.scale;
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  pushMapPosition(matrices, view, view3D, x_, y_);
  // The pulse always faces the reader, whatever the icon type.
  matrices.rotateZ(view.angle);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  // The caller's texture and tint replace the icon's, and no program is selected here.
  glBindTexture(GL_TEXTURE_2D, texture);
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  drawSquare(half, kWholeImage);
  matrices.pop();
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientTexCoordArray, 0);
}

void CCPMarker::drawOnTerrain(const VXViewState& view, bool view3D, double x, double y, float half,
                              float angle) {
  const int type = iconType();
  // The arrow model and any icon without a texture draw nothing over terrain.
  if (!visible_.load(std::memory_order_relaxed) || type == kArrowModel || type == kHidden ||
      type == kAutomatic || textures_[static_cast<std::size_t>(type)] == 0) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  // Terrain gives no height yet: the marker lies on the flat map.
  pushMapPosition(matrices, view, view3D, x, y);
  // The standard icon turns by `angle` as given, the custom icon by `angle` folded into 0 to 360,
  // and the other icons by the stored heading.
  const float turn = type == kStandardIcon ? angle
                     : type == kCustomIcon ? positiveDegrees(angle)
                                           : positiveDegrees(heading_);
  matrices.rotateZ(turn);
  // This call is needed only for its program, texture and tint; its half size is ignored in favour
  // of the caller's `half`.
  bindTexture(view, view3D);
  drawSquare(half, cells_[static_cast<std::size_t>(type)]);
  matrices.pop();
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientTexCoordArray, 0);
}

void CCPMarker::draw3DArrow(const VXViewState& view) {
  // Clearing the depth buffer first means only the model's own faces hide one another, not the
  // map's depth.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Pending changes to the model are committed before its buffers are bound and drawn.
  arrowQueue_.commit(false);
  arrowQueue_.bindBuffers();
  glBindBuffer(GL_ARRAY_BUFFER, arrowQueue_.vertexBuffer);
  // Back items are drawn before front items.
  for (const auto* list : {&arrowQueue_.backItems, &arrowQueue_.frontItems}) {
    for (const auto& item : *list) {
      item->draw(view, nullptr);
    }
  }
  // The buffers are unbound and depth testing is switched off, so the flat passes that follow draw
  // client arrays without depth.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisable(GL_DEPTH_TEST);
}
