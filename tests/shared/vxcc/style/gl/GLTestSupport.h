#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/GLThread.h"
#include "platform/image/RGBAImage.h"
#include "shared/vxcc/style/gl/GLDriverInfo.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"

// Shared by the GL layer's tests: the GL thread, the engine log, the shader folder, a driver
// that answers differently from the real one, and an engine framebuffer to draw into.

using RGBA = std::array<std::uint8_t, 4>;

// The project's own shader files, in the source tree.
std::string bundleShaderFolder();
// The twelve shader file names.
const std::vector<std::string>& shaderFileNames();
// Copies the bundle's shader files into `folder` (ending in "/").
void copyShaderFolder(const std::string& folder);

// A GL thread on Mesa's surfaceless display; null (with a test failure) when none starts.
std::unique_ptr<platform::GLThread> startGLThread();

// Files the engine log's "Styler" and "MapRenderer" modules into `folder`, errors and
// information lines included.
void captureEngineLog(const std::string& folder);
// The lines of "MapRenderer.appLog" in that folder, each the message after the time.
std::vector<std::string> rendererLogMessages(const std::string& folder);
// Error lines only.
std::vector<std::string> rendererLogErrors(const std::string& folder);
int countContaining(const std::vector<std::string>& lines, const std::string& text);

// The real driver, with some answers replaced. Call its answers on the GL thread.
class DriverStandIn : public GLDriverInfo {
 public:
  const char* extensions() const override;
  const char* renderer() const override;
  int maxFragmentUniformVectors() const override;
  int maxSamples() const override;
  int maxTextureSize() const override;

  // Extension names taken out of or added to the real list.
  std::vector<std::string> removedExtensions;
  std::vector<std::string> addedExtensions;
  // Replaces the whole list when set; nullExtensions answers null.
  bool replaceExtensions = false;
  std::string extensionList;
  bool nullExtensions = false;
  bool replaceRenderer = false;
  std::string rendererText;
  bool nullRenderer = false;
  // -1 keeps the real answer.
  int fragmentUniformVectors = -1;
  int samples = -1;
  int textureSize = -1;

 private:
  mutable std::string composed_;
};

// An engine framebuffer of that size (no multisampling), bound with its viewport set, blending
// as the frame sets it up, cleared to `clear`. GL thread only.
class DrawTarget {
 public:
  DrawTarget(int width, int height, RGBA clear = {0, 0, 0, 255});
  ~DrawTarget();
  DrawTarget(const DrawTarget&) = delete;
  DrawTarget& operator=(const DrawTarget&) = delete;

  void clear(RGBA colour);
  // The whole framebuffer, rows top-down.
  platform::RGBAImage read() const;
  int width() const { return width_; }
  int height() const { return height_; }
  const OffscreenFramebuffer& framebuffer() const { return framebuffer_; }

 private:
  int width_;
  int height_;
  OffscreenFramebuffer framebuffer_;
};

// Expects an engine framebuffer of `width` × `height` without multisampling that GL, asked
// on `gl`'s thread, finds complete.
void expectCompleteFramebuffer(platform::GLThread& gl, const OffscreenFramebuffer& framebuffer,
                               int width, int height);

// The pixel at GL window coordinates (x right, y up from the bottom row).
RGBA pixelAt(const platform::RGBAImage& image, int x, int y);

// Blending of the frame: source alpha for colour, added alpha; no depth, culling or dither.
void useFrameBlending();
