#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

class View;

// Whoever a layout fills outlets of: a controller, a cell's owner. Builders find their
// owner's concrete type with dynamic_cast.
class LayoutOwner {
 public:
  virtual ~LayoutOwner() = default;
};

// The interface descriptions, built in code: a registry from a layout name to a builder
// that makes the views (answering the top one) and fills the owner's outlets. Main thread
// only.
class Layouts {
 public:
  using Builder = std::function<std::shared_ptr<View>(LayoutOwner* owner)>;

  static Layouts& shared();

  // Replaces any builder of that name.
  void registerLayout(const std::string& name, Builder builder);
  bool hasLayout(const std::string& name) const;
  // The views of the layout; nothing (and a log line) for an unknown name.
  std::shared_ptr<View> build(const std::string& name, LayoutOwner* owner);

 private:
  std::map<std::string, Builder> builders_;
};

}  // namespace platform
