/*
 * Runs library start-up against copies of the shader folder, each damaged in one way. For each
 * case the test checks what initLibrary returns, how many missing files the setup recorded and
 * that an expected error was logged. Each case works on its own copy, named after its index in
 * kCases; its damage callback edits that copy and returns the folder to pass on. The library and
 * capabilities are reset before each start-up so that no earlier build carries over. The draw
 * entry points are then called whether or not start-up succeeded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// Damaged copies of the shader folder: each ends in the library's own messages and answers,
// never in a crash.
namespace {

struct FolderCase {
  const char* name;
  std::function<std::string(const std::string& folder)> damage;  // answers the folder to use
  // The value initLibrary is expected to return for the damaged folder.
  int answer;
  // The expected setup.missingShaderFiles; absent and empty files are counted, files that fail to
  // compile are not.
  int missingFiles;
  // Text that at least one logged error must contain.
  const char* logged;
};

// Replaces only the first match, and returns the text unchanged when there is none.
std::string replaceIn(const std::string& text, const std::string& from, const std::string& to) {
  std::string result = text;
  const std::size_t at = result.find(from);
  if (at != std::string::npos) {
    result.replace(at, from.size(), to);
  }
  return result;
}

const FolderCase kCases[] = {
    {"missing file",
     [](const std::string& folder) {
       std::remove((folder + "lineHelpers.frag").c_str());
       return folder;
     },
     0, 1, "Shader file not found: "},
    {"empty file",
     [](const std::string& folder) {
       // An empty file is reported like an absent one and counted as missing.
       writeWholeFile(folder + "solidLineSquare.vert", "");
       return folder;
     },
     0, 1, "Shader file not found: "},
    {"binary bytes",
     [](const std::string& folder) {
       // Unreadable bytes fail to compile but are not counted as a missing file.
       writeWholeFile(folder + "solidLine.frag", patternBytes(4096));
       return folder;
     },
     0, 0, "Shader compile error: "},
    {"NUL in the middle",
     [](const std::string& folder) {
       std::string text = readWholeFile(folder + "dashLine.frag");
       text[text.find("void main()")] = '\0';
       writeWholeFile(folder + "dashLine.frag", text);
       return folder;
     },
     // GL reads the source up to the NUL: the stage compiles without main, the link fails.
     1, 0, "The following shader, 8, failed to link: "},
    {"10 MB file",
     [](const std::string& folder) {
       writeWholeFile(folder + "fxaa.frag", std::string(10 * 1024 * 1024, 'x'));
       return folder;
     },
     0, 0, "Shader compile error: "},
    {"registered uniform not read",
     [](const std::string& folder) {
       const std::string text = readWholeFile(folder + "fixedPipeline.frag");
       // With its condition made constant, enable_s_texture is no longer read; start-up still
       // returns 1 and logs that the uniform is absent.
       writeWholeFile(folder + "fixedPipeline.frag",
                      replaceIn(text, "if (enable_s_texture) {", "if (true) {"));
       return folder;
     },
     1, 0, "Uniform not present in the shader: enable_s_texture"},
    {"folder without its slash",
     [](const std::string& folder) { return folder.substr(0, folder.size() - 1); }, 0, 1,
     "Shader file not found: "},
};

using ShaderFolderInputTest = ShaderLibraryTest;

TEST_F(ShaderFolderInputTest, DamagedFoldersEndInTheLibrarysOwnAnswers) {
  for (const FolderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // &c - kCases is the case's index, which gives every case a fresh folder.
    const std::string folder = scratch / (std::string("copy-") + std::to_string(&c - kCases) + "/");
    copyShaderFolder(folder);
    const std::string used = c.damage(folder);
    int answer = -1;
    // Reset here so that each case sees only its own count.
    setup.missingShaderFiles = 0;
    onGL([&] {
      library.reset();
      capabilities.reset();
      answer = initLibrary(used);
      // Entry points stay harmless whatever was built.
      library->useProgram(SolidLine);
      library->setClientState(kClientTexCoordArray, 1);
      library->prepareDraw();
      library->setClientState(kClientTexCoordArray, 0);
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(setup.missingShaderFiles, c.missingFiles);
    EXPECT_GE(countContaining(logErrors(), c.logged), 1);
  }
}

TEST_F(ShaderFolderInputTest, AnAbsentUniformIsSkippedLater) {
  const std::string folder = scratch / "shaders/";
  copyShaderFolder(folder);
  writeWholeFile(folder + "fixedPipeline.frag",
                 replaceIn(readWholeFile(folder + "fixedPipeline.frag"),
                           "if (enable_s_texture) {", "if (true) {"));
  onGL([&] {
    ASSERT_EQ(initLibrary(folder), 1);
    // No holder exists for the dropped uniform and addUniformBytePointer refuses the name with -1;
    // the prepareDraw after it must skip the uniform rather than fail.
    EXPECT_EQ(library->program(FixedPipeline)->uniformNamed("enable_s_texture"), nullptr);
    EXPECT_EQ(library->program(FixedPipeline)->addUniformBytePointer("enable_s_texture", nullptr,
                                                                     kNoSlot),
              -1);
    library->setClientState(kClientTexCoordArray, 1);
    library->prepareDraw();
  });
  EXPECT_EQ(countContaining(logErrors(), "Uniform not present in the shader: enable_s_texture"), 2);
}

}  // namespace
