/*
 * Edge constraints that set one edge of a view from a constant, optionally offset by an edge of
 * another view. make creates a constraint and activates it. Activation installs it on the view
 * returned by host, which calls apply during layout. installedOn_ is a raw pointer to that host.
 * remove asks the host to drop the constraint, after which setActive does nothing.
 */
#include "platform/ui/toolkit/EdgeConstraint.h"

#include <algorithm>

#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

EdgeConstraint::EdgeConstraint(std::shared_ptr<View> first, Edge firstEdge, std::shared_ptr<View> second,
                               Edge secondEdge, double constant)
    : first_(std::move(first)), firstEdge_(firstEdge), second_(std::move(second)), secondEdge_(secondEdge),
      constant_(constant) {}

std::shared_ptr<EdgeConstraint> EdgeConstraint::make(std::shared_ptr<View> first, Edge firstEdge,
                                                     std::shared_ptr<View> second, Edge secondEdge, double constant) {
  auto constraint = std::make_shared<EdgeConstraint>(std::move(first), firstEdge, std::move(second), secondEdge,
                                                     constant);
  constraint->activate();
  return constraint;
}

// Returns the first view's superview, or the nearest ancestor of it that also contains the second
// view. Returns nullptr when the first view has no superview or no such ancestor exists.
View* EdgeConstraint::host() const {
  auto first = first_.lock();
  if (!first || first->superview() == nullptr) {
    return nullptr;
  }
  auto second = second_.lock();
  if (!second) {
    return first->superview();
  }
  for (View* candidate = first->superview(); candidate != nullptr; candidate = candidate->superview()) {
    if (second->isDescendantOf(candidate)) {
      return candidate;
    }
  }
  return nullptr;
}

void EdgeConstraint::install() {
  // Installs at most once; the host is not recomputed when the views later move to other
  // superviews.
  if (installedOn_ != nullptr) {
    return;
  }
  // When no host is found, the constraint stays uninstalled and a later setActive(true) tries
  // again.
  installedOn_ = host();
  if (installedOn_ != nullptr) {
    installedOn_->addConstraint(shared_from_this());
  }
}

void EdgeConstraint::setActive(bool active) {
  if (removed_) {
    return;
  }
  // Deactivating keeps the constraint installed, and apply then skips it.
  active_ = active;
  if (active) {
    install();
  }
  if (installedOn_ != nullptr) {
    installedOn_->setNeedsLayout();
  }
}

void EdgeConstraint::remove() {
  if (removed_) {
    return;
  }
  removed_ = true;
  active_ = false;
  if (installedOn_ != nullptr) {
    // Holds a reference so that the host releasing its pointer cannot destroy the constraint in
    // the middle of this call.
    auto keep = weak_from_this().lock();
    installedOn_->removeConstraint(this);
    installedOn_ = nullptr;
  }
}

void EdgeConstraint::setConstant(double constant) {
  constant_ = constant;
  if (installedOn_ != nullptr) {
    installedOn_->setNeedsLayout();
  }
}

void EdgeConstraint::apply() {
  auto first = first_.lock();
  if (!active_ || !first || first->superview() == nullptr) {
    return;
  }
  View* parent = first->superview();
  // Without a second view, the target is the constant alone, in the superview's coordinates.
  double target = constant_;
  if (auto second = second_.lock()) {
    // The other edge in the first view's superview coordinates.
    const Rect other = second->superview() == nullptr
                           ? Rect{{0, 0}, second->bounds().size}
                           : second->superview()->convertRectToView(second->frame(), parent);
    switch (secondEdge_) {
      case Edge::Left:
        target += minX(other);
        break;
      case Edge::Right:
        target += maxX(other);
        break;
      case Edge::Top:
        target += minY(other);
        break;
      case Edge::Bottom:
        target += maxY(other);
        break;
    }
    // When the second view is the superview, its frame is in the grandparent's space, so the
    // target is taken from its bounds instead. With a bounds width of 300 and a constant of -20,
    // Right gives 280.
    if (second.get() == parent) {
      // The superview's own edges are its bounds.
      const Rect own = parent->bounds();
      target = constant_ + (secondEdge_ == Edge::Left ? minX(own)
                            : secondEdge_ == Edge::Right ? maxX(own)
                            : secondEdge_ == Edge::Top   ? minY(own)
                                                         : maxY(own));
    }
  }
  Rect frame = first->frame();
  switch (firstEdge_) {
    // Moving the left or top edge keeps the opposite edge in place. A frame at x 10 with width 100
    // and a target of 30 becomes x 30 with width 80.
    case Edge::Left: {
      const double right = maxX(frame);
      frame.origin.x = target;
      frame.size.width = std::max(0.0, right - target);
      break;
    }
    // Right and bottom change only the size, clamped at 0. A target of 5 with an origin of 10
    // gives a width of 0.
    case Edge::Right:
      frame.size.width = std::max(0.0, target - frame.origin.x);
      break;
    case Edge::Top: {
      const double bottom = maxY(frame);
      frame.origin.y = target;
      frame.size.height = std::max(0.0, bottom - target);
      break;
    }
    case Edge::Bottom:
      frame.size.height = std::max(0.0, target - frame.origin.y);
      break;
  }
  first->setFrame(frame);
}

}  // namespace platform
