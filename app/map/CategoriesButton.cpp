/*
 * Builds the categories button as a custom button framed 8 points wider than its picture, with the
 * picture right-aligned in that frame; a missing picture gives an 8 by 0 frame.
 */
#include "app/map/CategoriesButton.h"

#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Image.h"

namespace {

constexpr double kCategoriesButtonPadding = 8;

}  // namespace

std::shared_ptr<platform::Button> makeCategoriesButton() {
  const auto image = platform::Image::named("categoriesbutton.png");
  const platform::Size size = image != nullptr ? image->size() : platform::Size{};
  auto button = std::make_shared<platform::Button>(
      platform::Button::Type::Custom,
      platform::Rect{{0, 0}, {size.width + kCategoriesButtonPadding, size.height}});
  button->setImage(image);
  button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Right);
  return button;
}
