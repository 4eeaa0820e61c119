#include "shared/vxcc/style/StyleWalker.h"

struct StyleWalker::State {
  uint32_t detailLevel;
  int32_t displayDensity;
};

StyleWalker::StyleWalker(uint32_t detailLevel, int32_t displayDensity)
    : state_(std::make_unique<State>(State{detailLevel, displayDensity})) {}

StyleWalker::~StyleWalker() = default;

std::shared_ptr<const StyleContent> StyleWalker::run(const Json::Value&) {
  return std::make_shared<StyleContent>();
}
