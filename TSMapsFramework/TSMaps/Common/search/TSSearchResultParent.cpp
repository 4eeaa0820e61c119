/*
 * Builds search-result parents and prints them.
 */
#include "TSMapsFramework/TSMaps/Common/search/TSSearchResultParent.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::shared_ptr<TSSearchResultParent> TSSearchResultParent::emptySearchResultParent() {
  return std::make_shared<TSSearchResultParent>();
}

// Starts from an empty parent and fills index, type and name directly, moving the name in. No
// range is checked, so any index or type is stored as given.
std::shared_ptr<TSSearchResultParent> TSSearchResultParent::searchResultParentWithIndex(
    int index, int type, std::string name) {
  auto parent = emptySearchResultParent();
  parent->parentIndex_ = index;
  parent->type_ = type;
  parent->name_ = std::move(name);
  return parent;
}

// Ends with a newline, so several parents' descriptions join one per line.
std::string TSSearchResultParent::description() const {
  return tsFormat("Parent index: %d ; Parent type: %ld ; Parent name: %s  ;\n", parentIndex_,
                  static_cast<long>(type_), name_.c_str());
}
