/*
 * Draws view trees into cairo contexts. renderView(view, cr) skips hidden or fully transparent
 * views, routes partial alpha through a group, and calls renderContent. renderContent clips, fills
 * the background, calls the view's own draw, recurses into each subview after mapping its
 * coordinate space, and draws the border last. The two Bitmap functions must run on the main
 * thread: they size a bitmap to bounds × scale and set scale and origin, then render. renderWindow
 * also lays out first, paints black underneath, colours the status strip after the bar
 * barUnderStrip finds, and draws the alert layer on top.
 */
#include "platform/ui/toolkit/Rendering.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

// barUnderStrip matches a bar whose top sits at this height in window coordinates, and the strip
// is painted over the top this many points of the window.
constexpr double kStatusStripHeight = 20;

// The border lies inside the bounds; one wider than half the view fills it.
void renderBorder(const View& view, cairo_t* cr) {
  const double width = view.borderWidth();
  if (width <= 0 || view.borderColor().alpha <= 0) {
    return;
  }
  const Rect& bounds = view.bounds();
  // The inset never exceeds half a side. For example, width 10 on 12×40 bounds gives inset 6, so
  // the inner rectangle is 0 wide and the whole view is filled.
  const double inset = std::min({width, bounds.size.width / 2, bounds.size.height / 2});
  // The negated test also rejects NaN and zero or negative sizes.
  if (!(inset > 0)) {
    return;
  }
  setSourceColor(cr, view.borderColor());
  cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
  cairo_rectangle(cr, bounds.origin.x + inset, bounds.origin.y + inset,
                  bounds.size.width - 2 * inset, bounds.size.height - 2 * inset);
  // Even-odd filling paints only the ring between the outer and inner rectangles. Winding is
  // restored afterwards so later fills on this context use the default rule.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void renderContent(View& view, cairo_t* cr) {
  const Rect& bounds = view.bounds();
  // The clip stays in force for the subviews too; renderView's cairo_restore removes it.
  if (view.clipsToBounds()) {
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
  }
  fillRect(cr, bounds, view.backgroundColor(), bounds.origin);
  // The save and restore keep whatever the view's draw sets (source, matrix, clip) from leaking
  // into the subviews.
  cairo_save(cr);
  view.draw(cr, bounds);
  cairo_restore(cr);
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden() || subview->alpha() <= 0) {
      continue;
    }
    cairo_save(cr);
    const Point center = subview->center();
    const Rect& childBounds = subview->bounds();
    // The child's centre goes to the origin, its transform is applied about that point, and then
    // its bounds centre is moved back. For example, centre (100,50) with bounds (0,0,40,20) and
    // identity puts the child's (0,0) at the parent's (80,40).
    cairo_translate(cr, center.x, center.y);
    const AffineTransform& t = subview->transform();
    if (!t.isIdentity()) {
      cairo_matrix_t matrix;
      cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
      cairo_transform(cr, &matrix);
    }
    cairo_translate(cr, -(childBounds.origin.x + childBounds.size.width / 2),
                    -(childBounds.origin.y + childBounds.size.height / 2));
    renderView(*subview, cr);
    cairo_restore(cr);
  }
  // The border is drawn after the subviews, so it lies over them.
  renderBorder(view, cr);
}

// The frontmost visible navigation bar right under the status strip, if any.
const NavigationBar* barUnderStrip(const View& view, const AffineTransform& toWindow) {
  if (view.isHidden() || view.alpha() <= 0) {
    return nullptr;
  }
  const auto& subviews = view.subviews();
  // Later subviews draw on top, so the search walks them in reverse and depth first. A match
  // inside a child wins over this view itself.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    const View& child = **it;
    const Point c = child.center();
    const Rect& b = child.bounds();
    // This composes the same child-to-parent mapping as renderContent, followed by
    // parent-to-window.
    const AffineTransform childToWindow =
        AffineTransform::translation(-(b.origin.x + b.size.width / 2),
                                     -(b.origin.y + b.size.height / 2))
            .concatenating(child.transform())
            .concatenating(AffineTransform::translation(c.x, c.y))
            .concatenating(toWindow);
    if (const auto* found = barUnderStrip(child, childToWindow)) {
      return found;
    }
  }
  if (const auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
    const Rect frame = toWindow.apply(bar->bounds());
    // The match allows half a point of tolerance, and a zero-width bar never matches.
    if (std::fabs(frame.origin.y - kStatusStripHeight) < 0.5 && frame.size.width > 0) {
      return bar;
    }
  }
  return nullptr;
}

}  // namespace

void renderView(View& view, cairo_t* cr) {
  if (view.isHidden() || view.alpha() <= 0) {
    return;
  }
  cairo_save(cr);
  // Below full alpha, the subtree is drawn into a group and painted once, so overlapping children
  // fade as one layer rather than showing through each other.
  if (view.alpha() < 1) {
    cairo_push_group(cr);
    renderContent(view, cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, view.alpha());
  } else {
    renderContent(view, cr);
  }
  cairo_restore(cr);
}

Bitmap renderView(View& view, double scale) {
  requireMainThread("renderView");
  // A NaN, infinite, zero or negative scale becomes 1. The pixel size rounds up, so a width of
  // 100.2 at scale 2 gives 201 pixels.
  if (!std::isfinite(scale) || scale <= 0) {
    scale = 1;
  }
  const Rect bounds = view.bounds();
  Bitmap bitmap(static_cast<int>(std::ceil(bounds.size.width * scale)),
                static_cast<int>(std::ceil(bounds.size.height * scale)));
  cairo_t* cr = cairo_create(bitmap.surface());
  cairo_scale(cr, scale, scale);
  // This translation maps the bounds origin to pixel (0,0).
  cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
  renderView(view, cr);
  cairo_destroy(cr);
  return bitmap;
}

Bitmap renderWindow(Window& window, double scale) {
  requireMainThread("renderWindow");
  if (!std::isfinite(scale) || scale <= 0) {
    scale = 1;
  }
  // Layout runs first so that every frame is current before drawing.
  window.layoutIfNeeded();
  const Rect bounds = window.bounds();
  Bitmap bitmap(static_cast<int>(std::ceil(bounds.size.width * scale)),
                static_cast<int>(std::ceil(bounds.size.height * scale)));
  cairo_t* cr = cairo_create(bitmap.surface());
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
  // A window is opaque: what no view paints is black.
  fillRect(cr, bounds, blackColor());
  // The save and restore drop renderContent's clip before the strip and the alert layer are drawn.
  cairo_save(cr);
  renderContent(window, cr);
  cairo_restore(cr);
  const NavigationBar* bar =
      barUnderStrip(window, AffineTransform::translation(-bounds.origin.x, -bounds.origin.y));
  fillRect(cr, {bounds.origin, {bounds.size.width, kStatusStripHeight}},
           bar != nullptr ? withAlpha(bar->effectiveBarColor(), 1) : blackColor());
  window.alertLayer().draw(cr);
  cairo_destroy(cr);
  return bitmap;
}

}  // namespace platform
