#include "platform/ui/window/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/application/Application.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/window/X11EventTime.h"

namespace platform {

std::unique_ptr<WindowHost> WindowHost::open(std::shared_ptr<Window> window, WindowHostOptions options,
                                             std::string& error) {
  requireMainThread("WindowHost::open");
  if (!window) {
    error = "no window to show";
    return nullptr;
  }
  // The surface is filled by the toolkit's own drawing: no GL renderer behind it, so the
  // window works on any display, virtual ones included.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<WindowHost> host(new WindowHost(std::move(window), std::move(options)));
  const Rect bounds = host->window_->bounds();
  double scale = 1;
  if (host->options_.scale && std::isfinite(*host->options_.scale) && *host->options_.scale > 0) {
    scale = *host->options_.scale;
  } else {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && bounds.size.height * 2 <= usable.h) {
      scale = 2;
    }
  }
  host->scale_ = scale;
  host->pixelWidth_ = static_cast<int>(std::ceil(bounds.size.width * scale));
  host->pixelHeight_ = static_cast<int>(std::ceil(bounds.size.height * scale));
  host->sdlWindow_ = SDL_CreateWindow(host->options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      host->pixelWidth_, host->pixelHeight_, SDL_WINDOW_SHOWN);
  if (host->sdlWindow_ == nullptr) {
    error = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  host->input_ = std::make_unique<InputTranslator>(*host->window_, scale,
                                                   Size{double(host->pixelWidth_), double(host->pixelHeight_)});
  // The display server's own events, for the times it stamps the pointer's with.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  host->wakeEvent_ = SDL_RegisterEvents(1);
  const std::uint32_t wakeEvent = host->wakeEvent_;
  // Tasks posted from any thread wake the loop out of its sleep in SDL.
  MainLoop::setWakeHook([wakeEvent] {
    SDL_Event wake{};
    wake.type = wakeEvent;
    SDL_PushEvent(&wake);
  });
  SDL_StartTextInput();
  return host;
}

WindowHost::WindowHost(std::shared_ptr<Window> window, WindowHostOptions options)
    : window_(std::move(window)), options_(std::move(options)) {}

WindowHost::~WindowHost() {
  MainLoop::setWakeHook(nullptr);
  if (sdlWindow_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(sdlWindow_);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::uint32_t WindowHost::sdlWindowID() const {
  return SDL_GetWindowID(sdlWindow_);
}

void WindowHost::handleEvent(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    return;
  }
  switch (event.type) {
    case SDL_SYSWMEVENT:
      if (const auto stamp = x11PointerEventStamp(event)) {
        input_->noteServerStamp(*stamp, SDL_GetTicks64() / 1000.0);
      }
      return;
    case SDL_QUIT:
      close();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close();
          return;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimized_) {
            minimized_ = true;
            Application::shared().resignActive();
            Application::shared().enterBackground();
          }
          return;
        case SDL_WINDOWEVENT_RESTORED:
          if (minimized_) {
            minimized_ = false;
            Application::shared().enterForeground();
            Application::shared().becomeActive();
          }
          window_->noteDisplayChange();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          window_->noteDisplayChange();
          return;
        default:
          return;
      }
    default:
      input_->handle(event);
      return;
  }
}

void WindowHost::close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  Application& application = Application::shared();
  application.resignActive();
  application.enterBackground();
  application.terminate();
  if (options_.exitOnClose) {
    std::fflush(stdout);
    std::exit(0);
  }
}

void WindowHost::present() {
  const Bitmap bitmap = renderWindow(*window_, scale_);
  SDL_Surface* target = SDL_GetWindowSurface(sdlWindow_);
  if (target == nullptr) {
    return;
  }
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(bitmap.data()), bitmap.width(),
                                                           bitmap.height(), 32, bitmap.stride(),
                                                           SDL_PIXELFORMAT_ARGB8888);
  if (source == nullptr) {
    return;
  }
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(sdlWindow_);
  lastPresentTicks_ = SDL_GetTicks64();
  if (!shown_) {
    shown_ = true;
    std::printf("window shown %dx%d\n", pixelWidth_, pixelHeight_);
    std::fflush(stdout);
  }
}

bool WindowHost::presentIfNeeded() {
  const std::uint64_t generation = window_->displayGeneration();
  if (generation == presentedGeneration_ && shown_) {
    return false;
  }
  if (shown_ && SDL_GetTicks64() - lastPresentTicks_ < static_cast<std::uint64_t>(kFrameInterval.count())) {
    return false;
  }
  present();
  // Laying out during the render may itself have changed the generation.
  presentedGeneration_ = window_->displayGeneration();
  return true;
}

RGBAImage WindowHost::surfaceImage() const {
  RGBAImage image;
  SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow_);
  if (surface == nullptr) {
    return image;
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
  if (converted == nullptr) {
    return image;
  }
  image.width = converted->w;
  image.height = converted->h;
  image.pixels.resize(static_cast<std::size_t>(converted->w) * static_cast<std::size_t>(converted->h) * 4);
  SDL_LockSurface(converted);
  for (int y = 0; y < converted->h; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(converted->w) * 4,
                static_cast<const std::uint8_t*>(converted->pixels) + static_cast<std::size_t>(y) * converted->pitch,
                static_cast<std::size_t>(converted->w) * 4);
  }
  SDL_UnlockSurface(converted);
  SDL_FreeSurface(converted);
  // The window is opaque whatever the surface says.
  for (std::size_t at = 3; at < image.pixels.size(); at += 4) {
    image.pixels[at] = 255;
  }
  return image;
}

void WindowHost::runOnce(std::chrono::milliseconds longestSleep) {
  // The recognisers' clock passes only what the input delivered has reached: the time is
  // read before the events that came until then are delivered. Were it read after a slow
  // turn (a frame can take a second), a finger that moved meanwhile would count as held
  // still, and a long press would fire and cancel its pan before its moves arrive.
  const double now = SDL_GetTicks64() / 1000.0;
  SDL_Event event;
  while (!closed_ && SDL_PollEvent(&event) != 0) {
    handleEvent(event);
  }
  if (closed_) {
    return;
  }
  // A burst of motion comes to the toolkit as one move per turn.
  input_->flushMotion();
  input_->deliver(SDL_GetTicks64() / 1000.0);
  if (window_->touchDispatcher().isWaitingForTime()) {
    window_->advanceTime(std::min(now, input_->heldSince().value_or(now)));
  }
  MainLoop::runOnce();
  presentIfNeeded();
  // Sleep until something happens: an SDL event, a posted task, the next frame when one is
  // waiting, a recogniser's time, or the time of a touch held back.
  auto sleep = std::min(longestSleep, kLongestSleep);
  if (window_->displayGeneration() != presentedGeneration_ || window_->touchDispatcher().isWaitingForTime()) {
    sleep = std::min<std::chrono::milliseconds>(sleep, kFrameInterval);
  }
  if (const auto due = input_->nextDue()) {
    const double wait = std::max(0.0, *due - SDL_GetTicks64() / 1000.0);
    sleep = std::min(sleep, std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(wait * 1000))));
  }
  if (SDL_WaitEventTimeout(&event, static_cast<int>(sleep.count())) != 0) {
    handleEvent(event);
  }
}

int WindowHost::run() {
  while (!closed_) {
    runOnce();
  }
  return 0;
}

}  // namespace platform
