#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>

#include "shared/vxcc/style/StyleContent.h"

class StyleBudget;
struct StyleWalkState;

// Walks a parsed style document into a new StyleContent: the root's sections in a fixed
// order (those that others refer to first), every object's members in jsoncpp's order
// (ascending bytes, which the commit keys rely on), offering each value to its section's
// handler. The walk stops as soon as the budget of what it builds is spent.
class StyleWalker {
 public:
  StyleWalker(uint32_t detailLevel, int32_t displayDensity);
  ~StyleWalker();
  StyleWalker(const StyleWalker&) = delete;
  StyleWalker& operator=(const StyleWalker&) = delete;

  // The content the document builds, with its cost; null once the build passed a cap of
  // its budget, which then says why.
  std::shared_ptr<StyleContent> run(const Json::Value& root);
  const StyleBudget& budget() const;

 private:
  void walk(const Json::Value& value, bool inStyleArray, bool atRoot);
  void walkMember(const Json::Value& object, const std::string& name);
  void lookUpKey(const std::string& name);
  void offer();

  std::unique_ptr<StyleWalkState> state_;
  // The last member named "style" or "attributes".
  std::string styleArrayName_;
};
