#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/toolkit/View.h"

namespace platform {

// What a control reports to its targets.
enum ControlEvent : unsigned {
  kControlEventTouchDown = 1 << 0,
  kControlEventTouchUpInside = 1 << 1,
  kControlEventTouchUpOutside = 1 << 2,
  kControlEventTouchCancel = 1 << 3,
  kControlEventValueChanged = 1 << 4,
  kControlEventEditingDidBegin = 1 << 5,
  kControlEventEditingChanged = 1 << 6,
  kControlEventEditingDidEnd = 1 << 7,
};

// The state a control's look depends on; highlighted, disabled and selected combine.
enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1 << 0,
  kControlStateDisabled = 1 << 1,
  kControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that tracks a touch and reports to targets: touch-down when it begins,
// touch-up-inside when it ends where `pointInside` holds (so a view with a larger touch
// area counts the larger area), touch-up-outside elsewhere, touch-cancel when a
// recogniser takes the touch. It is highlighted while the finger is inside.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  Control();
  explicit Control(const Rect& frame);
  const char* className() const override { return "Control"; }

  void addAction(unsigned events, Action action);
  // The target is held weakly: an action whose target is gone does nothing.
  template <typename Target>
  void addTarget(const std::shared_ptr<Target>& target, void (Target::*method)(Control&), unsigned events) {
    std::weak_ptr<Target> weak = target;
    addAction(events, [weak, method](Control& sender) {
      if (auto strong = weak.lock()) {
        ((*strong).*method)(sender);
      }
    });
  }
  void removeAllActions();
  void sendActions(unsigned events);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  unsigned state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
  ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ContentVerticalAlignment alignment);

  bool isTracking() const { return tracking_; }

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  // Hooks for controls that follow the finger (a slider's thumb).
  virtual bool beginTracking(const Touch&) { return true; }
  virtual bool continueTracking(const Touch&) { return true; }
  virtual void endTracking(const Touch*) {}
  virtual void stateDidChange() { setNeedsDisplay(); }

 private:
  struct Registration {
    unsigned events;
    Action action;
  };

  std::vector<Registration> actions_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
};

}  // namespace platform
