#pragma once

namespace platform {

// Deepest nesting of arrays and dictionaries that is read or written. It keeps
// the recursive reader (ours and the XML parser's) far from the end of the
// stack on hostile files, and the writer never makes a file the reader refuses.
inline constexpr int kMaxPlistDepth = 256;

}  // namespace platform
