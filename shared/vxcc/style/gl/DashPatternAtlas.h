#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class ShaderLibrary;

// Every dash pattern of the engine, one row each, in the form the dashed-line programs read:
// two float textures (atlas mode) or, row by row, uniforms of the current program (uniform
// mode, for drivers without float textures). A row holds `width` texels of four floats
// (nearest boundary, side, dash start, dash end) and one period. Rows 0-11 hold the built-in
// patterns. GL thread only.
class DashPatternAtlas {
 public:
  static constexpr int kBuiltInRows = 12;

  // Replaces the library's store by a new one: atlas mode when the driver has float textures
  // and is not an "Immersion" renderer; otherwise uniform mode, `width` then limited to half
  // the fragment uniform vectors, at most 64 and at least 2.
  static DashPatternAtlas* create(int rows, int width, ShaderLibrary& library);
  // The store of the engine's shader library; null before its GL start-up.
  static DashPatternAtlas* current();

  // Zeroed rows and periods with the built-in patterns encoded into rows 0-11.
  DashPatternAtlas(bool atlasMode, int rows, int width, ShaderLibrary* library = nullptr);
  // Deletes the textures when a context is current.
  ~DashPatternAtlas();
  DashPatternAtlas(const DashPatternAtlas&) = delete;
  DashPatternAtlas& operator=(const DashPatternAtlas&) = delete;

  // Chooses the row uniform mode sends; another row than the current one is sent at the next
  // bind. Line items call it before bind.
  void setCurrentRow(int row);
  // Before a dashed draw: refreshes the GPU copy when needed and, in atlas mode, binds the
  // period texture to unit 1 and the atlas to unit 0, leaving unit 0 active.
  void bind();
  // Refreshes the GPU copy when it is out of date or when forced.
  void upload(bool force);

  // The row of the pattern `text` ("2,1"), added when new; -1 when the text is not a pattern
  // (one value, or a period of 0.01 or less) or a new pattern finds every row taken. A known
  // pattern answers its row even on a full atlas.
  int addPattern(const std::string& text);
  // The values as the stream writes floats (six significant digits, no trailing zeros) joined
  // by ",": "2,1" and "2.0,1.00" share one key.
  static std::string patternKey(const std::vector<float>& values);

  // The values of a pattern text ("1,2,0,2"): one per comma-separated piece, 0 for a piece
  // that is empty, not a number, infinite or beyond the float range.
  static std::vector<float> parsePattern(const std::string& text);
  // Encodes the values into `width` texels (4 floats each) and answers the period, their sum.
  // Nothing is written when the period is not a finite number.
  static float encodeRow(const std::vector<float>& values, int width, float* texels);

  bool atlasMode() const { return atlasMode_; }
  int rows() const { return rows_; }
  int width() const { return width_; }
  int count() const { return count_; }
  int currentRow() const { return currentRow_; }
  bool dirty() const { return dirty_; }
  // Row r's texels (width × 4 floats) and its period; null and 0 outside the rows.
  const float* rowTexels(int row) const;
  float period(int row) const;
  unsigned atlasTexture() const { return atlasTexture_; }
  unsigned periodTexture() const { return periodTexture_; }

 private:
  bool validRow(int row) const { return row >= 0 && row < rows_; }

  ShaderLibrary* library_;
  std::vector<float> texels_;   // rows × width × 4
  std::vector<float> periods_;  // rows × 4: the period four times, one RGBA texel
  std::map<std::string, int> patternIds_;  // rows of the patterns added by text
  int width_;
  int rows_;
  int count_ = kBuiltInRows;
  int currentRow_ = -1;
  bool atlasMode_;
  bool dirty_ = true;
  long long lastProgram_ = -1;
  unsigned atlasTexture_ = 0;
  unsigned periodTexture_ = 0;
};
