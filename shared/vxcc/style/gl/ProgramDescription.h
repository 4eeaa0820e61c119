#pragma once

#include <array>
#include <string>
#include <vector>

// The built-in programs, by the index the drawing code switches to.
enum ShaderKind : int {
  FixedPipeline = 0,
  FixedPipelineAlpha = 1,
  Fxaa = 2,
  SolidLine = 3,
  SolidLineBlend = 4,
  SquareLineTextured = 5,
  SquareLine = 6,
  LineCap = 7,
  DashedLine = 8,
  DashedLineOutline = 9,
  kShaderKindCount = 10,
};

// How one program kind is built: its files (concatenated in order), the defines of each
// stage, the extension it needs and the kind that stands in when it cannot be built.
struct ProgramDescription {
  std::vector<std::string> vertexDefines;
  std::vector<std::string> fragmentDefines;
  int requiredExtension = -1;  // a GLExtension, -1 for none
  int fallback = -1;           // a ShaderKind, -1 for none
  std::vector<std::string> vertexFiles;
  std::vector<std::string> fragmentFiles;
  std::string vertexPrecision;
  std::string fragmentPrecision = "mediump";
};

// The table of the ten built-in kinds. The dashed kinds read their pattern from uniforms of
// `uniformDashLength` elements when it is above 0, from the dash atlas textures otherwise.
std::array<ProgramDescription, kShaderKindCount> builtInProgramDescriptions(int uniformDashLength);

// "UNIFORM_DASH_LENGTH <length>": the define that switches the dashed programs to uniforms.
std::string uniformDashLengthDefine(int length);
