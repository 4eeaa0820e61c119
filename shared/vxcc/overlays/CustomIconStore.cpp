#include "shared/vxcc/overlays/CustomIconStore.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "shared/vxcc/interface/state/GLObjectList.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"

void CustomIconStore::releaseTexture(uint32_t name, uint32_t id) {
  const auto entry = std::find_if(textures.begin(), textures.end(), [name](const auto& stored) {
    return stored.second.name == name;
  });
  if (entry != textures.end()) {
    textures.erase(entry);
  }
  if (name != 0) {
    // The host deletes places on its own thread; the GL thread deletes the texture then.
    if (isGLContextCurrent()) {
      glDeleteTextures(1, &name);
    } else if (GLObjectList* list = VXEngineState::instance().glObjects) {
      list->queueTexture(name);
    }
  }
  images.erase(id);
}
