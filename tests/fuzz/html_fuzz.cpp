// The web view's HTML path over any bytes: the parse within its budget, the tree measured
// and written back within the limits, the check read of that markup, layout at 320 points
// and drawing at scale 2. A document is shown whole, truncated or as plain text, or refused
// with a short error in its place; never a crash, and never past the heap bound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/web/PreparedPages.h"
#include "platform/ui/web/WebSandbox.h"
#include "platform/ui/web/WebView.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::MainLoop::bindToCurrentThread();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every input is judged anew, not from what an earlier one left.
  platform::PreparedPages::shared().clear();
  auto web = std::make_shared<platform::WebView>(platform::Rect{{0, 0}, {320, 200}});
  // No files: sub-resources are refused like network ones.
  web->setSandbox(platform::WebSandbox(std::vector<std::filesystem::path>{}));
  web->loadHTMLString(std::string(reinterpret_cast<const char*>(data), size), "file:///bundle/page.html");
  web->layoutIfNeeded();
  platform::renderView(*web, 2);
  web->links();
  web->documentText();
  while (platform::MainLoop::runOnce() > 0) {
  }
  return 0;
}
