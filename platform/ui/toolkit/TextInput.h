#pragma once

#include <string_view>

namespace platform {

// A view that takes typed text while it is the window's first responder.
class TextInputTarget {
 public:
  virtual ~TextInputTarget() = default;
  virtual void insertText(std::string_view text) = 0;
  virtual void deleteBackward() = 0;
  virtual void returnKey() = 0;
  virtual void tabKey() = 0;
};

}  // namespace platform
