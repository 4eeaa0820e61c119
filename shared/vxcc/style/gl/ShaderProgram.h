#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/style/gl/IUniform.h"

class ShaderLibrary;

// Small numbers under which the draw-state code finds a program's holders without a string
// lookup. kNoSlot registers a holder by name only.
enum UniformSlot : int {
  kSlotMvpMatrix = 0,
  kSlotTexMatrix = 1,
  kSlotProjMatrix = 2,
  kSlotScale = 4,
  kSlotUniforms = 5,
  kSlotLineOffset = 6,
  kSlotAntialias = 8,
  kSlotColor = 9,
  kSlotOutlineWidth = 10,
  kSlotOutlineColor = 11,
  kSlotMiterLimit = 12,
  kSlotDashSettings = 13,
  kSlotDashPeriod = 14,
  kSlotDashPattern = 15,
  kSlotZNear = 16,
  kSlotTiling = 17,
  kSlotTexture = 18,
  kNoSlot = 19,
};

// Attribute locations, fixed for every program; location 1 is never bound by name.
enum AttributeLocation : int {
  kAttribPosition = 0,
  kAttribTexCoord = 2,
  kAttribColor = 3,
  kAttribTangents = 4,
  kAttribLineCoord = 5,
  kAttribSegment = 6,
  kAttribAngles = 7,
};

// One linked program of the shader library, built from the project's shader files with the
// header and define block of its kind. After linking it holds one uniform holder per uniform
// its kind uses. GL thread only.
class ShaderProgram {
 public:
  static constexpr const char* kMissingShaderFiles = "missing shader files";

  // Compiles both stages and attaches them; errorText() is empty when set-up may follow.
  ShaderProgram(std::vector<std::string> vertexFiles, std::vector<std::string> fragmentFiles,
                const std::string& vertexDefines, const std::string& fragmentDefines);
  // Deletes the GL objects when a context is current (at process end there is none).
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  int bindAttribute(const std::string& name, int location);
  // 1 linked, 0 failed.
  int link();
  // Binds the kind's attributes, links, makes the kind's holders; 1 done, 0 link failed.
  int setup(int kind, ShaderLibrary& library);

  // Each answers the holder's index, or -1 when the program has no such uniform. A name
  // already registered answers its first holder.
  int addUniformMatrix(const std::string& name, const float* source, int slot, int elements = 1);
  int addUniformVec4Pointer(const std::string& name, const float* source, int slot,
                            int elements = 1);
  int addUniformBytePointer(const std::string& name, const unsigned char* source, int slot,
                            int elements = 1);
  int addUniformFloatPointer(const std::string& name, const float* source, int slot,
                             int elements = 1);
  int addUniformInt(const std::string& name, int slot);
  int addUniformFloat(const std::string& name, int slot);
  int addUniformVec2(const std::string& name, int slot);
  int addUniformVec3(const std::string& name, int slot);
  int addUniformVec4(const std::string& name, int slot);

  // Null when the program has no holder there.
  opengl::IUniform* uniform(int slot) const;
  opengl::IUniform* uniformNamed(const std::string& name) const;
  const std::vector<std::unique_ptr<opengl::IUniform>>& uniforms() const { return uniforms_; }

  unsigned program() const { return program_; }
  unsigned vertexShader() const { return vertexShader_; }
  unsigned fragmentShader() const { return fragmentShader_; }
  const std::vector<std::string>& vertexFiles() const { return vertexFiles_; }
  const std::vector<std::string>& fragmentFiles() const { return fragmentFiles_; }
  // Empty, kMissingShaderFiles, or the info log of the stage that failed.
  const std::string& errorText() const { return errorText_; }
  // Bindings made before linking; emptied by a successful link.
  const std::map<int, std::string>& attributes() const { return attributes_; }
  // The define blocks the stages were compiled with.
  const std::string& vertexDefineBlock() const { return vertexDefineBlock_; }
  const std::string& fragmentDefineBlock() const { return fragmentDefineBlock_; }

 private:
  template <typename Holder, typename... Arguments>
  int addHolder(const std::string& name, int slot, Arguments... arguments);
  void setValue(int slot, float value, bool sendEvenIfUnchanged);

  unsigned program_ = 0;
  unsigned vertexShader_ = 0;
  unsigned fragmentShader_ = 0;
  std::vector<std::string> vertexFiles_;
  std::vector<std::string> fragmentFiles_;
  std::vector<std::unique_ptr<opengl::IUniform>> uniforms_;
  std::array<int, kNoSlot> uniformsBySlot_;
  std::map<std::string, int> uniformsByName_;
  std::map<int, std::string> attributes_;
  std::string errorText_;
  std::string vertexDefineBlock_;
  std::string fragmentDefineBlock_;
};
