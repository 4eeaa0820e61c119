// The web view's HTML path over any bytes: the scans, parsing, layout at 320 points and
// drawing at scale 2. A document is refused or shown, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/web/WebSandbox.h"
#include "platform/ui/web/WebView.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::MainLoop::bindToCurrentThread();
  // No files: sub-resources are refused like network ones.
  platform::WebSandbox::shared().setRoots({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto web = std::make_shared<platform::WebView>(platform::Rect{{0, 0}, {320, 200}});
  web->loadHTMLString(std::string(reinterpret_cast<const char*>(data), size), "file:///bundle/page.html");
  web->layoutIfNeeded();
  platform::renderView(*web, 2);
  web->links();
  web->documentText();
  while (platform::MainLoop::runOnce() > 0) {
  }
  return 0;
}
