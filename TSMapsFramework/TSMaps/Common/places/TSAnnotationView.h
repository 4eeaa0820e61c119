#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform {
class View;
}

// What an annotation shows in place of a built-in icon: the picture of a toolkit view.
// Annotations whose views share a reuse identifier share one rendered image.
class TSAnnotationView {
 public:
  TSAnnotationView(std::shared_ptr<platform::View> view, std::string reuseIdentifier)
      : view_(std::move(view)), reuseIdentifier_(std::move(reuseIdentifier)) {}

  const std::shared_ptr<platform::View>& view() const { return view_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

 private:
  const std::shared_ptr<platform::View> view_;
  const std::string reuseIdentifier_;
};
