#pragma once

#include <cstdint>
#include <map>

#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/DecodedImage.h"

// The textures the host gave its places as pixels or image files, by the id they were
// stored under, with the pixels kept as long as the icon exists. It takes no lock: its
// owner guards it, and its GL calls run on the thread that calls.
struct CustomIconStore {
  std::map<uint32_t, TextureRecord> textures;
  std::map<uint32_t, DecodedImage> images;

  // On the GL thread: the host's RGBA pixels (width × height × 4 bytes) become the texture
  // of `id`, kept with a copy of the pixels; an entry the id held is replaced without
  // deleting its texture. False, with nothing stored, for no pixels, a side of 0, a side GL
  // textures cannot have, or a failed upload.
  bool storeIcon(uint32_t id, const uint8_t* pixels, uint32_t width, uint32_t height,
                 TextureRecord& texture);
  // Forgets the first texture entry (in id order) of the GL texture `name`, deletes that
  // texture, and drops the image stored under `id`.
  void releaseTexture(uint32_t name, uint32_t id);
};
