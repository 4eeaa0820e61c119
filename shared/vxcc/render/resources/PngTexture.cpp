/*
 * Loads a PNG from disk and uploads it as a GL texture, replacing any texture the caller held
 * under that name. The image's pixel depth picks the texture format.
 */
#include "shared/vxcc/render/resources/PngTexture.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/gl/DecodedImage.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

bool loadTextureIdFromPng(uint32_t& name, const std::string& path) {
  // The old texture goes before decoding, so the name is 0 on every failure path.
  if (name != 0) {
    const GLuint old = name;
    glDeleteTextures(1, &old);
    engineLog(EngineLogModule::Android, "Delete | LoadTextureIdFromPng - WorldTexture : %d",
              static_cast<int>(old));
    name = 0;
  }
  DecodedImage image;
  if (!loadPNG(path, image)) {
    std::printf("smth wrong at loadPNG(%s)\n", path.c_str());
    return false;
  }
  GLenum format = 0;
  // The bits per pixel give one format used both internally and for the upload, e.g. 24 gives
  // GL_RGB.
  switch (image.bitsPerPixel) {
    case 8:
      format = GL_ALPHA;
      break;
    case 24:
      format = GL_RGB;
      break;
    case 32:
      format = GL_RGBA;
      break;
    default:
      engineLog(EngineLogModule::Core, "Invalid pixel depth");
      return false;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadTexture(texture, image.width, image.height, TextureFormat{format, format, GL_UNSIGNED_BYTE},
                image.pixels.data(), 0, 1, 0, 0);
  // Submits the upload before the name is published to the caller.
  glFlush();
  name = texture;
  return true;
}
