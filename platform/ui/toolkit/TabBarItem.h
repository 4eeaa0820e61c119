#pragma once

#include <memory>
#include <string>

#include "platform/ui/toolkit/Image.h"

namespace platform {

class View;

// One item of a tab bar: a title, a picture (and one for the selected state) and a tag.
class TabBarItem {
 public:
  TabBarItem(std::string title = {}, std::shared_ptr<const Image> image = nullptr, int tag = 0);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  const std::shared_ptr<const Image>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<const Image> image);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // The bar showing this item is told of every change.
  void setHost(std::weak_ptr<View> bar) { host_ = std::move(bar); }

 private:
  void changed();

  std::string title_;
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> selectedImage_;
  int tag_;
  bool enabled_ = true;
  std::weak_ptr<View> host_;
};

}  // namespace platform
