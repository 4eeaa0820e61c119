/*
 * Lays out and draws one table row: a content view holding a text label, an optional custom
 * accessory view or a drawn chevron or checkmark, and, while editing, a delete control at the left
 * and an optional confirmation button at the right. Setters only record state and request layout
 * or display. layoutSubviews then derives every frame from the bounds, editing_ and which
 * accessory is present, and draw paints the selection, the separator and the built-in accessory.
 * The delete control and the confirmation button are created on first need and reused afterwards,
 * with their single action replaced on each call.
 */
#include "platform/ui/toolkit/TableViewCell.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/GeometryFunctions.h"

namespace platform {

namespace {

constexpr double kTextInset = 15;
constexpr double kAccessoryMargin = 15;
// Both layoutSubviews and draw use this width, so the space reserved for the drawn accessory
// matches where it is painted.
constexpr double kBuiltInAccessoryWidth = 8;
constexpr Color kSelectionColor = rgb(217, 217, 217);
constexpr Color kSeparatorColor = rgb(200, 199, 204);
constexpr Color kAccessoryColor = rgb(199, 199, 204);
constexpr Color kDeleteColor = rgb(255, 59, 48);

// A function-local static, so every cell shares one image rendered once. At scale 2 the bitmap is
// 44 by 44 pixels for a 22-point control: a radius-10 disc centred at (11, 11) with a 12 by 2 bar
// whose vertical centre is 10 + 1 = 11.
std::shared_ptr<const Image> deleteControlImage() {
  static const std::shared_ptr<const Image> image = [] {
    constexpr double kScale = 2;
    Bitmap bitmap(static_cast<int>(22 * kScale), static_cast<int>(22 * kScale));
    cairo_t* cr = cairo_create(bitmap.surface());
    cairo_scale(cr, kScale, kScale);
    cairo_arc(cr, 11, 11, 10, 0, 2 * M_PI);
    setSourceColor(cr, kDeleteColor);
    cairo_fill(cr);
    fillRect(cr, {{5, 10}, {12, 2}}, whiteColor());
    cairo_destroy(cr);
    return Image::fromBitmap(bitmap, kScale);
  }();
  return image;
}

}  // namespace

// The label lives inside contentView_, so its frame is relative to the content view's bounds and
// not to the cell's.
TableViewCell::TableViewCell(std::string reuseIdentifier)
    : View(Rect{{0, 0}, {320, 44}}),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>()),
      textLabel_(std::make_shared<Label>()) {
  setBackgroundColor(whiteColor());
  addSubview(contentView_);
  contentView_->addSubview(textLabel_);
  textLabel_->setFont(Font::system(18));
}

void TableViewCell::prepareForReuse() {
  setHighlighted(false);
  setSelected(false);
  // A confirmation left from the previous row must not carry over. The delete control is left
  // alone because the table sets it again through setEditing.
  hideDeleteConfirmation();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  // The old accessory is detached first so two accessories never stay subviews at once; a null
  // view simply removes the current one.
  if (accessoryView_) {
    accessoryView_->removeFromSuperview();
  }
  accessoryView_ = std::move(view);
  if (accessoryView_) {
    addSubview(accessoryView_);
  }
  setNeedsLayout();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  setNeedsDisplay();
}

// The animated flag is ignored, and a redraw is requested only when the value actually changes.
void TableViewCell::setHighlighted(bool highlighted, bool) {
  if (highlighted_ != highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
  }
}

void TableViewCell::setSelected(bool selected, bool) {
  if (selected_ != selected) {
    selected_ = selected;
    setNeedsDisplay();
  }
}

// Leaving editing also hides the confirmation. The delete control is kept afterwards and only
// hidden, so later calls reuse it.
void TableViewCell::setEditing(bool editing, bool showsDeleteControl, std::function<void()> onDeleteControl) {
  editing_ = editing;
  if (editing && showsDeleteControl) {
    if (!deleteControl_) {
      deleteControl_ = std::make_shared<Button>(Button::Type::Custom);
      deleteControl_->setImage(deleteControlImage());
      addSubview(deleteControl_);
    }
    // Clearing the old action first keeps repeated calls from stacking callbacks. A null callback
    // makes the tap do nothing.
    deleteControl_->removeAllActions();
    deleteControl_->addAction(kControlEventTouchUpInside, [onDeleteControl](Control&) {
      if (onDeleteControl) {
        onDeleteControl();
      }
    });
    deleteControl_->setHidden(false);
  } else if (deleteControl_) {
    deleteControl_->setHidden(true);
  }
  if (!editing) {
    hideDeleteConfirmation();
  }
  setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onConfirm) {
  if (!confirmation_) {
    confirmation_ = std::make_shared<Button>(Button::Type::Custom);
    confirmation_->setBackgroundColor(kDeleteColor);
    confirmation_->setTitleColor(whiteColor());
  }
  confirmation_->setTitle(title);
  confirmation_->removeAllActions();
  confirmation_->addAction(kControlEventTouchUpInside, [onConfirm](Control&) {
    if (onConfirm) {
      onConfirm();
    }
  });
  // The superview check stops a second call from adding the button again; it lets the call just
  // update the title and action.
  if (confirmation_->superview() != this) {
    addSubview(confirmation_);
  }
  setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
  // The superview check makes repeated calls harmless, and layout is requested only when the
  // button was really removed.
  if (confirmation_ && confirmation_->superview() == this) {
    confirmation_->removeFromSuperview();
    setNeedsLayout();
  }
}

void TableViewCell::setShowsSeparator(bool shows) {
  if (showsSeparator_ != shows) {
    showsSeparator_ = shows;
    setNeedsDisplay();
  }
}

// left and right narrow from the bounds toward the content frame. For a 320 by 44 cell in editing
// mode, left becomes 38 and the delete control sits at (8, 11). A built-in accessory outside
// editing takes 15 + 8 = 23 points, so right becomes 297.
void TableViewCell::layoutSubviews() {
  const Rect box = bounds();
  double left = box.origin.x;
  double right = maxX(box);
  if (editing_) {
    left += kEditingIndent;
    if (deleteControl_ && !deleteControl_->isHidden()) {
      deleteControl_->setFrame({{box.origin.x + 8, box.origin.y + (box.size.height - 22) / 2}, {22, 22}});
    }
  }
  if (accessoryView_) {
    const Size size = accessoryView_->frame().size;
    // A custom accessory keeps its own size and is hidden while editing, and then its space is not
    // reserved.
    accessoryView_->setFrame({{right - kAccessoryMargin - size.width, box.origin.y + (box.size.height - size.height) / 2}, size});
    accessoryView_->setHidden(editing_);
    if (!editing_) {
      right -= kAccessoryMargin + size.width;
    }
  } else if (accessoryType_ != TableViewCellAccessoryType::None && !editing_) {
    right -= kAccessoryMargin + kBuiltInAccessoryWidth;
  }
  if (confirmation_ && confirmation_->superview() == this) {
    // Width is the title's single-line width rounded up plus 30 points of padding. For a
    // 51.3-point title that is 52 + 30 = 82, so on a 320-wide cell the button starts at x = 238.
    // It overlays the right edge without narrowing the content view.
    const double width = std::ceil(confirmation_->titleLabel().font().sizeOfLine(confirmation_->currentTitle()).width) + 30;
    confirmation_->setFrame({{maxX(box) - width, box.origin.y}, {width, box.size.height}});
    bringSubviewToFront(confirmation_.get());
  }
  // The width is clamped at zero so a narrow cell with a large indent and accessory cannot produce
  // a negative frame.
  contentView_->setFrame({{left, box.origin.y}, {std::max(0.0, right - left), box.size.height}});
  const Rect content = contentView_->bounds();
  textLabel_->setFrame({{kTextInset, 0}, {std::max(0.0, content.size.width - kTextInset), content.size.height}});
}

// The grey fill covers both highlighted and selected states unless the style is None. The
// separator is a 0.5-point line along the bottom edge, indented by the text inset.
void TableViewCell::draw(cairo_t* cr, const Rect& bounds) {
  if ((highlighted_ || selected_) && selectionStyle_ != TableViewCellSelectionStyle::None) {
    fillRect(cr, bounds, kSelectionColor);
  }
  if (showsSeparator_) {
    fillRect(cr, {{bounds.origin.x + kTextInset, maxY(bounds) - 0.5}, {bounds.size.width - kTextInset, 0.5}},
             kSeparatorColor);
  }
  // This matches layoutSubviews: the built-in accessory is drawn only when no custom view exists
  // and the cell is not editing.
  if (accessoryView_ || editing_ || accessoryType_ == TableViewCellAccessoryType::None) {
    return;
  }
  const double x = maxX(bounds) - kAccessoryMargin - kBuiltInAccessoryWidth;
  const double y = midY(bounds);
  // Saving and restoring keeps the line width and round caps from leaking into later drawing on
  // the same context.
  cairo_save(cr);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The chevron in accessory grey spans x + 1 to x + 7.5 and is 13 points tall. Otherwise a
  // checkmark is stroked in the tint colour.
  if (accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator) {
    setSourceColor(cr, kAccessoryColor);
    cairo_move_to(cr, x + 1, y - 6.5);
    cairo_line_to(cr, x + 7.5, y);
    cairo_line_to(cr, x + 1, y + 6.5);
  } else {
    setSourceColor(cr, tintColor());
    cairo_move_to(cr, x - 6, y);
    cairo_line_to(cr, x, y + 6);
    cairo_line_to(cr, x + 8, y - 6);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace platform
