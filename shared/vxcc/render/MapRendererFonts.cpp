/*
 * Keeps the renderer's texture fonts in step with the current style. A first pass drops fonts the
 * style no longer has, or every font when a reload is asked for. A second pass builds each defined
 * style font whose size or file names differ from the kept one. The legend font is rebuilt last.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

std::string lastPathComponent(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Files are compared by name only, in order, so the same names found in another folder count as
// unchanged.
bool sameFileNames(const std::vector<std::string>& kept, const std::vector<std::string>& found) {
  if (kept.size() != found.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (lastPathComponent(kept[i]) != lastPathComponent(found[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TextureFont> MapRenderer::loadFonts(std::vector<std::string> files, bool halo,
                                                    float scale, int32_t fontId, float fontSize,
                                                    int nearestSampling) {
  return std::make_unique<TextureFont>(std::move(files), halo, scale, fontId, fontSize,
                                       nearestSampling);
}

void MapRenderer::deleteFonts(std::unique_ptr<TextureFont>& font) {
  font.reset();
}

void MapRenderer::setupFonts(int reloadFonts) {
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  if (style == nullptr) {
    return;
  }
  const std::shared_ptr<const StyleContent> content = style->snapshot();
  const auto& styleFonts = content->fonts;
  for (auto entry = fonts_.begin(); entry != fonts_.end();) {
    // Ids outside 0 to 0xFFFF are dropped before the cast, because the cast would otherwise fold
    // them onto a style's font id.
    const bool kept = reloadFonts == 0 && entry->first >= 0 && entry->first <= 0xFFFF &&
                      styleFonts.count(static_cast<uint16_t>(entry->first)) != 0;
    if (kept) {
      ++entry;
    } else {
      deleteFonts(entry->second);
      entry = fonts_.erase(entry);
    }
  }
  const uint32_t detailLevel = style->detailLevel();
  // Without a view state the fonts are built at scale 1.
  const float textScale = viewState_ != nullptr ? liveView().screenScale : 1.0f;
  for (const auto& [id, styleFont] : styleFonts) {
    if (!styleFont.defined) {
      continue;
    }
    // Each file from the style's folder or else the kit's common one; missing ones are left
    // out of the chain.
    std::vector<std::string> files;
    for (const std::string& name : styleFont.fileNames) {
      std::string path;
      if (styleImages_.findResourceFile(style->folderPath(), name, path)) {
        files.push_back(path);
      }
    }
    const int32_t fontId = styleFont.id;
    auto existing = fonts_.find(fontId);
    // A font with the same size and file names is kept as it is; any other existing font is
    // deleted before its replacement is made.
    if (existing != fonts_.end()) {
      if (existing->second->fontSize == styleFont.size &&
          sameFileNames(existing->second->fontFiles, files)) {
        continue;
      }
      deleteFonts(existing->second);
      fonts_.erase(existing);
    }
    const int nearest = static_cast<int>(
        styleFont
            .nearestFiltering[detailLevel < styleFont.nearestFiltering.size() ? detailLevel : 0]);
    fonts_.emplace(fontId, loadFonts(std::move(files), styleFont.halo, textScale, fontId,
                                     styleFont.size, nearest));
  }
  if (viewState_ != nullptr) {
    const VXViewState view = liveView();
    driveHull_.buildLegendFont(reloadFonts, view.viewportWidth, view.viewportHeight);
  }
}
