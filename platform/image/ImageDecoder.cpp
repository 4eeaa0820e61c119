/*
 * Routes a byte buffer to the PNG or JPEG reader by its leading signature bytes, both for full
 * decoding and for header-only size reads. PNG is tested first, and bytes matching neither get a
 * failure without any decoder running.
 */
#include "platform/image/ImageDecoder.h"

#include "platform/image/JPEGReader.h"
#include "platform/image/PNGReader.h"

namespace platform {

ImageResult<RGBAImage> decodeImage(std::string_view bytes) {
  if (hasPNGSignature(bytes)) {
    return decodePNG(bytes);
  }
  if (hasJPEGSignature(bytes)) {
    return decodeJPEG(bytes);
  }
  return ImageResult<RGBAImage>::failure("neither a PNG nor a JPEG picture");
}

ImageResult<ImageDimensions> readImageDimensions(std::string_view bytes) {
  if (hasPNGSignature(bytes)) {
    return readPNGDimensions(bytes);
  }
  if (hasJPEGSignature(bytes)) {
    return readJPEGDimensions(bytes);
  }
  return ImageResult<ImageDimensions>::failure("neither a PNG nor a JPEG picture");
}

}  // namespace platform
