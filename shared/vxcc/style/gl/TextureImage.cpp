/*
 * Turns decoded images into GL textures. createTextureFromImage checks the sides and the byte
 * count, widens RGB to RGBA, and passes the pixels to uploadTexture. TextureCache keeps the
 * decoded images by id, so loadTexture can build a texture again without decoding the file. The
 * two pack functions build 16-bit texels on their own.
 */
#include "shared/vxcc/style/gl/TextureImage.h"

#include <GLES2/gl2.h>

#include <vector>

#include "shared/vxcc/style/gl/PngReader.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

bool isPowerOfTwo(int32_t side) {
  // x & (x - 1) clears the lowest set bit, so the result is zero only when one bit is set: 8 & 7 =
  // 0, but 12 & 11 = 8.
  return side > 0 && (side & (side - 1)) == 0;
}

}  // namespace

bool createTextureFromImage(DecodedImage& image, TextureRecord& record, bool linear, bool mipmaps,
                            bool repeat) {
  if (!isPowerOfTwo(image.width) || !isPowerOfTwo(image.height)) {
    return false;
  }
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  const void* pixels = image.pixels.data();
  std::vector<uint8_t> widened;
  GLenum format = GL_RGBA;
  // Each accepted depth first checks that the buffer holds enough bytes for every pixel before GL
  // reads it. Any depth other than 8, 16, 24 or 32 is refused before a texture name is made.
  switch (image.bitsPerPixel) {
    case 8:
    case 16:
      format = GL_ALPHA;
      if (image.pixels.size() < pixelCount) {
        return false;
      }
      break;
    case 24:
      if (image.pixels.size() < pixelCount * 3) {
        return false;
      }
      widened.resize(pixelCount * 4);
      for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        widened[pixel * 4] = image.pixels[pixel * 3];
        widened[pixel * 4 + 1] = image.pixels[pixel * 3 + 1];
        widened[pixel * 4 + 2] = image.pixels[pixel * 3 + 2];
        widened[pixel * 4 + 3] = 255;
      }
      pixels = widened.data();
      break;
    case 32:
      if (image.pixels.size() < pixelCount * 4) {
        return false;
      }
      break;
    default:
      return false;
  }
  record.width = image.width;
  record.height = image.height;
  record.format = format;
  record.mipmaps = mipmaps;
  GLuint name = 0;
  glGenTextures(1, &name);
  record.name = name;
  const TextureFormat textureFormat{format, format, GL_UNSIGNED_BYTE};
  // uploadTexture takes nearest and clamp flags, so the linear and repeat choices are inverted
  // here. Mipmapped textures are minified trilinearly.
  uploadTexture(name, image.width, image.height, textureFormat, pixels, linear ? 0 : 1,
                repeat ? 0 : 1, mipmaps ? 1 : 0, GL_LINEAR_MIPMAP_LINEAR);
  image.uploaded = true;
  return true;
}

bool TextureCache::loadTexture(uint32_t id, const std::string& path, TextureRecord& record,
                               bool linear, bool repeat) {
  auto cached = images_.find(id);
  if (cached == images_.end()) {
    // A new id first looks for another id with the same path and copies that decoded image, so
    // each file is decoded once.
    for (const auto& entry : images_) {
      if (entry.second.path == path) {
        cached = images_.emplace(id, entry.second).first;
        break;
      }
    }
  }
  if (cached == images_.end()) {
    DecodedImage image;
    if (!loadPNG(path, image)) {
      return false;
    }
    cached = images_.emplace(id, std::move(image)).first;
  }
  // The flag is cleared before every upload, so it ends up true only when createTextureFromImage
  // succeeds.
  cached->second.uploaded = false;
  return createTextureFromImage(cached->second, record, linear, false, repeat);
}

void packRGB565(uint16_t& texel, uint8_t r, uint8_t g, uint8_t b, uint8_t) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue and ignores alpha: (255, 128, 0) gives 31
  // << 11 | 32 << 5 = 0xFC00.
  texel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

void packRGBA5551(uint16_t& texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Five bits each of red, green and blue, and a low alpha bit that is set for any non-zero alpha.
  texel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a != 0 ? 1 : 0));
}
