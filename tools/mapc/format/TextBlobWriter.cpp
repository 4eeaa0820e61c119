/*
 * Appends strings to a prefix-compressed blob. previous_ holds the last accepted string, and each
 * new string stores only what it adds beyond the prefix it shares with that one.
 */
#include "tools/mapc/format/TextBlobWriter.h"

#include <algorithm>

namespace mapc {

namespace {

// Bytes below this mark a shared-prefix count when they start a string.
constexpr unsigned char kFirstTextByte = 32;

std::size_t sharedPrefixLength(std::string_view a, std::string_view b) {
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t length = 0;
  while (length < limit && a[length] == b[length]) {
    ++length;
  }
  return length;
}

}  // namespace

bool TextBlobWriter::append(std::string_view text) {
  if (text.size() > kMaxStringLength || text.find('\0') != std::string_view::npos) {
    return false;
  }
  // For example, after "Main Street", appending "Main Road" shares 5 bytes, so it writes byte 5,
  // then "Road", then a NUL.
  const std::size_t shared =
      std::min<std::size_t>(sharedPrefixLength(previous_, text), kMaxSharedPrefix);
  // Written in full, such a first byte would be read back as a shared-prefix count.
  if (shared == 0 && !text.empty() && static_cast<unsigned char>(text[0]) < kFirstTextByte) {
    return false;
  }
  if (shared > 0) {
    blob_.push_back(static_cast<char>(shared));
  }
  blob_.append(text.substr(shared));
  blob_.push_back('\0');
  // Only accepted strings become the base for the next prefix.
  previous_.assign(text);
  ++fieldCount_;
  return true;
}

void TextBlobWriter::clear() {
  blob_.clear();
  previous_.clear();
  fieldCount_ = 0;
}

}  // namespace mapc
