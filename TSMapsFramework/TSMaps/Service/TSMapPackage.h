#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

// One installed offline map package.
class TSMapPackage {
 public:
  static std::shared_ptr<TSMapPackage> mapPackage() { return std::make_shared<TSMapPackage>(); }

  // The package code it was installed under.
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Its map data version, in decimal.
  const std::string& version() const { return version_; }
  void setVersion(std::string version) { version_ = std::move(version); }
  // Bytes, as the engine reports them; -1 until known.
  int64_t size() const { return size_; }
  void setSize(int64_t size) { size_ = size; }

  std::string description() const {
    return tsFormat("TSMapPackage : %s, version: %s, size:%lld", name_.c_str(), version_.c_str(),
                    static_cast<long long>(size_));
  }

 private:
  std::string name_;
  std::string version_;
  int64_t size_ = -1;
};
