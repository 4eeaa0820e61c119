#pragma once

#include "platform/ui/toolkit/Label.h"

// A label whose text has a white outline of one point around its own colour. Only the
// outline casts the label's shadow.
class TSOutlinedLabel : public platform::Label {
 public:
  using platform::Label::Label;
  const char* className() const override { return "TSOutlinedLabel"; }

 protected:
  void drawTextInRect(cairo_t* cr, const platform::Rect& rect) override;
};
