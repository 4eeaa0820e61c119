#pragma once

#include <string>

class CompiledMapTiles;
struct KitStyle;
class StyleCollection;

// What the preview shows: a centre in degrees, a zoom and a size in pixels (density 1).
struct PreviewView {
  double longitude = 0;
  double latitude = 0;
  double zoom = 16;
  int width = 1024;
  int height = 768;
};

// Draws the compiled map's tiles around the view's centre with the parsed style's
// records at the view's zoom: areas and shape lines in shape-list order, road casings
// then fills in road-list order, POI icons at their points. No labels: placing them is the
// renderer's. A sketch for judging a style before the renderer draws it, not a renderer.
// Written to `path`; false with `error` set when a tile cannot be read or the file written.
bool drawStylePreview(const StyleCollection& style, const KitStyle& kit,
                      const CompiledMapTiles& tiles, const PreviewView& view,
                      const std::string& path, const std::string& fontFolder, std::string& error);
