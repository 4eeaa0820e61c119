/*
 * Maps fonts to Pango family names and builds Pango font descriptions and contexts. resolve
 * answers system fonts directly and caches named ones. For a named font, bundleFamily looks for
 * name.ttf and then name.otf in the fonts folder, reads the family with fontconfig and registers
 * the file as an application font. Names without a usable file fall back to DejaVu with a log
 * line. The folder, the font map and both caches are state of the single shared registry, filled
 * in on first use.
 */
#include "platform/ui/toolkit/FontRegistry.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>

#include "platform/appfolders/Bundle.h"
#include "platform/ui/toolkit/MainThread.h"

namespace platform {

namespace {

// A named font with exactly this name falls back to the serif face rather than the sans face.
constexpr const char* kSerifFallbackName = "Adelle-Regular";

// The family name inside a font file, or empty when fontconfig cannot read it.
std::string familyOfFile(const std::filesystem::path& file) {
  int count = 0;
  // Only face index 0 of the file is read.
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
  if (pattern == nullptr) {
    return {};
  }
  FcChar8* family = nullptr;
  std::string name;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
    name = reinterpret_cast<const char*>(family);
  }
  FcPatternDestroy(pattern);
  return name;
}

}  // namespace

FontRegistry& FontRegistry::shared() {
  static FontRegistry registry;
  return registry;
}

FontRegistry::FontRegistry() = default;

void FontRegistry::setFontsFolder(std::filesystem::path folder) {
  requireMainThread("FontRegistry::setFontsFolder");
  fontsFolder_ = std::move(folder);
  fontsFolderSet_ = true;
  // Changing the folder clears both caches, so names resolve again against the new folder. Files
  // already added to fontconfig stay added.
  resolved_.clear();
  bundleFamilies_.clear();
}

std::filesystem::path FontRegistry::fontsFolder() {
  if (!fontsFolderSet_) {
    // The default folder is taken on first use, not at construction, so a setFontsFolder call made
    // before any lookup takes effect.
    fontsFolder_ = Bundle::main().resourcePath() / "fonts";
    fontsFolderSet_ = true;
  }
  return fontsFolder_;
}

PangoFontMap* FontRegistry::fontMap() {
  if (fontMap_ == nullptr) {
    // A FreeType-backed Cairo font map, created once and kept for the registry's lifetime.
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  }
  return fontMap_;
}

FontRegistry::Face FontRegistry::resolve(const Font& font) {
  requireMainThread("FontRegistry::resolve");
  switch (font.kind()) {
    case Font::Kind::System:
      return {"DejaVu Sans", false};
    case Font::Kind::BoldSystem:
      return {"DejaVu Sans", true};
    case Font::Kind::Named:
      break;
  }
  // Fallbacks are cached too, so the missing-file log line appears at most once per name.
  if (auto found = resolved_.find(font.name()); found != resolved_.end()) {
    return found->second;
  }
  Face face;
  if (auto family = bundleFamily(font.name())) {
    face.family = *family;
  }
  if (face.family.empty()) {
    face.family = font.name() == kSerifFallbackName ? "DejaVu Serif" : "DejaVu Sans";
    std::fprintf(stderr, "Font: no font file for \"%s\"; using %s\n", font.name().c_str(),
                 face.family.c_str());
  }
  resolved_.emplace(font.name(), face);
  return face;
}

std::optional<std::string> FontRegistry::bundleFamily(const std::string& name) {
  requireMainThread("FontRegistry::bundleFamily");
  if (auto found = bundleFamilies_.find(name); found != bundleFamilies_.end()) {
    return found->second;
  }
  // Empty names, names over 128 characters and names that could reach outside the fonts folder are
  // rejected before the filesystem is touched. This rejection is not cached.
  const bool plainName = !name.empty() && name.size() <= 128 && name.find('/') == std::string::npos &&
                         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
  if (!plainName) {
    return std::nullopt;
  }
  for (const char* extension : {".ttf", ".otf"}) {
    const auto file = fontsFolder() / (name + extension);
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing.
    if (!std::filesystem::is_regular_file(file, error)) {
      continue;
    }
    const std::string family = familyOfFile(file);
    if (!family.empty() &&
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(file.c_str()))) {
      // Tells Pango's font map that the fontconfig setup changed, so the newly added family can be
      // found.
      pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap()));
      // Only found families are cached here. A name without a usable file is searched for again on
      // each bundleFamily call, though resolve caches its fallback.
      bundleFamilies_.emplace(name, family);
      return family;
    }
    std::fprintf(stderr, "Font: %s cannot be used\n", file.c_str());
  }
  return std::nullopt;
}

PangoFontDescription* FontRegistry::describe(const Font& font) {
  const Face face = resolve(font);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, face.family.c_str());
  pango_font_description_set_weight(description, face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // Non-positive sizes become 1 point. The absolute size is given in Pango units.
  const double size = font.pointSize() > 0 ? font.pointSize() : 1;
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  return description;
}

PangoContext* FontRegistry::createContext(cairo_t* cr) {
  PangoContext* context = pango_font_map_create_context(fontMap());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // At 72 dpi one point is one device unit. Together with unrounded glyph positions, this makes
  // measured text independent of the device's pixel grid.
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_round_glyph_positions(context, FALSE);
  // Only when a Cairo context is given is the Pango context updated to its transformation and
  // target.
  if (cr != nullptr) {
    pango_cairo_update_context(cr, context);
  }
  return context;
}

}  // namespace platform
