#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/style/gl/GLCapabilities.h"
#include "shared/vxcc/style/gl/Matrix4.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"

class DashPatternAtlas;
class ShaderProgram;

// Codes of setClientState: which vertex attribute array is switched.
enum ClientStateCode : int {
  kClientPositionArray = 48,  // attribute 0
  kClientTexCoordArray = 49,  // attribute 2, and the default program's texture switch
  kClientColorArray = 50,     // attribute 3, and the fixed programs' colour switch
  kClientAttribute1Array = 51,
};

// The fixed-function pipeline over GL ES 2: builds the ten built-in programs once the context
// exists and keeps the draw state every drawing routine of the engine uses (current program,
// matrix stacks, colour, point size, client arrays), sending a program's uniforms only when
// they changed. GL thread only; it takes no lock.
class ShaderLibrary {
 public:
  // The engine's library, created on first use and never destroyed: its programs die with
  // the context.
  static ShaderLibrary& instance();

  explicit ShaderLibrary(GLCapabilities& capabilities = GLCapabilities::instance());
  // Deletes the programs and the dash atlas when a context is current.
  ~ShaderLibrary();
  // Holders of the programs point into the library.
  ShaderLibrary(const ShaderLibrary&) = delete;
  ShaderLibrary& operator=(const ShaderLibrary&) = delete;
  ShaderLibrary(ShaderLibrary&&) = delete;
  ShaderLibrary& operator=(ShaderLibrary&&) = delete;

  // 1 when the driver's extension string was read and every kind is usable (itself or through
  // its fallback), else 0.
  int init(ShaderSetup& setup);
  // Deletes the programs and puts the draw state back to its start; the colour stays.
  void reset();

  // Nothing for a kind outside 0-9, without a program, or already current.
  void useProgram(int kind);
  void setColor(float red, float green, float blue, float alpha);
  void setPointSize(float size);
  void setClientState(int code, int enable);
  // Right before every draw call: sends the current program's due uniforms.
  void prepareDraw();
  // Uniform values sent by prepareDraw so far, for frame statistics.
  std::uint64_t uniformsSent() const { return uniformsSent_; }

  MatrixStack& matrices() { return matrices_; }
  const MatrixStack& matrices() const { return matrices_; }

  // Null before init, for a kind outside 0-9 and for a kind without a program.
  ShaderProgram* program(int kind) const;
  ShaderProgram* currentProgram() const { return currentProgram_; }
  int currentKind() const { return currentKind_; }
  GLCapabilities& capabilities() { return capabilities_; }
  // The dash pattern store the last init made; null before.
  DashPatternAtlas* dashAtlas() const { return dashAtlas_.get(); }
  // Replaces the dash pattern store (DashPatternAtlas::create).
  void setDashAtlas(std::unique_ptr<DashPatternAtlas> atlas);

  // The values the programs' pointer holders read.
  const Matrix4& mvpMatrix() const { return mvpMatrix_; }
  const Matrix4& textureMatrix() const { return textureMatrix_; }
  const std::array<float, 4>& colour() const { return colour_; }
  const float& pointSize() const { return pointSize_; }
  const uint8_t& colourArrayEnabled() const { return colourArrayEnabled_; }
  const uint8_t& textureArrayEnabled() const { return textureArrayEnabled_; }

  // One stage: reads the files, compiles them behind the header and the define block. 0
  // compiled, 1 a file is missing or empty (no shader made), 2 compile error (errorText gets
  // the compiler's log; the shader name is handed back).
  static int compileShader(const std::vector<std::string>& files, const std::string& defines,
                           std::string& errorText, unsigned& shader, unsigned type);
  // The precision line when precision is not empty, then "#define <define>" per define.
  static std::string buildDefineBlock(const std::string& precision,
                                      const std::vector<std::string>& defines);
  static ProgramDescription prefixShaderFiles(const ProgramDescription& description,
                                              const std::string& folder);
  // Each name followed by one blank.
  static std::string listShaderFiles(const std::vector<std::string>& files);
  // A function that reads array[index] through constant indexes only, for compilers that
  // refuse to index a uniform array with a variable.
  static std::string arrayIndexFunction(const std::string& type, int size);

 private:
  std::unique_ptr<ShaderProgram> buildProgram(const ProgramDescription& description) const;
  std::unique_ptr<ShaderProgram> buildWithArrayWorkaround(ProgramDescription& description,
                                                          int kind);
  void deletePrograms();
  void markProgramUniform(int kind, const char* name);

  GLCapabilities& capabilities_;
  uint8_t scanDone_ = 0;
  std::vector<ShaderProgram*> programs_;  // fallbacks share their program
  std::vector<int> mvpPending_;
  std::vector<int> colourPending_;
  ShaderProgram* currentProgram_ = nullptr;
  int currentKind_ = 0;
  MatrixStack matrices_;
  Matrix4 mvpMatrix_ = Matrix4::identity();
  Matrix4 textureMatrix_ = Matrix4::identity();
  uint8_t colourChanged_ = 1;
  float pointSize_ = 1.0f;
  std::array<float, 4> colour_ = {1.0f, 1.0f, 1.0f, 1.0f};
  uint8_t colourArrayEnabled_ = 0;
  uint8_t textureArrayEnabled_ = 0;
  std::uint64_t uniformsSent_ = 0;
  std::unique_ptr<DashPatternAtlas> dashAtlas_;
};
