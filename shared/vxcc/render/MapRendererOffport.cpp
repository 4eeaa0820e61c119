// Drawing into the renderer's own textures: the framebuffer pushed for an off-screen image
// (or terrain) and popped again, and the frame steps that serve image requests.
#include <GLES2/gl2.h>

#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

// Saves the current framebuffer on the stack, then makes one shared framebuffer on first use and
// reuses it after that. It creates the texture only when the caller passes 0, and writes the new
// name back through the reference. It then gives the texture fresh, empty storage at width by
// height and attaches it as the colour target. Every draw until popFramebuffer lands in that
// texture.
void MapRenderer::pushRenderToTexture(int width, int height, unsigned& texture, bool is16,
                                      bool nearest, bool repeat) {
  framebufferStack_.push();
  if (renderTextureFramebuffer_ == 0) {
    glGenFramebuffers(1, &renderTextureFramebuffer_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, renderTextureFramebuffer_);
  if (texture == 0) {
    glGenTextures(1, &texture);
  }
  // is16 picks packed 4-4-4-4 texels, two bytes a pixel, instead of one byte per channel.
  const TextureFormat format{
      GL_RGBA, GL_RGBA, static_cast<unsigned>(is16 ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE)};
  uploadTexture(texture, width, height, format, nullptr, nearest ? 1 : 0, repeat ? 0 : 1, 0,
                GL_LINEAR);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

void MapRenderer::popFramebuffer() {
  framebufferStack_.pop();
}

// Zeroing both names makes the next pushRenderToTexture create them again instead of binding
// deleted objects.
void MapRenderer::releaseRenderToTexture() {
  if (renderTextureFramebuffer_ != 0) {
    glDeleteFramebuffers(1, &renderTextureFramebuffer_);
    renderTextureFramebuffer_ = 0;
  }
  if (unsigned& texture = offportRequests_.texture(); texture != 0) {
    glDeleteTextures(1, &texture);
    texture = 0;
  }
}

// The tile lock is held while the request decides whether its frame starts, so the selector's
// tiles cannot change under it. Only a started request redirects drawing, into its own texture at
// its viewport's size.
void MapRenderer::beginOffportFrame() {
  std::lock_guard guard(visibleTilesMutex_);
  if (!offportRequests_.beginFrame(visibleTiles_.get(), offscreenTilesReady_)) {
    return;
  }
  const VXViewState& view = offportRequests_.view();
  pushRenderToTexture(view.viewportWidth, view.viewportHeight, offportRequests_.texture(), false,
                      false, false);
}

// Pops only when the request reports its frame finished, pairing the push in beginOffportFrame.
void MapRenderer::finishOffportFrame() {
  if (offportRequests_.finishFrame()) {
    popFramebuffer();
  }
}
