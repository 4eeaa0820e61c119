/*
 * Draws a frame's icon batches from GLES2 client-side arrays. Separate batches get one draw each;
 * the rest are joined into one strip per run of batches sharing a GL texture. joined_,
 * joinedTexture_ and joining_ hold the pending run between batches, and flush draws it.
 * drawJoinedBatches ends with a flush and then selects FixedPipeline; drawSeparateBatches restores
 * FixedPipeline after each batch it draws.
 */
#include "shared/vxcc/items/labels/IconBatchDrawer.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "shared/vxcc/items/labels/IconBatch.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

const TextureRecord* textureOf(const IconBatch& batch, const IconBatchDrawer::TextureTable& table) {
  const auto found = table.find(static_cast<uint32_t>(batch.key));
  // A texture missing from the table, or one whose GL name is 0, gives null, and its batch is
  // skipped.
  return found == table.end() || found->second.name == 0 ? nullptr : &found->second;
}

int programFor(const TextureRecord& texture) {
  return texture.format == TextureRecord::kFormatAlpha ? FixedPipelineAlpha : FixedPipeline;
}

// Whole vertices present in every array the draw reads, so that a short array is never read
// past its end.
std::size_t vertexCount(const VertexBatch& batch) {
  // Example: positions for 6 vertices and 5 texture coordinate pairs give 5 vertices.
  std::size_t count = std::min(batch.positions.size() / VertexBatch::kPositionSize,
                               batch.textureCoordinates.size() / 2);
  if (!batch.colours.empty()) {
    count = std::min(count, batch.colours.size() / 4);
  }
  return count;
}

}  // namespace

void IconBatchDrawer::drawBatch(const VertexBatch& batch, const TextureRecord& texture) {
  const std::size_t count = vertexCount(batch);
  if (count == 0 || !isGLContextCurrent()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  const bool coloured = !batch.colours.empty();
  // Without a colour array, every vertex draws in a constant white.
  if (!coloured) {
    library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  library.setClientState(kClientColorArray, coloured ? 1 : 0);
  // Unbinding the array buffer makes the attribute pointers client memory addresses.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(0, VertexBatch::kPositionSize, GL_FLOAT, GL_FALSE, 0,
                        batch.positions.data());
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, batch.textureCoordinates.data());
  if (coloured) {
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, batch.colours.data());
  }
  glBindTexture(GL_TEXTURE_2D, texture.name);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
}

void IconBatchDrawer::drawSeparateBatches(const IconBatchMap& batches,
                                          const TextureTable& textures) {
  ShaderLibrary& library = ShaderLibrary::instance();
  for (const IconBatch& batch : batches) {
    const TextureRecord* texture = batch.separate ? textureOf(batch, textures) : nullptr;
    if (texture == nullptr) {
      continue;
    }
    library.useProgram(programFor(*texture));
    drawBatch(batch.vertices, *texture);
    library.useProgram(FixedPipeline);
  }
}

void IconBatchDrawer::drawJoinedBatches(const IconBatchMap& batches, const TextureTable& textures) {
  joining_ = false;
  for (const IconBatch& batch : batches) {
    const TextureRecord* texture = batch.separate ? nullptr : textureOf(batch, textures);
    if (texture == nullptr) {
      continue;
    }
    const bool sameTexture = joining_ && texture->name == joinedTexture_.name;
    // Joining goes on only while appendStrip answers 1; otherwise the pending strip is drawn and
    // this batch starts a new one. Skipped batches do not flush, so batches on either side of them
    // can still join.
    if (sameTexture && VertexBatch::appendStrip(joined_, batch.vertices) == 1) {
      continue;
    }
    flush();
    joined_ = batch.vertices;
    joinedTexture_ = *texture;
    joining_ = true;
  }
  flush();
  ShaderLibrary::instance().useProgram(FixedPipeline);
}

void IconBatchDrawer::flush() {
  if (!joining_) {
    return;
  }
  ShaderLibrary::instance().useProgram(programFor(joinedTexture_));
  drawBatch(joined_, joinedTexture_);
  // Clearing joining_ keeps a second flush from drawing the same strip again.
  joining_ = false;
}
