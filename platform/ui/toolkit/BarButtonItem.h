#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/toolkit/Image.h"

namespace platform {

class Button;
class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };

// A button of a navigation bar or toolbar: a title (in bold when done) with an action, or
// a custom view that handles its own touches.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {});
  BarButtonItem(std::shared_ptr<const Image> image, BarButtonItemStyle style, Action action = {});
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style);
  const std::shared_ptr<const Image>& image() const { return image_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  void setAction(Action action) { action_ = std::move(action); }
  const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> tint);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // The view a bar shows for the item: its custom view, or a system button made on first
  // use that runs the action.
  std::shared_ptr<View> view();
  // Runs the action as a tap would.
  void trigger();

 private:
  void refresh();

  std::string title_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::shared_ptr<const Image> image_;
  std::shared_ptr<View> customView_;
  std::shared_ptr<Button> button_;
  Action action_;
  bool enabled_ = true;
  std::optional<Color> tint_;
  int tag_ = 0;
};

}  // namespace platform
