#pragma once

// The driver's answers that decide which path the GL layer takes. The default asks the context
// current on the calling thread; tests derive from it to play another driver.
class GLDriverInfo {
 public:
  virtual ~GLDriverInfo() = default;

  // The default, shared by the whole process.
  static const GLDriverInfo& real();

  // glGetString(GL_EXTENSIONS) and glGetString(GL_RENDERER): null without a context.
  virtual const char* extensions() const;
  virtual const char* renderer() const;
  // 0 where the driver gives no answer.
  virtual int maxFragmentUniformVectors() const;
  virtual int maxSamples() const;
  virtual int maxTextureSize() const;
};
