/*
 * Sets the bound texture's filtering and wrap, uploads level 0 of the image, and with mipmap mode
 * 1 builds the mipmap chain afterwards. The unpack alignment is set to 1 only around the upload
 * and then put back to what GL held, so other uploads keep their own setting.
 */
#include "shared/vxcc/style/gl/TextureFormat.h"

#include <GLES2/gl2.h>

void uploadTexture(unsigned texture, int width, int height, const TextureFormat& format,
                   const void* pixels, int nearest, int clamp, int mipmapMode,
                   unsigned mipmapMinFilter) {
  if (width <= 0 || height <= 0) {
    return;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLint filter = nearest != 0 ? GL_NEAREST : GL_LINEAR;
  // With mipmap mode 1 the minification filter is the caller's mipmap filter, while magnification
  // still uses plain nearest or linear; any other mode uses the plain filter for both.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmapMode == 1 ? static_cast<GLint>(mipmapMinFilter) : filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  const GLint wrap = clamp != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  // Rows of RGB, 565 or alpha images need not fill whole words; GL's default alignment of 4
  // would shear them and read past the caller's buffer.
  GLint previousAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), width, height, 0,
               format.format, format.type, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
  if (mipmapMode == 1) {
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glGenerateMipmap(GL_TEXTURE_2D);
  }
}
