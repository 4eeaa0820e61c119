/*
 * Answers driver queries by calling GL on the context current on the calling thread. Strings come
 * from glGetString cast to char pointers, and integer limits come from glGetIntegerv. real() hands
 * out one process-wide instance that is never freed.
 */
#include "shared/vxcc/style/gl/GLDriverInfo.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace {

int integerAnswer(GLenum name) {
  // Starts at 0 because glGetIntegerv writes nothing when the query raises a GL error, so a
  // rejected query answers 0.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

const GLDriverInfo& GLDriverInfo::real() {
  static const GLDriverInfo* const driver = new GLDriverInfo();
  return *driver;
}

const char* GLDriverInfo::extensions() const {
  return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

const char* GLDriverInfo::renderer() const {
  return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

int GLDriverInfo::maxFragmentUniformVectors() const {
  return integerAnswer(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
}

int GLDriverInfo::maxSamples() const {
  return integerAnswer(GL_MAX_SAMPLES_APPLE);
}

int GLDriverInfo::maxTextureSize() const {
  return integerAnswer(GL_MAX_TEXTURE_SIZE);
}
