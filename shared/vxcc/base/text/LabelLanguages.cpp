/*
 * Keeps the label-language settings in process-wide atomics and composes a map label from a
 * multi-name text. Setters share one mutex so that their compare-then-store steps do not
 * interleave. Readers load each atomic relaxed and without the lock, so a snapshot can mix values
 * from a setter that is still running. composeBilingualLabel takes one snapshot and gathers only
 * the candidate names its options need: the local field, the international field with its
 * fallbacks, and the transliteration. It then picks the primary name and may append the fallback
 * in parentheses. Composing also rewrites two settings: a "none" primary becomes local, and
 * showing both is switched off when no fallback is set.
 */
#include "shared/vxcc/base/text/LabelLanguages.h"

#include <atomic>
#include <cstddef>
#include <mutex>

#include "shared/vxcc/base/text/TextUtils.h"
#include "shared/vxcc/base/text/Transliterator.h"

namespace {

// The field tried last for an international name, after the chosen and fallback languages; it is
// never tried for Russian.
constexpr int kInternationalDefaultField = 1;
// The field that holds the Latin transliteration.
constexpr int kTransliteratedField = 10;

struct AtomicSettings {
  std::atomic<int> primaryOption{kLabelNameInternational};
  std::atomic<int> fallbackOption{kLabelNameLocal};
  std::atomic<bool> showBothOptions{false};
  std::atomic<bool> backupToTransliterated{false};
  std::atomic<int> labelLanguage{1};
  std::atomic<int> fallbackLabelLanguage{1};
};

AtomicSettings& settings() {
  // Allocated once and never freed, so a thread still reading at exit never sees a destroyed
  // object.
  static AtomicSettings* stored = new AtomicSettings();
  return *stored;
}

// Setters compare and store several values; they are serialised among themselves.
std::mutex& setterMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

// A field past the last one reads the last field; only a present empty field is empty.
std::string_view nameField(std::string_view text, int field) {
  std::size_t offset = 0;
  std::size_t length = 0;
  // The found flag is ignored, so a missing field yields the last field. For example, field 5 of
  // "Moskva#Moscow" gives "Moscow".
  findNameField(text, field, offset, length);
  if (offset > text.size()) {
    return {};
  }
  return text.substr(offset, length);
}

std::string transliteratedFor(std::string_view multiName, int labelLanguage) {
  const std::string_view field = nameField(multiName, kTransliteratedField);
  // For Russian, field 10's Latin text is converted to Cyrillic. Every other language gets the
  // field as it is.
  if (labelLanguage == kRussianLabelLanguage) {
    return Transliterator::transliterate(field);
  }
  return std::string(field);
}

struct LabelCandidates {
  std::string local;
  std::string international;
  std::string transliterated;
};

std::string chooseByOption(int option, const LabelCandidates& names, bool backupToTransliterated) {
  switch (option) {
    case kLabelNameInternational:
      // An empty international name falls back to the transliteration only when the backup flag is
      // set and there is one.
      if (names.international.empty() && backupToTransliterated && !names.transliterated.empty()) {
        return names.transliterated;
      }
      return names.international;
    case kLabelNameTransliterated:
      return names.transliterated;
    case kLabelNameLocal:
      return names.local;
    default:
      // Any other option value, "none" included, gives an empty name.
      return {};
  }
}

}  // namespace

LabelLanguageSettings labelLanguageSnapshot() {
  AtomicSettings& s = settings();
  LabelLanguageSettings snapshot;
  // Relaxed loads outside the mutex: each value is whole, but together they may straddle a
  // concurrent setter.
  snapshot.primaryOption = s.primaryOption.load(std::memory_order_relaxed);
  snapshot.fallbackOption = s.fallbackOption.load(std::memory_order_relaxed);
  snapshot.showBothOptions = s.showBothOptions.load(std::memory_order_relaxed);
  snapshot.backupToTransliterated = s.backupToTransliterated.load(std::memory_order_relaxed);
  snapshot.labelLanguage = s.labelLanguage.load(std::memory_order_relaxed);
  snapshot.fallbackLabelLanguage = s.fallbackLabelLanguage.load(std::memory_order_relaxed);
  return snapshot;
}

bool setLabelLanguageOptions(int primaryOption, int fallbackOption, bool showBothOptions,
                             bool backupToTransliterated) {
  // The lock makes the check and the four stores one step against other setters. It does not guard
  // against readers.
  std::lock_guard lock(setterMutex());
  AtomicSettings& s = settings();
  if (s.primaryOption.load() == primaryOption && s.fallbackOption.load() == fallbackOption &&
      s.showBothOptions.load() == showBothOptions &&
      s.backupToTransliterated.load() == backupToTransliterated) {
    return false;
  }
  s.primaryOption.store(primaryOption, std::memory_order_relaxed);
  s.fallbackOption.store(fallbackOption, std::memory_order_relaxed);
  s.showBothOptions.store(showBothOptions, std::memory_order_relaxed);
  s.backupToTransliterated.store(backupToTransliterated, std::memory_order_relaxed);
  return true;
}

bool setMapLabelLanguage(int index) {
  // exchange returns the previous value, so a repeated index answers false without a separate
  // load.
  return settings().labelLanguage.exchange(index, std::memory_order_relaxed) != index;
}

bool setMapFallbackLabelLanguage(int index) {
  return settings().fallbackLabelLanguage.exchange(index, std::memory_order_relaxed) != index;
}

void resetLabelLanguageSettings() {
  // A default-built LabelLanguageSettings holds the same start values as AtomicSettings.
  const LabelLanguageSettings start;
  setLabelLanguageOptions(start.primaryOption, start.fallbackOption, start.showBothOptions,
                          start.backupToTransliterated);
  setMapLabelLanguage(start.labelLanguage);
  setMapFallbackLabelLanguage(start.fallbackLabelLanguage);
}

void transliteratedName(std::string& out, std::string_view multiName) {
  // Uses the current map language, so for Russian the name comes back in Cyrillic.
  out = transliteratedFor(multiName, settings().labelLanguage.load(std::memory_order_relaxed));
}

void composeBilingualLabel(std::string& out, std::string_view multiName) {
  AtomicSettings& s = settings();
  LabelLanguageSettings now = labelLanguageSnapshot();

  // "None" as the main choice means local, and stays local from now on.
  if (now.primaryOption == kLabelNameNone) {
    int expected = kLabelNameNone;
    // Compare-exchange replaces only a stored "none", so an option a setter stores meanwhile is
    // not overwritten.
    s.primaryOption.compare_exchange_strong(expected, kLabelNameLocal, std::memory_order_relaxed);
    now.primaryOption = kLabelNameLocal;
  }

  LabelCandidates names;
  if (now.primaryOption == kLabelNameLocal || now.fallbackOption == kLabelNameLocal) {
    // Each candidate is filled only when an option can choose it, which saves unused lookups and
    // transliteration.
    names.local = nameField(multiName, 0);
  }
  if (now.primaryOption == kLabelNameInternational ||
      now.fallbackOption == kLabelNameInternational) {
    // Because a missing field still yields the last one, the fallbacks below run only for a
    // present empty field or an empty text.
    std::string_view international = nameField(multiName, now.labelLanguage);
    if (international.empty()) {
      international = nameField(multiName, now.fallbackLabelLanguage);
    }
    if (international.empty() && now.labelLanguage != kRussianLabelLanguage) {
      international = nameField(multiName, kInternationalDefaultField);
    }
    names.international = international;
  }
  if (now.primaryOption == kLabelNameTransliterated ||
      now.fallbackOption == kLabelNameTransliterated || now.backupToTransliterated) {
    // The backup flag needs the transliteration too, since chooseByOption may substitute it for an
    // empty international name.
    names.transliterated = transliteratedFor(multiName, now.labelLanguage);
  }

  // Without a second choice there is nothing to show beside the main text, for good.
  if (now.fallbackOption == kLabelNameNone && now.showBothOptions) {
    bool expected = true;
    // Clears only a stored true, leaving any value a setter stored meanwhile.
    s.showBothOptions.compare_exchange_strong(expected, false, std::memory_order_relaxed);
    now.showBothOptions = false;
  }

  out = chooseByOption(now.primaryOption, names, now.backupToTransliterated);
  std::string second;
  // A fallback equal to the primary is skipped, so the same name is not looked up twice.
  if (now.fallbackOption != kLabelNameNone && now.fallbackOption != now.primaryOption) {
    second = chooseByOption(now.fallbackOption, names, now.backupToTransliterated);
  }

  if (out.empty()) {
    // With an empty primary the fallback stands alone, without parentheses.
    out = std::move(second);
  } else if (now.showBothOptions && !second.empty() &&
             !equalIgnoringCase(Transliterator::toLatin(out), Transliterator::toLatin(second))) {
    // For example, "Moskva" with fallback "Moscow" becomes "Moskva (Moscow) ".
    out += " (";
    out += second;
    out += ") ";
  }
  // A name that itself ends in ")" gets the same trailing space, so every label ending in a
  // parenthesis ends with ") ".
  if (!out.empty() && out.back() == ')') {
    out += ' ';
  }
}
