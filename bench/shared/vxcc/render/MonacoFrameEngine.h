#pragma once

// The engine of a benchmark process, started through the flat interface on a scratch copy of
// the compiled Monaco version (YPK_MONACO_VERSION) with the built day style
// (YPK_BUILT_STYLES), its frames drawn on a surfaceless GL thread into an off-screen
// framebuffer of the view's size. Shared by the benchmarks that draw whole map frames.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"

class MapRenderer;

struct MonacoFrameOptions {
  // Names the scratch folder, /tmp/ypk-<name>-XXXXXX.
  std::string name;
  int width = 640;
  int height = 960;
  bool useWorldTextures = false;
  bool useGlobe = false;
  bool showOneWays = false;
  // The road, shape and place cache size in bytes; 0 keeps the engine's default. Caches of
  // size 0 keep one tile each, so a view of several tiles is never complete without them.
  unsigned cacheSize = 0;
  // Whether "frames N", the frames drawn, goes to stderr when the engine stops.
  bool reportFrames = false;
  // Terrain: a depth buffer, and the data folder's elevation tiles copied with the version.
  bool terrain = false;
};

class MonacoFrameEngine {
 public:
  explicit MonacoFrameEngine(const MonacoFrameOptions& options);
  ~MonacoFrameEngine();
  MonacoFrameEngine(const MonacoFrameEngine&) = delete;
  MonacoFrameEngine& operator=(const MonacoFrameEngine&) = delete;

  bool ready() const { return ready_; }
  platform::GLThread& gl() { return *gl_; }
  const std::string& scratch() const { return scratch_; }
  // The copied version folder.
  std::string versionPath() const;

  // One frame into the framebuffer; its time on the GL thread in seconds.
  double frame();
  // One frame with its GL work finished; its time on the GL thread in seconds.
  double finishedFrame();
  // The floor of a frame on this context: the texture drawn over the whole framebuffer as
  // one quad and the framebuffer read back; its time on the GL thread in seconds.
  double texturedQuadFrame(unsigned texture);
  static MapRenderer& renderer();
  // Whether the last frame had every visible tile.
  static bool complete();
  // Frames until the view is complete, pausing between frames for the builds on the engine's
  // threads; answers the frames drawn, or 0 when the view was still incomplete at the limit.
  int warmUp(int frameLimit, std::chrono::milliseconds pause);
  // The middle of a set of times (0 for none).
  static double median(std::vector<double> times);

 private:
  using FrameTarget = platform::GLResult<platform::OffscreenFramebuffer>;

  std::unique_ptr<platform::GLThread> gl_;
  std::unique_ptr<FrameTarget> target_;
  std::string scratch_;
  long frames_ = 0;
  bool reportFrames_ = false;
  bool ready_ = false;
};
