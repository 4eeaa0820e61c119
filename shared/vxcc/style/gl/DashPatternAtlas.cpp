/*
 * Keeps every dash pattern as encoded rows in CPU arrays and feeds them to the dashed-line
 * shaders. create picks atlas or uniform mode from the driver and swaps the new store into the
 * shader library. The constructor encodes the twelve built-in patterns, and addPattern parses,
 * deduplicates by key and encodes further ones into the next free row. In atlas mode the whole
 * texel and period arrays go to two float textures after a pattern is added; in uniform mode only
 * the current row and its period go to the current program, resent when the row or the program
 * changes.
 */
#include "shared/vxcc/style/gl/DashPatternAtlas.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "shared/vxcc/base/log/EngineLog.h"

#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

namespace {

// Rows 0 to 11 in this order; they are encoded directly and never entered in the key map, so
// adding the same text later takes a new row.
constexpr std::array<const char*, DashPatternAtlas::kBuiltInRows> kBuiltInPatterns = {
    "0,1", "0,2", "0,3", "1,2", "1,4", "1,1,0,1", "1,2,0,2", "1,3,0,3", "1,2,0,2,0,2", "1,1",
    "1,1,0,1,0,1", "1,3,0,3,0,3"};
// Floats per RGBA texel, also the stride of each row's entry in the period array.
constexpr int kTexelFloats = 4;
// A dash or gap is never shorter than this, so that a zero dash still draws as a dot.
constexpr float kMinimumPiece = 0.01f;
// Cap on the uniform-mode width, applied after halving the driver's fragment uniform vectors.
constexpr int kMaximumUniformWidth = 64;
// The encoding divides by width - 1.
constexpr int kMinimumUniformWidth = 2;
// A renderer string containing this text gets uniform mode even when float textures exist.
constexpr const char* kUniformModeRenderer = "Immersion";

}  // namespace

DashPatternAtlas* DashPatternAtlas::create(int rows, int width, ShaderLibrary& library) {
  const GLCapabilities& capabilities = library.capabilities();
  const char* renderer = capabilities.driver().renderer();
  const bool atlasMode = capabilities.extension(eExtTextureFloat) != 0 &&
                         (renderer == nullptr || std::strstr(renderer, kUniformModeRenderer) == nullptr);
  if (!atlasMode) {
    const int limit = std::min(capabilities.driver().maxFragmentUniformVectors() / 2,
                               kMaximumUniformWidth);
    // Example: 256 fragment uniform vectors give 128, capped to 64; a requested width of 1 is
    // raised to 2.
    width = std::max(std::min(width, limit), kMinimumUniformWidth);
  }
  // The old store and its textures go first.
  library.setDashAtlas(nullptr);
  // Clearing first destroys the old store, deleting its textures, before the new one is built.
  library.setDashAtlas(std::make_unique<DashPatternAtlas>(atlasMode, rows, width, &library));
  return library.dashAtlas();
}

DashPatternAtlas* DashPatternAtlas::current() {
  return ShaderLibrary::instance().dashAtlas();
}

DashPatternAtlas::DashPatternAtlas(bool atlasMode, int rows, int width, ShaderLibrary* library)
    : library_(library),
      width_(std::max(width, kMinimumUniformWidth)),
      rows_(std::max(rows, kBuiltInRows)),
      atlasMode_(atlasMode) {
  // Rows are zero until encoded; rows past count() stay zero but still pass validRow, so rowTexels
  // and period answer them.
  texels_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(width_) * kTexelFloats,
                 0.0f);
  periods_.assign(static_cast<std::size_t>(rows_) * kTexelFloats, 0.0f);
  for (int row = 0; row < kBuiltInRows; ++row) {
    const float period =
        encodeRow(parsePattern(kBuiltInPatterns[static_cast<std::size_t>(row)]), width_,
                  texels_.data() + static_cast<std::size_t>(row) * width_ * kTexelFloats);
    std::fill_n(periods_.begin() + row * kTexelFloats, kTexelFloats, period);
  }
}

DashPatternAtlas::~DashPatternAtlas() {
  // Without a current context the texture names are left undeleted.
  if (!isGLContextCurrent()) {
    return;
  }
  if (atlasTexture_ != 0) {
    glDeleteTextures(1, &atlasTexture_);
  }
  if (periodTexture_ != 0) {
    glDeleteTextures(1, &periodTexture_);
  }
}

std::string DashPatternAtlas::patternKey(const std::vector<float>& values) {
  std::ostringstream key;
  for (std::size_t index = 0; index < values.size(); ++index) {
    if (index != 0) {
      key << ',';
    }
    key << values[index];
  }
  return key.str();
}

int DashPatternAtlas::addPattern(const std::string& text) {
  const std::vector<float> values = parsePattern(text);
  const std::string key = patternKey(values);
  // A single value has no gap, so it is rejected before the key lookup.
  if (values.size() == 1) {
    engineLogError(EngineLogModule::Styler, "Invalid dash pattern given: %s", key.c_str());
    return -1;
  }
  // A known pattern keeps its row however full the atlas is.
  if (const auto known = patternIds_.find(key); known != patternIds_.end()) {
    return known->second;
  }
  // count_ starts at 12, so added patterns follow the built-ins.
  if (count_ >= rows_) {
    engineLogError(EngineLogModule::Styler, "Reached the maximum number of allower patterns!");
    return -1;
  }
  const std::size_t row = static_cast<std::size_t>(count_);
  const float period = encodeRow(values, width_, texels_.data() + row * width_ * kTexelFloats);
  // The negated test also rejects a NaN period. The row is not claimed, so the texels just written
  // there are overwritten by the next new pattern.
  if (!(period > 0.01f)) {
    engineLogError(EngineLogModule::Styler, "Invalid dash period for pattern given: %s",
                   key.c_str());
    return -1;
  }
  patternIds_.emplace(key, count_);
  std::fill_n(periods_.begin() + static_cast<std::ptrdiff_t>(row * kTexelFloats), kTexelFloats,
              period);
  // Uniform mode sends rows at bind time, so a new row needs no upload there.
  if (atlasMode_) {
    dirty_ = true;
  }
  return count_++;
}

std::vector<float> DashPatternAtlas::parsePattern(const std::string& text) {
  std::vector<float> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string piece =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An empty or non-numeric piece parses to 0: "1,,2" gives {1, 0, 2}, and a trailing comma adds
    // a 0.
    const double value = std::strtod(piece.c_str(), nullptr);
    values.push_back(std::isfinite(value) && std::fabs(value) <= 3.0e38
                         ? static_cast<float>(value)
                         : 0.0f);
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  return values;
}

float DashPatternAtlas::encodeRow(const std::vector<float>& values, int width, float* texels) {
  if (values.empty() || width < 2 || texels == nullptr) {
    return 0.0f;
  }
  const std::size_t n = values.size();
  float period = 0.0f;
  for (float value : values) {
    period += value;
  }
  if (!std::isfinite(period)) {
    return period;
  }
  // Dash starts and ends, on past the period so that the next period's first dash is there too.
  std::vector<float> boundaries;
  float t = 0.0f;
  // j steps over dash-gap pairs for one period plus one more pair, indices wrapping modulo n.
  // Example "1,2": boundaries {0, 1, 3, 4}, period 3.
  for (std::size_t j = 0; j < n + 2; j += 2) {
    // Pieces are widened to 0.01 only for the boundaries; the returned period keeps the raw sum.
    const float dash = std::max(values[j % n], kMinimumPiece);
    const float gap = std::max(values[(j + 1) % n], kMinimumPiece);
    for (float boundary : {t, t + dash}) {
      if (boundaries.empty() || boundaries.back() != boundary) {
        boundaries.push_back(boundary);
      }
    }
    t = t + dash + gap;
  }
  for (int k = 0; k < width; ++k) {
    // Samples spread evenly over [0, period]: with width 4 and "1,2", a is 0, 1, 2, 3.
    const float a = period * static_cast<float>(k) / static_cast<float>(width - 1);
    std::size_t nearest = 0;
    float best = std::fabs(a - boundaries[0]);
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
      const float distance = std::fabs(a - boundaries[i]);
      // Strict < keeps the earlier of two equally near boundaries: a = 2 picks 1, not 3.
      if (distance < best) {
        best = distance;
        nearest = i;
      }
    }
    const float b = boundaries[nearest];
    float* texel = texels + static_cast<std::size_t>(k) * kTexelFloats;
    texel[0] = b;
    // Odd indices end a dash: side is -1 past the end, else 0, and the span is the dash just
    // ended. Even indices start one: side is 1 at or before the start, else 0. For "1,2" at width
    // 4 the texels are (0,1,0,1), (1,0,0,1), (1,-1,0,1), (3,1,3,4).
    if (nearest % 2 == 1) {
      texel[1] = a > b ? -1.0f : 0.0f;
      texel[2] = boundaries[nearest - 1];
      texel[3] = b;
    } else {
      texel[1] = a <= b ? 1.0f : 0.0f;
      texel[2] = b;
      // The last boundary has no successor, so its span ends at itself.
      texel[3] = nearest + 1 < boundaries.size() ? boundaries[nearest + 1] : b;
    }
  }
  return period;
}

const float* DashPatternAtlas::rowTexels(int row) const {
  return validRow(row) ? texels_.data() + static_cast<std::size_t>(row) * width_ * kTexelFloats
                       : nullptr;
}

float DashPatternAtlas::period(int row) const {
  // Each row's period is read from the first of its four copies.
  return validRow(row) ? periods_[static_cast<std::size_t>(row) * kTexelFloats] : 0.0f;
}

void DashPatternAtlas::setCurrentRow(int row) {
  if (row != currentRow_) {
    currentRow_ = row;
    // Atlas textures already hold every row, so only uniform mode must resend.
    if (!atlasMode_) {
      dirty_ = true;
    }
  }
}

void DashPatternAtlas::bind() {
  if (!atlasMode_ && library_ != nullptr) {
    const ShaderProgram* program = library_->currentProgram();
    // -1 marks no program, so losing the program also forces a resend.
    const long long current = program != nullptr ? program->program() : -1;
    // Uniform values belong to a program, so a program switch forces the current row to be sent
    // again.
    if (current != lastProgram_) {
      dirty_ = true;
    }
    lastProgram_ = current;
  }
  upload(false);
  if (atlasMode_) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, periodTexture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  }
}

void DashPatternAtlas::upload(bool force) {
  if (!dirty_ && !force) {
    return;
  }
  // Cleared before the checks below, so a uniform send skipped for lack of a library, a valid row
  // or a program waits for the next row or program change or a forced upload.
  dirty_ = false;
  if (atlasMode_) {
    const TextureFormat format{GL_RGBA, GL_RGBA, GL_FLOAT};
    // The first upload creates both textures with their full contents; later ones rewrite all rows
    // in place, leaving the period texture bound on the active unit until bind rebinds.
    if (atlasTexture_ == 0 || periodTexture_ == 0) {
      glGenTextures(1, &atlasTexture_);
      glGenTextures(1, &periodTexture_);
      uploadTexture(atlasTexture_, width_, rows_, format, texels_.data(), 1, 0, 0, 0);
      uploadTexture(periodTexture_, 1, rows_, format, periods_.data(), 1, 0, 0, 0);
      return;
    }
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, rows_, GL_RGBA, GL_FLOAT, texels_.data());
    glBindTexture(GL_TEXTURE_2D, periodTexture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, rows_, GL_RGBA, GL_FLOAT, periods_.data());
    return;
  }
  if (library_ == nullptr || !validRow(currentRow_)) {
    return;
  }
  ShaderProgram* program = library_->currentProgram();
  if (program == nullptr) {
    return;
  }
  if (opengl::IUniform* pattern = program->uniform(kSlotDashPattern)) {
    pattern->set(rowTexels(currentRow_), 1);
  }
  if (opengl::IUniform* periodHolder = program->uniform(kSlotDashPeriod)) {
    const float rowPeriod = period(currentRow_);
    periodHolder->set(&rowPeriod, 1);
  }
}
