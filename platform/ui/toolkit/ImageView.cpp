/*
 * Draws one shared, immutable image inside the view's bounds. imageRect turns the content mode
 * into a target rectangle, which draw hands to drawImage. Every setter that can change the picture
 * calls setNeedsDisplay. shownImage uses the highlighted image only while the view is highlighted
 * and one is set, and otherwise falls back to the plain image.
 */
#include "platform/ui/toolkit/ImageView.h"

#include <algorithm>

#include "platform/ui/toolkit/Drawing.h"

namespace platform {

ImageView::ImageView() {
  setUserInteractionEnabled(false);
}

// A non-null image sizes the frame to the image at the origin; a null one leaves the default
// frame.
ImageView::ImageView(std::shared_ptr<const Image> image) : image_(std::move(image)) {
  setUserInteractionEnabled(false);
  if (image_) {
    setFrame({{0, 0}, image_->size()});
  }
}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<const Image> image) {
  // Pointers are compared, so setting the same shared image again does not redraw.
  if (image_ != image) {
    image_ = std::move(image);
    setNeedsDisplay();
  }
}

void ImageView::setHighlightedImage(std::shared_ptr<const Image> image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  if (highlighted_ != highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
  }
}

void ImageView::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

std::shared_ptr<const Image> ImageView::shownImage() const {
  return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

Rect ImageView::imageRect() const {
  const auto image = shownImage();
  const Rect& box = bounds();
  // With nothing to show, the whole bounds are returned.
  if (!image || image->isEmpty()) {
    return box;
  }
  const Size size = image->size();
  switch (contentMode_) {
    case ContentMode::ScaleToFill:
      return box;
    case ContentMode::Center:
      // Centre keeps the image's own size, so an image larger than the bounds gets negative
      // offsets and overhangs on both sides.
      return {{box.origin.x + (box.size.width - size.width) / 2, box.origin.y + (box.size.height - size.height) / 2},
              size};
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      const double sx = box.size.width / size.width;
      const double sy = box.size.height / size.height;
      // Fit takes the smaller ratio so the whole image shows; fill takes the larger so no gap
      // remains. For bounds 100×50 and a 200×200 image, sx is 0.5 and sy is 0.25: fit gives 50×50
      // at x 25, and fill gives 100×100 at y −25.
      const double scale = contentMode_ == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const Size fitted{size.width * scale, size.height * scale};
      return {{box.origin.x + (box.size.width - fitted.width) / 2, box.origin.y + (box.size.height - fitted.height) / 2},
              fitted};
    }
  }
  return box;
}

Size ImageView::sizeThatFits(Size) const {
  const auto image = shownImage();
  return image ? image->size() : Size{};
}

void ImageView::draw(cairo_t* cr, const Rect&) {
  const auto image = shownImage();
  if (!image || image->isEmpty()) {
    return;
  }
  drawImage(cr, *image, imageRect(), 1, tintColor(), false);
}

}  // namespace platform
