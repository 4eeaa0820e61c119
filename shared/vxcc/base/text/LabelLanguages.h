#pragma once

#include <string>
#include <string_view>

// Engine-wide choice of what a map label shows from a multi-name text (fields
// separated by "#" or "/": field 0 local, 1..7 the map languages, 10 transliterated).
// The settings are atomics: the interface thread writes them while label threads
// read them, and each composed label works from one snapshot.

enum LabelNameOption : int {
  kLabelNameNone = 0,
  kLabelNameLocal = 1,
  kLabelNameTransliterated = 2,
  kLabelNameInternational = 3,
};

inline constexpr int kRussianLabelLanguage = 6;

struct LabelLanguageSettings {
  int primaryOption = kLabelNameInternational;
  int fallbackOption = kLabelNameLocal;
  bool showBothOptions = false;
  bool backupToTransliterated = false;
  int labelLanguage = 1;
  int fallbackLabelLanguage = 1;
};

// The settings as they stand now.
LabelLanguageSettings labelLanguageSnapshot();

// Each answers false when nothing changed, otherwise stores and answers true.
bool setLabelLanguageOptions(int primaryOption, int fallbackOption, bool showBothOptions,
                             bool backupToTransliterated);
bool setMapLabelLanguage(int index);
bool setMapFallbackLabelLanguage(int index);

// Back to the start values; for tests that change the settings.
void resetLabelLanguageSettings();

void composeBilingualLabel(std::string& out, std::string_view multiName);
void transliteratedName(std::string& out, std::string_view multiName);
