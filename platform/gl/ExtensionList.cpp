/*
 * Tests whether a space-separated extension list names an extension exactly.
 */
#include "platform/gl/ExtensionList.h"

namespace platform {

bool containsExtension(const char* list, std::string_view name) {
  if (list == nullptr || name.empty()) {
    return false;
  }
  std::string_view rest(list);
  while (!rest.empty()) {
    const auto end = rest.find(' ');
    // "GL_OES_a" never matches "GL_OES_ab"; the empty tokens that doubled spaces produce never
    // match a non-empty name.
    if (rest.substr(0, end) == name) {
      return true;
    }
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace platform
