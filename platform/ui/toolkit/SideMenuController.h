#pragma once

#include <memory>

#include "platform/ui/toolkit/PanGestureRecognizer.h"
#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {

class SideMenuController;

class SideMenuDelegate {
 public:
  virtual ~SideMenuDelegate() = default;
  virtual void sideMenuDidHideLeft(SideMenuController&) {}
};

// A main controller over a left one (and optionally a right one). Revealing the left side
// slides the main view 260 points to the right; a tap on the strip of the main view still
// visible, or a leftward pan, slides it back and tells the weak delegate that the left
// side was hidden.
class SideMenuController : public ViewController {
 public:
  static constexpr double kRevealWidth = 260;
  static constexpr double kSlideDuration = 0.25;

  SideMenuController(std::shared_ptr<ViewController> main, std::shared_ptr<ViewController> left,
                     std::shared_ptr<ViewController> right = nullptr);
  const char* className() const override { return "SideMenuController"; }

  const std::shared_ptr<ViewController>& mainViewController() const { return main_; }
  const std::shared_ptr<ViewController>& leftViewController() const { return left_; }
  void setLeftViewController(std::shared_ptr<ViewController> left);
  const std::shared_ptr<ViewController>& rightViewController() const { return right_; }
  void setRightViewController(std::shared_ptr<ViewController> right);
  void setDelegate(std::weak_ptr<SideMenuDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isLeftRevealed() const { return revealed_; }
  void revealLeft(bool animated);
  void showMain(bool animated);

  void viewWillLayoutSubviews() override;

 protected:
  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  void closeByGesture();
  void placeMain();

  std::shared_ptr<ViewController> main_;
  std::shared_ptr<ViewController> left_;
  std::shared_ptr<ViewController> right_;
  std::weak_ptr<SideMenuDelegate> delegate_;
  bool revealed_ = false;
  // Over the main view while the left side shows: takes the closing tap and pan.
  std::shared_ptr<View> shield_;
};

}  // namespace platform
