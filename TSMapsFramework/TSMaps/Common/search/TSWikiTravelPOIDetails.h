/*
 * Holds the names of one place's travel-guide article in English, German, French, Italian and
 * Spanish, each an empty string until set. The factory returns a new shared object on each call.
 * The setters take strings by value and move them in, so a caller can hand over a string with
 * std::move instead of copying it.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>

// The travel-guide article of a map place, by name in five languages.
class TSWikiTravelPOIDetails {
 public:
  static std::shared_ptr<TSWikiTravelPOIDetails> emptyTSWikiTravelPOIDetails() {
    return std::make_shared<TSWikiTravelPOIDetails>();
  }

  // The five names are independent; an empty one does not fall back to another language.
  const std::string& englishArticleName() const { return englishArticleName_; }
  void setEnglishArticleName(std::string value) { englishArticleName_ = std::move(value); }
  const std::string& germanArticleName() const { return germanArticleName_; }
  void setGermanArticleName(std::string value) { germanArticleName_ = std::move(value); }
  const std::string& frenchArticleName() const { return frenchArticleName_; }
  void setFrenchArticleName(std::string value) { frenchArticleName_ = std::move(value); }
  const std::string& italianArticleName() const { return italianArticleName_; }
  void setItalianArticleName(std::string value) { italianArticleName_ = std::move(value); }
  const std::string& spanishArticleName() const { return spanishArticleName_; }
  void setSpanishArticleName(std::string value) { spanishArticleName_ = std::move(value); }

 private:
  std::string englishArticleName_{};
  std::string germanArticleName_{};
  std::string frenchArticleName_{};
  std::string italianArticleName_{};
  std::string spanishArticleName_{};
};
