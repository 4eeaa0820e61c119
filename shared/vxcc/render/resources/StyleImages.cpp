/*
 * Loads a style's images into GL textures in one of two sets, finds their files and lets entries
 * naming one file share one texture. The order is: loadStyleImages releases the set, then loads
 * badges, custom textures, textures and the sky. Every load goes through loadFile's path table and
 * the set's TextureCache. updateStyleTextureIds then copies the fixed textures' names from the set
 * that the style draws from.
 */
#include "shared/vxcc/render/resources/StyleImages.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "shared/vxcc/base/files/FolderContainment.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleCollection.h"

int StyleImages::setOf(const StyleCollection& style) {
  return style.requestFlag() == 0 ? 0 : 1;
}

bool StyleImages::findResourceFile(const std::string& folder, const std::string& name,
                                   std::string& path) const {
  // The style's folder is tried first, then the resource folder.
  for (const std::string* base : {&folder, &resourceFolder_}) {
    switch (resolveInFolder(*base, name, path)) {
      case FolderEntry::Inside:
        return true;
      // An escaping name ends the search at once, so the resource folder is not tried for it.
      case FolderEntry::Outside:
        engineLogError(EngineLogModule::MapRenderer, "Style file %s leads outside %s", name.c_str(),
                       base->c_str());
        return false;
      case FolderEntry::Missing:
        break;
    }
  }
  return false;
}

bool StyleImages::loadFile(int set, uint32_t index, const std::string& path, TextureRecord& record,
                           bool repeat) {
  const auto known = paths_.find(path);
  // A path loaded earlier in this load returns the same record, so both users hold one GL texture
  // name.
  if (known != paths_.end()) {
    record = known->second;
    return true;
  }
  if (!caches_[static_cast<std::size_t>(set)].loadTexture(index, path, record, true, repeat)) {
    return false;
  }
  // Only successful loads are recorded; a failed path is tried again by its next user.
  paths_.emplace(path, record);
  return true;
}

void StyleImages::loadStyleImages(StyleCollection& style, int set) {
  // The snapshot below must be the fully loaded content.
  style.waitForLoad();
  releaseImageTextures(set);
  // Cleared after the release so no record can point at a deleted texture; sharing therefore spans
  // a single load only.
  paths_.clear();
  const auto content = style.snapshot();
  TextureIdMap& ids = sets_[static_cast<std::size_t>(set)];
  uint32_t index = 0;
  for (const auto& [id, badge] : content->badges) {
    // Incremented before any skip, so each entry keeps its position whether or not its file loads.
    ++index;
    std::string path;
    if (!findResourceFile(style.folderPath(), badge->fileName, path)) {
      engineLog(EngineLogModule::MapRenderer, "\tCannot find resource file for : %s",
                badge->fileName.c_str());
      continue;
    }
    // Checked before loadFile adds the path, so only its first user is logged.
    const bool shared = paths_.count(path) != 0;
    if (!loadFile(set, index, path, badge->texture, badge->repeating)) {
      continue;
    }
    badge->loaded = true;
    ids[id] = badge->texture;
    if (!shared) {
      engineLog(EngineLogModule::MapRenderer, "\tLOADED BADGE IMAGE = %s in GLTEXID = %d \n",
                path.c_str(), static_cast<int>(badge->texture.name));
    }
  }
  // `index` runs on by reference through both calls: for example 3 badges, 2 custom textures and 4
  // textures use 1 to 9.
  loadStyleTextureSet(style, content->customTextures, set, index);
  loadStyleTextureSet(style, content->textures, set, index);
  // Following that example, the sky takes index 10.
  loadSky(style, set, index + 1);
  // The caches are only needed during a load, so they are emptied afterwards.
  for (TextureCache& cache : caches_) {
    cache.clear();
  }
}

void StyleImages::loadStyleTextureSet(
    const StyleCollection& style, const std::map<uint16_t, std::shared_ptr<IconStyle>>& textures,
    int set, uint32_t& index) {
  // Held across the loop, so the textures' file lists and density are read under the style's lock.
  std::lock_guard lock(style.styleMutex());
  TextureIdMap& ids = sets_[static_cast<std::size_t>(set)];
  for (const auto& [id, texture] : textures) {
    ++index;
    const int32_t density = style.displayDensity();
    const std::string* name = texture->fileNameFor(density);
    // An entry needs one file name for each density and one for the current density; otherwise it
    // is logged and skipped.
    if (texture->fileNames.size() != IconStyle::kDensityCount || name == nullptr) {
      const char* shown = name != nullptr ? name->c_str() : texture->name.c_str();
      engineLog(EngineLogModule::MapRenderer,
                "Invalid texture parameters : name = %s, width = %d, height =%d", shown,
                texture->widthFor(density), texture->heightFor(density));
      std::printf("Invalid texture parameters : name = %s, width = %d, height =%d \n", shown,
                  texture->widthFor(density), texture->heightFor(density));
      continue;
    }
    // Only these two names are filtered, and only while heat-map resources are off.
    if (!heatMapResources_ && (*name == "heatmap_legend" || *name == "heatmap_unitsurface")) {
      continue;
    }
    std::string path;
    if (!findResourceFile(style.folderPath(), *name, path)) {
      engineLog(EngineLogModule::MapRenderer, "\tCannot find resource file for : %s",
                name->c_str());
      continue;
    }
    if (loadFile(set, index, path, texture->texture, texture->repeating)) {
      ids[id] = texture->texture;
    }
  }
}

void StyleImages::loadSky(const StyleCollection& style, int set, uint32_t index) {
  const std::string name = style.snapshot()->navigation.sky;
  // A style without a sky leaves the set's sky record as the release left it, with name 0.
  if (name.empty()) {
    return;
  }
  std::string path;
  if (!findResourceFile(style.folderPath(), name, path)) {
    engineLog(EngineLogModule::MapRenderer, "\tCannot find resource file for : %s", name.c_str());
    return;
  }
  // The sky always repeats, whatever the style says, since it wraps around the bearing.
  loadFile(set, index, path, skies_[static_cast<std::size_t>(set)], true);
}

void StyleImages::releaseImageTextures(int set) {
  TextureIdMap& ids = sets_[static_cast<std::size_t>(set)];
  // Textures of one atlas share a name: each is deleted once.
  std::set<GLuint> names;
  TextureRecord& sky = skies_[static_cast<std::size_t>(set)];
  if (sky.name != 0) {
    names.insert(sky.name);
  }
  // Records are reset as well as deleted, so no reader keeps a stale name.
  sky = TextureRecord{};
  for (auto& entry : ids) {
    if (entry.second.name != 0) {
      names.insert(entry.second.name);
    }
    entry.second = TextureRecord{};
  }
  for (const GLuint name : names) {
    glDeleteTextures(1, &name);
  }
  ids.clear();
}

void StyleImages::updateStyleTextureIds(const StyleCollection& style) {
  const TextureIdMap& ids = sets_[static_cast<std::size_t>(setOf(style))];
  const auto nameOf = [&ids](uint16_t id) {
    const auto found = ids.find(id);
    // Any id absent from the set reads as 0.
    return found == ids.end() ? 0u : found->second.name;
  };
  StyleTextureIds& fixed = styleTextureIds_;
  for (std::size_t slot = 0; slot < fixed.rendererSlots.size(); ++slot) {
    fixed.rendererSlots[slot] = nameOf(StyleTextureIds::kRendererSlotIds[slot]);
  }
  fixed.route = nameOf(StyleTextureIds::kRouteId);
  fixed.compassBase = nameOf(StyleTextureIds::kCompassBaseId);
  fixed.compassNeedle = nameOf(StyleTextureIds::kCompassNeedleId);
  fixed.screenQuad = nameOf(StyleTextureIds::kScreenQuadId);
  fixed.poiPopup = nameOf(StyleTextureIds::kPoiPopupId);
  fixed.reachableFirst = nameOf(StyleTextureIds::kReachableFirstId);
  fixed.reachableSecond = nameOf(StyleTextureIds::kReachableSecondId);
  fixed.rendererSlot82 = nameOf(StyleTextureIds::kRendererSlot82Id);
  fixed.clusterDigits = nameOf(StyleTextureIds::kClusterDigitsId);
  const auto digits = ids.find(StyleTextureIds::kClusterDigitsId);
  // False when the digit strip is missing, as well as when it is not alpha.
  fixed.clusterDigitsAlpha =
      digits != ids.end() && digits->second.format == TextureRecord::kFormatAlpha;
  fixed.markerPulse = nameOf(StyleTextureIds::kMarkerPulseId);
  // The sky comes from the same set as the other fixed textures.
  fixed.sky = skies_[static_cast<std::size_t>(setOf(style))].name;
}
