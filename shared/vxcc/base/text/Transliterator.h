#pragma once

#include <map>
#include <string>
#include <string_view>

// The two spelling tables of the map labels, built once for the process and only
// read afterwards, so lookups need no lock.
class TransliterationTable {
 public:
  using Map = std::map<std::string, std::string, std::less<>>;

  static const TransliterationTable& instance();

  // Accented Latin letter (two UTF-8 bytes) to its plain letter(s), same case.
  const Map& latinFolding() const { return latinFolding_; }
  // Latin letter or letter pair to its Cyrillic spelling.
  const Map& cyrillic() const { return cyrillic_; }

 private:
  TransliterationTable();
  void buildCyrillic();
  void buildLatinFolding();

  Map latinFolding_;
  Map cyrillic_;
};

class Transliterator {
 public:
  // Replaces the accented Latin letters the folding table knows; everything else,
  // including bytes of a character cut off by the end of the text, is kept.
  static std::string toLatin(std::string_view text);
  // toLatin, then spelled in Cyrillic letters.
  static std::string transliterate(std::string_view text);
};
