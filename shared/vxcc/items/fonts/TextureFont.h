#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/fonts/AbstractFont.h"
#include "shared/vxcc/items/fonts/GlyphBatch.h"
#include "shared/vxcc/style/gl/GLDriverInfo.h"

struct MapLabel;
struct VXViewState;

// One glyph image in the atlas.
struct TexGlyph {
  float texLeft = 0.0f;
  float texRight = 0.0f;
  float texTop = 0.0f;
  float texBottom = 0.0f;
  // The image size with its margin on both sides.
  int32_t width = 0;
  int32_t height = 0;
  // The rendered bitmap's bearings.
  int32_t left = 0;
  int32_t top = 0;
  // Pixels.
  float advance = 0.0f;
};

// One measured glyph: its control box in whole pixels and its advance in 26.6.
struct GlyphMetrics {
  int32_t xMin = 0;
  int32_t yMin = 0;
  int32_t xMax = 0;
  int32_t yMax = 0;
  int32_t advanceX = 0;
  int32_t advanceY = 0;
};

// The font that draws map text: every code point rasterised once into a square 8-bit glyph
// atlas (and a halo atlas of the same size), text measured from cached glyph boxes, and
// glyph quads collected in a map batch and a screen batch, each drawn with one call per pass.
//
// No two threads add text to one font at once. Text is added by the label jobs on the
// renderer's job thread, which has no GL context: the atlas pixels change there and reach the
// GPU at the next upload on the GL thread. Every GL call is made only where a context is
// current; a font destroyed elsewhere hands its texture names to the engine's object list.
class TextureFont : public AbstractFont {
 public:
  enum Batch : int { kMapBatch = 0, kScreenBatch = 1 };

  static constexpr int32_t kGlyphGap = 3;
  static constexpr int32_t kGlyphMargin = 1;

  // `scale` is the renderer's text scale; `nearestSampling` 1 selects point sampling. The
  // atlas is made when any face opened and its glyph cell fits the atlas.
  TextureFont(std::vector<std::string> fontFiles, bool halo, float scale, int32_t fontId,
              float fontSize, int nearestSampling,
              const GLDriverInfo& driver = GLDriverInfo::real());
  ~TextureFont();

  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  // Atlas and glyphs.
  void setCharSize(float size, float fontSize, uint32_t hres, uint32_t vres);
  void createAtlas(float scale, int nearestSampling,
                   const GLDriverInfo& driver = GLDriverInfo::real());
  // Replaces the textures' images with the CPU copies; without a context it waits.
  void uploadAtlas();
  // New texture names for the atlases, after the GL context was made again.
  void createTextures();
  // 1 when the glyph is in the atlas (or no face holds it: nothing written), 0 when the
  // atlas ran full and was emptied by this insertion.
  int insertGlyph(uint32_t codePoint, TexGlyph& glyph);
  int ensureRoom();
  // The 52 Latin letters, those not yet present, in order.
  void preloadLetters();
  bool hasAtlas() const { return atlasWidth > 0; }

  // Measuring.
  IntBox measureText(std::string_view text, float spacingPercent);
  float measureWidth(std::string_view text);
  // Pixels the pen moves after `left` when `right` follows: from the face that serves both,
  // none across faces.
  int32_t kerning(uint32_t left, uint32_t right) const;

  // Adding text; false while `atlasReset` is set, or when it becomes set during the call.
  bool addSpacedText(std::string_view text, float x, float y, const GLColor& textColour,
                     const GLColor& haloColour, float spacingPercent);
  bool addText(std::string_view text, float x, float y, const GLColor& textColour,
               const GLColor& haloColour);
  bool addPoiLabelText(const MapLabel& label, float x, float y, float x2, float y2, float pivotX,
                       float pivotY, std::string_view firstLine, std::string_view secondLine,
                       const GLColor& textColour, const GLColor& haloColour,
                       const VXViewState& view, bool standUp);
  bool addRotatedText(const MapLabel& label, float x, float y, float pivotX, float pivotY,
                      const GLColor& textColour, const GLColor& haloColour, const VXViewState& view,
                      bool standUp);
  bool addTextAlongPath(std::string_view text, std::span<const vec2<float>> path,
                        const GLColor& textColour, const GLColor& haloColour, float baselineOffset);

  // Batches.
  void clearBatch(int batch);
  void reserveBatch();
  // Draws with the textured program the caller made current; false while `atlasReset` is
  // set, true otherwise (an empty batch draws nothing).
  bool drawBatch(bool haloPass, int batch);
  GlyphBatch& glyphBatch(int batch) { return batch == kScreenBatch ? screenBatch : mapBatch; }

  unsigned glyphTexture = 0;
  unsigned haloTexture = 0;
  int32_t atlasWidth = 0;
  int32_t atlasHeight = 0;
  unsigned internalFormat;
  unsigned pixelFormat;
  unsigned pixelType;
  std::vector<uint8_t> glyphPixels;
  std::vector<uint8_t> haloPixels;
  bool atlasDirty = true;
  std::unordered_map<uint32_t, TexGlyph> glyphs;
  std::unordered_map<uint32_t, GlyphMetrics> metrics;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t glyphGap = kGlyphGap;
  int32_t cursorX = kGlyphGap;
  int32_t cursorY = kGlyphGap;
  GlyphBatch mapBatch;
  GlyphBatch screenBatch;
  int32_t glyphMargin = kGlyphMargin;
  // Measured by the curved-label layout when it finds 0.
  int32_t capHeight = 0;
  // The atlas ran full and was emptied: adding and drawing refuse until the frame clears it.
  bool atlasReset = false;

 private:
  friend class GlyphWalk;

  // The glyph of a code point, inserted when missing; null when no face holds it or when the
  // insertion emptied the atlas (`reset` then set).
  const TexGlyph* glyphFor(uint32_t codePoint, bool& reset);
  bool addGlyphRun(std::string_view text, float x, float y, const GLColor& textColour,
                   const GLColor& haloColour, float spacingPercent, bool shiftFirstGlyph,
                   GlyphBatch& batch);
  void appendGlyphQuad(GlyphBatch& batch, const TexGlyph& glyph, float x0, float y0,
                       uint32_t textColour, uint32_t haloColour);
  void appendRotatedGlyphQuad(GlyphBatch& batch, const TexGlyph& glyph, vec2<float> anchor,
                              float cosine, float sine, float baselineOffset, uint32_t textColour,
                              uint32_t haloColour);
  // Turns the map batch's vertices from `first` on about the pivot for the view.
  void turnForView(std::size_t first, float pivotX, float pivotY, const VXViewState& view,
                   bool standUp, bool tiltAlways, float elevation);
  void copyIntoAtlas(const std::vector<uint8_t>& image, int32_t imageWidth, int32_t copyWidth,
                     int32_t copyHeight, std::vector<uint8_t>& atlas);
  void emptyAtlas();
  void makeTexture(unsigned& name, const std::vector<uint8_t>& pixels);

  int nearestSampling_ = 1;
  // Scratch images of the glyph being inserted.
  std::vector<uint8_t> glyphImage_;
  std::vector<uint8_t> haloImage_;
  // The path of addTextAlongPath without repeated or non-finite points.
  std::vector<vec2<float>> pathPoints_;
};
