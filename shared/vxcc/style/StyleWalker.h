#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>

#include "shared/vxcc/style/StyleContent.h"

// Walks a parsed style document into a new StyleContent.
class StyleWalker {
 public:
  StyleWalker(uint32_t detailLevel, int32_t displayDensity);
  ~StyleWalker();
  StyleWalker(const StyleWalker&) = delete;
  StyleWalker& operator=(const StyleWalker&) = delete;

  std::shared_ptr<const StyleContent> run(const Json::Value& root);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
