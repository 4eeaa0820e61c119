/*
 * Copies the Monaco map version (and, with terrain, the neighbouring world folder) into a fresh
 * scratch folder, starts the engine on that copy with the built day style, and renders into an
 * offscreen framebuffer of the requested size. Every GL call, including creating and releasing the
 * framebuffer, goes through gl_->run so it executes on the one GL thread. ready_ is true only when
 * the copy, the engine start, the framebuffer and the GL start all succeeded. The frame methods
 * use gl_ and target_ without checking them, so they rely on the constructor having got past its
 * early return.
 */
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <GLES2/gl2.h>

#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TexturedQuad.h"

MonacoFrameEngine::MonacoFrameEngine(const MonacoFrameOptions& options)
    : reportFrames_(options.reportFrames) {
  // mkdtemp needs a writable, null-terminated buffer ending in XXXXXX, e.g. name "tiles" gives
  // "/tmp/ypk-tiles-XXXXXX"; if it fails, the fixed path without a suffix is used.
  const std::string fallback = "/tmp/ypk-" + options.name;
  std::vector<char> pattern(fallback.begin(), fallback.end());
  const std::string suffix = "-XXXXXX";
  pattern.insert(pattern.end(), suffix.begin(), suffix.end());
  pattern.push_back('\0');
  scratch_ = mkdtemp(pattern.data()) != nullptr ? pattern.data() : fallback;
  // One error code serves every filesystem call, so it holds the last call's outcome; a failed
  // copy skips the terrain copy and makes the constructor return before the engine starts.
  std::error_code error;
  std::filesystem::create_directories(scratch_ + "/data/v1", error);
  std::filesystem::copy(YPK_MONACO_VERSION, versionPath(), std::filesystem::copy_options::recursive,
                        error);
  const std::filesystem::path world =
      std::filesystem::path(YPK_MONACO_VERSION).parent_path() / "world";
  if (options.terrain && !error && std::filesystem::is_directory(world)) {
    std::filesystem::copy(world, scratch_ + "/data/v1/world",
                          std::filesystem::copy_options::recursive, error);
  }
  const std::string styles = YPK_BUILT_STYLES;
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch_ + "/data";
  parameters.commonResourcesPath = styles + "Common/";
  parameters.shadersPath = styles + "Shaders/";
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.styleFolderPath = styles + "DayStyle/";
  parameters.styleFilePath = styles + "DayStyle/daystyle.json";
  parameters.styleDetailLevel = 1;
  parameters.displayDensity = 2;
  parameters.screenScale = 2.0f;
  parameters.viewWidth = options.width;
  parameters.viewHeight = options.height;
  parameters.useWorldTextures = options.useWorldTextures;
  parameters.useGlobe = options.useGlobe;
  parameters.showOneWays = options.showOneWays;
  parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize =
      options.cacheSize;
  auto started = platform::GLThread::start();
  if (error || !started || !VX_Initialize(parameters)) {
    return;
  }
  gl_ = std::move(started.value());
  const int width = options.width;
  const int height = options.height;
  const bool depth = options.terrain;
  // The depth attachment is requested only with terrain.
  target_ = std::make_unique<FrameTarget>(
      gl_->run([width, height, depth] {
           return platform::OffscreenFramebuffer::create(
               {width, height, platform::ColourAttachment::Texture, depth});
         })
          .value());
  // VX_InitializeGL reports success as 0; the viewport is set only once both it and the
  // framebuffer are good.
  ready_ = *target_ && gl_->run([] { return VX_InitializeGL(0, 0, 0); }).value() == 0;
  if (ready_) {
    gl_->run([width, height] { VX_SetViewport(0, 0, width, height); });
  }
}

MonacoFrameEngine::~MonacoFrameEngine() {
  if (gl_ != nullptr) {
    // The framebuffer's GL objects are released on the GL thread, before the engine is finalized;
    // VX_Finalize runs even when construction stopped early.
    gl_->run([this] { target_.reset(); });
  }
  VX_Finalize();
  if (reportFrames_) {
    std::fprintf(stderr, "frames %ld\n", frames_);
  }
  std::error_code error;
  std::filesystem::remove_all(scratch_, error);
}

std::string MonacoFrameEngine::versionPath() const {
  return scratch_ + "/data/v1/20150413";
}

// Only VX_Render is timed, not the bind; GPU work may still be queued when the time is taken,
// which finishedFrame adds by waiting on glFinish.
double MonacoFrameEngine::frame() {
  ++frames_;
  return gl_
      ->run([this] {
        target_->value().bind();
        const auto start = std::chrono::steady_clock::now();
        VX_Render(1);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      })
      .value();
}

double MonacoFrameEngine::finishedFrame() {
  const double drawn = frame();
  return drawn + gl_->run([] {
                      const auto start = std::chrono::steady_clock::now();
                      glFinish();
                      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count();
                    })
                     .value();
}

// Draws the texture across the whole target and reads every pixel back, so the time includes the
// readback; these frames are not counted in frames_.
double MonacoFrameEngine::texturedQuadFrame(unsigned texture) {
  return gl_
      ->run([this, texture] {
        target_->value().bind();
        const auto start = std::chrono::steady_clock::now();
        const int width = target_->value().width();
        const int height = target_->value().height();
        ShaderLibrary& library = ShaderLibrary::instance();
        library.useProgram(FixedPipeline);
        MatrixStack& matrices = library.matrices();
        matrices.matrixMode(kMatrixProjection);
        matrices.loadIdentity();
        matrices.ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f,
                       1.0f);
        matrices.matrixMode(kMatrixModelView);
        matrices.loadIdentity();
        glViewport(0, 0, width, height);
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        const float corners[8] = {0.0f, 0.0f, w, 0.0f, w, h, 0.0f, h};
        const float coordinates[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
        drawTexturedQuad(texture, corners, coordinates);
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      })
      .value();
}

MapRenderer& MonacoFrameEngine::renderer() {
  return *VXEngineState::instance().renderer;
}

bool MonacoFrameEngine::complete() {
  return renderer().lastFrame().missingTiles == 0;
}

// Returns the 1-based number of the first frame with no missing tiles, or 0 if none within the
// limit; e.g. a limit of 5 and a complete third frame gives 3. The pause comes only after an
// incomplete frame.
int MonacoFrameEngine::warmUp(int frameLimit, std::chrono::milliseconds pause) {
  for (int frame = 1; frame <= frameLimit; ++frame) {
    this->frame();
    if (complete()) {
      return frame;
    }
    if (pause.count() > 0) {
      std::this_thread::sleep_for(pause);
    }
  }
  return 0;
}

// The vector is a copy because nth_element reorders it; for an even count the upper middle is
// returned, e.g. four times give the third smallest.
double MonacoFrameEngine::median(std::vector<double> times) {
  if (times.empty()) {
    return 0.0;
  }
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}
