/*
 * Starts the shader library on the fixture's GL driver and checks the programs it builds, the
 * features and extensions it reports, the dash pattern mode it picks and what it logs. Most tests
 * change the fixture's driver settings first, then call initLibrary inside onGL, where GL calls
 * are made, and read the log afterwards. expectProgramsMatchTheirKinds compares what GL reports as
 * active in each linked program with the holders and attribute bindings the library registered,
 * taking typesOf and boundAttributes as the expected tables.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/UniformHolders.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

namespace {

using namespace opengl::detail;

// The GL types a holder of each class may stand for.
std::set<GLenum> typesOf(const opengl::IUniform& holder) {
  // Maps each holder class to the GL types it may feed; a class not listed gives an empty set, so
  // any type check on it fails.
  if (dynamic_cast<const UniformMatrixP<float, 4>*>(&holder) != nullptr) {
    return {GL_FLOAT_MAT4};
  }
  if (dynamic_cast<const UniformP<float, 4>*>(&holder) != nullptr ||
      dynamic_cast<const UniformA<float, 4>*>(&holder) != nullptr) {
    return {GL_FLOAT_VEC4};
  }
  if (dynamic_cast<const UniformP<unsigned char, 1>*>(&holder) != nullptr) {
    // A one-byte holder may feed either a bool or an int uniform.
    return {GL_BOOL, GL_INT};
  }
  if (dynamic_cast<const UniformP<float, 1>*>(&holder) != nullptr ||
      dynamic_cast<const Uniform<float>*>(&holder) != nullptr) {
    return {GL_FLOAT};
  }
  if (dynamic_cast<const Uniform<int>*>(&holder) != nullptr) {
    // A single int serves sampler uniforms as well as int ones.
    return {GL_SAMPLER_2D, GL_INT};
  }
  if (dynamic_cast<const UniformA<float, 2>*>(&holder) != nullptr) {
    return {GL_FLOAT_VEC2};
  }
  if (dynamic_cast<const UniformA<float, 3>*>(&holder) != nullptr) {
    return {GL_FLOAT_VEC3};
  }
  return {};
}

// Uniforms a shared stage reads although the kind registers no holder for them; each keeps
// GL's start value 0, which is right there.
const std::map<int, std::set<std::string>> kAllowedExtras = {
    {DashedLine, {"u_outline_width"}},
};

// The attribute bindings of each kind.
std::map<std::string, int> boundAttributes(int kind) {
  // a_position is bound for every kind, and the switch adds the rest.
  std::map<std::string, int> bound = {{"a_position", kAttribPosition}};
  auto add = [&bound](std::initializer_list<std::pair<const char*, int>> names) {
    for (const auto& [name, location] : names) {
      bound[name] = location;
    }
  };
  switch (kind) {
    case FixedPipeline:
    case FixedPipelineAlpha:
      add({{"a_color", kAttribColor}, {"a_texCoord", kAttribTexCoord}});
      break;
    case Fxaa:
      add({{"a_texCoord", kAttribTexCoord}});
      break;
    case SolidLine:
    case SolidLineBlend:
      add({{"a_angles", kAttribAngles}, {"a_tangents", kAttribTangents},
           {"a_lineCoord", kAttribLineCoord}});
      break;
    case SquareLineTextured:
      add({{"a_segment", kAttribSegment}, {"a_tangents", kAttribTangents},
           {"a_lineCoord", kAttribLineCoord}});
      break;
    case SquareLine:
    case LineCap:
      add({{"a_tangents", kAttribTangents}, {"a_lineCoord", kAttribLineCoord}});
      break;
    // Every kind not named above, the dashed kinds among them, uses all four line attributes.
    default:
      add({{"a_segment", kAttribSegment}, {"a_angles", kAttribAngles},
           {"a_tangents", kAttribTangents}, {"a_lineCoord", kAttribLineCoord}});
      break;
  }
  return bound;
}

// Every active uniform of each kind is a holder of a matching type (or an allowed extra), and
// every holder is active; every active attribute is bound for the kind at its location.
void expectProgramsMatchTheirKinds(const ShaderLibrary& library) {
  for (int kind = 0; kind < kShaderKindCount; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const ShaderProgram* program = library.program(kind);
    ASSERT_NE(program, nullptr);
    const GLuint name = program->program();
    GLint active = 0;
    // GL lists only the uniforms the linked program uses, so this loop sees what the compiler
    // kept.
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &active);
    std::set<std::string> seen;
    for (GLint index = 0; index < active; ++index) {
      char text[128] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(name, static_cast<GLuint>(index), sizeof(text), nullptr, &size, &type,
                         text);
      std::string uniform = text;
      // GL reports an array uniform as name[0], while its holder is registered under the bare
      // name.
      if (const auto bracket = uniform.find('['); bracket != std::string::npos) {
        uniform.resize(bracket);
      }
      seen.insert(uniform);
      const opengl::IUniform* holder = program->uniformNamed(uniform);
      if (holder == nullptr) {
        const auto extras = kAllowedExtras.find(kind);
        // An active uniform without a holder passes only when it is listed for its kind in
        // kAllowedExtras.
        EXPECT_TRUE(extras != kAllowedExtras.end() && extras->second.count(uniform) == 1)
            << "active without a holder: " << uniform;
        continue;
      }
      EXPECT_EQ(typesOf(*holder).count(type), 1u) << uniform << " has GL type " << type;
      // GL's size is the array length, which must equal the holder's count; it is 1 for a plain
      // uniform.
      EXPECT_EQ(size, holder->count) << uniform;
    }
    // The reverse check: a holder whose uniform the compiler dropped counts as an error here.
    for (const auto& holder : program->uniforms()) {
      EXPECT_EQ(seen.count(holder->name), 1u) << "holder not active: " << holder->name;
    }

    const auto bound = boundAttributes(kind);
    GLint attributes = 0;
    glGetProgramiv(name, GL_ACTIVE_ATTRIBUTES, &attributes);
    bool positionActive = false;
    for (GLint index = 0; index < attributes; ++index) {
      char text[128] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveAttrib(name, static_cast<GLuint>(index), sizeof(text), nullptr, &size, &type,
                        text);
      const auto found = bound.find(text);
      // ASSERT stops this kind at the first unbound attribute, since there is no location to
      // compare it with.
      ASSERT_NE(found, bound.end()) << "attribute not bound for the kind: " << text;
      EXPECT_EQ(glGetAttribLocation(name, text), found->second) << text;
      EXPECT_NE(glGetAttribLocation(name, text), 1) << text;
      positionActive = positionActive || found->first == "a_position";
    }
    // a_position must be active in every program.
    EXPECT_TRUE(positionActive);
  }
}

TEST_F(ShaderLibraryTest, BundleShadersBuildTenProgramsAndReportTheDriver) {
  onGL([this] {
    // With the default driver, every start-up step is expected to pass.
    EXPECT_EQ(initLibrary(bundleShaderFolder()), 1);
    EXPECT_EQ(setup.missingShaderFiles, 0);
    std::set<GLuint> names;
    for (int kind = 0; kind < kShaderKindCount; ++kind) {
      const ShaderProgram* program = library->program(kind);
      ASSERT_NE(program, nullptr) << kind;
      GLint linked = GL_FALSE;
      glGetProgramiv(program->program(), GL_LINK_STATUS, &linked);
      EXPECT_EQ(linked, GL_TRUE) << kind;
      names.insert(program->program());
    }
    // Across all kinds there must be exactly ten distinct program names.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(capabilities->feature(eFeatureCustomBlend), 1);
    EXPECT_EQ(capabilities->feature(eFeatureDashLine), 1);
    ASSERT_NE(library->dashAtlas(), nullptr);
    EXPECT_TRUE(library->dashAtlas()->atlasMode());
    EXPECT_EQ(library->dashAtlas()->width(), 256);
    // Extension indexes 0, 1, 3, 4 and 5 are present; the multisample one is not, and its message
    // is the only error logged below.
    for (int index : {0, 1, 3, 4, 5}) {
      EXPECT_EQ(capabilities->extension(index), 1) << index;
    }
    EXPECT_EQ(capabilities->extension(eExtFramebufferMultisample), 0);
    // Start-up leaves FixedPipeline as the current kind, and GL's current program agrees.
    EXPECT_EQ(library->currentKind(), FixedPipeline);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), library->program(FixedPipeline)->program());
  });

  const auto messages = logMessages();
  EXPECT_EQ(countContaining(messages, "Vendor: "), 1);
  EXPECT_EQ(countContaining(messages, "\nRenderer: llvmpipe"), 1);
  GLint attributes = 0;
  // The limit is read again here so that it can be compared with the first logged number.
  onGL([&attributes] { glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes); });
  std::vector<std::string> limits;
  for (const auto& message : messages) {
    if (message.rfind("GL Limits: ", 0) == 0) {
      limits.push_back(message);
    }
  }
  ASSERT_EQ(limits.size(), 1u);
  // 11 is the length of "GL Limits: "; the first number after it must be GL_MAX_VERTEX_ATTRIBS.
  std::istringstream numbers(limits[0].substr(11));
  int first = -1;
  numbers >> first;
  EXPECT_EQ(first, attributes);
  const std::string values = limits[0].substr(11);
  // Seven spaces, the last one trailing, mean seven values, each followed by a space.
  EXPECT_EQ(std::count(values.begin(), values.end(), ' '), 7);
  EXPECT_EQ(values.back(), ' ');
  const auto errors = logErrors();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(countContaining(errors, "GL extension: GL_APPLE_framebuffer_multisample is not supported!"), 1);
  // None of these failure or feature messages may appear with a full driver.
  for (const char* absent :
       {"failed to", "Uniform not present", "Shader compile log", "GL Feature"}) {
    EXPECT_EQ(countContaining(messages, absent), 0) << absent;
  }
}

TEST_F(ShaderLibraryTest, ActiveUniformsAndAttributesAreTheRegisteredOnes) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    expectProgramsMatchTheirKinds(*library);
  });
}

TEST_F(ShaderLibraryTest, ActiveUniformsMatchInUniformDashMode) {
  // Without float textures the dash patterns are held in uniform rows 64 wide instead of the
  // atlas, and the same uniform check must still hold.
  driver.removedExtensions = {"GL_OES_texture_float"};
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    ASSERT_FALSE(library->dashAtlas()->atlasMode());
    EXPECT_EQ(library->dashAtlas()->width(), 64);
    expectProgramsMatchTheirKinds(*library);
  });
}

TEST_F(ShaderLibraryTest, PrepareDrawSendsMatricesColourAndLineDefaults) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    MatrixStack& matrices = library->matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.ortho(0, 64, 0, 32, -1, 1);
    matrices.matrixMode(kMatrixModelView);
    matrices.translate(3, 4, 0);
    matrices.rotateZ(30);
    library->setColor(0.25f, 0.5f, 0.75f, 1.0f);
    // The mvp uniform must hold projection times model view, with the projection on the left.
    const Matrix4 expected = matrices.top(kMatrixProjection) * matrices.top(kMatrixModelView);
    for (int kind = 0; kind < kShaderKindCount; ++kind) {
      if (kind == Fxaa) {
        continue;
      }
      SCOPED_TRACE("kind " + std::to_string(kind));
      library->useProgram(kind);
      library->prepareDraw();
      const GLuint name = library->program(kind)->program();
      float matrix[16] = {};
      glGetUniformfv(name, glGetUniformLocation(name, "u_mvp_matrix"), matrix);
      for (int element = 0; element < 16; ++element) {
        EXPECT_FLOAT_EQ(matrix[element], expected[element]) << element;
      }
      float colour[4] = {};
      glGetUniformfv(name, glGetUniformLocation(name, "u_color"), colour);
      EXPECT_FLOAT_EQ(colour[0], 0.25f);
      EXPECT_FLOAT_EQ(colour[2], 0.75f);
      // A uniform that cannot be read leaves -1, which none of the expected values equal.
      auto read = [name](const char* uniform) {
        float value = -1.0f;
        glGetUniformfv(name, glGetUniformLocation(name, uniform), &value);
        return value;
      };
      // These comparisons rely on the line kinds being numbered from SolidLine upward;
      // SquareLineTextured alone is left out of the antialias check.
      if (kind == SolidLine || kind == SolidLineBlend || kind == DashedLine ||
          kind == DashedLineOutline) {
        EXPECT_FLOAT_EQ(read("u_miter_limit"), 2.5f);
      }
      if (kind >= SolidLine && kind != SquareLineTextured) {
        EXPECT_FLOAT_EQ(read("u_antialias"), 0.75f);
      }
      if (kind >= SolidLine) {
        EXPECT_FLOAT_EQ(read("u_znear"), 0.0f);
      }
    }
  });
}

TEST_F(ShaderLibraryTest, SecondInitKeepsTheProgramsUnlessAskedToReload) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    std::vector<GLuint> first;
    for (int kind = 0; kind < kShaderKindCount; ++kind) {
      first.push_back(library->program(kind)->program());
    }
    // A second start-up with 0 as its second argument keeps every program name.
    EXPECT_EQ(initLibrary(bundleShaderFolder(), 0), 1);
    for (int kind = 0; kind < kShaderKindCount; ++kind) {
      EXPECT_EQ(library->program(kind)->program(), first[static_cast<std::size_t>(kind)]);
    }
    // With 1, the old programs are deleted, as glIsProgram shows, and ten new distinct ones are
    // built.
    EXPECT_EQ(initLibrary(bundleShaderFolder(), 1), 1);
    std::set<GLuint> fresh;
    for (int kind = 0; kind < kShaderKindCount; ++kind) {
      EXPECT_EQ(glIsProgram(first[static_cast<std::size_t>(kind)]), GL_FALSE) << kind;
      fresh.insert(library->program(kind)->program());
      EXPECT_EQ(glIsProgram(library->program(kind)->program()), GL_TRUE);
    }
    EXPECT_EQ(fresh.size(), 10u);
  });
}

TEST_F(ShaderLibraryTest, WithoutFramebufferFetchTheBlendProgramFallsBack) {
  // Without framebuffer fetch, SolidLineBlend reuses the SolidLine program and CustomBlend is
  // reported off, while dashes stay on.
  driver.removedExtensions = {"GL_EXT_shader_framebuffer_fetch"};
  onGL([this] {
    EXPECT_EQ(initLibrary(bundleShaderFolder()), 1);
    EXPECT_EQ(library->program(SolidLineBlend), library->program(SolidLine));
    EXPECT_EQ(capabilities->feature(eFeatureCustomBlend), 0);
    EXPECT_EQ(capabilities->feature(eFeatureDashLine), 1);
    // The shared program is deleted once.
    EXPECT_EQ(initLibrary(bundleShaderFolder(), 1), 1);
  });
  const auto messages = logMessages();
  // The feature message is logged once per start-up, as a message and not an error.
  EXPECT_EQ(countContaining(messages, "GL Feature: CustomBlend is not supported!"), 2);
  EXPECT_EQ(countContaining(messages, "GL Feature: DashLine"), 0);
  EXPECT_EQ(countContaining(logErrors(), "GL Feature"), 0);
}

TEST_F(ShaderLibraryTest, SmallFragmentUniformLimitGivesNarrowUniformRows) {
  driver.removedExtensions = {"GL_OES_texture_float", "GL_EXT_shader_framebuffer_fetch"};
  // No float textures and a limit of 60 fragment vectors give dash rows 30 wide.
  driver.fragmentUniformVectors = 60;
  onGL([this] {
    EXPECT_EQ(initLibrary(bundleShaderFolder()), 1);
    ASSERT_FALSE(library->dashAtlas()->atlasMode());
    EXPECT_EQ(library->dashAtlas()->width(), 30);
    for (int kind : {DashedLine, DashedLineOutline}) {
      const ShaderProgram* program = library->program(kind);
      ASSERT_NE(program, library->program(SolidLine)) << kind;
      // Both dashed programs are still built on their own, with the row length in their define
      // block and in their pattern holder's count.
      EXPECT_NE(program->fragmentDefineBlock().find("#define UNIFORM_DASH_LENGTH 30\n"),
                std::string::npos);
      ASSERT_NE(program->uniform(kSlotDashPattern), nullptr);
      EXPECT_EQ(program->uniform(kSlotDashPattern)->count, 30);
    }
    // Even so, DashLine is reported as off.
    EXPECT_EQ(capabilities->feature(eFeatureDashLine), 0);
  });
  std::vector<std::string> features;
  for (const auto& message : logMessages()) {
    if (message.rfind("GL Feature: ", 0) == 0) {
      features.push_back(message);
    }
  }
  ASSERT_EQ(features.size(), 2u);
  // DashLine is logged before CustomBlend.
  EXPECT_EQ(features[0], "GL Feature: DashLine is not supported!");
  EXPECT_EQ(features[1], "GL Feature: CustomBlend is not supported!");
}

TEST_F(ShaderLibraryTest, DriverAnswersChooseTheDashMode) {
  struct Case {
    const char* name;
    bool floatTextures;
    const char* renderer;
    int fragmentVectors;
    bool atlasMode;
    int width;
  };
  // Among these cases, only the renderer text of the second one turns the atlas off while float
  // textures are present; empty and null renderer text keep it on. Without float textures the
  // width follows the fragment limit: 64 gives 32 and 3 gives 2.
  const Case cases[] = {
      {"float textures", true, nullptr, -1, true, 256},
      {"Immersion renderer", true, "PowerVR Immersion 3", -1, false, 64},
      {"empty renderer", true, "", -1, true, 256},
      {"null renderer", true, nullptr, -1, true, 256},
      {"64 vectors", false, nullptr, 64, false, 32},
      {"limit below 4", false, nullptr, 3, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own driver, capabilities and library, leaving the fixture's untouched.
    DriverStandIn variant;
    if (!c.floatTextures) {
      variant.removedExtensions = {"GL_OES_texture_float"};
    }
    if (c.renderer != nullptr) {
      variant.replaceRenderer = true;
      variant.rendererText = c.renderer;
    } else {
      // nullRenderer is set only for the case of that name; the float-texture case keeps the
      // driver's own text.
      variant.nullRenderer = std::string(c.name) == "null renderer";
    }
    variant.fragmentUniformVectors = c.fragmentVectors;
    onGL([&] {
      GLCapabilities ownCapabilities(variant);
      ownCapabilities.checkGLExtensions();
      ShaderLibrary ownLibrary(ownCapabilities);
      // The library passed to create afterwards returns the same atlas from dashAtlas.
      DashPatternAtlas* atlas = DashPatternAtlas::create(256, 256, ownLibrary);
      EXPECT_EQ(atlas->atlasMode(), c.atlasMode);
      EXPECT_EQ(atlas->width(), c.width);
      EXPECT_EQ(ownLibrary.dashAtlas(), atlas);
    });
  }
}

TEST_F(ShaderLibraryTest, MissingExtensionStringBuildsOnFallbacksAndScansAgainNextTime) {
  driver.nullExtensions = true;
  std::vector<GLuint> first;
  onGL([&] {
    // With no extension string, start-up returns 0 but still builds every kind, on fallbacks such
    // as SolidLineBlend sharing SolidLine.
    EXPECT_EQ(initLibrary(bundleShaderFolder()), 0);
    EXPECT_EQ(library->program(SolidLineBlend), library->program(SolidLine));
    for (int kind = 0; kind < kShaderKindCount; ++kind) {
      first.push_back(library->program(kind)->program());
    }
    driver.nullExtensions = false;
    // The next start-up scans the extensions again; with them present it returns 1 and builds the
    // blend program separately.
    EXPECT_EQ(initLibrary(bundleShaderFolder()), 1);
    EXPECT_NE(library->program(SolidLineBlend), library->program(SolidLine));
    // The first build's programs were deleted, not leaked.
    for (GLuint name : first) {
      EXPECT_EQ(glIsProgram(name), GL_FALSE) << name;
    }
  });
  EXPECT_EQ(countContaining(logErrors(), "glGetString(GL_EXTENSIONS) is null!"), 1);
}

TEST_F(ShaderLibraryTest, ExtensionNamesMatchOnlyWhole) {
  driver.replaceExtensions = true;
  // Both listed names only begin with the wanted names, and a prefix match must not count.
  driver.extensionList = "GL_OES_texture_float_linear GL_EXT_shader_framebuffer_fetch_non_coherent";
  onGL([this] {
    capabilities = std::make_unique<GLCapabilities>(driver);
    // checkGLExtensions still returns 1 and logs each absent extension as an error.
    EXPECT_EQ(capabilities->checkGLExtensions(), 1);
    EXPECT_EQ(capabilities->extension(eExtTextureFloat), 0);
    EXPECT_EQ(capabilities->extension(eExtShaderFramebufferFetch), 0);
    for (int index : {0, 1, 4}) {
      EXPECT_EQ(capabilities->extension(index), 1);
    }
  });
  const auto errors = logErrors();
  EXPECT_EQ(countContaining(errors, "GL extension: GL_OES_texture_float is not supported!"), 1);
  EXPECT_EQ(
      countContaining(errors, "GL extension: GL_EXT_shader_framebuffer_fetch is not supported!"),
      1);
}

TEST_F(ShaderLibraryTest, MissingFilesStopAtAKindWithoutFallback) {
  const std::string folder = scratch / "shaders/";
  copyShaderFolder(folder);
  // Without fxaa.frag, start-up stops at Fxaa: the kinds before it are built, Fxaa and every later
  // kind stay null, and no program is current.
  std::remove((folder + "fxaa.frag").c_str());
  onGL([&] {
    EXPECT_EQ(initLibrary(folder), 0);
    EXPECT_EQ(setup.missingShaderFiles, 1);
    EXPECT_NE(library->program(FixedPipelineAlpha), nullptr);
    for (int kind = Fxaa; kind < kShaderKindCount; ++kind) {
      EXPECT_EQ(library->program(kind), nullptr) << kind;
    }
    EXPECT_EQ(library->currentProgram(), nullptr);
  });
  EXPECT_EQ(countContaining(logErrors(), "Shader file not found: " + folder + "fxaa.frag"), 1);
}

TEST_F(ShaderLibraryTest, MissingDashShaderFallsBackToTheSolidLine) {
  const std::string folder = scratch / "shaders/";
  copyShaderFolder(folder);
  // A missing dash shader is not counted as a missing file; the dashed kinds fall back to
  // SolidLine and DashLine is reported off.
  std::remove((folder + "dashLine.frag").c_str());
  onGL([&] {
    EXPECT_EQ(initLibrary(folder), 1);
    EXPECT_EQ(setup.missingShaderFiles, 0);
    EXPECT_EQ(library->program(DashedLine), library->program(SolidLine));
    EXPECT_EQ(library->program(DashedLineOutline), library->program(SolidLine));
    EXPECT_EQ(capabilities->feature(eFeatureDashLine), 0);
  });
}

TEST_F(ShaderLibraryTest, EmptyCapShaderCountsAsMissing) {
  const std::string folder = scratch / "shaders/";
  copyShaderFolder(folder);
  // An empty cap shader counts as a missing file, and start-up returns 0.
  writeWholeFile(folder + "lineCap.frag", "");
  onGL([&] {
    EXPECT_EQ(initLibrary(folder), 0);
    EXPECT_EQ(setup.missingShaderFiles, 1);
  });
}

// A compiler that cannot index a uniform array with a variable reports "error C5043"; the
// dashed programs are then built again through constant indexes only.
class ArrayIndexWorkaroundTest : public ShaderLibraryTest {
 protected:
  void useRefusingDashShader() {
    folder = scratch / "shaders/";
    copyShaderFolder(folder);
    // The guard fails the compile with the C5043 text unless the build defines ARRAY_INDEXING, as
    // the workaround block does.
    writeWholeFile(folder + "dashLine.frag",
                   "#ifndef ARRAY_INDEXING\n#error error C5043\n#endif\n" +
                       readWholeFile(bundleShaderFolder() + "dashLine.frag"));
  }

  void expectWorkaround(int width) {
    const std::string function = ShaderLibrary::arrayIndexFunction("vec4", 32);
    EXPECT_EQ(std::count(function.begin(), function.end(), '\n'), 37);
    for (int kind : {DashedLine, DashedLineOutline}) {
      SCOPED_TRACE("kind " + std::to_string(kind));
      const ShaderProgram* program = library->program(kind);
      ASSERT_NE(program, library->program(SolidLine));
      const std::string& block = program->fragmentDefineBlock();
      // The block must begin with exactly the text arrayIndexFunction gives for vec4 and 32
      // entries.
      EXPECT_EQ(block.rfind(function, 0), 0u);
      // The block must end with the ARRAY_INDEXING define, which routes indexing through that
      // function.
      const std::string last = "#define ARRAY_INDEXING(array, index) arrayIndex(array, index);\n";
      ASSERT_GE(block.size(), last.size());
      EXPECT_EQ(block.substr(block.size() - last.size()), last);
      // A width of 0 stands for atlas mode, where there is no pattern uniform; otherwise it is the
      // old row length that 32 must replace.
      if (width != 0) {
        EXPECT_NE(block.find("#define UNIFORM_DASH_LENGTH 32\n"), std::string::npos);
        EXPECT_EQ(block.find("UNIFORM_DASH_LENGTH " + std::to_string(width)), std::string::npos);
        ASSERT_NE(program->uniform(kSlotDashPattern), nullptr);
        EXPECT_EQ(program->uniform(kSlotDashPattern)->count, 32);
      }
    }
    // Either mode ends with rows 32 wide and DashLine on.
    EXPECT_EQ(library->dashAtlas()->width(), 32);
    EXPECT_EQ(capabilities->feature(eFeatureDashLine), 1);
  }

  std::string folder;
};

TEST_F(ArrayIndexWorkaroundTest, AtlasModeRebuildsWithTheArrayFunction) {
  useRefusingDashShader();
  onGL([this] {
    EXPECT_EQ(initLibrary(folder), 1);
    EXPECT_TRUE(library->dashAtlas()->atlasMode());
    expectWorkaround(0);
  });
  // The refusals from the first builds of the dashed programs stay in the error log.
  EXPECT_GE(countContaining(logErrors(), "error C5043"), 2);
}

TEST_F(ArrayIndexWorkaroundTest, UniformModeGivesBothProgramsTheNewRowLength) {
  useRefusingDashShader();
  // In uniform mode the rows were 64 wide; after the rebuild both dashed programs must use 32.
  driver.removedExtensions = {"GL_OES_texture_float"};
  onGL([this] {
    EXPECT_EQ(initLibrary(folder), 1);
    EXPECT_FALSE(library->dashAtlas()->atlasMode());
    expectWorkaround(64);
  });
}

}  // namespace
