#pragma once

#include <memory>
#include <string>

// One parent of a search result or map place: its street, city, state or country.
class TSSearchResultParent {
 public:
  static std::shared_ptr<TSSearchResultParent> emptySearchResultParent();
  static std::shared_ptr<TSSearchResultParent> searchResultParentWithIndex(int index, int type,
                                                                           std::string name);

  int parentIndex() const { return parentIndex_; }
  void setParentIndex(int index) { parentIndex_ = index; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  std::string description() const;

 private:
  int parentIndex_ = 0;
  int type_ = 0;
  std::string name_;
};
