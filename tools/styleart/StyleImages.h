#pragma once

#include <string>

class Canvas;
struct KitStyle;
struct StylePalette;
class StyleCollection;

// Draws every image the parsed style names into `folder`: sizes come from the style,
// colours from the kit style's palette, text from the DejaVu files in `fontFolder`.
// False with `error` set when an image cannot be drawn or written.
bool drawStyleImages(const StyleCollection& style, const KitStyle& kit, const std::string& folder,
                     const std::string& fontFolder, std::string& error);

// The POI icon of a code, as the icon atlas holds it, drawn at (x, y) in a square of `size`.
void drawPoiPlate(Canvas& canvas, double x, double y, double size, int code,
                  const StylePalette& palette, const std::string& fontFolder);
