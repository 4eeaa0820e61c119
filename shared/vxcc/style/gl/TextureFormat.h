#pragma once

// The three GL enums of a texture image: internal format, format and type.
struct TextureFormat {
  unsigned internalFormat = 0;
  unsigned format = 0;
  unsigned type = 0;
};

// Loads pixels (null only allocates) into texture level 0 with the engine's conventions:
// nearest or linear filtering, clamped or repeating wrap, and with mipmap mode 1 generated
// mipmaps minified by `mipmapMinFilter`. Rows are read tightly packed. Leaves the texture
// bound to GL_TEXTURE_2D; a size of 0 or below changes nothing.
void uploadTexture(unsigned texture, int width, int height, const TextureFormat& format,
                   const void* pixels, int nearest, int clamp, int mipmapMode,
                   unsigned mipmapMinFilter);
