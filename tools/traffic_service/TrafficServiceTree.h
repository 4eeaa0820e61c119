#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/standin/rule.h"

namespace standin {

// The answers of the traffic service tree (see TrafficService.h) in one situation, before
// any content coding: a tile answer for a path after "/Traffic/2.0/", the custom traffic
// file for "modtraffic-V.txt". Paths that are neither get 404; numbers must be decimal, so
// no path leaves the tree.
class TrafficServiceTree {
 public:
  TrafficServiceTree(std::filesystem::path root, std::string situation)
      : root_(std::move(root)), situation_(std::move(situation)) {}

  Rule tileAnswer(std::string_view tilePath) const;
  Rule customFile(std::string_view fileName) const;

 private:
  std::filesystem::path root_;
  std::string situation_;
};

}  // namespace standin
