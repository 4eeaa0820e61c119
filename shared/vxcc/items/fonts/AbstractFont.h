#pragma once

#include <cstdint>
#include <string>
#include <vector>

// FreeType stays private to the items library: only its handle types are named here.
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_GlyphSlotRec_;

// The faces of one style font: its files opened in order, the first the main face and the
// others its fallbacks, each code point served by the first face that maps it. Draws nothing
// and owns no GL state; the glyph atlas font is built on it.
class AbstractFont {
 public:
  using Library = FT_LibraryRec_*;
  using Face = FT_FaceRec_*;
  using GlyphSlot = FT_GlyphSlotRec_*;

  // Opens the files; a font whose files did not all open is usable with what did.
  AbstractFont(std::vector<std::string> fontFiles, int32_t fontId, float fontSize, bool halo);
  ~AbstractFont();

  AbstractFont(const AbstractFont&) = delete;
  AbstractFont& operator=(const AbstractFont&) = delete;

  // Appends one library and one face per file, empty where opening failed. The status of
  // the last file: 0 opened with its Unicode map, 2 an unknown format, another FreeType
  // error otherwise; 0 for no file.
  int32_t loadFonts(const std::vector<std::string>& files);

  // The index of the face whose glyph slot now holds the code point's glyph, or -1 (slot
  // untouched) when no face maps it or its glyph does not load.
  int32_t loadGlyph(uint32_t codePoint, int32_t loadFlags, GlyphSlot& slot) const;

  // The face that serves the code point and its glyph index there, without loading; false
  // when no face maps it.
  bool findGlyph(uint32_t codePoint, int32_t& face, uint32_t& glyphIndex) const;

  // True when at least one face opened.
  bool hasFace() const;

  // Rewrites UTF-8 label text for left-to-right layout (right-to-left runs reversed).
  static void reorderRightToLeft(std::string& text);

  std::vector<Library> libraries;
  std::vector<Face> faces;
  std::vector<std::string> fontFiles;
  int32_t fontId = 0;
  float fontSize = 0.0f;
  // Tried first for right-to-left code points when set; nothing sets it.
  int32_t preferredRtlFace = -1;
  bool halo = false;
};
