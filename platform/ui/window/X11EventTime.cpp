/*
 * Reads the X server's timestamp from an SDL window-system event, but only for pointer button and
 * motion events. Builds without the X11 video driver always answer none.
 */
#include "platform/ui/window/X11EventTime.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform {

std::optional<std::uint32_t> x11PointerEventStamp(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Only a raw X11 message carries an XEvent to read.
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
      return static_cast<std::uint32_t>(x.xbutton.time);
    case MotionNotify:
      return static_cast<std::uint32_t>(x.xmotion.time);
    default:
      return std::nullopt;
  }
#else
  (void)event;
  return std::nullopt;
#endif
}

}  // namespace platform
