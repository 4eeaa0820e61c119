#pragma once

#include <string>

namespace guidegen {

// What the map says about a spot, as its record carries it.
struct SpotFacts {
  std::string name;
  std::string kind;  // main tag value, "fast_food"
  std::string area;
  std::string address;
  std::string opening;
  std::string phone;
  std::string website;
  std::string cuisine;
};

// The article of a spot as HTML made from its facts. Every map text is escaped, only
// web addresses become links, and the article ends with the map data credit.
std::string spotArticle(const SpotFacts& facts);

}  // namespace guidegen
