/*
 * Builds one GPU program of the shader library, together with the uniform holders its draws
 * update. The constructor compiles the vertex stage, and compiles the fragment stage only when the
 * vertex stage compiled; it attaches the two only when both compiled. setup then binds the kind's
 * fixed attribute locations, links, and registers the holders that kind uses. Holders live in
 * uniforms_ in creation order and are found by name through uniformsByName_, or through the
 * uniformsBySlot_ table when given a slot below kNoSlot. Pointer holders read the ShaderLibrary's
 * matrix, colour, point size and array switches in place, so that library must outlive the
 * program.
 */
#include "shared/vxcc/style/gl/ShaderProgram.h"

#include <GLES2/gl2.h>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/UniformHolders.h"

namespace {

// Start values setup gives the line programs' u_miter_limit and u_antialias uniforms.
constexpr float kMiterLimit = 2.5f;
constexpr float kAntialias = 0.75f;

// The codes ShaderLibrary::compileShader answers for one stage.
enum StageResult : int { kCompiled = 0, kMissing = 1, kCompileError = 2 };

// Joins the file names of paths, cut after the last slash or backslash and each followed by a
// blank, for log lines; e.g. {"gl/a.vert", "b.vert"} gives "a.vert b.vert ".
std::string baseNames(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) {
    const std::size_t slash = path.find_last_of("/\\");
    names += slash == std::string::npos ? path : path.substr(slash + 1);
    names += ' ';
  }
  return names;
}

}  // namespace

ShaderProgram::ShaderProgram(std::vector<std::string> vertexFiles,
                             std::vector<std::string> fragmentFiles,
                             const std::string& vertexDefines, const std::string& fragmentDefines)
    : vertexFiles_(std::move(vertexFiles)),
      fragmentFiles_(std::move(fragmentFiles)),
      vertexDefineBlock_(vertexDefines),
      fragmentDefineBlock_(fragmentDefines) {
  // -1 marks a slot with no holder; uniform() answers null for it.
  uniformsBySlot_.fill(-1);
  program_ = glCreateProgram();
  // compileShader hands back the shader name in vertexShader_ even on a compile error, which is
  // why the error branch below deletes it.
  const int vertexResult = ShaderLibrary::compileShader(vertexFiles_, vertexDefines, errorText_,
                                                        vertexShader_, GL_VERTEX_SHADER);
  // Stays kCompiled when the vertex stage failed, so at most one of the two results is ever a
  // failure and errorText_ holds that stage's text.
  int fragmentResult = kCompiled;
  if (vertexResult == kCompiled) {
    fragmentResult = ShaderLibrary::compileShader(fragmentFiles_, fragmentDefines, errorText_,
                                                  fragmentShader_, GL_FRAGMENT_SHADER);
  }
  if (vertexResult == kCompileError) {
    glDeleteShader(vertexShader_);
    vertexShader_ = 0;
    engineLogError(EngineLogModule::MapRenderer,
                   "Failed to compile vertex shader(s): %s\n Shader defines: %s",
                   baseNames(vertexFiles_).c_str(), vertexDefines.c_str());
  }
  if (fragmentResult == kCompileError) {
    glDeleteShader(fragmentShader_);
    fragmentShader_ = 0;
    engineLogError(EngineLogModule::MapRenderer,
                   "Failed to compile fragment shader(s): %s\n Shader defines: %s",
                   baseNames(fragmentFiles_).c_str(), fragmentDefines.c_str());
  }
  // Never overwrites a compile log: a missing file and a compile error cannot occur together,
  // since the fragment stage is skipped after any vertex failure.
  if (vertexResult == kMissing || fragmentResult == kMissing) {
    errorText_ = kMissingShaderFiles;
  }
  // On any failure nothing is attached, but program_ stays created so the destructor still deletes
  // it.
  if (vertexResult == kCompiled && fragmentResult == kCompiled) {
    if (vertexShader_ != 0) {
      glAttachShader(program_, vertexShader_);
    }
    if (fragmentShader_ != 0) {
      glAttachShader(program_, fragmentShader_);
    }
  }
}

ShaderProgram::~ShaderProgram() {
  // Without a current context the GL calls cannot run, so the names are left to go with the
  // context.
  if (isGLContextCurrent()) {
    if (vertexShader_ != 0) {
      glDeleteShader(vertexShader_);
    }
    if (fragmentShader_ != 0) {
      glDeleteShader(fragmentShader_);
    }
    if (program_ != 0) {
      glDeleteProgram(program_);
    }
  }
}

// The binding takes effect only at the next link, which is why setup binds before calling link();
// attributes_ keeps the name until linking succeeds.
int ShaderProgram::bindAttribute(const std::string& name, int location) {
  glBindAttribLocation(program_, static_cast<GLuint>(location), name.c_str());
  attributes_[location] = name;
  return location;
}

int ShaderProgram::link() {
  glLinkProgram(program_);
  // The validation result is never read; only the link status decides.
  glValidateProgram(program_);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) {
    // The linked program no longer needs the shader objects, so they are deleted and zeroed, and
    // the destructor does not delete them again.
    attributes_.clear();
    if (vertexShader_ != 0) {
      glDeleteShader(vertexShader_);
      vertexShader_ = 0;
    }
    if (fragmentShader_ != 0) {
      glDeleteShader(fragmentShader_);
      fragmentShader_ = 0;
    }
    return 1;
  }
  GLint length = 0;
  glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating null; the string is cut to the count actually
  // written, which drops it.
  std::string log(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) {
    GLsizei written = 0;
    glGetProgramInfoLog(program_, length, &written, log.data());
    log.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  }
  engineLogError(EngineLogModule::MapRenderer, "Progam link error: %s", log.c_str());
  return 0;
}

template <typename Holder, typename... Arguments>
int ShaderProgram::addHolder(const std::string& name, int slot, Arguments... arguments) {
  // The location is looked up before the name map, so a uniform the shader lacks, or the linker
  // dropped, is never registered and always answers -1 with a log line.
  const GLint location = glGetUniformLocation(program_, name.c_str());
  if (location == -1) {
    engineLogError(EngineLogModule::MapRenderer, "Uniform not present in the shader: %s",
                   name.c_str());
    return -1;
  }
  // A second registration of a name, under any slot or holder type, answers the first holder and
  // leaves the slot table unchanged.
  if (auto known = uniformsByName_.find(name); known != uniformsByName_.end()) {
    return known->second;
  }
  // Pointer holders get their source pointer and element count; value holders get no arguments.
  auto holder = std::make_unique<Holder>(arguments...);
  holder->name = name;
  holder->location = location;
  const int index = static_cast<int>(uniforms_.size());
  uniforms_.push_back(std::move(holder));
  uniformsByName_[name] = index;
  // kNoSlot and negative slots register the holder by name only.
  if (slot >= 0 && slot < kNoSlot) {
    uniformsBySlot_[static_cast<std::size_t>(slot)] = index;
  }
  return index;
}

int ShaderProgram::addUniformMatrix(const std::string& name, const float* source, int slot,
                                    int elements) {
  return addHolder<opengl::detail::UniformMatrixP<float, 4>>(name, slot, source, elements);
}

int ShaderProgram::addUniformVec4Pointer(const std::string& name, const float* source, int slot,
                                         int elements) {
  return addHolder<opengl::detail::UniformP<float, 4>>(name, slot, source, elements);
}

int ShaderProgram::addUniformBytePointer(const std::string& name, const unsigned char* source,
                                         int slot, int elements) {
  return addHolder<opengl::detail::UniformP<unsigned char, 1>>(name, slot, source, elements);
}

int ShaderProgram::addUniformFloatPointer(const std::string& name, const float* source, int slot,
                                          int elements) {
  return addHolder<opengl::detail::UniformP<float, 1>>(name, slot, source, elements);
}

int ShaderProgram::addUniformInt(const std::string& name, int slot) {
  return addHolder<opengl::detail::Uniform<int>>(name, slot);
}

int ShaderProgram::addUniformFloat(const std::string& name, int slot) {
  return addHolder<opengl::detail::Uniform<float>>(name, slot);
}

int ShaderProgram::addUniformVec2(const std::string& name, int slot) {
  return addHolder<opengl::detail::UniformA<float, 2>>(name, slot);
}

int ShaderProgram::addUniformVec3(const std::string& name, int slot) {
  return addHolder<opengl::detail::UniformA<float, 3>>(name, slot);
}

int ShaderProgram::addUniformVec4(const std::string& name, int slot) {
  return addHolder<opengl::detail::UniformA<float, 4>>(name, slot);
}

// Out-of-range slots, kNoSlot included, answer null instead of indexing past the table.
opengl::IUniform* ShaderProgram::uniform(int slot) const {
  if (slot < 0 || slot >= kNoSlot) {
    return nullptr;
  }
  const int index = uniformsBySlot_[static_cast<std::size_t>(slot)];
  return index < 0 ? nullptr : uniforms_[static_cast<std::size_t>(index)].get();
}

opengl::IUniform* ShaderProgram::uniformNamed(const std::string& name) const {
  const auto found = uniformsByName_.find(name);
  return found == uniformsByName_.end() ? nullptr
                                        : uniforms_[static_cast<std::size_t>(found->second)].get();
}

void ShaderProgram::setValue(int slot, float value, bool sendEvenIfUnchanged) {
  if (opengl::IUniform* holder = uniform(slot)) {
    holder->set(&value, 1);
    // When set left the holder kUpToDate, this marks it kSendOnce so the value is still sent once.
    if (sendEvenIfUnchanged && holder->state == opengl::IUniform::kUpToDate) {
      holder->state = opengl::IUniform::kSendOnce;
    }
  }
}

int ShaderProgram::setup(int kind, ShaderLibrary& library) {
  // Position is bound at location 0 for every kind, and each other attribute has one fixed
  // location, so a vertex layout fits every kind that uses those attributes.
  bindAttribute("a_position", kAttribPosition);
  switch (kind) {
    case FixedPipeline:
    case FixedPipelineAlpha:
      bindAttribute("a_color", kAttribColor);
      bindAttribute("a_texCoord", kAttribTexCoord);
      break;
    case Fxaa:
      bindAttribute("a_texCoord", kAttribTexCoord);
      break;
    case SolidLine:
    case SolidLineBlend:
      bindAttribute("a_angles", kAttribAngles);
      bindAttribute("a_tangents", kAttribTangents);
      bindAttribute("a_lineCoord", kAttribLineCoord);
      break;
    case SquareLineTextured:
      bindAttribute("a_segment", kAttribSegment);
      bindAttribute("a_tangents", kAttribTangents);
      bindAttribute("a_lineCoord", kAttribLineCoord);
      break;
    case SquareLine:
    case LineCap:
      bindAttribute("a_tangents", kAttribTangents);
      bindAttribute("a_lineCoord", kAttribLineCoord);
      break;
    case DashedLine:
    case DashedLineOutline:
      bindAttribute("a_segment", kAttribSegment);
      bindAttribute("a_angles", kAttribAngles);
      bindAttribute("a_tangents", kAttribTangents);
      bindAttribute("a_lineCoord", kAttribLineCoord);
      break;
    default:
      break;
  }
  // A program that failed to link gets no holders.
  if (link() == 0) {
    return 0;
  }

  // FXAA uses its own projection matrix, given a null source at kSlotProjMatrix, and registers
  // u_size by name only; it reads none of the library's draw state.
  if (kind == Fxaa) {
    addUniformInt("s_texture", kSlotTexture);
    addUniformVec2("u_size", kNoSlot);
    addUniformMatrix("u_proj_matrix", nullptr, kSlotProjMatrix);
    return 1;
  }
  // These holders read the library's current matrix and colour through pointers, so a change in
  // the library is seen at the next send without copying.
  addUniformMatrix("u_mvp_matrix", library.mvpMatrix().data(), kSlotMvpMatrix);
  addUniformVec4Pointer("u_color", library.colour().data(), kSlotColor);
  // Only FixedPipeline has the texture switch; FixedPipelineAlpha shares the other fixed holders,
  // and the sampler starts at 0.
  if (kind == FixedPipeline || kind == FixedPipelineAlpha) {
    if (kind == FixedPipeline) {
      addUniformBytePointer("enable_s_texture", &library.textureArrayEnabled(), kNoSlot);
    }
    addUniformMatrix("u_tex_matrix", library.textureMatrix().data(), kSlotTexMatrix);
    addUniformBytePointer("enable_v_color", &library.colourArrayEnabled(), kNoSlot);
    addUniformFloatPointer("u_point_size", &library.pointSize(), kNoSlot);
    addUniformInt("s_texture", kSlotTexture);
    setValue(kSlotTexture, 0.0f, false);
    return 1;
  }
  // Takes the line kinds as the range SolidLine to DashedLineOutline of the kind numbers; any
  // other kind keeps only the matrix and colour holders.
  if (kind < SolidLine || kind > DashedLineOutline) {
    return 1;
  }

  if (kind == DashedLine || kind == DashedLineOutline) {
    addUniformVec4("u_dash_settings", kSlotDashSettings);
    const DashPatternAtlas* atlas = library.dashAtlas();
    // In atlas mode, pattern and period come from two samplers that are fixed here, once, at units
    // 0 and 1 through set().
    if (atlas != nullptr && atlas->atlasMode()) {
      const int atlasUnit = 0;
      const int periodUnit = 1;
      const int atlasIndex = addUniformInt("s_dash_atlas", kNoSlot);
      const int periodIndex = addUniformInt("s_dash_period", kNoSlot);
      if (atlasIndex >= 0) {
        uniforms_[static_cast<std::size_t>(atlasIndex)]->set(&atlasUnit, 1);
      }
      if (periodIndex >= 0) {
        uniforms_[static_cast<std::size_t>(periodIndex)]->set(&periodUnit, 1);
      }
    } else {
      // Otherwise the pattern is a vec4 array with no source yet; its count is the atlas width, or
      // 1 when there is no atlas.
      addUniformVec4Pointer("u_dash_pattern", nullptr, kSlotDashPattern);
      if (opengl::IUniform* pattern = uniform(kSlotDashPattern); pattern != nullptr) {
        pattern->count = atlas != nullptr ? atlas->width() : 1;
      }
      addUniformFloat("u_dash_period", kSlotDashPeriod);
    }
  }
  if (kind == SolidLine || kind == SolidLineBlend || kind == DashedLine ||
      kind == DashedLineOutline) {
    addUniformFloat("u_miter_limit", kSlotMiterLimit);
    addUniformVec4("u_uniforms", kSlotUniforms);
    // DashedLine has no outline; DashedLineOutline and both solid kinds do.
    if (kind != DashedLine) {
      addUniformFloat("u_outline_width", kSlotOutlineWidth);
      addUniformVec4("u_outline_color", kSlotOutlineColor);
    }
    // The miter limit starts at 2.5 without a forced send.
    setValue(kSlotMiterLimit, kMiterLimit, false);
  }

  // Every line kind gets u_znear at 0, forced so that it is sent even if unchanged.
  addUniformFloat("u_znear", kSlotZNear);
  setValue(kSlotZNear, 0.0f, true);
  if (kind == SquareLineTextured) {
    addUniformInt("s_texture", kSlotTexture);
    addUniformVec2("u_tiling", kSlotTiling);
    setValue(kSlotTexture, 0.0f, false);
    // u_uniforms has a different size per kind: vec4 for the solid and dashed kinds above, vec2
    // for the square kinds, vec3 for caps.
    addUniformVec2("u_uniforms", kSlotUniforms);
  } else if (kind == SquareLine) {
    addUniformVec2("u_uniforms", kSlotUniforms);
  } else if (kind == LineCap) {
    addUniformVec3("u_uniforms", kSlotUniforms);
  }
  addUniformFloat("u_scale", kSlotScale);
  addUniformFloat("u_line_offset", kSlotLineOffset);
  // The textured square line has no antialias uniform; the other kinds start it at 0.75 with a
  // forced send.
  if (kind != SquareLineTextured) {
    addUniformFloat("u_antialias", kSlotAntialias);
    setValue(kSlotAntialias, kAntialias, true);
  }
  return 1;
}
