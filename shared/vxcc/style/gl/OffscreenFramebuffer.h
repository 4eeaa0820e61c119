#pragma once

#include "shared/vxcc/style/gl/GLCapabilities.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

// The render target the renderer draws the map into when it renders to a texture: a colour
// texture, optionally behind a multisampled colour buffer that is resolved once per frame.
// Every name is 0 until set up.
struct OffscreenFramebuffer {
  int reserved = 0;
  int width = 0;
  int height = 0;
  int samples = 0;
  unsigned multisampleFramebuffer = 0;
  unsigned multisampleRenderbuffer = 0;
  // Deleted by a set-up when not 0; never made here.
  unsigned extraTexture = 0;
  // The resolved (or only) framebuffer and its colour texture, which the renderer samples.
  unsigned framebuffer = 0;
  unsigned colourTexture = 0;
};

// Builds the framebuffer for that size, format and requested samples, replacing every GL object
// it held. Nothing happens for an unchanged request or a size of 0 or below. Throws
// std::runtime_error ("Setup FBO failed. ...") when the result is incomplete; the record is
// then empty and the framebuffer bound before is bound again. Otherwise that binding is
// restored too, except after a zero sample maximum, which leaves framebuffer 0 bound.
void setupFramebuffer(OffscreenFramebuffer& framebuffer, int width, int height,
                      const TextureFormat& format, int requestedSamples,
                      const GLCapabilities& capabilities = GLCapabilities::instance());

// Checks the framebuffer bound to `target`; logs and throws std::runtime_error unless complete.
void checkFramebufferStatus(unsigned target);

// After a frame drawn into the multisampled buffer: resolves it into the colour texture.
void resolveFramebuffer(const OffscreenFramebuffer& framebuffer,
                        const GLCapabilities& capabilities = GLCapabilities::instance());
