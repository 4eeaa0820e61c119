#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/AffineTransform.h"
#include "platform/ui/toolkit/Fill.h"

typedef struct _cairo cairo_t;

namespace platform {

class EdgeConstraint;
class GestureRecognizer;
class Touch;
class TouchEvent;
class ViewController;
class Window;

using TouchSet = std::vector<std::shared_ptr<Touch>>;

// How a view follows a change of its superview's size.
enum AutoresizingMask : unsigned {
  kAutoresizeNone = 0,
  kAutoresizeFlexibleLeftMargin = 1 << 0,
  kAutoresizeFlexibleWidth = 1 << 1,
  kAutoresizeFlexibleRightMargin = 1 << 2,
  kAutoresizeFlexibleTopMargin = 1 << 3,
  kAutoresizeFlexibleHeight = 1 << 4,
  kAutoresizeFlexibleBottomMargin = 1 << 5,
};

// A rectangle on screen that draws itself and its subviews, in that order, and takes the
// touches that land on it. Views are held through shared handles: a superview owns its
// subviews, and each view knows its superview and window without owning them. Geometry
// is kept as the centre in the superview, the bounds (whose origin is the scroll offset of
// the content) and a transform about the centre; the frame is derived from them. Every
// change that alters pixels bumps the window's display generation. Main thread only.
class View : public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // "<Label frame=(0 0; 320 51) tag=1>": the class name, the frame, the tag when set and
  // "hidden" when hidden.
  virtual const char* className() const { return "View"; }
  std::string description() const;

  // Geometry.
  Rect frame() const;
  void setFrame(const Rect& frame);
  const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);

  int tag() const { return tag_; }
  void setTag(int tag);
  // This view or the first descendant, depth first, carrying the tag.
  std::shared_ptr<View> viewWithTag(int tag);
  // A name for scripts and tests to find the view by; never drawn.
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  // The hierarchy.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  Window* window() const { return window_; }
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, std::size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  bool isDescendantOf(const View* ancestor) const;
  // The controller whose view this is, or null.
  ViewController* viewController() const { return controller_; }

  // Look.
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  const Fill& backgroundColor() const { return background_; }
  void setBackgroundColor(Fill fill);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  // A border drawn inside the bounds over the view's content and its subviews; a width
  // that is not finite and positive draws none.
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(Color color);
  // The tint of this view, inherited from the superview when not set (the default tint at
  // the top).
  Color tintColor() const;
  const std::optional<Color>& ownTintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> tint);

  // Touch settings.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

  // Layout.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view when it asked for it, then its subviews likewise.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  // Edge constraints applied to this view's subviews before each layout.
  void addConstraint(std::shared_ptr<EdgeConstraint> constraint);
  void removeConstraint(const EdgeConstraint* constraint);
  const std::vector<std::shared_ptr<EdgeConstraint>>& constraints() const { return constraints_; }

  // Drawing.
  void setNeedsDisplay();
  // Pixels per point of the view's own backing store (a GL layer sizes its pixels by it);
  // 1 until set. Values that are not finite or not positive are ignored.
  double contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(double scale);
  // Draws the view's own content in its bounds coordinates, after the background and
  // before the subviews. Views without content of their own draw nothing.
  virtual void draw(cairo_t* cr, const Rect& bounds);

  // Hit testing, in this view's bounds coordinates.
  virtual bool pointInside(Point point) const;
  // The deepest visible, interactive view under the point (a clipping view ends the search
  // outside its bounds), or null.
  virtual std::shared_ptr<View> hitTest(Point point);
  Point convertPointToView(Point point, const View* view) const;
  Point convertPointFromView(Point point, const View* view) const;
  Rect convertRectToView(const Rect& rect, const View* view) const;
  // From this view's bounds coordinates to its window's (or to the top of its tree).
  AffineTransform transformToWindow() const;

  // Touches not taken by a recogniser arrive here; by default they go on to the
  // superview.
  virtual void touchesBegan(const TouchSet& touches, const TouchEvent& event);
  virtual void touchesMoved(const TouchSet& touches, const TouchEvent& event);
  virtual void touchesEnded(const TouchSet& touches, const TouchEvent& event);
  virtual void touchesCancelled(const TouchSet& touches, const TouchEvent& event);

  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // Keyboard focus.
  virtual bool canBecomeFirstResponder() const { return false; }
  bool isFirstResponder() const;
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();

  // What a script finds the view by when it taps a text ("OK", a tab title), and whether
  // the view takes taps now. Views without a title answer nothing.
  virtual std::optional<std::string> tappableTitle() const { return std::nullopt; }

  // Animations apply their changes at once and record the duration; the completion runs
  // on the next main-loop turn with true.
  static void animate(double duration, const std::function<void()>& changes,
                      std::function<void(bool finished)> completion = {});
  static double lastAnimationDuration();

 protected:
  virtual void layoutSubviews() {}
  // Called after the bounds changed; the default lays the subviews out again when the size
  // changed.
  virtual void boundsDidChange(const Rect& oldBounds);
  virtual void willMoveToSuperview(View*) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window*) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View*) {}
  virtual void willRemoveSubview(View*) {}
  virtual void tintColorDidChange() {}

 private:
  friend class ViewController;
  friend class Window;

  void attachToWindow(Window* window);
  void autoresize(const Size& oldSuperSize, const Size& newSuperSize);
  void noteTintChange();
  // The transform from this view's bounds coordinates to its superview's.
  AffineTransform transformToSuperview() const;
  void removeSubviewAt(std::size_t index);

  View* superview_ = nullptr;
  Window* window_ = nullptr;
  ViewController* controller_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::vector<std::shared_ptr<EdgeConstraint>> constraints_;

  Point center_;
  Rect bounds_;
  AffineTransform transform_;
  int tag_ = 0;
  std::string identifier_;
  bool hidden_ = false;
  double alpha_ = 1;
  Fill background_ = Color{0, 0, 0, 0};
  bool clipsToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_{0, 0, 0, 1};
  std::optional<Color> tintColor_;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  unsigned autoresizingMask_ = kAutoresizeNone;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  double contentScaleFactor_ = 1;
};

}  // namespace platform
