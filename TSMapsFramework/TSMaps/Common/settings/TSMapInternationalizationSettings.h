#pragma once

#include <memory>

// The languages of the map's labels. Languages: 1 "en", 2 "de", 3 "fr", 4 "it", 5 "es",
// 6 "ru", 7 "tr". Label options 1 to 3 reach the engine as they are, any other as 0.
class TSMapInternationalizationSettings {
 public:
  static std::shared_ptr<TSMapInternationalizationSettings> mapInternationalization() {
    return std::make_shared<TSMapInternationalizationSettings>();
  }

  int primaryInternationalLanguage() const { return primaryInternationalLanguage_; }
  void setPrimaryInternationalLanguage(int language) { primaryInternationalLanguage_ = language; }
  int fallbackInternationalLanguage() const { return fallbackInternationalLanguage_; }
  void setFallbackInternationalLanguage(int language) { fallbackInternationalLanguage_ = language; }
  int primaryOption() const { return primaryOption_; }
  void setPrimaryOption(int option) { primaryOption_ = option; }
  int fallbackOption() const { return fallbackOption_; }
  void setFallbackOption(int option) { fallbackOption_ = option; }
  // Labels combine both options.
  bool showBothOptions() const { return showBothOptions_; }
  void setShowBothOptions(bool show) { showBothOptions_ = show; }
  bool backupToTransliterated() const { return backupToTransliterated_; }
  void setBackupToTransliterated(bool backup) { backupToTransliterated_ = backup; }

 private:
  int primaryInternationalLanguage_ = 1;
  int fallbackInternationalLanguage_ = 2;
  int primaryOption_ = 1;
  int fallbackOption_ = 3;
  bool showBothOptions_ = false;
  bool backupToTransliterated_ = false;
};
