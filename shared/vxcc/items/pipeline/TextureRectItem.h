#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>

#include "shared/vxcc/items/pipeline/PipelineItem.h"

// A textured item that shows one cell of an atlas: its vertices' texture coordinates run over
// the whole symbol (0 to 1), and the cell's rectangle is loaded into the texture stack while it
// draws, so items of different cells can share one vertex stream.
class TextureRectItem : public PipelineItem {
 public:
  TextureRectItem(GLenum primitiveMode, uint32_t dimensionCount)
      : PipelineItem(primitiveMode, dimensionCount) {}

  void draw(const VXViewState& view, const GLColor* colour) override;

  // u start, u end, v start, v end within the texture.
  std::array<float, 4> textureRect{0.0f, 1.0f, 0.0f, 1.0f};
};
