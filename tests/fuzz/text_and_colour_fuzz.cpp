// Drives the text utilities and the colour parsers with the same bytes; every
// answer must stay within the input it came from.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/base/text/GLColorString.h"
#include "shared/vxcc/base/text/HexNumber.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

// Aborts so the fuzzer records the input as a crash, and names the broken property.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "text utilities property broken: %s\n", what);
  std::abort();
}

// Each piece must be non-empty and hold no delimiter, and its first and last characters must not
// be a space, tab, CR or LF; all pieces together can be no longer than the text.
void checkSplitString(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> pieces;
  splitString(pieces, text, delimiters);
  std::size_t total = 0;
  for (const std::string& piece : pieces) {
    total += piece.size();
    if (piece.empty() || piece.find_first_of(delimiters) != std::string::npos ||
        std::string_view(" \t\r\n").find(piece.front()) != std::string_view::npos ||
        std::string_view(" \t\r\n").find(piece.back()) != std::string_view::npos) {
      fail("splitString piece");
    }
  }
  if (total > text.size()) {
    fail("splitString grew the text");
  }
}

// Joining with '\n', plus one more when the text ends in '\n', must restore the text; for example
// "a\n\nb\n" must give "a", "", "b", which keeps the inner empty line and adds no empty last line.
void checkSplitLines(std::string_view text) {
  std::vector<std::string> lines;
  splitLines(lines, text, '\n');
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i];
    if (i + 1 < lines.size()) {
      joined += '\n';
    }
  }
  if (!text.empty() && text.back() == '\n') {
    joined += '\n';
  }
  if (joined != text) {
    fail("splitLines does not join back to the text");
  }
}

// Each byte may grow to at most three characters, and decoding the result must restore the text
// exactly; decoding the raw input, stray percent signs included, must never make it longer.
void checkUrlCoding(std::string_view text) {
  std::string encoded;
  urlEncode(text, encoded, "-_.~");
  if (encoded.size() > 3 * text.size()) {
    fail("urlEncode length");
  }
  std::string decoded;
  urlDecode(encoded, decoded);
  if (decoded != text) {
    fail("urlDecode does not invert urlEncode");
  }
  std::string raw;
  urlDecode(text, raw);
  if (raw.size() > text.size()) {
    fail("urlDecode grew the text");
  }
}

// Field indices run from -2 to the text length plus two, capped at 66 (a 10-byte text asks for -2
// through 12), so negative and past-the-end fields are tried as well.
void checkNameFields(std::string_view text) {
  const int fields = 2 + static_cast<int>(text.size() > 64 ? 64 : text.size());
  for (int field = -2; field <= fields; ++field) {
    std::size_t offset = 0;
    std::size_t length = 0;
    findNameField(text, field, offset, length);
    // offset is checked first, so text.size() - offset cannot wrap around.
    if (offset > text.size() || length > text.size() - offset) {
      fail("findNameField outside the text");
    }
  }
}

// The colour starts at mid grey, and every channel must end within [0, 1] whether or not the parse
// succeeds; the negated test also catches NaN.
void checkColour(std::string_view text) {
  GLColor colour{0.5f, 0.5f, 0.5f, 0.5f};
  GLColorString(text, colour);
  for (const float channel : {colour.r, colour.g, colour.b, colour.a}) {
    if (!(channel >= 0.0f && channel <= 1.0f)) {
      fail("colour channel outside [0, 1]");
    }
  }
  // Only the last eight characters may count: for "123456789" the result must equal that of
  // "23456789".
  const std::string_view lastEight = text.size() > 8 ? text.substr(text.size() - 8) : text;
  if (parseHexNumber(text) != parseHexNumber(lastEight)) {
    fail("parseHexNumber read beyond the last eight digits");
  }
}

}  // namespace

// Three delimiter sets are tried: a comma, the input's own first two bytes, and none at all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkSplitString(text, ",");
  checkSplitString(text, text.substr(0, 2));
  checkSplitString(text, "");
  checkSplitLines(text);
  checkUrlCoding(text);
  checkNameFields(text);
  checkColour(text);
  return 0;
}
