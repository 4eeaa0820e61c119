#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/web/WebPageReport.h"

namespace platform::testing {

// A page a hostile content server could write, aimed at one cost of the web view, at the
// size that once froze or ended the program; and how the view shows it (with time budgets
// no test races against).
struct HostilePage {
  std::string name;
  std::string html;
  WebPageOutcome outcome;
};

// The pages. The last refers to pictures beside it, written by writeHostilePictures: twenty
// addresses of one 8192 x 4096 JPEG (128 MiB decoded, past the page's budget), and twenty
// of one kSmallPictureSide square JPEG, each with its own query.
std::vector<HostilePage> hostilePages();

constexpr int kSmallPictureSide = 64;
void writeHostilePictures(const std::filesystem::path& folder);

}  // namespace platform::testing
