#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "shared/vxcc/render/resources/StyleTextureIds.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/TextureImage.h"

class StyleCollection;

// The GL textures of styles' images. Two sets: the first serves styles whose request
// flag is 0, the second every other style, so a style parsed for a fast switch keeps
// its textures beside those of the active style. GL thread only.
class StyleImages {
 public:
  using TextureIdMap = std::unordered_map<uint32_t, TextureRecord>;

  // The set a style's images go to: the second exactly when its request flag is not 0.
  static int setOf(const StyleCollection& style);

  // `resourceFolder` is searched for files the style's own folder lacks.
  void setResourceFolder(std::string folder) { resourceFolder_ = std::move(folder); }
  const std::string& resourceFolder() const { return resourceFolder_; }
  // With heat-map resources off, the heat-map images are not loaded. They are on unless a
  // caller switches them off.
  void setHeatMapResources(bool enabled) { heatMapResources_ = enabled; }

  // Releases the set's textures, then loads the style's badges, custom textures, textures
  // and sky image into it; textures and badges naming one file share one GL texture.
  void loadStyleImages(StyleCollection& style, int set);
  // Deletes the set's GL textures and empties it.
  void releaseImageTextures(int set);
  // Takes the fixed textures' names from the set the style draws from.
  void updateStyleTextureIds(const StyleCollection& style);
  // The file `name` in the style's folder, else in the resource folder: only a regular
  // file, by a name that climbs out of neither (FolderContainment), and its resolved path.
  // A name that leads outside is logged and found nowhere.
  bool findResourceFile(const std::string& folder, const std::string& name,
                        std::string& path) const;

  const TextureIdMap& textureIds(int set) const { return sets_[static_cast<std::size_t>(set)]; }
  const StyleTextureIds& styleTextureIds() const { return styleTextureIds_; }

 private:
  void loadStyleTextureSet(const StyleCollection& style,
                           const std::map<uint16_t, std::shared_ptr<IconStyle>>& textures, int set,
                           uint32_t& index);
  // The sky image the style's navigation block names, repeating across.
  void loadSky(const StyleCollection& style, int set, uint32_t index);
  // A texture for a file through the set's cache, shared with earlier users of the path.
  bool loadFile(int set, uint32_t index, const std::string& path, TextureRecord& record,
                bool repeat);

  std::string resourceFolder_;
  // On: no switch turns the heat map's legend images off.
  bool heatMapResources_ = true;
  std::array<TextureIdMap, 2> sets_;
  std::array<TextureRecord, 2> skies_;
  std::array<TextureCache, 2> caches_;
  std::map<std::string, TextureRecord> paths_;
  StyleTextureIds styleTextureIds_;
};
