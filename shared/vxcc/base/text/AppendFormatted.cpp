/*
 * Formats into a 256-byte stack buffer first. When vsnprintf reports a length that does not fit,
 * the text is formatted again straight into the string, with one extra byte for the terminator
 * that is trimmed afterwards. A length of 0 or an error appends nothing.
 */
#include "shared/vxcc/base/text/AppendFormatted.h"

#include <array>
#include <cstdarg>
#include <cstdio>

void appendFormatted(std::string& out, const char* format, ...) {
  // Most lines fit a small buffer; only a longer one is measured and formatted again.
  std::array<char, 256> buffer;
  va_list args;
  va_start(args, format);
  va_list again;
  // A va_list can be walked only once, so the second pass needs its own copy.
  va_copy(again, args);
  const int length = vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
    out.append(buffer.data(), static_cast<std::size_t>(length));
  } else if (length > 0) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, again);
    out.resize(start + static_cast<std::size_t>(length));
  }
  va_end(again);
}
