#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/ui/toolkit/Font.h"

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _cairo cairo_t;

namespace platform {

// Where font names end up: the face family Pango draws with. Fonts of the bundle's
// "fonts/" folder are added to fontconfig as application fonts the first time their name
// is asked for; names without such a file fall back to DejaVu ("Adelle-Regular" to the
// serif face, everything else to the sans face), with one log line per name. Text is
// drawn with fixed font options (grey antialiasing, no hinting, no hint metrics), so that
// the same packages give the same pixels on every machine. Main thread only.
class FontRegistry {
 public:
  static FontRegistry& shared();

  // The folder application fonts are looked up in; the main bundle's "fonts" until set.
  void setFontsFolder(std::filesystem::path folder);

  struct Face {
    std::string family;
    bool bold = false;
    bool operator==(const Face&) const = default;
  };
  Face resolve(const Font& font);
  // The family of the bundle's font file of that name, quietly nothing when there is none
  // (documents name fonts of their own; those fall back without a log line each).
  std::optional<std::string> bundleFamily(const std::string& name);

  // A new font description for the font (the caller frees it).
  PangoFontDescription* describe(const Font& font);
  // A new Pango context on the project's font map with the fixed options, following the
  // transformation of `cr` when one is given (the caller unrefs it).
  PangoContext* createContext(cairo_t* cr);

 private:
  FontRegistry();
  PangoFontMap* fontMap();
  std::filesystem::path fontsFolder();

  PangoFontMap* fontMap_ = nullptr;
  std::filesystem::path fontsFolder_;
  bool fontsFolderSet_ = false;
  std::map<std::string, Face> resolved_;
  std::map<std::string, std::string> bundleFamilies_;
};

}  // namespace platform
