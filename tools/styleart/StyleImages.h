#pragma once

#include <string>

struct KitStyle;
class StyleCollection;

// Draws every image the parsed style names into `folder`: sizes come from the style,
// colours from the kit style's palette, text from the DejaVu files in `fontFolder`.
// False with `error` set when an image cannot be drawn or written.
bool drawStyleImages(const StyleCollection& style, const KitStyle& kit, const std::string& folder,
                     const std::string& fontFolder, std::string& error);
