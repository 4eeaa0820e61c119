/*
 * Maps bare attribute names into the user namespace and reads or writes extended attributes on a
 * path without following a final symbolic link.
 */
#include "platform/files/ExtendedAttributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

namespace platform {

std::string namespacedAttributeName(std::string_view name) {
  for (std::string_view space : {"user.", "trusted.", "security.", "system."}) {
    if (name.starts_with(space)) {
      return std::string(name);
    }
  }
  // For example, "foo" becomes "user.foo"; names already under one of the four namespaces pass
  // unchanged.
  return "user." + std::string(name);
}

bool setExtendedAttribute(const std::filesystem::path& path, std::string_view name,
                          const std::vector<std::uint8_t>& bytes) {
  return lsetxattr(path.c_str(), namespacedAttributeName(name).c_str(), bytes.data(), bytes.size(),
                   0) == 0;
}

std::vector<std::uint8_t> extendedAttribute(const std::filesystem::path& path,
                                            std::string_view name) {
  const std::string fullName = namespacedAttributeName(name);
  // The first call only measures. The value may change before the second call, whose own count
  // sets the final size.
  const ssize_t size = lgetxattr(path.c_str(), fullName.c_str(), nullptr, 0);
  if (size <= 0) {
    return {};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  const ssize_t read = lgetxattr(path.c_str(), fullName.c_str(), bytes.data(), bytes.size());
  bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
  return bytes;
}

}  // namespace platform
