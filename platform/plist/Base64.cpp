/*
 * Converts bytes to and from base64 text for the XML data element. Encoding takes three bytes at a
 * time as a 24-bit group and splits it into four 6-bit indexes into the alphabet. Decoding maps
 * each character back through a 256-entry table built at compile time, rebuilds the groups, and
 * then handles a final padded group.
 */
#include "platform/plist/Base64.h"

#include <array>

#include "platform/plist/XmlText.h"

namespace platform {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Every byte not in the alphabet maps to -1, so one lookup both checks and decodes a character.
constexpr std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  return table;
}
constexpr auto kDecodeTable = makeDecodeTable();

}  // namespace

std::string encodeBase64(const PlistData& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Worked: bytes 0x4D 0x61 give group 0x4D6100 and sextets 19, 22 and 4, so the text ends
    // "TWE="; a single leftover byte yields two characters and "==".
    const unsigned group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::optional<PlistData> decodeBase64(std::string_view text) {
  PlistData bytes;
  bytes.reserve(text.size() / 4 * 3);
  unsigned group = 0;
  int sextets = 0;
  int padding = 0;
  for (const char c : text) {
    if (isXmlWhiteSpace(c)) {
      continue;
    }
    if (c == '=') {
      // Padding only completes the last group, after at least two sextets.
      if (sextets + padding < 2) {
        return std::nullopt;
      }
      ++padding;
      if (sextets + padding > 4) {
        return std::nullopt;
      }
      continue;
    }
    const int sextet = kDecodeTable[static_cast<unsigned char>(c)];
    // Any sextet after an "=" is refused, so padding can only close the text.
    if (sextet == kNotInAlphabet || padding > 0) {
      return std::nullopt;
    }
    group = (group << 6) | static_cast<unsigned>(sextet);
    if (++sextets == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      sextets = 0;
    }
  }
  // Empty text, or text of white space only, decodes to no bytes.
  if (sextets == 0 && padding == 0) {
    return bytes;
  }
  // A final group of two or three sextets, padded to four.
  if (sextets < 2 || sextets + padding != 4) {
    return std::nullopt;
  }
  if (sextets == 2) {
    bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  } else {
    // Worked: "TWE=" leaves group 79236 from three sextets; 79236 >> 10 is 77 (0x4D), and the low
    // byte of 79236 >> 2 is 97 (0x61).
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return bytes;
}

}  // namespace platform
