#include <gtest/gtest.h>

#include <cstdlib>

#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// With Mesa's mid-shader #extension option switched off, the blend program does not compile and
// falls back. The option has to be set before the process's first display, so this runs in an
// executable of its own.
namespace {

class FramebufferFetchOptionTest : public ShaderLibraryTest {
 protected:
  void SetUp() override {
    setenv("allow_glsl_extension_directive_midshader", "false", 1);
    // Mesa's shader cache would answer with the compile status of an earlier run that had the
    // option on, and leave the failure to the link.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ShaderLibraryTest::SetUp();
  }
};

TEST_F(FramebufferFetchOptionTest, BlendProgramFallsBackToTheSolidLine) {
  onGL([this] {
    EXPECT_EQ(initLibrary(bundleShaderFolder()), 1);
    EXPECT_EQ(capabilities->extension(eExtShaderFramebufferFetch), 1);
    EXPECT_EQ(library->program(SolidLineBlend), library->program(SolidLine));
    EXPECT_EQ(capabilities->feature(eFeatureCustomBlend), 0);
  });
  const auto errors = logErrors();
  int extensionTexts = 0;
  for (const auto& error : errors) {
    if (error.rfind("Shader compile error: ", 0) == 0 && error.find("#extension") != std::string::npos) {
      ++extensionTexts;
    }
  }
  EXPECT_EQ(extensionTexts, 1);
  EXPECT_EQ(countContaining(errors, "Failed to compile fragment shader(s): lineHelpers.frag "
                                    "solidLine.frag \n Shader defines: precision mediump float;\n"
                                    "#define BLEND_MODE 2\n"),
            1);
  int failed = 0;
  for (const auto& error : errors) {
    failed += error.rfind("The following shader, 4, failed to compile: ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(countContaining(logMessages(), "GL Feature: CustomBlend is not supported!"), 1);
}

}  // namespace
