/*
 * Pairs a language code with the package's name in that language; either one may be absent.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

// A package's name in one language.
class TSTLanguage {
 public:
  const std::optional<std::string>& lngCode() const { return lngCode_; }
  void setLngCode(std::optional<std::string> code) { lngCode_ = std::move(code); }
  const std::optional<std::string>& tlName() const { return tlName_; }
  void setTlName(std::optional<std::string> name) { tlName_ = std::move(name); }

 private:
  // An entry with no code is never matched by nameForLanguageCode.
  std::optional<std::string> lngCode_;
  std::optional<std::string> tlName_;
};
