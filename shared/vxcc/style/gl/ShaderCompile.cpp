#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Every stage starts with this: the language version, and highp where a fragment stage has it.
constexpr char kStageHeader[] =
    "#version 100\n\n"
    "         #ifndef GL_FRAGMENT_PRECISION_HIGH\n"
    "         #define highp mediump\n"
    "         #endif\n";
static_assert(sizeof(kStageHeader) - 1 == 105, "the stage header is 105 characters");

std::string infoLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) {
    return {};
  }
  std::string log(static_cast<std::size_t>(length), '\0');
  GLsizei written = 0;
  glGetShaderInfoLog(shader, length, &written, log.data());
  log.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return log;
}

}  // namespace

int ShaderLibrary::compileShader(const std::vector<std::string>& files, const std::string& defines,
                                 std::string& errorText, unsigned& shader, unsigned type) {
  std::vector<std::vector<uint8_t>> buffers(files.size());
  for (std::size_t index = 0; index < files.size(); ++index) {
    // GL takes each length as a signed int: a larger file could not be handed over whole.
    if (!readWholeFile(files[index], buffers[index]) ||
        buffers[index].size() >= static_cast<std::size_t>(INT32_MAX)) {
      engineLogError(EngineLogModule::MapRenderer, "Shader file not found: %s",
                     files[index].c_str());
      return 1;
    }
  }
  if (buffers.empty()) {
    return 1;
  }
  buffers.back().push_back(0);

  std::vector<const GLchar*> strings = {kStageHeader, defines.c_str()};
  std::vector<GLint> lengths = {static_cast<GLint>(sizeof(kStageHeader) - 1),
                                static_cast<GLint>(defines.size())};
  for (const auto& buffer : buffers) {
    strings.push_back(reinterpret_cast<const GLchar*>(buffer.data()));
    lengths.push_back(static_cast<GLint>(buffer.size()));
  }

  shader = glCreateShader(type);
  glShaderSource(shader, static_cast<GLsizei>(strings.size()), strings.data(), lengths.data());
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  const std::string log = infoLog(shader);
  if (compiled == GL_TRUE) {
    if (!log.empty()) {
      engineLog(EngineLogModule::MapRenderer, "Shader compile log: %s", log.c_str());
    }
    return 0;
  }
  // A failure must never look like success to the caller, whose test is an empty text.
  errorText = log.empty() ? "shader compile failed" : log;
  engineLogError(EngineLogModule::MapRenderer, "Shader compile error: %s", errorText.c_str());
  return 2;
}
