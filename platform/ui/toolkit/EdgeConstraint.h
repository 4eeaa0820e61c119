#pragma once

#include <memory>

namespace platform {

class View;

enum class Edge { Left, Right, Top, Bottom };

// "first's edge = second's edge + constant", applied when the view it is installed on
// lays out (no solver: each active constraint moves one edge of its first view, keeping
// the opposite edge where it is). Inactive constraints stay installed and do nothing;
// removed ones are gone for good.
class EdgeConstraint : public std::enable_shared_from_this<EdgeConstraint> {
 public:
  // `second` may be null: the edge then follows the constant alone.
  EdgeConstraint(std::shared_ptr<View> first, Edge firstEdge, std::shared_ptr<View> second, Edge secondEdge,
                 double constant = 0);

  // Installs the constraint on the nearest common ancestor of its views and activates it.
  static std::shared_ptr<EdgeConstraint> make(std::shared_ptr<View> first, Edge firstEdge,
                                               std::shared_ptr<View> second, Edge secondEdge, double constant = 0);

  bool isActive() const { return active_; }
  void setActive(bool active);
  void activate() { setActive(true); }
  void deactivate() { setActive(false); }
  // Takes the constraint off its view; it cannot be activated again.
  void remove();
  bool isRemoved() const { return removed_; }

  double constant() const { return constant_; }
  void setConstant(double constant);

  // Moves the edge; called by the view it is installed on.
  void apply();

 private:
  void install();
  View* host() const;

  std::weak_ptr<View> first_;
  Edge firstEdge_;
  std::weak_ptr<View> second_;
  Edge secondEdge_;
  double constant_;
  bool active_ = false;
  bool removed_ = false;
  View* installedOn_ = nullptr;
};

}  // namespace platform
