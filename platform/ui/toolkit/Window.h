#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/toolkit/AlertLayer.h"
#include "platform/ui/toolkit/TouchDispatcher.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

class ViewController;

// The root of a view tree shown on a screen: it holds the root controller's view, the
// views of controllers presented over it, the alert layer above everything and the
// keyboard focus, and it turns raw touch input into touches. Like every view it is held
// through a shared handle. Its display generation grows
// with every change that alters pixels, so a host redraws only when it changed.
class Window : public View {
 public:
  // A window over the main screen's bounds.
  Window();
  explicit Window(const Rect& frame);
  ~Window() override;
  const char* className() const override { return "Window"; }

  // Every window that exists, oldest first.
  static std::vector<Window*> allWindows();
  static Window* keyWindow();

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // The controllers presented over the root, the frontmost last.
  std::vector<std::shared_ptr<ViewController>> presentedViewControllers() const;
  void setRootViewController(std::shared_ptr<ViewController> controller);
  void makeKeyAndVisible();
  bool isKeyWindow() const { return keyWindow() == this; }

  AlertLayer& alertLayer() { return alertLayer_; }
  TouchDispatcher& touchDispatcher() { return dispatcher_; }

  // Touch input in window points. While an alert is up it takes every touch, and touches
  // already down elsewhere are cancelled.
  void sendEvent(const TouchInputEvent& event);
  // Lets recognisers that wait for time (a second tap, a long press) decide.
  void advanceTime(double timestamp);
  // The time of the last event sent, in the senders' clock.
  double lastEventTime() const { return lastEventTime_; }

  // Keyboard focus and text input to it.
  std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
  bool makeFirstResponder(std::shared_ptr<View> view);
  void insertText(std::string_view text);
  void deleteBackward();
  void pressReturn();
  void pressTab();

  std::uint64_t displayGeneration();
  void noteDisplayChange() { ++generation_; }
  // Lays everything out again on the next render (a change of the shared appearance).
  void setNeedsLayoutEverywhere();

  std::shared_ptr<View> hitTest(Point point) override;

 private:
  friend class View;
  void viewWillLeaveWindow(View* view);

  std::shared_ptr<ViewController> root_;
  std::weak_ptr<View> firstResponder_;
  AlertLayer alertLayer_;
  TouchDispatcher dispatcher_;
  std::uint64_t generation_ = 1;
  std::string alertKey_;
  double lastEventTime_ = 0;
};

}  // namespace platform
