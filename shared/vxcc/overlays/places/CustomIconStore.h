#pragma once

#include <cstdint>
#include <map>

#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/DecodedImage.h"

// An icon uploaded for the place `id` and not yet kept by a store: whoever holds it keeps it
// in a store or deletes its texture.
struct OwnIcon {
  uint32_t id = 0;
  TextureRecord texture;
  DecodedImage image;
};

// The textures the host gave its places as pixels or image files, by the id they were
// stored under, with the pixels kept as long as the icon exists. It takes no lock: its
// owner guards it, and its GL calls run on the thread that calls.
struct CustomIconStore {
  std::map<uint32_t, TextureRecord> textures;
  std::map<uint32_t, DecodedImage> images;

  // GL thread, no table touched: the host's RGBA pixels (width × height × 4 bytes) copied and
  // uploaded. False, with nothing made, for no pixels, a side of 0 or below, a side that is
  // no power of two or passes the driver's largest texture, or a failed upload.
  static bool uploadPixels(uint32_t id, const uint8_t* pixels, int64_t width, int64_t height,
                           OwnIcon& out);
  // GL thread, no table touched: a decoded image uploaded as it is.
  static bool uploadImage(uint32_t id, DecodedImage image, OwnIcon& out);
  // The GL texture deleted at once on a thread whose context is current, otherwise queued for
  // the GL thread's next frame; 0 is no texture.
  static void deleteTexture(uint32_t name);

  // On the GL thread: the pixels become the texture of `id`, kept with a copy of the pixels;
  // an entry the id held is replaced without deleting its texture. False, with nothing stored,
  // as uploadPixels refuses.
  bool storeIcon(uint32_t id, const uint8_t* pixels, uint32_t width, uint32_t height,
                 TextureRecord& texture);
  // Forgets the first texture entry (in id order) of the GL texture `name` and the image
  // stored under that entry's id, then deletes the texture. False, deleting nothing, when no
  // entry names it: the store never made that texture.
  bool releaseTexture(uint32_t name);
  // Every texture deleted (or queued) and both tables emptied.
  void releaseAll();
  // The entry of the GL texture `name`: the one under `id` when it names that texture (the
  // usual case), else the first that does; null when the store never made the texture.
  const TextureRecord* textureNamed(uint32_t id, uint32_t name) const;
};
