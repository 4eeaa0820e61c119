#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/image/RGBAImage.h"
#include "platform/ui/window/InputTranslator.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class Window;

struct WindowHostOptions {
  // Pixels per point; without one, 2 when the window fits the display's usable height at
  // 2, else 1.
  std::optional<double> scale;
  std::string title = "Yonder Picks";
  // Closing the window ends the process with status 0 once the lifecycle events ran.
  bool exitOnClose = true;
};

// Shows a toolkit window in a desktop window of SDL: a fixed-size window of bounds × scale
// pixels, drawn through its window surface (no GL, so it also works under a virtual
// display) whenever the display generation changed, at most 60 times a second. Input
// becomes the toolkit's touches and keys. The loop runs on the main thread: SDL events, the
// main queue, a present when needed, then a sleep until the next SDL event, a task posted
// from any thread (through the main queue's wake hook) or at most 100 ms. Closing the
// window delivers will-resign-active, did-enter-background and will-terminate; minimising
// and restoring deliver background and active.
class WindowHost {
 public:
  static constexpr std::chrono::milliseconds kFrameInterval{16};
  static constexpr std::chrono::milliseconds kLongestSleep{100};

  // A host for the window, or null with the reason when SDL opens no window.
  static std::unique_ptr<WindowHost> open(std::shared_ptr<Window> window, WindowHostOptions options,
                                          std::string& error);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  std::uint32_t sdlWindowID() const;

  // Runs until the window closes; answers the exit status.
  int run();
  // One turn of the loop, sleeping at most `longestSleep` for something to do.
  void runOnce(std::chrono::milliseconds longestSleep = kLongestSleep);
  bool isClosed() const { return closed_; }

  // Presents when the display generation changed and a frame is due.
  bool presentIfNeeded();
  void present();
  // The pixels of the window surface, as RGBA.
  RGBAImage surfaceImage() const;

  void handleEvent(const SDL_Event& event);
  InputTranslator& input() { return *input_; }

 private:
  WindowHost(std::shared_ptr<Window> window, WindowHostOptions options);
  void close();

  std::shared_ptr<Window> window_;
  WindowHostOptions options_;
  SDL_Window* sdlWindow_ = nullptr;
  std::uint32_t wakeEvent_ = 0;
  double scale_ = 1;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  std::unique_ptr<InputTranslator> input_;
  std::uint64_t presentedGeneration_ = 0;
  std::uint64_t lastPresentTicks_ = 0;
  bool shown_ = false;
  bool closed_ = false;
  bool minimized_ = false;
};

}  // namespace platform
