/*
 * Builds and keeps the engine's built-in GL programs and sends their uniforms lazily. init reads
 * the capability scan, creates the dash atlas and builds each kind from the description table
 * under the shader folder. It retries the dashed kinds with an array-indexing workaround when the
 * compile log contains kArrayIndexLimitError, and it points failed kinds at their fallback's
 * program. After init, useProgram switches the current kind and the setters record state and mark
 * uniforms due. prepareDraw recomputes matrices and applies every due uniform of the current
 * program.
 */
#include "shared/vxcc/style/gl/ShaderLibrary.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <set>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"

namespace {

constexpr int kDashPatternRows = 256;
constexpr int kDashPatternWidth = 256;
// The dash row the array workaround can index through constant indexes.
constexpr int kWorkaroundDashWidth = 32;
// A dash store narrower than this cannot hold the engine's patterns well enough to draw them.
constexpr int kMinimumDashWidth = 32;
constexpr const char* kArrayIndexLimitError = "error C5043";
constexpr const char* kArrayIndexingDefine = "ARRAY_INDEXING(array, index) arrayIndex(array, index);";

// glGetString answers null without a context or on a broken driver.
const char* glText(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

bool isDashedKind(int kind) {
  return kind == DashedLine || kind == DashedLineOutline;
}

}  // namespace

ShaderLibrary& ShaderLibrary::instance() {
  // Allocated on the first call and held through a static pointer, whose destruction at exit does
  // not delete the library.
  static ShaderLibrary* const library = new ShaderLibrary();
  return *library;
}

ShaderLibrary::ShaderLibrary(GLCapabilities& capabilities) : capabilities_(capabilities) {}

ShaderLibrary::~ShaderLibrary() {
  deletePrograms();
}

void ShaderLibrary::setDashAtlas(std::unique_ptr<DashPatternAtlas> atlas) {
  dashAtlas_ = std::move(atlas);
}

ShaderProgram* ShaderLibrary::program(int kind) const {
  // Before init programs_ is empty, so every kind answers null; after init a kind may share its
  // pointer with its fallback.
  if (kind < 0 || static_cast<std::size_t>(kind) >= programs_.size()) {
    return nullptr;
  }
  return programs_[static_cast<std::size_t>(kind)];
}

void ShaderLibrary::deletePrograms() {
  // Failed kinds alias their fallback's program, so one pointer can sit in several slots; the set
  // deletes each once.
  std::set<ShaderProgram*> distinct(programs_.begin(), programs_.end());
  for (ShaderProgram* program : distinct) {
    delete program;
  }
  programs_.clear();
  currentProgram_ = nullptr;
}

void ShaderLibrary::reset() {
  deletePrograms();
  matrices_.reset();
  mvpPending_.clear();
  colourPending_.clear();
  // Colour counts as changed, so the first prepareDraw after the next init marks the colour
  // uniform due.
  colourChanged_ = 1;
  pointSize_ = 1.0f;
  colourArrayEnabled_ = 0;
  textureArrayEnabled_ = 0;
}

std::string ShaderLibrary::buildDefineBlock(const std::string& precision,
                                            const std::vector<std::string>& defines) {
  std::string block;
  if (!precision.empty()) {
    // With "mediump" and {"USE_OUTLINE"} the block is "precision mediump float;\n#define
    // USE_OUTLINE\n". An empty precision, the vertex default, adds no precision line.
    block += "precision " + precision + " float;\n";
  }
  for (const std::string& define : defines) {
    block += "#define " + define + "\n";
  }
  return block;
}

ProgramDescription ShaderLibrary::prefixShaderFiles(const ProgramDescription& description,
                                                    const std::string& folder) {
  ProgramDescription prefixed = description;
  for (std::string& file : prefixed.vertexFiles) {
    file = folder + file;
  }
  for (std::string& file : prefixed.fragmentFiles) {
    file = folder + file;
  }
  return prefixed;
}

std::string ShaderLibrary::listShaderFiles(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& file : files) {
    list += file + " ";
  }
  return list;
}

std::string ShaderLibrary::arrayIndexFunction(const std::string& type, int size) {
  const std::string sizeText = std::to_string(size);
  // For size 3 the body is an if/else chain testing index against 0, 1 and 2, each branch using a
  // constant index; any other index answers array[0].
  std::string text = "mediump " + type + " arrayIndex(mediump " + type + " array[" + sizeText +
                     "], int index) {\n";
  text += "mediump " + type + " value;\n";
  text += "if(index==0) value = array[0];\n";
  for (int index = 1; index < size; ++index) {
    const std::string number = std::to_string(index);
    text += "else if(index==" + number + ") value = array[" + number + "];\n";
  }
  text += "else value = array[0];\n";
  text += "return value;\n";
  text += "}\n";
  return text;
}

std::unique_ptr<ShaderProgram> ShaderLibrary::buildProgram(
    const ProgramDescription& description) const {
  return std::make_unique<ShaderProgram>(
      description.vertexFiles, description.fragmentFiles,
      buildDefineBlock(description.vertexPrecision, description.vertexDefines),
      buildDefineBlock(description.fragmentPrecision, description.fragmentDefines));
}

std::unique_ptr<ShaderProgram> ShaderLibrary::buildWithArrayWorkaround(
    ProgramDescription& description, int kind) {
  const std::string currentLength =
      uniformDashLengthDefine(dashAtlas_ != nullptr ? dashAtlas_->width() : 0);
  // Only the length define matching the atlas's current width is swapped, so with a 256-wide atlas
  // "UNIFORM_DASH_LENGTH 256" becomes "UNIFORM_DASH_LENGTH 32". In atlas mode the table added none
  // and nothing changes.
  for (std::string& define : description.fragmentDefines) {
    if (define == currentLength) {
      define = uniformDashLengthDefine(kWorkaroundDashWidth);
    }
  }
  description.fragmentDefines.push_back(kArrayIndexingDefine);
  const std::string fragmentBlock =
      arrayIndexFunction("vec4", kWorkaroundDashWidth) +
      buildDefineBlock(description.fragmentPrecision, description.fragmentDefines);
  auto rebuilt = std::make_unique<ShaderProgram>(
      description.vertexFiles, description.fragmentFiles,
      buildDefineBlock(description.vertexPrecision, description.vertexDefines), fragmentBlock);
  if (kind == DashedLineOutline) {
    DashPatternAtlas::create(kDashPatternRows, kWorkaroundDashWidth, *this);
    // The dashed program built before keeps reading whole rows: its pattern holder must not
    // ask GL for more elements than the new rows hold.
    if (ShaderProgram* dashed = program(DashedLine)) {
      if (opengl::IUniform* pattern = dashed->uniform(kSlotDashPattern)) {
        pattern->count = dashAtlas_->width();
      }
    }
  }
  return rebuilt;
}

int ShaderLibrary::init(ShaderSetup& setup) {
  if (scanDone_ != 0) {
    // A repeated init without reload answers 1 and keeps the built programs. With reload the
    // programs and pending state are dropped, but the extension scan is not run again.
    if (setup.reload == 0) {
      return 1;
    }
    reset();
  } else {
    // A build after a scan that failed starts from an empty table as well.
    if (!programs_.empty()) {
      reset();
    }
    scanDone_ = static_cast<uint8_t>(capabilities_.checkGLExtensions());
  }

  engineLog(EngineLogModule::MapRenderer, "Vendor: %s\nRenderer: %s\nVersion: %s\nGLSL: %s\n",
            glText(GL_VENDOR), glText(GL_RENDERER), glText(GL_VERSION),
            glText(GL_SHADING_LANGUAGE_VERSION));
  const GLenum limitNames[] = {GL_MAX_VERTEX_ATTRIBS,
                               GL_MAX_VERTEX_UNIFORM_VECTORS,
                               GL_MAX_VARYING_VECTORS,
                               GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
                               GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,
                               GL_MAX_TEXTURE_IMAGE_UNITS,
                               GL_MAX_FRAGMENT_UNIFORM_VECTORS};
  std::string limits;
  for (GLenum name : limitNames) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    limits += std::to_string(value) + " ";
  }
  engineLog(EngineLogModule::MapRenderer, "GL Limits: %s", limits.c_str());

  DashPatternAtlas::create(kDashPatternRows, kDashPatternWidth, *this);
  // In atlas mode the table gets length 0, so the dashed programs use the atlas textures instead
  // of uniforms.
  const auto table =
      builtInProgramDescriptions(dashAtlas_->atlasMode() ? 0 : dashAtlas_->width());

  programs_.assign(kShaderKindCount, nullptr);
  // Every kind starts with its matrix and colour due, so each program gets both on its first
  // prepareDraw as the current kind.
  mvpPending_.assign(kShaderKindCount, 1);
  colourPending_.assign(kShaderKindCount, 1);

  std::vector<int> failed;
  for (int kind = 0; kind < kShaderKindCount; ++kind) {
    const ProgramDescription& listed = table[static_cast<std::size_t>(kind)];
    ProgramDescription description = prefixShaderFiles(listed, setup.folder);
    // A kind whose extension is missing is never built and goes straight to the fallback pass.
    if (description.requiredExtension != -1 &&
        capabilities_.extension(description.requiredExtension) == 0) {
      failed.push_back(kind);
      continue;
    }
    std::unique_ptr<ShaderProgram> built = buildProgram(description);
    if (isDashedKind(kind) &&
        built->errorText().find(kArrayIndexLimitError) != std::string::npos) {
      built.reset();
      built = buildWithArrayWorkaround(description, kind);
    }
    if (!built->errorText().empty()) {
      engineLogError(EngineLogModule::MapRenderer,
                     "The following shader, %d, failed to compile: %s %s %s", kind,
                     setup.folder.c_str(), listShaderFiles(listed.vertexFiles).c_str(),
                     listShaderFiles(listed.fragmentFiles).c_str());
    } else if (built->setup(kind, *this) == 1) {
      programs_[static_cast<std::size_t>(kind)] = built.release();
      continue;
    } else {
      engineLogError(EngineLogModule::MapRenderer,
                     "The following shader, %d, failed to link: %s %s %s", kind,
                     setup.folder.c_str(), listShaderFiles(listed.vertexFiles).c_str(),
                     listShaderFiles(listed.fragmentFiles).c_str());
    }
    const bool missing = built->errorText().find(ShaderProgram::kMissingShaderFiles) !=
                         std::string::npos;
    built.reset();
    failed.push_back(kind);
    // Missing files with no fallback end the loop. Later kinds stay null, and the fallback pass
    // returns 0 at this kind or earlier.
    if (missing && description.fallback == -1) {
      setup.missingShaderFiles = 1;
      break;
    }
  }

  // failed is in ascending order and the one fallback used, SolidLine, has a lower index than its
  // kinds. A failed SolidLine therefore returns 0 before any kind is pointed at its null slot, and
  // features stay unset.
  for (int kind : failed) {
    const int fallback = table[static_cast<std::size_t>(kind)].fallback;
    if (fallback == -1) {
      return 0;
    }
    programs_[static_cast<std::size_t>(kind)] = programs_[static_cast<std::size_t>(fallback)];
  }

  auto hasFailed = [&failed](int kind) {
    return std::find(failed.begin(), failed.end(), kind) != failed.end();
  };
  uint8_t features[kGLFeatureCount] = {};
  // Dashed lines count as available only when neither dashed kind failed (taking a fallback counts
  // as failing) and the atlas is at least 32 wide.
  features[eFeatureDashLine] = !hasFailed(DashedLine) && !hasFailed(DashedLineOutline) &&
                                       dashAtlas_->width() >= kMinimumDashWidth
                                   ? 1
                                   : 0;
  features[eFeatureCustomBlend] = hasFailed(SolidLineBlend) ? 0 : 1;
  capabilities_.setGLFeatures(features);

  // FixedPipeline has no fallback, so reaching here means it was built and the pointer is not
  // null.
  currentProgram_ = programs_[FixedPipeline];
  currentKind_ = FixedPipeline;
  glUseProgram(currentProgram_->program());
  return scanDone_;
}

void ShaderLibrary::useProgram(int kind) {
  ShaderProgram* target = program(kind);
  // Unknown kinds, calls before init and the kind already current are ignored, which avoids
  // redundant glUseProgram calls.
  if (target == nullptr || currentProgram_ == nullptr || kind == currentKind_) {
    return;
  }
  currentProgram_ = target;
  glUseProgram(target->program());
  currentKind_ = kind;
}

void ShaderLibrary::setColor(float red, float green, float blue, float alpha) {
  colour_ = {red, green, blue, alpha};
  colourChanged_ = 1;
}

void ShaderLibrary::markProgramUniform(int kind, const char* name) {
  if (ShaderProgram* target = program(kind)) {
    if (opengl::IUniform* holder = target->uniformNamed(name)) {
      // Only an up-to-date holder is demoted to send once; holders already due, or sent on every
      // draw, keep their state.
      if (holder->state == opengl::IUniform::kUpToDate) {
        holder->state = opengl::IUniform::kSendOnce;
      }
    }
  }
}

void ShaderLibrary::setPointSize(float size) {
  if (currentProgram_ == nullptr) {
    return;
  }
  pointSize_ = size;
  markProgramUniform(FixedPipeline, "u_point_size");
  markProgramUniform(FixedPipelineAlpha, "u_point_size");
}

void ShaderLibrary::setClientState(int code, int enable) {
  switch (code) {
    // Locations used are 0 position, 1 the extra attribute, 2 texture coordinates and 3 colours.
    // Locations 0 and 1 are enabled only for exactly 1, the other two for any non-zero value.
    case kClientPositionArray:
      enable == 1 ? glEnableVertexAttribArray(0) : glDisableVertexAttribArray(0);
      break;
    case kClientTexCoordArray:
      if (enable != textureArrayEnabled_) {
        markProgramUniform(FixedPipeline, "enable_s_texture");
        textureArrayEnabled_ = static_cast<uint8_t>(enable);
      }
      enable != 0 ? glEnableVertexAttribArray(2) : glDisableVertexAttribArray(2);
      break;
    case kClientColorArray:
      if (enable != colourArrayEnabled_) {
        markProgramUniform(FixedPipeline, "enable_v_color");
        markProgramUniform(FixedPipelineAlpha, "enable_v_color");
        colourArrayEnabled_ = static_cast<uint8_t>(enable);
      }
      enable != 0 ? glEnableVertexAttribArray(3) : glDisableVertexAttribArray(3);
      break;
    case kClientAttribute1Array:
      enable == 1 ? glEnableVertexAttribArray(1) : glDisableVertexAttribArray(1);
      break;
    default:
      break;
  }
}

void ShaderLibrary::prepareDraw() {
  ShaderProgram* current = currentProgram_;
  if (current == nullptr) {
    return;
  }
  if (matrices_.mvpChanged()) {
    // The change flag stays set here so the pass below can still mark the MVP uniform before
    // clearing it.
    mvpMatrix_ = matrices_.top(kMatrixProjection) * matrices_.top(kMatrixModelView);
  }
  if (matrices_.textureChanged()) {
    textureMatrix_ = matrices_.top(kMatrixTexture);
    for (int kind : {FixedPipeline, FixedPipelineAlpha}) {
      if (ShaderProgram* fixed = program(kind)) {
        if (opengl::IUniform* holder = fixed->uniform(kSlotTexMatrix);
            holder != nullptr && holder->state == opengl::IUniform::kUpToDate) {
          holder->state = opengl::IUniform::kSendOnce;
        }
      }
    }
    matrices_.clearTextureChanged();
  }

  const auto kind = static_cast<std::size_t>(currentKind_);
  auto mark = [current](int slot) {
    if (opengl::IUniform* holder = current->uniform(slot);
        holder != nullptr && holder->state == opengl::IUniform::kUpToDate) {
      holder->state = opengl::IUniform::kSendOnce;
    }
  };
  // A change makes every kind due and serves the current kind at once; another kind is marked on
  // its first draw. For example, after a new matrix, drawing SolidLine then LineCap marks each
  // exactly once.
  if (matrices_.mvpChanged()) {
    mvpPending_.assign(mvpPending_.size(), 1);
    mark(kSlotMvpMatrix);
    matrices_.clearMvpChanged();
    mvpPending_[kind] = 0;
  } else if (mvpPending_[kind] == 1) {
    mark(kSlotMvpMatrix);
    mvpPending_[kind] = 0;
  }
  if (colourChanged_ != 0) {
    colourPending_.assign(colourPending_.size(), 1);
    mark(kSlotColor);
    colourChanged_ = 0;
    colourPending_[kind] = 0;
  } else if (colourPending_[kind] == 1) {
    mark(kSlotColor);
    colourPending_[kind] = 0;
  }

  if (currentKind_ == Fxaa) {
    // The FXAA program gets the projection matrix directly on every draw it is current for.
    if (opengl::IUniform* projection = current->uniform(kSlotProjMatrix)) {
      projection->set(matrices_.top(kMatrixProjection).data(), 1);
    }
  }

  for (const auto& holder : current->uniforms()) {
    // A pointer holder with nothing to read yet stays due until it is given a value.
    if (holder->data == nullptr) {
      continue;
    }
    // Send-always holders go out on every draw, while send-once holders are set up to date and
    // then applied; uniformsSent_ counts both.
    if (holder->state == opengl::IUniform::kSendAlways) {
      holder->apply();
      ++uniformsSent_;
    } else if (holder->state == opengl::IUniform::kSendOnce) {
      holder->state = opengl::IUniform::kUpToDate;
      holder->apply();
      ++uniformsSent_;
    }
  }
}
