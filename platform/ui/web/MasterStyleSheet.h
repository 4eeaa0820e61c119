#pragma once

namespace platform {

// The web view's own style sheet (master.css), compiled in.
const char* masterStyleSheet();

}  // namespace platform
