/*
 * Drives the conversion of a parsed style document. walk visits every value depth first and offers
 * each one to the handler of its root section before descending, after lookUpKey has set the
 * section, section, element and property keys from the member name that led to it. The keys, the
 * current value and the array counter all live in one StyleWalkState that the handlers share.
 * After every element of a style or attributes array the entry is committed. Once the walk ends,
 * run builds the zoom tables, and only if the budget held does it log diagnostics and record the
 * cost.
 */
#include "shared/vxcc/style/StyleWalker.h"

#include "shared/vxcc/style/StyleKeyMaps.h"
#include "shared/vxcc/style/StyleSectionHandlers.h"
#include "shared/vxcc/style/StyleWalkState.h"

int StyleWalkState::takeArrayLevel(int levelCount) {
  if (countdown <= 0) {
    return -1;
  }
  // There is one shared counter. With levelCount 4 and an array of 6, the first two elements give
  // -2 and the rest give levels 0 to 3; an array of 2 gives levels 2 and 3, filling the last
  // levels.
  const int64_t level = levelCount - countdown;
  --countdown;
  return level < 0 ? -2 : static_cast<int>(level);
}

int StyleWalkState::takeArrayPosition() {
  if (countdown <= 0) {
    return -1;
  }
  const int64_t position = arrayLength - countdown;
  --countdown;
  return static_cast<int>(position);
}

void StyleWalkState::startArray(const Json::Value& array) {
  // This is set when a handler is offered the array itself, which walk does before its elements,
  // so the count starts at the first element; a later array restarts it.
  countdown = array.size();
  arrayLength = countdown;
}

StyleWalker::StyleWalker(uint32_t detailLevel, int32_t displayDensity)
    : state_(std::make_unique<StyleWalkState>(detailLevel, displayDensity)) {}

StyleWalker::~StyleWalker() = default;

std::shared_ptr<StyleContent> StyleWalker::run(const Json::Value& root) {
  walk(root, false, true);
  StyleContent& content = *state_->content;
  StyleBudget& budget = state_->budget;
  // The tables are built before the budget test because they draw on the budget too.
  buildZoomTables(content, budget);
  if (budget.exceeded()) {
    return nullptr;
  }
  // Diagnostics and cost are produced only for a build that stayed within the budget.
  logResourceDiagnostics(content);
  logMapSettingsDiagnostics(content);
  logCityDiagnostics(content);
  content.cost.records = budget.records();
  content.cost.bytes = budget.bytes();
  return state_->content;
}

const StyleBudget& StyleWalker::budget() const {
  return state_->budget;
}

void StyleWalker::offer() {
  StyleWalkState& state = *state_;
  switch (state.section) {
    case StyleKeys::kAttributes:
    case StyleKeys::kStyle:
      handleStyleEntry(state);
      break;
    case StyleKeys::kZoom:
      handleZoom(state);
      break;
    case StyleKeys::kWorld:
      handleWorld(state);
      break;
    case StyleKeys::kNavigation:
      handleNavigation(state);
      break;
    case StyleKeys::kBadges:
      handleBadges(state);
      break;
    case StyleKeys::kCluster:
      handleCluster(state);
      break;
    case StyleKeys::kCity:
      // A city value is offered to both handlers, so city members also feed the navigation
      // settings.
      handleCity(state);
      handleNavigation(state);
      break;
    case StyleKeys::kTextures:
      handleTextures(state);
      break;
    case StyleKeys::kTraffic:
      handleTraffic(state);
      break;
    case StyleKeys::kFonts:
      handleFonts(state);
      break;
    case StyleKeys::kCategories:
      handleCategories(state);
      break;
    default:
      break;
  }
}

void StyleWalker::walk(const Json::Value& value, bool inStyleArray, bool atRoot) {
  if (state_->budget.exceeded()) {
    return;
  }
  // The value is offered before its children, so a handler sees an array or object as a whole
  // before its elements and members.
  state_->value = &value;
  offer();
  if (value.isArray()) {
    for (const Json::Value& element : value) {
      walk(element, inStyleArray, false);
      // The budget is checked after each element, so a spent budget stops the walk mid-array
      // without committing that element.
      if (state_->budget.exceeded()) {
        return;
      }
      // Each element of a style or attributes array is one entry; commitStyleEntry runs after its
      // whole subtree has been offered.
      if (inStyleArray && (styleArrayName_ == "style" || styleArrayName_ == "attributes")) {
        commitStyleEntry(*state_);
      }
    }
  } else if (value.isObject()) {
    if (atRoot) {
      // At the root only the sections that rootOrder names are walked, in that order; other root
      // members are never offered.
      for (int index = 0; index < StyleKeys::kRootSectionCount; ++index) {
        walkMember(value, StyleKeys::rootOrder()[index]);
      }
    } else {
      for (const std::string& name : value.getMemberNames()) {
        walkMember(value, name);
      }
    }
  }
}

void StyleWalker::walkMember(const Json::Value& object, const std::string& name) {
  const bool styleArray = name == "style" || name == "attributes";
  if (styleArray) {
    styleArrayName_ = name;
  }
  lookUpKey(name);
  const Json::Value* member = object.find(name.data(), name.data() + name.size());
  static const Json::Value kNull;
  // An absent member is still walked as a null value, so its handler is offered it once with the
  // keys of that name set.
  walk(member == nullptr ? kNull : *member, styleArray, false);
}

void StyleWalker::lookUpKey(const std::string& name) {
  // A name may appear in several maps; each match sets its key and clears the finer ones. Keys
  // persist after the member is done, and a name that matches nothing leaves them as they were, so
  // its value is offered under the last recognised names.
  StyleWalkState& state = *state_;
  if (const auto found = StyleKeys::sections().find(name); found != StyleKeys::sections().end()) {
    state.section = found->second;
    state.sectionKey = StyleKeys::kNoSectionKey;
    state.elementKey = StyleKeys::kNoElementKey;
    state.propertyKey = StyleKeys::kNoPropertyKey;
  }
  if (const auto found = StyleKeys::sectionKeys().find(name);
      found != StyleKeys::sectionKeys().end()) {
    state.sectionKey = found->second;
    state.elementKey = StyleKeys::kNoElementKey;
    state.propertyKey = StyleKeys::kNoPropertyKey;
  }
  if (const auto found = StyleKeys::elementKeys().find(name);
      found != StyleKeys::elementKeys().end()) {
    state.elementKey = found->second;
    state.propertyKey = StyleKeys::kNoPropertyKey;
  }
  if (const auto found = StyleKeys::propertyKeys().find(name);
      found != StyleKeys::propertyKeys().end()) {
    state.propertyKey = found->second;
  }
}
