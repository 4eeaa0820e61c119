#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/DataManager.h"

namespace platform {
class ViewController;
}

// Makes the article pages a tap on a map callout opens: the pages of `spots`, opened at
// `spot`, for `activity`. The screens attach one to the map screen; the map screen pushes
// what it makes.
class ArticlePagerMaker {
 public:
  virtual ~ArticlePagerMaker() = default;
  virtual std::shared_ptr<platform::ViewController> makeArticlePager(
      std::vector<Spot> spots, Spot spot, std::optional<Activity> activity) = 0;
};
