#pragma once

#include <memory>

#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

// Shows one picture, fitted to the bounds by the content mode. It takes no touches by
// default. A picture drawn elsewhere (a map's bitmap) can be handed over as it is.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(std::shared_ptr<const Image> image);
  explicit ImageView(const Rect& frame);
  const char* className() const override { return "ImageView"; }

  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  const std::shared_ptr<const Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<const Image> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);

  // Where the picture lands in the bounds for the content mode.
  Rect imageRect() const;
  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 private:
  std::shared_ptr<const Image> shownImage() const;

  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> highlightedImage_;
  bool highlighted_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace platform
