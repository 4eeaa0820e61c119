#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "shared/vxcc/style/gl/GLDriverInfo.h"
#include "shared/vxcc/style/gl/MultisampleEntryPoints.h"

// The optional driver extensions the GL layer asks about. Slots 0, 1 and 4 need no check and
// are always usable.
enum GLExtension : int {
  eExtAlwaysUsable0 = 0,
  eExtAlwaysUsable1 = 1,
  eExtFramebufferMultisample = 2,
  eExtShaderFramebufferFetch = 3,
  eExtAlwaysUsable4 = 4,
  eExtTextureFloat = 5,
  kGLExtensionCount = 6,
};

// What the drawing code may use once the built-in programs are built.
enum GLFeature : int {
  eFeatureDashLine = 0,
  eFeatureCustomBlend = 1,
  kGLFeatureCount = 2,
};

// What the driver offers, asked once at GL start-up and read by the program table, the
// framebuffer set-up, the dash pattern store and the geometry builders. Builder threads read
// the flags while a reload writes them, so each flag is an atomic byte.
class GLCapabilities {
 public:
  // The engine's record, created on first use and never destroyed.
  static GLCapabilities& instance();

  explicit GLCapabilities(const GLDriverInfo& driver = GLDriverInfo::real());
  GLCapabilities(const GLCapabilities&) = delete;
  GLCapabilities& operator=(const GLCapabilities&) = delete;

  // Scans the extension string; 1 when the driver gave one, 0 (flags untouched) when not.
  int checkGLExtensions();
  // Stores both feature bytes (in GLFeature order) and logs the missing ones.
  void setGLFeatures(const uint8_t features[kGLFeatureCount]);

  uint8_t extension(int index) const;
  // Hill shading. Whether the driver's extension list names `name` (false without a context).
  bool offers(const char* name) const;
  uint8_t feature(int index) const;

  const GLDriverInfo& driver() const { return *driver_; }

  // Resolved by the scan when the multisample extension is usable. Tests put stand-ins here to
  // drive that path on drivers without the extension.
  const MultisampleEntryPoints& multisampleEntryPoints() const { return multisample_; }
  void setMultisampleEntryPoints(const MultisampleEntryPoints& entryPoints) {
    multisample_ = entryPoints;
  }

 private:
  const GLDriverInfo* driver_;
  std::array<std::atomic<uint8_t>, kGLExtensionCount> extensions_{};
  std::array<std::atomic<uint8_t>, kGLFeatureCount> features_{};
  MultisampleEntryPoints multisample_;
};
