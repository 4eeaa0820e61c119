/*
 * Fills the table of built-in program descriptions, indexed by ShaderKind. describe moves four
 * lists into a fresh description and leaves the extension and fallback at -1 and the precisions at
 * their defaults. builtInProgramDescriptions then sets each kind's files and defines. It marks
 * SolidLineBlend as needing framebuffer fetch, with SolidLine standing in. It also derives the two
 * dashed kinds, whose fragment defines switch to uniform patterns when given a positive length.
 */
#include "shared/vxcc/style/gl/ProgramDescription.h"

#include "shared/vxcc/style/gl/GLCapabilities.h"

namespace {

ProgramDescription describe(std::vector<std::string> vertexFiles,
                            std::vector<std::string> fragmentFiles,
                            std::vector<std::string> vertexDefines,
                            std::vector<std::string> fragmentDefines) {
  ProgramDescription description;
  description.vertexFiles = std::move(vertexFiles);
  description.fragmentFiles = std::move(fragmentFiles);
  description.vertexDefines = std::move(vertexDefines);
  description.fragmentDefines = std::move(fragmentDefines);
  return description;
}

}  // namespace

std::string uniformDashLengthDefine(int length) {
  // ShaderLibrary searches for this exact text when it swaps the length for its workaround width,
  // so both sides must build it here.
  return "UNIFORM_DASH_LENGTH " + std::to_string(length);
}

std::array<ProgramDescription, kShaderKindCount> builtInProgramDescriptions(int uniformDashLength) {
  std::array<ProgramDescription, kShaderKindCount> table;
  table[FixedPipeline] = describe({"fixedPipeline.vert"}, {"fixedPipeline.frag"}, {}, {});
  table[FixedPipelineAlpha] =
      describe({"fixedPipeline.vert"}, {"fixedPipeline.frag"}, {}, {"USE_GL_ALPHA_SUPPORT"});
  table[Fxaa] = describe({"fxaa.vert"}, {"fxaa.frag"}, {}, {});
  table[SolidLine] =
      describe({"line.vert"}, {"lineHelpers.frag", "solidLine.frag"}, {"USE_OUTLINE"}, {});
  table[SolidLineBlend] = describe({"line.vert"}, {"lineHelpers.frag", "solidLine.frag"},
                                   {"USE_OUTLINE"}, {"BLEND_MODE 2"});
  table[SolidLineBlend].requiredExtension = eExtShaderFramebufferFetch;
  table[SolidLineBlend].fallback = SolidLine;
  table[SquareLineTextured] =
      describe({"solidLineSquare.vert"}, {"lineHelpers.frag", "solidLineSquare.frag"},
               {"USE_TEXTURE"}, {"USE_TEXTURE"});
  table[SquareLine] =
      describe({"solidLineSquare.vert"}, {"lineHelpers.frag", "solidLineSquare.frag"}, {}, {});
  table[LineCap] = describe({"lineCap.vert"}, {"lineHelpers.frag", "lineCap.frag"}, {}, {});

  std::vector<std::string> dashedFragmentDefines = {"OVERLAP_ANGLE_THRESHOLD 5.0"};
  // With uniformDashLength 16 the dashed fragment stage gains "UNIFORM_DASH_LENGTH 16"; 0 or below
  // adds nothing.
  if (uniformDashLength > 0) {
    dashedFragmentDefines.push_back(uniformDashLengthDefine(uniformDashLength));
  }
  table[DashedLine] = describe({"line.vert"}, {"lineHelpers.frag", "dashLine.frag"},
                               {"USE_ANGLE", "USE_SEGMENT_ATTRIBUTE", "OVERLAP_ANGLE_THRESHOLD 5.0"},
                               dashedFragmentDefines);
  table[DashedLine].fallback = SolidLine;
  // The outline kind copies DashedLine whole, including its SolidLine fallback, and only adds
  // USE_OUTLINE to its fragment defines.
  table[DashedLineOutline] = table[DashedLine];
  table[DashedLineOutline].fragmentDefines.push_back("USE_OUTLINE");
  return table;
}
