#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

class Window;

// The window's layer for alerts: it draws the oldest visible alert of the presenter
// (alerts may be shown from any thread; they appear here, on the main thread, one at a
// time) centred over the dimmed window, and while one is up it takes every touch. A tap
// on a button closes the alert through the presenter, which runs its completion.
class AlertLayer {
 public:
  struct ButtonArea {
    int index;
    std::string title;
    Rect frame;  // window points
  };

  explicit AlertLayer(Window& window) : window_(window) {}

  // The alert on screen, if any.
  std::optional<Alert> currentAlert() const;
  bool isVisible() const { return currentAlert().has_value(); }
  std::vector<ButtonArea> buttonAreas() const;
  // The alert's box in window points.
  std::optional<Rect> alertFrame() const;

  // Touch handling while visible; the index of the button a touch is on, or -1.
  int buttonAt(Point location) const;
  void touchBegan(Point location);
  void touchEnded(Point location);
  // Presses button `index` of the alert on screen.
  bool tapButton(int index);

  void draw(cairo_t* cr) const;

  // Changes whenever the alert on screen does (a cheap comparison for redrawing).
  std::string stateKey() const;

 private:
  struct Geometry {
    Rect box;
    double titleTop;
    double messageTop;
    std::vector<ButtonArea> buttons;
  };
  std::optional<Geometry> layout(const Alert& alert) const;

  Window& window_;
  int pressedButton_ = -1;
};

}  // namespace platform
