/*
 * Keeps one process-wide map from layout names to builder functions. Registering an empty builder
 * removes the name, and build runs the named builder with the given owner.
 */
#include "platform/ui/toolkit/Layouts.h"

#include <cstdio>

#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

Layouts& Layouts::shared() {
  static Layouts layouts;
  return layouts;
}

void Layouts::registerLayout(const std::string& name, Builder builder) {
  requireMainThread("Layouts::registerLayout");
  if (builder) {
    builders_[name] = std::move(builder);
  } else {
    builders_.erase(name);
  }
}

bool Layouts::hasLayout(const std::string& name) const {
  return builders_.count(name) != 0;
}

std::shared_ptr<View> Layouts::build(const std::string& name, LayoutOwner* owner) {
  requireMainThread("Layouts::build");
  const auto found = builders_.find(name);
  if (found == builders_.end()) {
    std::fprintf(stderr, "Layouts: no layout named \"%s\"\n", name.c_str());
    return nullptr;
  }
  // The builder is copied before it runs, so a builder that registers or removes layouts cannot
  // destroy itself mid-call.
  const Builder builder = found->second;
  return builder(owner);
}

}  // namespace platform
