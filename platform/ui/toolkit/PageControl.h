#pragma once

#include <optional>

#include "platform/ui/toolkit/Control.h"

namespace platform {

// A row of dots, one per page, the current one highlighted. Its colours fall back to the
// shared appearance, read when it draws. A tap left or right of the current dot moves one
// page that way and reports a value change.
class PageControl : public Control {
 public:
  static constexpr double kHeight = 37;

  PageControl();
  explicit PageControl(const Rect& frame);
  const char* className() const override { return "PageControl"; }

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  // Clamped to the pages.
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  void setPageIndicatorTintColor(std::optional<Color> color);
  void setCurrentPageIndicatorTintColor(std::optional<Color> color);
  Color effectivePageIndicatorTintColor() const;
  Color effectiveCurrentPageIndicatorTintColor() const;
  // The centre of dot `page` in bounds coordinates.
  Point dotCenter(int page) const;

  void draw(cairo_t* cr, const Rect& bounds) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> indicator_;
  std::optional<Color> currentIndicator_;
};

}  // namespace platform
