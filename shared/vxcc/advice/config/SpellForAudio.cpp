/*
 * Turns text into audio tokens, each ended by '|'. spellForAudio writes each letter as one token
 * and hands each run of digits to composeNumber. composeNumber keeps the digits not yet said in a
 * NumberRest and works through them piece by piece: it copies the pattern that patternFor finds in
 * the voice's number patterns, and each 'd' or '-' in it consumes one digit. A run that no pattern
 * can finish, or that has over four significant digits, becomes one token per digit.
 */
#include "shared/vxcc/advice/config/SpellForAudio.h"

#include <array>
#include <cstdio>

namespace {

// Longest run of significant digits that composeNumber is tried on.
constexpr std::size_t kMaxComposedDigits = 4;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void writeDigitTokens(std::string_view digits, std::string& out) {
  for (const char digit : digits) {
    out += digit;
    out += '|';
  }
}

// The digits of a number not yet said: their count, the lead digit and the value after it.
struct NumberRest {
  int32_t count;
  // Ten to the power count - 1: the digits 123 give divisor 100, lead 1 and rest 23.
  int32_t divisor;
  int32_t lead;
  int32_t rest;

  bool remains() const { return count > 0 && (lead != 0 || rest != 0); }

  void advance() {
    if (count == 0) {
      return;
    }
    // Once divisor is 1 it stays 1, so the division that follows never divides by zero.
    divisor = divisor < 10 ? 1 : divisor / 10;
    lead = rest / divisor;
    rest %= divisor;
    --count;
  }
};

const std::string* patternFor(const NumberRest& number, char modeLetter,
                              const SpellingVoice& voice) {
  std::array<char, 16> key{};
  const char* more = number.rest > 0 ? "*" : "";
  std::snprintf(key.data(), key.size(), "%d%d%c%s", number.lead, number.count, modeLetter, more);
  auto found = voice.numberPatterns.find(std::string_view{key.data()});
  if (found == voice.numberPatterns.end()) {
    // The '*' key stands for any lead digit of that digit count.
    std::snprintf(key.data(), key.size(), "*%d%c%s", number.count, modeLetter, more);
    found = voice.numberPatterns.find(std::string_view{key.data()});
  }
  return found == voice.numberPatterns.end() ? nullptr : &found->second;
}

// Composes the significant digits (one to four) from the number patterns, each piece a
// token. False, with `out` as it was, when a pattern is missing or says no digit: such a
// numbers file would never get to the end of the number.
bool composeNumber(std::string_view digits, int32_t mode, const SpellingVoice& voice,
                   std::string& out) {
  const std::size_t start = out.size();
  NumberRest number{static_cast<int32_t>(digits.size()), 1, 0, 0};
  int32_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + (digit - '0');
  }
  for (std::size_t i = 1; i < digits.size(); ++i) {
    number.divisor *= 10;
  }
  number.lead = value / number.divisor;
  number.rest = value % number.divisor;
  const char modeLetter = mode == kSpellReference ? 's' : 'd';
  while (number.remains()) {
    const std::string* pattern = patternFor(number, modeLetter, voice);
    const int32_t countBefore = number.count;
    const std::size_t pieceStart = out.size();
    if (pattern != nullptr) {
      for (const char c : *pattern) {
        // A 'd' says the lead digit and a '-' consumes it silently; other characters are copied as
        // they stand.
        if (c != 'd' && c != '-') {
          out += c;
          continue;
        }
        if (c == 'd') {
          const bool sayO = mode == kSpellReference && number.lead == 0 && voice.englishUS;
          out += sayO ? 'O' : static_cast<char>('0' + number.lead);
        }
        number.advance();
        // A quantity skips inner zeros: with pattern 'd' for key '13d*', the number 105 says 1 and
        // then moves on to key '51d'. A reference number keeps its zero as a digit of its own.
        while (mode == kSpellQuantity && number.lead == 0 && number.count > 0) {
          number.advance();
        }
      }
    }
    // A piece that consumes no digit would bring back the same key forever, so the whole number is
    // undone.
    if (number.count == countBefore) {
      out.resize(start);
      return false;
    }
    if (number.remains() && out.size() > pieceStart) {
      out += voice.notClosedSufix;
    }
    out += '|';
  }
  return true;
}

}  // namespace

void spellForAudio(std::string_view text, int32_t mode, const SpellingVoice& voice,
                   std::string& out) {
  if (voice.textToSpeech) {
    out += text;
    if (mode == kSpellQuantity) {
      out += '|';
    }
    return;
  }
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (isAsciiLetter(c)) {
      // Clearing bit 0x20 turns an ASCII letter into its capital.
      out += static_cast<char>(c & ~0x20);
      out += i + 1 < text.size() ? voice.notClosedSufix : voice.closedSufix;
      out += '|';
      ++i;
      continue;
    }
    if (!isDigit(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isDigit(text[end])) {
      ++end;
    }
    std::size_t significant = i;
    // Leading zeros are not said; a run made only of zeros adds no token.
    while (significant < end && text[significant] == '0') {
      ++significant;
    }
    const std::string_view digits = text.substr(significant, end - significant);
    i = end;
    if (digits.empty()) {
      continue;
    }
    if (digits.size() > kMaxComposedDigits || !composeNumber(digits, mode, voice, out)) {
      writeDigitTokens(digits, out);
      continue;
    }
    // The last piece's '|' gives way, so the suffix joins that piece's token.
    out.pop_back();
    out += end < text.size() ? voice.notClosedSufix : voice.closedSufix;
    out += '|';
  }
  out += '|';
}
