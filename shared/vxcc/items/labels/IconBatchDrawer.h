#pragma once

#include <cstdint>
#include <unordered_map>

#include "shared/vxcc/items/texts/VertexBatch.h"
#include "shared/vxcc/style/TextureRecord.h"

struct IconBatch;
class IconBatchMap;

// Draws icon batches with the GL layer's fixed programs (GL thread). The caller sets the
// matrices and enables the position and texture-coordinate arrays; textures of the GL_ALPHA
// format draw with the alpha-texture program, all others with the default program, and the
// default program is current again afterwards. A batch whose texture id the table lacks draws
// nothing.
class IconBatchDrawer {
 public:
  // The renderer's textures of the style's images, by id.
  using TextureTable = std::unordered_map<uint32_t, TextureRecord>;

  // One strip with one texture; a batch without colours draws in white with the texture's
  // own colours.
  static void drawBatch(const VertexBatch& batch, const TextureRecord& texture);
  // The batches whose writer asked for them to be drawn on their own, in map order.
  static void drawSeparateBatches(const IconBatchMap& batches, const TextureTable& textures);
  // The other batches, consecutive batches of one texture joined into one draw call.
  void drawJoinedBatches(const IconBatchMap& batches, const TextureTable& textures);

 private:
  void flush();

  // The strip being gathered for one texture; kept between frames for its capacity.
  VertexBatch joined_;
  TextureRecord joinedTexture_;
  bool joining_ = false;
};
