/*
 * Reads the current style through the slot, then the collection, then a snapshot, and returns its
 * land colour forced opaque; a missing link anywhere gives opaque black.
 */
#include "shared/vxcc/style/GroundColor.h"

#include <memory>

#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

GLColor groundColor(const StyleCollectionSlot* style) {
  const StyleCollection* current = style != nullptr ? style->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      current != nullptr ? current->snapshot() : nullptr;
  if (content == nullptr) {
    return GLColor{0.0f, 0.0f, 0.0f, 1.0f};
  }
  GLColor land = content->world.landColor.value;
  land.a = 1.0f;
  return land;
}
