#pragma once

#include <string>

// What an annotation shows in place of a built-in icon. Annotations whose views share a
// reuse identifier share one rendered image. The view it pictures comes with the map
// view.
class TSAnnotationView {
 public:
  explicit TSAnnotationView(std::string reuseIdentifier)
      : reuseIdentifier_(std::move(reuseIdentifier)) {}

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

 private:
  const std::string reuseIdentifier_;
};
