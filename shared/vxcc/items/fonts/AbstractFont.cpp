/*
 * Opens a font's files with FreeType, one library and one face per file, kept in two parallel
 * vectors. Glyph lookups try the faces in file order, with an optional right-to-left face tried
 * first. The destructor frees each face before the library it came from.
 */
#include "shared/vxcc/items/fonts/AbstractFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/items/fonts/RightToLeft.h"

namespace {

// FreeType's unknown-file-format error, told apart only for its log message.
constexpr FT_Error kUnknownFileFormat = 2;

}  // namespace

AbstractFont::AbstractFont(std::vector<std::string> files, int32_t id, float size, bool withHalo)
    : fontFiles(std::move(files)), fontId(id), fontSize(size), halo(withHalo) {
  // Only the last file's status is checked, so this line, naming the first file, is logged when
  // the last file failed.
  if (loadFonts(fontFiles) != 0) {
    engineLogError(EngineLogModule::MapRenderer, "Error loading fonts %s",
                   fontFiles.empty() ? "" : fontFiles.front().c_str());
  }
}

AbstractFont::~AbstractFont() {
  // Indexing both vectors by i relies on loadFonts pushing to each on every file.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] != nullptr) {
      FT_Done_Face(faces[i]);
    }
    if (libraries[i] != nullptr) {
      FT_Done_FreeType(libraries[i]);
    }
  }
}

int32_t AbstractFont::loadFonts(const std::vector<std::string>& files) {
  int32_t status = 0;
  libraries.reserve(libraries.size() + files.size());
  faces.reserve(faces.size() + files.size());
  for (const std::string& path : files) {
    FT_Library library = nullptr;
    // Each file gets its own library; a failed init leaves it null and the face unopened.
    if (FT_Init_FreeType(&library) != 0) {
      engineLogError(EngineLogModule::MapRenderer,
                     "AbstractFont: an error occurred during library initialization");
      library = nullptr;
    }
    FT_Face face = nullptr;
    FT_Error error = library != nullptr ? FT_New_Face(library, path.c_str(), 0, &face)
                                        : FT_Err_Invalid_Library_Handle;
    if (error == 0) {
      // A face whose Unicode map cannot be selected is still kept, and only the status reports it.
      error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
      if (error != 0) {
        engineLogError(EngineLogModule::MapRenderer,
                       "AbstractFont: error selecting unicode character map");
      }
    } else if (error == kUnknownFileFormat) {
      engineLogError(EngineLogModule::MapRenderer, "AbstractFont: font format is unsupported");
      face = nullptr;
    } else {
      engineLogError(EngineLogModule::MapRenderer, "AbstractFont: error creating font face");
      face = nullptr;
    }
    // Both entries are pushed even when null, keeping the vectors aligned in file order.
    libraries.push_back(library);
    faces.push_back(face);
    // The status is overwritten per file: file A failing and then file B opening returns 0.
    status = error;
  }
  return status;
}

bool AbstractFont::findGlyph(uint32_t codePoint, int32_t& face, uint32_t& glyphIndex) const {
  const auto count = static_cast<int32_t>(faces.size());
  if (isRightToLeft(codePoint) && preferredRtlFace >= 0 && preferredRtlFace < count &&
      faces[static_cast<std::size_t>(preferredRtlFace)] != nullptr) {
    const FT_UInt index =
        FT_Get_Char_Index(faces[static_cast<std::size_t>(preferredRtlFace)], codePoint);
    // Index 0 is FreeType's missing glyph, so the search falls through to the faces in order.
    if (index != 0) {
      face = preferredRtlFace;
      glyphIndex = index;
      return true;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    FT_Face candidate = faces[static_cast<std::size_t>(i)];
    if (candidate == nullptr) {
      continue;
    }
    const FT_UInt index = FT_Get_Char_Index(candidate, codePoint);
    if (index != 0) {
      face = i;
      glyphIndex = index;
      return true;
    }
  }
  return false;
}

int32_t AbstractFont::loadGlyph(uint32_t codePoint, int32_t loadFlags, GlyphSlot& slot) const {
  int32_t face = -1;
  uint32_t glyphIndex = 0;
  if (!findGlyph(codePoint, face, glyphIndex)) {
    return -1;
  }
  FT_Face chosen = faces[static_cast<std::size_t>(face)];
  if (FT_Load_Glyph(chosen, glyphIndex, loadFlags) != 0) {
    return -1;
  }
  // The slot belongs to the face and is overwritten by that face's next glyph load.
  slot = chosen->glyph;
  return face;
}

bool AbstractFont::hasFace() const {
  for (FT_Face face : faces) {
    if (face != nullptr) {
      return true;
    }
  }
  return false;
}

void AbstractFont::reorderRightToLeft(std::string& text) {
  ::reorderRightToLeft(text);
}
